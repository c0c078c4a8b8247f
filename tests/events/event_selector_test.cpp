// The event picker: the menu-start counting and its achievements, the locks per track,
// stepping with wrap, "prevEvent" (after a run, and out of range), begin on scenes that are
// and are not built, the music level and the master reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "events/EventSelector.h"
#include "frontend/OptionsManager.h"
#include "platform/MemoryStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"
#include "support/Fakes.h"

using namespace cs;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A hand-built menu on a real Engine with fake services. The engine comes first because the store
// is given its log, and members are destroyed in reverse order. Store and fakes outlive a scene
// load, while picker, lock and begin point into the menu built last, so read them again after each
// load.
struct PickerFixture : ::testing::Test {
  Engine e;
  MemoryStore store{&e.log};
  FakeHaptics haptics;
  FakeGameServices gameServices;
  FakeRecorder recorder;
  EventSelector* picker = nullptr;
  GameObject* lock = nullptr;
  Button* begin = nullptr;
  std::vector<std::string> built; // scenes with a builder

  PickerFixture() {
    // This event belongs to OptionsManager and not to the fixture, so handlers left by one test
    // would still be there in the next. It is cleared here and again in the destructor.
    OptionsManager::OnFeedbackChanged.Clear();
    ServicesOf(e).SetStore(store);
    ServicesOf(e).SetHaptics(haptics);
    ServicesOf(e).SetGameServices(gameServices);
    ServicesOf(e).SetRecorder(recorder);
    // The builder runs on each load of the scene, so a second MenuStart or a reset gets a new
    // picker and the fixture's pointers move to it.
    e.RegisterScene("MainMenu", 0, [this](Engine&) { BuildPicker(); });
    int i = 1;
    // Only the oval and serpent events get a scene, numbered from 1 because the menu holds 0. The
    // other tracks stay without one, which the test of Begin on an unbuilt event needs.
    for (std::string_view k : keys::kEventKeys)
      if (k.find("TheOval") != std::string_view::npos || k.find("Serpent") != std::string_view::npos) {
        built.emplace_back(k);
        e.RegisterScene(std::string(k), i++, [](Engine& en) { en.CreateObject("Track"); });
      }
  }
  ~PickerFixture() override { OptionsManager::OnFeedbackChanged.Clear(); }

  void BuildPicker() {
    GameObject& o = e.CreateObject("EventSelector");
    o.AddComponent<AudioSource>();
    picker = &o.AddComponent<EventSelector>();
    auto beep = std::make_shared<AudioClip>();
    beep->samples.assign(64, 0.0f);
    picker->cycleBeep = beep;
    picker->menuForward = beep;
    // The list is filled in the order of kEventKeys, so a picker index is also a position among
    // the keys: five events per track, index 5 being Monument_Event_1 and 29 Capital_Event_5.
    for (std::string_view k : keys::kEventKeys) {
      GameObject& ev = e.CreateObject(std::string(k));
      // The title must be made first. It takes child 0 and leaves children 1 to 5 to the tiers in
      // rising order, which is the numbering Caption() returns.
      e.CreateObject("Title", &ev.transform());
      for (const char* tier : {"Incomplete", "Bronze", "Silver", "Gold", "Platinum"}) {
        GameObject& c = e.CreateObject(tier, &ev.transform());
        c.AddComponent<Text>().SetEnabled(false);
      }
      // Events start hidden and captions disabled, so whatever Shown() and Caption() find was
      // switched on by the picker.
      ev.SetActive(false);
      picker->objects.push_back(&ev);
    }
    lock = &e.CreateObject("LockPanel");
    GameObject& b = e.CreateObject("BeginBTN");
    picker->beginImage = &b.AddComponent<Image>();
    begin = &b.AddComponent<Button>();
    picker->beginButton = begin;
    picker->beginText = &e.CreateObject("BeginText", &b.transform()).AddComponent<Text>();
    picker->lockPanel = lock;
  }
  // Loads the menu and runs one frame so that the new picker has started. Anything the start
  // should read must be in the store before this call; keys set later are seen only by what reads
  // them again, such as EnableCycle.
  void MenuStart() {
    e.LoadSceneNow("MainMenu");
    e.Frame(kFrame);
  }
  // Tracks count from 0 but events from 1. With count 4 the fifth event is left as it was, which
  // in an empty store means no value at all.
  void SetTrack(int track, const char* medal, int count = 5) {
    for (int n = 1; n <= count; ++n) store.SetString(keys::EventKey(keys::kTrackPrefixes[size_t(track)], n), medal);
  }
  // Returns null when no event is active. Two active events fail the test here, so each caller
  // also checks that the picker hid the event it left.
  GameObject* Shown() const {
    GameObject* s = nullptr;
    for (GameObject* o : picker->objects)
      if (o->activeSelf()) {
        EXPECT_EQ(s, nullptr) << "two events shown";
        s = o;
      }
    return s;
  }
  int Caption(GameObject* ev) const { // the enabled tier caption's child number, 0 for none
    for (int i = 1; i <= 5; ++i)
      if (ev->transform().GetChild(i)->gameObject().GetComponent<Text>()->enabled()) return i;
    return 0;
  }
  // Keeps the order in which the reports were made, so comparing with a list checks order and
  // repeats as well as content.
  std::vector<std::string> Reported() const {
    std::vector<std::string> ids;
    for (auto& p : gameServices.progress) ids.push_back(p.achievementId);
    return ids;
  }
};

