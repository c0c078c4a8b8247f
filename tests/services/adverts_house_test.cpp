// The house advert: readiness after loading, one result per showing delivered on a later
// frame, a countdown in real time and a skip control on an overlay that takes all input.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "engine/ui/pointer_helper.h"
#include "services/HouseAdverts.h"

using namespace cs;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct AdvertFixture : ::testing::Test {
  Engine e;
  // A load takes 1 s and a showing 5 s. The run times in the tests sit close to these: 1.1 s is
  // just past a load, 5.2 s just past a showing.
  HouseAdverts ads{e, HouseAdverts::Settings{1.0f, 5.0f, 32000}};
  struct Result {
    AdResult result;
    long frame;
  };
  std::vector<Result> results;
  long shownFrame = -1;

  AdvertFixture() {
    e.screen.width = 1920;
    e.screen.height = 1080;
  }
  // The frame is noted before the call, so a callback run inside Show would carry the same number
  // and fail the later-frame check.
  void Show(std::string_view placement = kRewardedPlacement) {
    shownFrame = e.time.frameCount();
    ads.Show(placement, [this](AdResult r) { results.push_back({r, e.time.frameCount()}); });
  }
  void Run(float seconds) { e.RunSeconds(seconds, kFrame); }
  // A failed ASSERT returns from this helper alone; the calling test carries on with the failure
  // recorded.
  void Loaded() {
    Run(1.1f);
    ASSERT_TRUE(ads.IsReady(kRewardedPlacement));
  }
};

TEST_F(AdvertFixture, ReadyOnlyOnceLoadedAndOnlyForItsPlacement) {
  EXPECT_FALSE(ads.IsReady(kRewardedPlacement));
  Run(0.5f);
  EXPECT_FALSE(ads.IsReady(kRewardedPlacement));
  Run(0.6f);
  EXPECT_TRUE(ads.IsReady(kRewardedPlacement));
  EXPECT_FALSE(ads.IsReady("interstitial"));
}

// With timeScale at 0 scaled time stands still, so a load counted in it would never finish.
TEST_F(AdvertFixture, LoadingRunsInRealTimeWhileTheGameIsPaused) {
  e.time.timeScale = 0;
  Run(1.1f);
  EXPECT_TRUE(ads.IsReady(kRewardedPlacement));
}

enum class Action { WatchToTheEnd, PressSkip, UnknownPlacement, NotLoaded, AlreadyShowing };

struct OutcomeCase {
  const char* name;
  Action action;
  AdResult expected;
};

class AdvertOutcome : public AdvertFixture, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(AdvertOutcome, DeliversExactlyOneResultOnALaterFrame) {
  const OutcomeCase& c = GetParam();
  if (c.action != Action::NotLoaded) Loaded();
  switch (c.action) {
  case Action::WatchToTheEnd:
    Show();
    EXPECT_TRUE(ads.IsShowing());
    break;
  case Action::PressSkip:
    Show();
    EXPECT_TRUE(results.empty()) << "never from inside Show";
    // One of the five seconds is played, so the skip falls in the middle of the countdown.
    Run(1.0f);
    EXPECT_TRUE(results.empty());
    ASSERT_TRUE(uitest::Tap(e, "SkipButton"));
    break;
  case Action::UnknownPlacement: Show("interstitial"); break;
  case Action::NotLoaded: Show(); break;
  case Action::AlreadyShowing: {
    // This callback drops its result, so results holds just the refused second call. Recording the
    // first advert's Finished as well would make two.
    ads.Show(kRewardedPlacement, [](AdResult) {}); // the advert on screen, not under test
    Show();
    break;
  }
  }
  // The skip case made this check before running its own frames.
  if (c.action != Action::PressSkip) {
    EXPECT_TRUE(results.empty()) << "never from inside Show";
  }
  // Six seconds outlast the 5 s showing; the second six would reveal a result delivered twice.
  Run(6.0f);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].result, c.expected);
  EXPECT_GT(results[0].frame, shownFrame);
  Run(6.0f);
  EXPECT_EQ(results.size(), 1u);
  EXPECT_FALSE(ads.IsShowing());
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, AdvertOutcome,
    ::testing::Values(OutcomeCase{"Finished", Action::WatchToTheEnd, AdResult::Finished},
                      OutcomeCase{"Skipped", Action::PressSkip, AdResult::Skipped},
                      OutcomeCase{"UnknownPlacement", Action::UnknownPlacement, AdResult::Failed},
                      OutcomeCase{"NotLoaded", Action::NotLoaded, AdResult::Failed},
                      OutcomeCase{"AlreadyShowing", Action::AlreadyShowing, AdResult::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdvertFixture, CountdownRunsInRealTimeUnderAPausedGame) {
  Loaded();
  e.time.timeScale = 0;
  Show();
  // 4.5 s of 5 leaves 0.5 s, and the tolerance of 0.05 s is three frames. Another 0.7 s brings the
  // total to 5.2 s, past the end.
  Run(4.5f);
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(ads.IsShowing());
  EXPECT_NEAR(ads.SecondsLeft(), 0.5f, 0.05f);
  Run(0.7f);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].result, AdResult::Finished);
}

TEST_F(AdvertFixture, ShowingReloadsBeforeTheNextOneIsReady) {
  Loaded();
  Show();
  EXPECT_FALSE(ads.IsReady(kRewardedPlacement)) << "not ready while on screen";
  Run(5.2f);
  ASSERT_EQ(results.size(), 1u);
  // The showing is over at 5.2 s, but the new 1 s load is not; a further 1.1 s covers it.
  EXPECT_FALSE(ads.IsReady(kRewardedPlacement));
  Run(1.1f);
  EXPECT_TRUE(ads.IsReady(kRewardedPlacement));
}

TEST_F(AdvertFixture, OverlayIsOnTopAndTakesThePressesMeantForTheGame) {
  GameObject& game = e.CreateObject("GameCanvas");
  game.AddComponent<Canvas>().sortingOrder = 500;
  GameObject& button = e.CreateObject("GameButton", &game.transform());
  button.AddComponent<RectTransform>().sizeDelta = {400, 200};
  button.AddComponent<Image>();
  int clicks = 0;
  button.AddComponent<Button>().AddListener([&] { ++clicks; });
  Loaded();
  Show();
  e.Frame(kFrame);
  ASSERT_NE(ads.Overlay(), nullptr);
  EXPECT_GT(ads.Overlay()->GetComponent<Canvas>()->sortingOrder, 500);
  // Tap's true does not mean that the button got the press, so the click count is what decides.
  ASSERT_TRUE(uitest::Tap(e, "GameButton"));
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(ads.IsShowing());
  Run(5.2f);
  EXPECT_EQ(ads.Overlay(), nullptr);
  // The same tap now counts, which shows that the overlay, not a misplaced button, kept the
  // earlier count at zero.
  ASSERT_TRUE(uitest::Tap(e, "GameButton"));
  EXPECT_EQ(clicks, 1);
}

TEST_F(AdvertFixture, ACallbackMayAskForTheNextAdvertAtOnce) {
  std::vector<AdResult> seen;
  // The lambda refers to itself through this variable, so retry must outlive every pending
  // callback.
  std::function<void(AdResult)> retry = [&](AdResult r) {
    seen.push_back(r);
    if (r == AdResult::Failed) ads.Show(kRewardedPlacement, retry);
  };
  ads.Show(kRewardedPlacement, retry); // not loaded yet: fails, and the callback retries
  // Each failure arrives on a later frame and asks again, so these twelve frames bring several
  // failures without recursing inside Show.
  Run(0.2f);
  ASSERT_GE(seen.size(), 2u);
  for (AdResult r : seen) EXPECT_EQ(r, AdResult::Failed);
  Run(8.0f); // loaded at 1 s, then shown, and finished 5 s later
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), AdResult::Finished);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), AdResult::Finished), 1);
  // All results but the one Finished must be Failed, so no Skipped can slip in.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), AdResult::Failed), long(seen.size()) - 1);
}

} // namespace
