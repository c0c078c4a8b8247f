// The options panel and the two settings notifications: level cycling, stored levels outside
// the range, languages, the render scale, first-start haptics per platform, and the
// notification lists.
#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

#include "FrontendFixture.h"
#include "events/EventSelector.h"
#include "frontend/MenuManager.h"
#include "frontend/OptionsManager.h"
#include "platform/StoreKeys.h"

using namespace cs;
using namespace cs::fetest;

namespace {

// Builds the options panel as a scene would show it, presses its buttons, and checks that the
// panel's fields, the store, the labels and the mixer or screen all agree. Stored values and mixer
// levels must be set before Build, whose last Frame runs the panel's start code. Other components
// hear of changes through the notifications, which carry no value: a haptics listener flips its
// own copy, so it depends on having heard each change. The plain Notification tests use lists of
// their own and need no engine.
struct OptionsFixture : FrontendFixture {
  OptionsManager* options = nullptr;
  Text* labels[10]{};

  // Adds a text as a child of the given object. In a group such as normal, low and off, the
  // enabled flag is what marks the current choice.
  Text& Label(GameObject& parent, const char* name, bool enabled) {
    Text& t = e.CreateObject(name, &parent.transform()).AddComponent<Text>();
    t.SetEnabled(enabled);
    return t;
  }
  // The panel as the scene authors it: normal music, normal effects, haptics on.
  void Build() {
    GameObject& o = e.CreateObject("OptionsManager");
    options = &o.AddComponent<OptionsManager>();
    options->languageStateText = &Label(o, "LanguageState", true);
    options->languageStateText->text = "ENGLISH";
    options->soundNormalText = &Label(o, "SoundNormal", true);
    options->soundLowText = &Label(o, "SoundLow", false);
    options->soundOffText = &Label(o, "SoundOff", false);
    options->musicNormalText = &Label(o, "MusicNormal", true);
    options->musicLowText = &Label(o, "MusicLow", false);
    options->musicOffText = &Label(o, "MusicOff", false);
    options->feedbackOnText = &Label(o, "FeedbackOn", true);
    options->feedbackOffText = &Label(o, "FeedbackOff", false);
    options->renderScaleText = &Label(o, "RenderScaleState", true);
    options->renderScaleText->text = "100%";
    Frame();
  }
  float Mixer(const char* p) {
    // Preset to a value none of the levels uses, so a parameter the mixer does not have fails the
    // comparison instead of passing by luck.
    float db = 99;
    e.audio().mixer.GetFloat(p, db);
    return db;
  }
  int MusicLabel() const { // 2, 1, 0 for the one enabled; -1 when not exactly one
    int n = 0, which = -1;
    if (options->musicNormalText->enabled()) ++n, which = 2;
    if (options->musicLowText->enabled()) ++n, which = 1;
    if (options->musicOffText->enabled()) ++n, which = 0;
    // Two labels showing at once count as a failure: with normal and low both enabled n is 2 and
    // the answer is -1, not the last one found.
    return n == 1 ? which : -1;
  }
};

TEST_F(OptionsFixture, FreshStartStoresTheDefaultsAndLeavesThePanelAsAuthored) {
  Build();
  EXPECT_EQ(store.GetString(keys::kLanguage), "english");
  // The fallback of -1 tells a stored 2 apart from a missing key.
  EXPECT_EQ(store.GetInt(keys::kMusicVolume, -1), 2);
  EXPECT_EQ(store.GetInt(keys::kSfxVolume, -1), 2);
  EXPECT_EQ(MusicLabel(), 2);
  EXPECT_EQ(options->languageStateText->text, "ENGLISH");
}

TEST_F(OptionsFixture, MusicCyclesNormalLowOffNormalStoringEachStep) {
  Build();
  // Level 2 is normal, 1 is low and 0 is off. From the default 2 the presses give 1 and 0, wrap to
  // 2 and go on to 1.
  const int expected[] = {1, 0, 2, 1};
  // Paired with the levels above by position: low is -10, off is -80 and normal is 0.
  const float db[] = {-10, -80, 0, -10};
  for (int i = 0; i < 4; ++i) {
    options->ChangeMusic();
    EXPECT_EQ(options->musicVol, expected[i]);
    EXPECT_EQ(store.GetInt(keys::kMusicVolume), expected[i]);
    EXPECT_EQ(MusicLabel(), expected[i]);
    EXPECT_FLOAT_EQ(Mixer("MusicVol"), db[i]);
  }
  EXPECT_EQ(e.log.Count("chage music"), 4);
  options->ChangeSfx();
  EXPECT_EQ(store.GetInt(keys::kSfxVolume), 1);
  // The effects level has its own store key and mixer parameter but uses the same scale, so one
  // press from normal gives -10 here too.
  EXPECT_FLOAT_EQ(Mixer("SFXVol"), -10);
  EXPECT_TRUE(options->soundLowText->enabled());
  EXPECT_FALSE(options->soundNormalText->enabled());
}

// A starting level and what the store must hold after each press, which is not always the level
// the panel has reached internally.
struct StoredLevel {
  int32_t stored;
  std::vector<int32_t> afterPresses; // the stored value after each press
};

class OutOfRangeLevel : public OptionsFixture, public ::testing::WithParamInterface<StoredLevel> {};

TEST_P(OutOfRangeLevel, IsTakenButAppliesNothingUntilTheCycleReachesTwo) {
  store.SetInt(keys::kMusicVolume, GetParam().stored);
  // No level maps to -3, so finding it again after Build proves that the panel wrote nothing to
  // the mixer.
  e.audio().mixer.SetFloat("MusicVol", -3);
  Build();
  EXPECT_EQ(options->musicVol, GetParam().stored);
  EXPECT_FLOAT_EQ(Mixer("MusicVol"), -3) << "the mixer is untouched";
  EXPECT_EQ(MusicLabel(), 2) << "the labels stay as authored";
  // The log names the key and the offending value, and the expected text is built from the row so
  // that each number is checked.
  EXPECT_TRUE(e.log.ContainsSubstring("[options] the saved music_volume " + std::to_string(GetParam().stored) +
                                      " is not a level"));
  for (int32_t v : GetParam().afterPresses) {
    options->ChangeMusic();
    EXPECT_EQ(store.GetInt(keys::kMusicVolume), v);
  }
}

// Levels above 2 count down and are stored only once they are real levels: from 5 the first two
// presses leave 5 in the store, the third stores 2 and the fourth 1. A negative level goes
// straight to 2. The lowest possible integer does the same, so the step must not subtract from it
// first.
INSTANTIATE_TEST_SUITE_P(Table, OutOfRangeLevel,
                         ::testing::Values(StoredLevel{5, {5, 5, 2, 1}}, StoredLevel{3, {2, 1, 0, 2}},
                                           StoredLevel{-4, {2, 1}},
                                           StoredLevel{std::numeric_limits<int32_t>::min(), {2, 1}}));

// A level saved as text is none of the three: it reads as normal, and is stored as one.
TEST_F(OptionsFixture, ALevelSavedAsTextReadsAsNormal) {
  store.SetString(keys::kMusicVolume, "loud");
  // Even a text that looks like a number is not parsed. Read as 0 it would switch the effects off,
  // but the panel takes normal and sets the mixer to 0.
  store.SetString(keys::kSfxVolume, "0");
  // Starts both mixer parameters away from every level, so the 0 found later must have been
  // written by the panel. This differs from an out-of-range integer, which leaves the mixer as it
  // was.
  e.audio().mixer.SetFloat("MusicVol", -3);
  e.audio().mixer.SetFloat("SFXVol", -3);
  Build();
  EXPECT_EQ(options->musicVol, 2);
  EXPECT_EQ(options->sfxVol, 2);
  EXPECT_EQ(MusicLabel(), 2);
  EXPECT_FLOAT_EQ(Mixer("MusicVol"), 0);
  EXPECT_FLOAT_EQ(Mixer("SFXVol"), 0);
  EXPECT_EQ(store.GetInt(keys::kMusicVolume), 2);
  EXPECT_EQ(store.GetInt(keys::kSfxVolume), 2);
  EXPECT_TRUE(e.log.ContainsSubstring("[store] key \"music_volume\" holds a string"));
}

TEST_F(OptionsFixture, StoredLevelsAreAppliedAtStart) {
  // The two levels differ, so music and effects taken from each other's key would show up.
  store.SetInt(keys::kMusicVolume, 0);
  store.SetInt(keys::kSfxVolume, 1);
  Build();
  EXPECT_EQ(MusicLabel(), 0);
  EXPECT_FLOAT_EQ(Mixer("MusicVol"), -80);
  EXPECT_FLOAT_EQ(Mixer("SFXVol"), -10);
}

TEST_F(OptionsFixture, LanguagesCycleWithTheirDisplayNamesAndWrap) {
  Build();
  // Both lists begin with the language after English, the default, and so end with English on the
  // seventh press. They run in step: names[i] is the label for stored[i].
  const char* names[] = {"中文", "日本語", "DEUTSCH", "한국어", "FRANÇAIS", "ESPAÑOL", "ENGLISH"};
  const char* stored[] = {"chinese", "japanese", "german", "korean", "french", "spanish", "english"};
  int raised = 0;
  struct Counter {
    int* n;
    void Hear() { ++*n; }
  } counter{&raised};
  OptionsManager::OnLanguageChanged.Subscribe(&counter, &Counter::Hear);
  for (int i = 0; i < 7; ++i) {
    options->ChangeLanguage();
    EXPECT_EQ(options->languageStateText->text, names[i]);
    EXPECT_EQ(store.GetString(keys::kLanguage), stored[i]);
  }
  // Each press raises the notification once, including the one that wraps round.
  EXPECT_EQ(raised, 7);
  EXPECT_EQ(Selections(), 7);
}

TEST_F(OptionsFixture, AStoredLanguageIsShown) {
  store.SetString(keys::kLanguage, "german");
  Build();
  // The index counts from English at 0, then Chinese, Japanese and German at 3.
  EXPECT_EQ(options->languageIndex, 3);
  EXPECT_EQ(options->languageStateText->text, "DEUTSCH");
}

TEST_F(OptionsFixture, AnUnknownStoredLanguageLeavesIndexZeroAndTheNextPressIsChinese) {
  store.SetString(keys::kLanguage, "klingon");
  Build();
  // An unknown language counts as index 0, the same as English, so the next press moves to index
  // 1, Chinese, and only then is the odd stored value replaced.
  EXPECT_EQ(options->languageIndex, 0);
  EXPECT_EQ(options->languageStateText->text, "ENGLISH");
  EXPECT_EQ(store.GetString(keys::kLanguage), "klingon") << "a stored value is not replaced";
  options->ChangeLanguage();
  EXPECT_EQ(store.GetString(keys::kLanguage), "chinese");
}

TEST_F(OptionsFixture, LanguagePulseOnlyWhenHapticsWereOnAndHapticsOnPulsesAfterTheSwitch) {
  Build();
  options->ChangeFeedback(); // off: no pulse
  EXPECT_EQ(Selections(), 0);
  // The language still changes, but with haptics off the press gives no pulse.
  options->ChangeLanguage();
  EXPECT_EQ(Selections(), 0);
  options->ChangeFeedback(); // on: one pulse
  EXPECT_EQ(Selections(), 1);
  EXPECT_EQ(store.GetInt(keys::kFeedback), 1);
  EXPECT_TRUE(options->feedbackOnText->enabled());
  EXPECT_FALSE(options->feedbackOffText->enabled());
}

// --- render scale ----------------------------------------------------------------------------

TEST_F(OptionsFixture, RenderScaleCyclesDownThroughItsStepsStoringAndApplyingEach) {
  Build();
  EXPECT_FALSE(store.HasKey(keys::kRenderScale)) << "full size needs nothing stored";
  EXPECT_FLOAT_EQ(e.screen.renderScale, 1.0f);
  // From 100 the steps go down to 85, 70 and 50, then return to 100. The fifth press checks that
  // the cycle goes on normally after wrapping.
  const int32_t expected[] = {85, 70, 50, 100, 85};
  for (int32_t percent : expected) {
    options->ChangeRenderScale();
    EXPECT_EQ(options->renderScale, percent);
    EXPECT_EQ(store.GetInt(keys::kRenderScale), percent);
    // The store and the label use whole percent while the screen takes a fraction, so 85 becomes
    // 0.85.
    EXPECT_FLOAT_EQ(e.screen.renderScale, float(percent) / 100.0f);
    EXPECT_EQ(options->renderScaleText->text, std::to_string(percent) + "%");
  }
  // One pulse for each of the five presses, counted before haptics are switched off.
  EXPECT_EQ(Selections(), 5);
  options->ChangeFeedback(); // off: the next presses give no pulse
  const int before = Selections();
  options->ChangeRenderScale();
  EXPECT_EQ(Selections(), before);
}

// Describes one stored percentage: what is drawn and shown after the start, and what a single
// press then stores. For a value out of range the first two differ from the stored number.
struct StoredScale {
  int32_t stored;
  float drawnAt;        // the engine's renderScale after Start
  std::string shown;    // the label after Start
  int32_t afterPress;   // stored after one press
};

class StoredRenderScale : public OptionsFixture, public ::testing::WithParamInterface<StoredScale> {};

// A stored percentage between the steps (the command line takes any) is used as it is and the
// cycle goes on from the next step below; one out of range is left alone and not drawn.
TEST_P(StoredRenderScale, IsAppliedWhenInRangeAndTheCycleGoesOnFromIt) {
  const StoredScale c = GetParam();
  store.SetInt(keys::kRenderScale, c.stored);
  Build();
  EXPECT_FLOAT_EQ(e.screen.renderScale, c.drawnAt);
  EXPECT_EQ(options->renderScaleText->text, c.shown);
  EXPECT_EQ(store.GetInt(keys::kRenderScale), c.stored) << "starting stores nothing";
  options->ChangeRenderScale();
  EXPECT_EQ(store.GetInt(keys::kRenderScale), c.afterPress);
  EXPECT_FLOAT_EQ(e.screen.renderScale, float(c.afterPress) / 100.0f);
}

// 60 and 99 lie between steps, are drawn as they are and drop to the next lower step, 50 and 85.
// 50 is the last step and wraps to 100. 30, 250 and -5 are out of range: the picture stays at full
// size, and the press goes on from 100 to 85.
INSTANTIATE_TEST_SUITE_P(Table, StoredRenderScale,
                         ::testing::Values(StoredScale{70, 0.7f, "70%", 50}, StoredScale{60, 0.6f, "60%", 50},
                                           StoredScale{50, 0.5f, "50%", 100}, StoredScale{99, 0.99f, "99%", 85},
                                           StoredScale{30, 1.0f, "100%", 85}, StoredScale{250, 1.0f, "100%", 85},
                                           StoredScale{-5, 1.0f, "100%", 85}));

// --- first-start haptics per platform ----------------------------------------------------

struct FirstStart {
  RuntimePlatform platform;
  bool storedBefore;
  // Ignored when storedBefore is false; the table puts 0 there.
  int32_t stored;     // when storedBefore
  bool feedbackAfter; // the panel's own copy
  int32_t storedAfter; // -1: still absent
  bool onLabel;       // feedbackOnText enabled
  // Whether a component that was already listening changed its own copy while the panel started.
  bool subscriberFlipped;
};

class FirstStartHaptics : public OptionsFixture, public ::testing::WithParamInterface<FirstStart> {};

TEST_P(FirstStartHaptics, FollowThePlatformRule) {
  const FirstStart c = GetParam();
  platform.platform = c.platform;
  if (c.storedBefore) store.SetInt(keys::kFeedback, c.stored);
  // A menu component already listening, with the copy it started with.
  GameObject& m = e.CreateObject("Picker");
  EventSelector& picker = m.AddComponent<EventSelector>();
  // Lets the picker start before the panel exists, so that it is already listening if the panel's
  // start raises the change.
  Frame();
  // Kept for comparison, because the picker's starting value depends on what the row stored.
  bool before = picker.feedback;
  Build();
  EXPECT_EQ(options->feedback, c.feedbackAfter);
  EXPECT_EQ(store.GetInt(keys::kFeedback, -1), c.storedAfter);
  EXPECT_EQ(store.HasKey(keys::kFeedback), c.storedAfter != -1);
  EXPECT_EQ(options->feedbackOnText->enabled(), c.onLabel);
  EXPECT_EQ(options->feedbackOffText->enabled(), !c.onLabel);
  EXPECT_EQ(picker.feedback != before, c.subscriberFlipped);
}

// With nothing stored, Android turns haptics off, stores 0 and tells its listeners, so the picker
// flips. The iPhone stores 1 and Other stores nothing; both stay on and nobody flips. A value
// already stored wins on every platform shown and raises no change, since the picker has read the
// same value itself.
INSTANTIATE_TEST_SUITE_P(
    Table, FirstStartHaptics,
    ::testing::Values(FirstStart{RuntimePlatform::Android, false, 0, false, 0, false, true},
                      FirstStart{RuntimePlatform::IPhonePlayer, false, 0, true, 1, true, false},
                      // The desktop: ON, as every other component behaves, and nothing stored.
                      FirstStart{RuntimePlatform::Other, false, 0, true, -1, true, false},
                      FirstStart{RuntimePlatform::Other, true, 0, false, 0, false, false},
                      FirstStart{RuntimePlatform::Android, true, 1, true, 1, true, false},
                      FirstStart{RuntimePlatform::IPhonePlayer, true, 0, false, 0, false, false}));

// --- notifications -------------------------------------------------------------------------

struct Listener {
  // Shared by several listeners, so the entries show the order of calls across objects as well as
  // which method ran.
  std::vector<std::string>* record;
  std::string name;
  void A() { record->push_back(name + ".A"); }
  void B() { record->push_back(name + ".B"); }
};

TEST(Notification, RaisesInOrderRemovesTheLastEqualPairAndRunsDuplicatesTwice) {
  std::vector<std::string> rec;
  Listener x{&rec, "x"}, y{&rec, "y"};
  Notification n;
  n.Raise(); // nobody listens: nothing
  n.Subscribe(&x, &Listener::A);
  n.Subscribe(&y, &Listener::A);
  n.Subscribe(&x, &Listener::B);
  // A second subscription of the same pair is kept as an entry of its own and gets its own call at
  // the end of the list.
  n.Subscribe(&x, &Listener::A);
  n.Raise();
  EXPECT_EQ(rec, (std::vector<std::string>{"x.A", "y.A", "x.B", "x.A"}));
  rec.clear();
  n.Unsubscribe(&x, &Listener::A); // the last x.A goes
  // Object and method must both match. y is in the list, but with A, so removing it with B changes
  // nothing.
  n.Unsubscribe(&y, &Listener::B); // no such pair: nothing
  n.Raise();
  // The order reveals which duplicate went: removing the first would have left y.A, x.B, x.A.
  EXPECT_EQ(rec, (std::vector<std::string>{"x.A", "y.A", "x.B"}));
  rec.clear();
  n.Unsubscribe(&x, &Listener::A);
  n.Raise();
  EXPECT_EQ(rec, (std::vector<std::string>{"y.A", "x.B"}));
}

TEST(Notification, APairRemovedDuringARaiseIsNotCalled) {
  std::vector<std::string> rec;
  Notification n;
  struct Remover {
    Notification* n;
    Listener* victim;
    void Go() { n->Unsubscribe(victim, &Listener::A); }
  };
  Listener v{&rec, "v"};
  Remover r{&n, &v};
  // The remover must be subscribed before its victim, so that the removal happens while the
  // victim's turn in the same raise is still to come. A raise that worked from a copy of the list
  // without checking again would record "v.A".
  n.Subscribe(&r, &Remover::Go);
  n.Subscribe(&v, &Listener::A);
  n.Raise();
  EXPECT_TRUE(rec.empty());
}

TEST_F(OptionsFixture, AHiddenSubscriberKeepsItsStaleCopy) {
  GameObject& shown = e.CreateObject("MenuShown");
  GameObject& hidden = e.CreateObject("MenuHidden");
  MenuManager& a = shown.AddComponent<MenuManager>();
  MenuManager& b = hidden.AddComponent<MenuManager>();
  // The two menus start in the same frame as the panel, both with haptics on and both listening.
  Build();
  hidden.SetActive(false);
  // Only the active menu hears this: a goes from on to off while b keeps on.
  options->ChangeFeedback();
  EXPECT_FALSE(a.feedback);
  EXPECT_TRUE(b.feedback);
  hidden.SetActive(true); // subscribes again, reads nothing
  EXPECT_TRUE(b.feedback);
  // Listeners flip rather than read the setting, so the two menus swap: a returns to on, and b
  // goes from its stale on to off although haptics are now on.
  options->ChangeFeedback();
  EXPECT_TRUE(a.feedback);
  EXPECT_FALSE(b.feedback) << "flips from its stale value";
}

} // namespace