TEST_F(PickerFixture, AFreshInstallWritesIncompleteEverywhereAndReportsNothing) {
  MenuStart();
  for (std::string_view k : keys::kEventKeys) EXPECT_EQ(store.GetString(k), "incomplete") << k;
  EXPECT_EQ(picker->theOval, 0);
  EXPECT_TRUE(gameServices.progress.empty());
  EXPECT_EQ(store.GetInt(keys::kMusicVolume), 2);
  EXPECT_EQ(picker->index, 0);
  EXPECT_FALSE(picker->canCycle);
}

// Zero is a valid level. A start that took it for a missing value would put back the 2 that a
// fresh install gets.
TEST_F(PickerFixture, TheMenuStartKeepsTheChosenMusicLevel) {
  store.SetInt(keys::kMusicVolume, 0);
  MenuStart();
  EXPECT_EQ(store.GetInt(keys::kMusicVolume), 0);
}

// Tracks not listed stay unset and tracks beyond the end of counts are not checked, but reported
// must match in full, in order.
struct Progress {
  std::vector<const char*> tracks; // medal for all five events of tracks 0, 1, ...
  int ovalEvents = 5;              // how many of the oval's events hold the first medal
  std::vector<int32_t> counts;     // theOval .. theCapital after the start
  std::vector<std::string> reported;
};

class Counting : public PickerFixture, public ::testing::WithParamInterface<Progress> {};

// The medals go in before the start, since the counting happens there. In the row with silver,
// incomplete and gold, the third track counts 0 despite five golds: the count ends at the second
// track's first event and does not resume.
TEST_P(Counting, StopsAtTheFirstIncompleteAndReportsFullTracks) {
  const Progress& c = GetParam();
  for (size_t t = 0; t < c.tracks.size(); ++t) SetTrack(int(t), c.tracks[t], t == 0 ? c.ovalEvents : 5);
  MenuStart();
  // Must stay in the order of kTrackPrefixes, because entry i is compared with the count expected
  // for track i.
  const int32_t got[6] = {picker->theOval, picker->theMomument, picker->theKey, picker->theCreature, picker->theSerpent,
                          picker->theCapital};
  for (size_t i = 0; i < c.counts.size(); ++i) EXPECT_EQ(got[i], c.counts[i]) << "track " << i;
  EXPECT_EQ(Reported(), c.reported);
}

