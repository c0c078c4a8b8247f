// Localised labels, the tutorial stepper outside the menu, the frame-rate setter and the
// platform filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrontendFixture.h"
#include "frontend/FramerateManager.h"
#include "frontend/LocalizeText.h"
#include "frontend/ShowOnlyTargetPlatform.h"
#include "frontend/TutorialManager.h"
#include "platform/StoreKeys.h"

using namespace cs;
using namespace cs::fetest;

namespace {

// Drives localised labels, a tutorial stepper, the frame-rate setter and the platform filter
// through engine frames and reads back the text, visibility or setting they leave. Each test first
// seeds the store or the platform, then builds its objects, then calls Frame, because the
// components do their start work there. Labels hear of a language change through the notification
// on OptionsManager and take the new language from the store, so the store has to be written
// before the raise. TutorialFixture replaces the overlay's motion with a recording fake.
struct LabelFixture : FrontendFixture {
  LocalizeText& Label(const std::string& name, const std::string& authored) {
    GameObject& o = e.CreateObject(name);
    o.AddComponent<Text>().text = authored;
    LocalizeText& l = o.AddComponent<LocalizeText>();
    l.english = "BEGIN";
    l.chinese = "开始";
    l.japanese = "スタート";
    l.german = "START";
    l.korean = "시작";
    l.french = "DÉPART";
    l.spanish = "";
    return l;
  }
  const std::string& Shown(LocalizeText& l) { return l.GetComponent<Text>()->text; }
};

struct StoredLanguage {
  const char* value; // nullptr: key absent
  const char* shown;
};

class LabelAtStart : public LabelFixture, public ::testing::WithParamInterface<StoredLanguage> {};

TEST_P(LabelAtStart, ShowsTheStoredLanguageOrKeepsItsText) {
  // The key is written before the label's first frame, which is when the stored language is
  // applied. A null value leaves the key absent, which is a separate case from a stored value that
  // matches no language.
  if (GetParam().value) store.SetString(keys::kLanguage, GetParam().value);
  LocalizeText& l = Label("Caption", "authored");
  Frame();
  EXPECT_EQ(l.myText, l.GetComponent<Text>());
  EXPECT_EQ(Shown(l), GetParam().shown);
}

// Keys are matched exactly, case included: "korean" shows the Korean text while "Korean" is as
// unknown as "klingon" and leaves the authored text standing.
INSTANTIATE_TEST_SUITE_P(Table, LabelAtStart,
                         ::testing::Values(StoredLanguage{nullptr, "authored"}, StoredLanguage{"english", "BEGIN"},
                                           StoredLanguage{"korean", "시작"}, StoredLanguage{"french", "DÉPART"},
                                           StoredLanguage{"spanish", ""}, // an empty field empties the label
                                           StoredLanguage{"Korean", "authored"}, StoredLanguage{"", "authored"},
                                           StoredLanguage{"klingon", "authored"}));

TEST_F(LabelFixture, EnabledLabelsFollowAChangeInSubscriptionOrderAndHiddenOnesKeepTheOld) {
  store.SetString(keys::kLanguage, "english");
  LocalizeText& a = Label("A", "");
  LocalizeText& b = Label("B", "");
  LocalizeText& hidden = Label("Hidden", "");
  Frame();
  std::vector<std::string> order;
  struct Spy {
    std::vector<std::string>* order;
    LocalizeText* a;
    void Hear() { order->push_back(a->myText->text); }
  } spy{&order, &a};
  OptionsManager::OnLanguageChanged.Subscribe(&spy, &Spy::Hear); // after a and b: sees a done
  // A label that is inactive during the raise does not hear it. This has to come before the raise,
  // or the third label would change with the other two.
  hidden.gameObject().SetActive(false);
  // The notification carries no value, so the new language must already be in the store when the
  // labels are called.
  store.SetString(keys::kLanguage, "japanese");
  OptionsManager::OnLanguageChanged.Raise();
  EXPECT_EQ(Shown(a), "スタート");
  EXPECT_EQ(Shown(b), "スタート");
  // One entry shows the spy was called once, and its text shows that label a had already changed.
  // Had the spy run first, it would have recorded "BEGIN".
  EXPECT_EQ(order, (std::vector<std::string>{"スタート"}));
  EXPECT_EQ(Shown(hidden), "BEGIN");
  hidden.gameObject().SetActive(true);
  Frame();
  EXPECT_EQ(Shown(hidden), "BEGIN") << "being shown again does not localise by itself";
}

// --- tutorial stepper -------------------------------------------------------------------------

struct TutorialFixture : FrontendFixture {
  TutorialManager* tm = nullptr;
  FakeUiMotion* motion = nullptr;
  void Build(int pages) {
    GameObject& o = e.CreateObject("Tutorial");
    motion = &o.AddComponent<FakeUiMotion>();
    // The tutorial counts as already on screen. Setting the state directly records no call, so the
    // single entry later found in calls is the stepper's own close.
    motion->state = UiMotionState::Open;
    tm = &o.AddComponent<TutorialManager>();
    tm->tutorialMotion = motion;
    for (int i = 0; i < pages; ++i) {
      GameObject& p = e.CreateObject("Page" + std::to_string(i), &o.transform());
      // Only page 0 starts visible: Build(3) begins as true, false, false.
      p.SetActive(i == 0);
      tm->tutorialMenus.push_back(&p);
    }
    Frame();
  }
  // Returns the visibility of the whole stack in page order, so a comparison also catches two
  // pages showing at once.
  std::vector<bool> Visible() const {
    std::vector<bool> v;
    for (GameObject* p : tm->tutorialMenus) v.push_back(p->activeSelf());
    return v;
  }
};

// The index runs 0, 1, 2, 3. The third press hides the last page and, with no page left to show,
// closes the overlay; a fourth press leaves the index at 3 and plays no second close.
TEST_F(TutorialFixture, ThreePagesTwoStepsThenTheThirdPressCloses) {
  Build(3);
  tm->NextTutorialMenu();
  EXPECT_EQ(Visible(), (std::vector<bool>{false, true, false}));
  tm->NextTutorialMenu();
  EXPECT_EQ(Visible(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(motion->closesPlayed, 0);
  tm->NextTutorialMenu();
  EXPECT_EQ(Visible(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(motion->closesPlayed, 1);
  tm->NextTutorialMenu(); // after the end: nothing
  EXPECT_EQ(tm->tutorialIndex, 3);
  EXPECT_EQ(motion->calls.size(), 1u);
  // This stepper gives no haptic pulse and does not record completion, unlike the menu's own
  // tutorial paging, which stores the completed key.
  EXPECT_EQ(Selections(), 0);
  EXPECT_FALSE(store.HasKey(keys::kCompletedTutorial));
}

// With a single page the first page is also the last, so the first press must hide and close
// without looking for a page 1.
TEST_F(TutorialFixture, OnePageTheFirstPressCloses) {
  Build(1);
  tm->NextTutorialMenu();
  EXPECT_EQ(Visible(), (std::vector<bool>{false}));
  EXPECT_EQ(motion->closesPlayed, 1);
}

// --- small utilities ----------------------------------------------------------------------

TEST_F(FrontendFixture, FramerateManagerSetsSixtyOnItsFirstFrame) {
  e.CreateObject("Framerate").AddComponent<FramerateManager>();
  // Adding the component changes nothing yet; the rate is written during the first frame.
  EXPECT_EQ(e.targetFrameRate, -1);
  Frame();
  EXPECT_EQ(e.targetFrameRate, 60);
}

struct PlatformCase {
  RuntimePlatform platform;
  // The four flags as the component receives them; in the table they follow the platform in this
  // order, and the last value is the expected visibility.
  bool ios, android, standalone, web;
  bool shown;
};

class PlatformFilter : public FrontendFixture, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(PlatformFilter, KeepsTheObjectOnlyWhereItsFlagIsSet) {
  const PlatformCase c = GetParam();
  // The platform is fixed before the first frame, since that is when the filter decides.
  platform.platform = c.platform;
  GameObject& o = e.CreateObject("AchievementsBTN");
  auto& f = o.AddComponent<ShowOnlyTargetPlatform>();
  f.showIOS = c.ios;
  f.showAndroid = c.android;
  f.showStandalone = c.standalone;
  f.showWebGL = c.web;
  Frame();
  EXPECT_EQ(o.activeSelf(), c.shown);
}

// The first Android row sets every flag except its own and is hidden, so another platform's flag
// cannot keep the object. Other answers to the standalone flag: the last row sets the remaining
// three and is still hidden.
INSTANTIATE_TEST_SUITE_P(
    Table, PlatformFilter,
    ::testing::Values(PlatformCase{RuntimePlatform::Android, true, false, true, true, false},
                      PlatformCase{RuntimePlatform::Android, false, true, false, false, true},
                      PlatformCase{RuntimePlatform::IPhonePlayer, true, false, false, false, true},
                      PlatformCase{RuntimePlatform::IPhonePlayer, false, true, true, true, false},
                      PlatformCase{RuntimePlatform::Other, false, false, true, false, true},
                      PlatformCase{RuntimePlatform::Other, true, true, false, true, false}));

} // namespace
