// The rate prompt: due after enough launches and days, never again once answered, "later"
// starting the counts afresh, at most once a launch, and its overlay's three controls.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UI.h"
#include "platform/MemoryStore.h"
#include "services/RatePrompt.h"

using namespace cs;

namespace {

struct PromptFixture : ::testing::Test {
  Engine e;
  MemoryStore store;
  int32_t today = 20000;
  RatePrompt prompt{e, store, RatePrompt::Settings{}, [this] { return today; }};

  // One launch of the game that reaches the menu `menus` times.
  void Launch(int menus = 1) {
    prompt.BeginLaunch();
    for (int i = 0; i < menus; ++i) prompt.ShowIfDue();
  }
  bool Showing() const { return prompt.Overlay() != nullptr; }
  void Tap(const char* button) {
    GameObject* b = e.Find(button);
    ASSERT_NE(b, nullptr) << button;
    b->GetComponent<Button>()->Click();
    e.Frame(1.0f / 60);
  }
};

struct DueCase {
  int launches;
  int days; // days after the first launch at which the last launch happens
  bool due;
};

class Due : public PromptFixture, public ::testing::WithParamInterface<DueCase> {};

TEST_P(Due, AfterFiveLaunchesAndThreeDays) {
  for (int i = 0; i < GetParam().launches; ++i) {
    if (i == GetParam().launches - 1) today += GetParam().days;
    Launch();
    if (i < GetParam().launches - 1) {
      EXPECT_FALSE(Showing());
    }
  }
  EXPECT_EQ(Showing(), GetParam().due);
}

INSTANTIATE_TEST_SUITE_P(Table, Due,
                         ::testing::Values(DueCase{5, 3, true}, DueCase{5, 2, false}, DueCase{4, 10, false},
                                           DueCase{9, 3, true}, DueCase{1, 30, false}));

TEST_F(PromptFixture, MenuStartsWithinOneLaunchCountOnceAndShowOnce) {
  Launch(10);
  EXPECT_EQ(store.GetInt(RatePrompt::kLaunchesKey), 1);
  for (int i = 0; i < 3; ++i) Launch();
  today += 5;
  Launch(1);
  ASSERT_TRUE(Showing());
  Tap("LaterBTN");
  EXPECT_FALSE(Showing());
  prompt.ShowIfDue(); // the same launch: not again
  EXPECT_FALSE(Showing());
}

TEST_F(PromptFixture, AnAnswerEndsThePromptForGood) {
  for (const char* answer : {"RateBTN", "NeverBTN"}) {
    store.DeleteAll();
    for (int i = 0; i < 5; ++i) Launch();
    today += 3;
    Launch();
    ASSERT_TRUE(Showing()) << answer;
    Tap(answer);
    EXPECT_FALSE(Showing());
    for (int i = 0; i < 20; ++i) {
      today += 1;
      Launch();
    }
    EXPECT_FALSE(Showing()) << answer;
  }
}

TEST_F(PromptFixture, LaterStartsTheCountsAfresh) {
  for (int i = 0; i < 5; ++i) Launch();
  today += 3;
  Launch();
  Tap("LaterBTN");
  for (int i = 0; i < 3; ++i) Launch();
  today += 3;
  Launch();
  EXPECT_FALSE(Showing()) << "four launches since: not yet";
  Launch();
  EXPECT_TRUE(Showing());
}

TEST_F(PromptFixture, TheOverlayBlocksTheSceneBelowAndSurvivesALoad) {
  e.RegisterScene("Other", 1, [](Engine& en) { en.CreateObject("Thing"); });
  for (int i = 0; i < 5; ++i) Launch();
  today += 3;
  Launch();
  ASSERT_TRUE(Showing());
  EXPECT_NE(prompt.Overlay()->GetComponent<Canvas>(), nullptr);
  EXPECT_NE(e.ui().Raycast({640, 360}), nullptr);
  e.LoadSceneNow("Other");
  EXPECT_TRUE(Showing());
}

TEST_F(PromptFixture, AnEditedCountIsReadSafely) {
  store.SetInt(RatePrompt::kLaunchesKey, -50);
  Launch();
  EXPECT_EQ(store.GetInt(RatePrompt::kLaunchesKey), 1);
  store.SetInt(RatePrompt::kLaunchesKey, INT32_MAX);
  Launch();
  EXPECT_EQ(store.GetInt(RatePrompt::kLaunchesKey), INT32_MAX);
}

// A first day at the far end of the range: long ago is long enough; in the future is not yet.
TEST_F(PromptFixture, AnEditedFirstDayIsReadSafely) {
  store.SetInt(RatePrompt::kLaunchesKey, 10);
  store.SetInt(RatePrompt::kFirstDayKey, INT32_MIN);
  Launch();
  EXPECT_TRUE(Showing());
}

TEST_F(PromptFixture, AFirstDayInTheFutureIsNotDueYet) {
  store.SetInt(RatePrompt::kLaunchesKey, 10);
  store.SetInt(RatePrompt::kFirstDayKey, INT32_MAX);
  Launch();
  EXPECT_FALSE(Showing());
}

} // namespace