// Five medals of any tier shown give completionist and five platinums add mastery straight after
// it. Four golds give neither. With all thirty events at platinum, achievement_tire_slayer comes
// last, after the twelve track reports.
INSTANTIATE_TEST_SUITE_P(
    Table, Counting,
    ::testing::Values(
        Progress{{"bronze"}, 5, {5, 0}, {"achievement_the_oval__completionist"}},
        Progress{{"platinum"}, 5, {5, 0}, {"achievement_the_oval__completionist", "achievement_the_oval__mastery"}},
        Progress{{"gold"}, 4, {4, 0}, {}},
        Progress{{"silver", "incomplete", "gold"}, 5, {5, 0, 0}, {"achievement_the_oval__completionist"}},
        Progress{{"platinum", "platinum", "platinum", "platinum", "platinum", "platinum"},
                 5,
                 {5, 5, 5, 5, 5, 5},
                 {"achievement_the_oval__completionist", "achievement_the_oval__mastery",
                  "achievement_monument__completionist", "achievement_monument__mastery",
                  "achievement_the_key__completionist", "achievement_the_key__mastery",
                  "achievement_creature__completionist", "achievement_creature__mastery",
                  "achievement_serpent__completionist", "achievement_serpent__mastery",
                  "achievement_capital__completionist", "achievement_capital__mastery", "achievement_tire_slayer"}}));

// The fake services live through both loads, so the two reports add up. The picker does not
// remember what it has already sent.
TEST_F(PickerFixture, ReportsRepeatOnEveryMenuStart) {
  SetTrack(0, "bronze");
  MenuStart();
  MenuStart();
  EXPECT_EQ(gameServices.ProgressCount("achievement_the_oval__completionist"), 2);
}

// A best finish outside the five tiers (an edited save, a word of another version, a number
// where a word belongs) is no medal: it opens no track and counts towards no achievement.
TEST_F(PickerFixture, AStoredValueOutsideTheTiersCountsAsNoMedal) {
  // Tier words must match exactly: "Gold" fails on its capital and "platinum " on the trailing
  // space.
  for (const char* bad : {"diamond", "Gold", "", "platinum "}) {
    // Store and reports are shared by all rounds of the loop, so both are emptied before the next
    // value is tried.
    store.DeleteAll();
    gameServices.progress.clear();
    SetTrack(0, "platinum");
    store.SetString(keys::EventKey(keys::kTrackPrefixes[0], 5), bad);
    // The second track is full of golds, so a count of 0 for it can only come from the stop at the
    // oval's fifth event.
    SetTrack(1, "gold");
    MenuStart();
    EXPECT_EQ(picker->theOval, 4) << bad;
    EXPECT_EQ(picker->theOvalPlatinums, 4) << bad;
    EXPECT_EQ(picker->theMomument, 0) << bad << ": the counting ends there, as at an incomplete event";
    EXPECT_TRUE(picker->IsLocked("Monument_Event_1")) << bad;
    EXPECT_TRUE(gameServices.progress.empty()) << bad;
    EXPECT_EQ(store.GetString("TheOval_Event_5"), bad) << "the save keeps what it holds";
    bool logged = false;
    for (const auto& l : e.log.Lines()) logged |= l.text.find("TheOval_Event_5 is not a medal") != std::string::npos;
    EXPECT_TRUE(logged) << bad;
  }
  // An integer under an event's key reads as no medal too.
  store.DeleteAll();
  SetTrack(0, "bronze", 4);
  store.SetInt("TheOval_Event_5", 4);
  MenuStart();
  EXPECT_EQ(picker->theOval, 4);
  EXPECT_TRUE(picker->IsLocked("Monument_Event_1"));
}

struct LockCase {
  int medalTracks; // tracks 0 .. medalTracks-1 hold bronze everywhere
  const char* event;
  bool locked;
};

class Locks : public PickerFixture, public ::testing::WithParamInterface<LockCase> {};