struct GhostStart {
  const char* name;
  // An optional keeps a missing key apart from a stored 0, which have opposite results here.
  std::optional<int> stored; // "ghosts" before the panel starts; none: absent
  bool on;                   // what the panel shows
};

class GhostsSetting : public OptionsFixture, public ::testing::WithParamInterface<GhostStart> {};

TEST_P(GhostsSetting, ShowsTheStoredValueAndEachPressSwitchesAndStoresIt) {
  if (GetParam().stored) store.SetInt(keys::kGhosts, *GetParam().stored);
  GameObject& holder = e.CreateObject("GhostLabels");
  Text& on = Label(holder, "GhostsOn", true);
  Text& off = Label(holder, "GhostsOff", false);
  Build();
  // Build has already run one start without these labels, so they are wired afterwards and the
  // start is called again to bring them up to date.
  options->ghostsOnText = &on;
  options->ghostsOffText = &off;
  options->Start(); // the panel's start with the labels wired
  EXPECT_EQ(options->ghosts, GetParam().on);
  EXPECT_EQ(on.enabled(), GetParam().on);
  EXPECT_EQ(off.enabled(), !GetParam().on);
  EXPECT_EQ(store.HasKey(keys::kGhosts), GetParam().stored.has_value()) << "nothing stored until changed";
  // Two presses take every row to the opposite value and back, so switching on and switching off
  // are both covered whichever way the row starts.
  for (bool expected : {!GetParam().on, GetParam().on}) {
    options->ChangeGhosts();
    EXPECT_EQ(options->ghosts, expected);
    // The setting is stored as 1 or 0, the same form the table seeds.
    EXPECT_EQ(store.GetInt(keys::kGhosts), expected ? 1 : 0);
    EXPECT_EQ(on.enabled(), expected);
    EXPECT_EQ(off.enabled(), !expected);
  }
}

// A missing key counts as on. The last argument names each case after its row, and GoogleTest
// needs these names to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Stored, GhostsSetting,
                         ::testing::Values(GhostStart{"Absent", std::nullopt, true}, GhostStart{"On", 1, true},
                                           GhostStart{"Off", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });
