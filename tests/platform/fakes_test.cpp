// The doubles other tests lean on: the motion double keeps the open/close state rules of a
// real motion, and the advert double delivers exactly one result per advert shown.
#include <gtest/gtest.h>

#include <vector>

#include "support/Fakes.h"
#include "engine/core/Engine.h"

using namespace cs;

namespace {

// Checks the doubles themselves, so that a suite using them can rely on their answers. Each table
// row puts a motion in one state, makes one call and compares the state reached, the number of
// motions started and the call record. The advert and sign-in tests queue callbacks first and
// release them by hand, looking at the double before and after each release.
struct MotionCase {
  UiMotionState from;
  UiMotionCall call;
  UiMotionState to;
  bool plays; // a motion starts
};

class FakeUiMotionRules : public ::testing::TestWithParam<MotionCase> {};

TEST_P(FakeUiMotionRules, RespectTheElementState) {
  const MotionCase& c = GetParam();
  Engine engine;
  FakeUiMotion& m = engine.CreateObject("Panel").AddComponent<FakeUiMotion>();
  // Written directly so the row starts in its state without a call, which would add to the
  // counters and the record checked below.
  m.state = c.from;
  switch (c.call) {
    case UiMotionCall::Open: m.Open(); break;
    case UiMotionCall::Close: m.Close(); break;
    case UiMotionCall::SetStateOpen: m.SetStateOpen(); break;
    case UiMotionCall::SetStateClosed: m.SetStateClosed(); break;
  }
  EXPECT_EQ(m.State(), c.to);
  // One call is made per row, so the sum is 0 or 1; the state check above tells an opening from a
  // closing.
  EXPECT_EQ(m.opensPlayed + m.closesPlayed, c.plays ? 1 : 0);
  // A call is recorded even when the rules ignore it: Open on an Opening element plays nothing but
  // is still listed.
  EXPECT_EQ(m.calls, std::vector<UiMotionCall>{c.call});
  // Found on the element through the interface, as the menu finds a real motion.
  EXPECT_EQ(m.gameObject().GetComponent<IUiMotion>(), static_cast<IUiMotion*>(&m));
}

using S = UiMotionState;
using C = UiMotionCall;
// The rules are not symmetrical: Close turns an Opening element round, but Open leaves a Closing
// one alone. The SetState rows jump to the end state with no motion counted.
INSTANTIATE_TEST_SUITE_P(Table, FakeUiMotionRules,
                         ::testing::Values(MotionCase{S::Closed, C::Open, S::Opening, true},
                                           MotionCase{S::Closing, C::Open, S::Closing, false},
                                           MotionCase{S::Open, C::Open, S::Open, false},
                                           MotionCase{S::Opening, C::Open, S::Opening, false},
                                           MotionCase{S::Open, C::Close, S::Closing, true},
                                           MotionCase{S::Opening, C::Close, S::Closing, true},
                                           MotionCase{S::Closed, C::Close, S::Closed, false},
                                           MotionCase{S::Closing, C::Close, S::Closing, false},
                                           MotionCase{S::Closing, C::SetStateOpen, S::Open, false},
                                           MotionCase{S::Opening, C::SetStateClosed, S::Closed, false}));

TEST(FakeAds, DeliversOneResultPerAdvertInOrder) {
  FakeAds ads;
  std::vector<AdResult> got;
  ads.Show(kRewardedPlacement, [&](AdResult r) { got.push_back(r); });
  ads.Show(kRewardedPlacement, [&](AdResult r) { got.push_back(r); });
  EXPECT_TRUE(got.empty()); // never from inside Show
  EXPECT_TRUE(ads.Deliver(AdResult::Skipped));
  EXPECT_TRUE(ads.Deliver(AdResult::Finished));
  // Two adverts were shown and both are answered, so a third delivery finds nothing waiting and
  // reports false.
  EXPECT_FALSE(ads.Deliver(AdResult::Failed));
  EXPECT_EQ(got, (std::vector<AdResult>{AdResult::Skipped, AdResult::Finished}));
  EXPECT_EQ(ads.shown, (std::vector<std::string>{"rewardedVideo", "rewardedVideo"}));
}

TEST(FakeGameServices, HeldSignInAnswersLater) {
  FakeGameServices gs;
  gs.answerAtOnce = false;
  std::vector<bool> answers;
  gs.Authenticate([&](bool ok) { answers.push_back(ok); });
  EXPECT_FALSE(gs.IsAuthenticated());
  EXPECT_TRUE(gs.AnswerSignIn(true));
  EXPECT_TRUE(gs.IsAuthenticated());
  EXPECT_EQ(answers, std::vector<bool>{true});
  // The first answer used up the held callback, so there is nobody left to answer.
  EXPECT_FALSE(gs.AnswerSignIn(true));
}

} // namespace