TEST_P(Locks, ATrackOpensWhenThePreviousHasFiveMedals) {
  for (int t = 0; t < GetParam().medalTracks; ++t) SetTrack(t, "bronze");
  MenuStart();
  EXPECT_EQ(picker->IsLocked(GetParam().event), GetParam().locked);
  // Writes the event's list position as the stored one, so that EnableCycle opens on it. This has
  // to follow MenuStart, which fills the list.
  for (size_t i = 0; i < picker->objects.size(); ++i)
    if (picker->objects[i]->name == GetParam().event) store.SetInt(keys::kPrevEvent, int32_t(i));
  picker->EnableCycle();
  ASSERT_EQ(Shown()->name, GetParam().event);
  EXPECT_EQ(lock->activeSelf(), GetParam().locked);
  EXPECT_EQ(begin->interactable, !GetParam().locked);
  EXPECT_EQ(picker->beginImage->enabled(), !GetParam().locked);
  EXPECT_EQ(picker->beginText->enabled(), !GetParam().locked);
}

// The first track is open without any medals. With four full tracks, 0 to 3, the serpent (track 4)
// opens, but the capital (track 5) stays locked until the serpent is full too.
INSTANTIATE_TEST_SUITE_P(Table, Locks,
                         ::testing::Values(LockCase{0, "TheOval_Event_5", false}, LockCase{0, "Monument_Event_1", true},
                                           LockCase{1, "Monument_Event_1", false}, LockCase{1, "TheKey_Event_3", true},
                                           LockCase{4, "Serpent_Event_2", false}, LockCase{4, "Capital_Event_1", true},
                                           LockCase{5, "Capital_Event_5", false}));

TEST_F(PickerFixture, SteppingWrapsBothWaysWithABeepAndAPulse) {
  MenuStart();
  picker->CycleLeft(); // closed: nothing
  EXPECT_EQ(picker->index, 0);
  picker->EnableCycle();
  picker->CycleLeft();
  // One step left of index 0 wraps to 29, the last of thirty events; the step right then wraps
  // back to 0.
  EXPECT_EQ(picker->index, 29);
  EXPECT_EQ(Shown()->name, "Capital_Event_5");
  picker->CycleRight();
  EXPECT_EQ(picker->index, 0);
  EXPECT_EQ(Shown()->name, "TheOval_Event_1");
  EXPECT_EQ(Caption(Shown()), 1);
  // Two, for the two steps taken while open. Neither the ignored step before EnableCycle nor the
  // opening itself pulses or beeps.
  EXPECT_EQ(haptics.Count(HapticPulse::Selection), 2);
  EXPECT_EQ(picker->GetComponent<AudioSource>()->oneShotCount, 2);
  picker->Hide();
  EXPECT_EQ(Shown(), nullptr);
  EXPECT_FALSE(picker->canCycle);
}

TEST_F(PickerFixture, CaptionsFollowTheStoredMedal) {
  store.SetString("TheOval_Event_2", "gold");
  store.SetString("TheOval_Event_3", "wooden");
  MenuStart();
  picker->EnableCycle();
  picker->CycleRight();
  // Gold is child 4, after Title at 0, Incomplete, Bronze and Silver.
  EXPECT_EQ(Caption(Shown()), 4);
  picker->CycleRight();
  EXPECT_EQ(Caption(Shown()), 0) << "a value outside the five shows none";
}

TEST_F(PickerFixture, BeginStoresThePositionAndTheNextMenuOpensOnIt) {
  SetTrack(0, "bronze");
  SetTrack(1, "bronze");
  SetTrack(2, "bronze");
  SetTrack(3, "bronze");
  MenuStart();
  picker->EnableCycle();
  // Four tracks of five events fill indices 0 to 19, so 22 is the serpent's third event, open
  // because the four tracks before it are full.
  for (int i = 0; i < 22; ++i) picker->CycleRight(); // Serpent_Event_3
  ASSERT_EQ(Shown()->name, "Serpent_Event_3");
  picker->Begin();
  e.Frame(kFrame);
  EXPECT_EQ(e.activeScene().name, "Serpent_Event_3");
  EXPECT_EQ(store.GetInt(keys::kPrevEvent), 22);
  // This builds a new picker, so the position can only have come from the store.
  MenuStart();
  picker->EnableCycle();
  EXPECT_EQ(Shown()->name, "Serpent_Event_3");
  EXPECT_FALSE(lock->activeSelf());
}

TEST_F(PickerFixture, ReopeningAfterSteppingToALockedEventShowsTheStoredOne) {
  MenuStart();
  // Stored after the start and still used, because EnableCycle reads the position afresh. Four
  // steps from index 2 reach 6, and stepping does not write the store, so reopening goes back to
  // 2.
  store.SetInt(keys::kPrevEvent, 2);
  picker->EnableCycle();
  for (int i = 0; i < 4; ++i) picker->CycleRight(); // Monument_Event_2, locked
  EXPECT_TRUE(lock->activeSelf());
  picker->Hide();
  picker->EnableCycle();
  EXPECT_EQ(Shown()->name, "TheOval_Event_3");
  EXPECT_TRUE(begin->interactable);
}

class StoredPosition : public PickerFixture, public ::testing::WithParamInterface<int32_t> {};

// The picker keeps the raw number in prevEvent and uses 0 as its index. The value 30 is the
// nearest one too high, as the last index is 29, and -1 the nearest too low.
TEST_P(StoredPosition, OutsideTheListReadsAsTheFirstWithOneLine) {
  store.SetInt(keys::kPrevEvent, GetParam());
  MenuStart();
  EXPECT_EQ(picker->index, 0);
  EXPECT_EQ(picker->prevEvent, GetParam());
  picker->EnableCycle();
  EXPECT_EQ(Shown()->name, "TheOval_Event_1");
  int lines = 0;
  for (const auto& l : e.log.Lines())
    if (l.text.find("prevEvent") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 2) << "one line for each read (start and opening)";
}

INSTANTIATE_TEST_SUITE_P(Values, StoredPosition, ::testing::Values(30, 1000, -1, INT32_MIN));

TEST_F(PickerFixture, BeginOnAnEventWithoutAScenePlaysOnAndStaysInTheMenu) {
  for (int t = 0; t < 5; ++t) SetTrack(t, "bronze");
  MenuStart();
  // Index 5 is the first event after the oval's five. The oval is full, so the lock does not stop
  // Begin; only the scene is lacking.
  store.SetInt(keys::kPrevEvent, 5); // Monument_Event_1: open, but not built here
  picker->EnableCycle();
  picker->Begin();
  e.Frame(kFrame);
  EXPECT_EQ(e.activeScene().name, "MainMenu");
  EXPECT_EQ(store.GetInt(keys::kPrevEvent), 5);
  EXPECT_TRUE(e.log.ContainsSubstring("Monument_Event_1 has no scene"));
}

TEST_F(PickerFixture, MasterResetLeavesAFreshInstall) {
  SetTrack(0, "gold");
  store.SetInt(keys::kFirstCar, 1);
  store.SetInt(keys::kPrevEvent, 3);
  // A ghost is put in beforehand, so that finding the recorder empty after the reset means
  // something.
  recorder.bestRuns["TheOval_Event_1"].event = "TheOval_Event_1";
  MenuStart();
  picker->MasterReset();
  EXPECT_EQ(recorder.forgetCount, 1) << "the ghosts go with the medals";
  EXPECT_TRUE(recorder.bestRuns.empty());
  e.Frame(kFrame);
  EXPECT_EQ(e.activeScene().name, "MainMenu");
  EXPECT_FALSE(store.HasKey(keys::kFirstCar));
  EXPECT_FALSE(store.HasKey(keys::kPrevEvent));
  // A further frame lets the rebuilt picker start and write "incomplete" under each event key
  // again. The picker pointer read below is the new one.
  e.Frame(kFrame);
  for (std::string_view k : keys::kEventKeys) EXPECT_EQ(store.GetString(k), "incomplete");
  EXPECT_EQ(picker->index, 0);
  EXPECT_EQ(picker->theOval, 0);
}

TEST_F(PickerFixture, StoredHapticsOffSilencesTheFreshPicker) {
  // Set before the menu loads and with no change event raised, so the picker has to take the
  // setting from the store itself. Without a stored setting, the same step does pulse.
  store.SetInt(keys::kFeedback, 0);
  MenuStart();
  picker->EnableCycle();
  picker->CycleRight();
  EXPECT_EQ(haptics.Count(HapticPulse::Selection), 0);
}

} // namespace
