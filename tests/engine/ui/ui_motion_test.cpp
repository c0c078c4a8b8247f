// The open/close motion: the four states and four operations, the authored poses and
// curves, scaled time, and the element hidden once a closing has played out.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "engine/ui/UiMotion.h"

using namespace cs;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct MotionFixture : ::testing::Test {
  Engine e;
  GameObject* panel = nullptr;
  RectTransform* rt = nullptr;
  UiMotion* motion = nullptr;

  // The placement set here, (100, 50), is the open pose. The closed pose is an offset from it plus
  // a scale and an alpha, so a closed panel stands at (100, 50 - 400). Both curves are linear so
  // that the tests can work out a position from the elapsed time alone.
  MotionFixture() {
    panel = &e.CreateObject("Panel");
    rt = &panel->AddComponent<RectTransform>();
    rt->anchoredPosition = {100, 50};
    motion = &panel->AddComponent<UiMotion>();
    motion->closedPose = {{0, -400}, 0.5f, 0};
    motion->openDuration = 0.4f;
    motion->closeDuration = 0.2f;
    motion->openCurve = MotionCurve::Linear;
    motion->closeCurve = MotionCurve::Linear;
    panel->SetActive(false); // built closed
  }
  void Run(float s) { e.RunSeconds(s, kFrame); }
  // The fixture adds no CanvasGroup itself and the result is not checked for null, so call this
  // after the motion has been opened.
  float Alpha() { return panel->GetComponent<CanvasGroup>()->alpha; }
};

TEST_F(MotionFixture, OpenFromClosedPlaysFromTheClosedPoseToTheAuthoredPlacement) {
  motion->Open();
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(motion->State(), UiMotionState::Opening);
  EXPECT_EQ(rt->anchoredPosition, Vec2(100, -350));
  EXPECT_FLOAT_EQ(panel->transform().localScale.x, 0.5f);
  EXPECT_FLOAT_EQ(Alpha(), 0);
  Run(0.2f);
  // Half of the 0.4 s opening covers half of the 400 units: -350 + 200 = -150. The tolerance of 12
  // is below one frame's travel, about 16.7 units.
  EXPECT_NEAR(rt->anchoredPosition.y, -150, 12);
  EXPECT_NEAR(Alpha(), 0.5f, 0.05f);
  // The total is now 0.45 s, past the 0.4 s duration, so the pose must be exactly the authored one
  // with no overshoot left in it.
  Run(0.25f);
  EXPECT_EQ(motion->State(), UiMotionState::Open);
  EXPECT_EQ(rt->anchoredPosition, Vec2(100, 50));
  EXPECT_FLOAT_EQ(panel->transform().localScale.x, 1);
  EXPECT_FLOAT_EQ(Alpha(), 1);
}

TEST_F(MotionFixture, CloseFromOpenPlaysOutAndHidesTheElement) {
  motion->Open();
  Run(0.5f);
  motion->Close();
  EXPECT_EQ(motion->State(), UiMotionState::Closing);
  // Halfway through the 0.2 s closing the panel must still be active, or the animation could not
  // be seen; the next step passes the end.
  Run(0.1f);
  EXPECT_TRUE(panel->activeSelf());
  Run(0.15f);
  EXPECT_EQ(motion->State(), UiMotionState::Closed);
  EXPECT_FALSE(panel->activeSelf());
}

struct OpCase {
  UiMotionState from;
  bool open; // Open, else Close
  UiMotionState to;
};

// Takes the panel from MotionFixture and the row from WithParamInterface, so each row runs on a
// freshly built panel.
class Operations : public MotionFixture, public ::testing::WithParamInterface<OpCase> {};

TEST_P(Operations, RespectTheState) {
  const OpCase c = GetParam();
  // Reach the state as a caller would.
  switch (c.from) {
  case UiMotionState::Closed: break;
  case UiMotionState::Opening: motion->Open(); break;
  case UiMotionState::Open: motion->Open(); Run(0.5f); break;
  case UiMotionState::Closing: motion->Open(); Run(0.5f); motion->Close(); break;
  }
  // Stops the row if the setup did not reach the starting state, since the final check would then
  // prove nothing.
  ASSERT_EQ(motion->State(), c.from);
  if (c.open) motion->Open();
  else motion->Close();
  EXPECT_EQ(motion->State(), c.to);
}

// All eight pairs of four states and two operations. The rules are not symmetrical: Close turns an
// Opening round, but Open during a Closing is ignored and the closing goes on.
INSTANTIATE_TEST_SUITE_P(
    Table, Operations,
    ::testing::Values(OpCase{UiMotionState::Closed, true, UiMotionState::Opening},
                      OpCase{UiMotionState::Opening, true, UiMotionState::Opening},
                      OpCase{UiMotionState::Open, true, UiMotionState::Open},
                      OpCase{UiMotionState::Closing, true, UiMotionState::Closing},
                      OpCase{UiMotionState::Closed, false, UiMotionState::Closed},
                      OpCase{UiMotionState::Opening, false, UiMotionState::Closing},
                      OpCase{UiMotionState::Open, false, UiMotionState::Closing},
                      OpCase{UiMotionState::Closing, false, UiMotionState::Closing}));

TEST_F(MotionFixture, MarkingTheStateLeavesTheAnimationPlaying) {
  // The menu's way: open then mark open at once; the element still slides in.
  motion->Open();
  motion->SetStateOpen();
  EXPECT_EQ(motion->State(), UiMotionState::Open);
  EXPECT_TRUE(motion->Playing());
  // Half of the 0.4 s opening, so progress is near 0.5. A value of 1 here would mean that marking
  // the state had skipped the slide.
  Run(0.2f);
  EXPECT_GT(motion->Progress(), 0.3f);
  EXPECT_LT(motion->Progress(), 0.7f);
  // Close then mark closed: closed at once, the closing plays out, then it hides.
  motion->Close();
  motion->SetStateClosed();
  EXPECT_EQ(motion->State(), UiMotionState::Closed);
  EXPECT_TRUE(panel->activeSelf());
  Run(0.25f);
  EXPECT_FALSE(panel->activeSelf());
}

// Open is ignored while the state is Closing; marking it Closed is what lets the panel be
// requested again before the closing has played out.
TEST_F(MotionFixture, ReopeningDuringAClosingThatWasMarkedClosedStartsFromTheClosedPose) {
  motion->Open();
  motion->SetStateOpen();
  Run(0.5f);
  motion->Close();
  motion->SetStateClosed();
  Run(0.05f);
  motion->Open(); // the same panel requested again
  motion->SetStateOpen();
  // The closing was about a quarter done, so continuing from there would show progress near 0.75
  // instead of 0.
  EXPECT_FLOAT_EQ(motion->Progress(), 0);
  // Longer than both the 0.4 s opening and the 0.15 s the old closing had left, so a leftover hide
  // would have struck by now.
  Run(0.5f);
  EXPECT_TRUE(panel->activeSelf()) << "the cut-short closing does not hide it";
  EXPECT_EQ(rt->anchoredPosition, Vec2(100, 50));
}

TEST_F(MotionFixture, AnOpeningCutShortClosesFromWhereItStands) {
  motion->Open();
  Run(0.2f);
  float midway = motion->Progress();
  motion->Close();
  e.Frame(kFrame);
  // One frame is a twelfth of the 0.2 s closing, so progress drops a little below about 0.5.
  // Starting the closing from fully open would put it near 0.92 and fail here.
  EXPECT_LT(motion->Progress(), midway);
  EXPECT_GT(motion->Progress(), midway - 0.2f);
}

TEST_F(MotionFixture, RunsInScaledTime) {
  motion->Open();
  e.time.timeScale = 0;
  // A whole second of frames with the clock stopped must not move the animation, though it is more
  // than twice the opening's length.
  Run(1);
  EXPECT_FLOAT_EQ(motion->Progress(), 0);
  EXPECT_EQ(motion->State(), UiMotionState::Opening);
  e.time.timeScale = 2;
  // At double speed 0.21 s counts as about 0.42 s, enough for the 0.4 s opening; in unscaled time
  // the panel would be about half open.
  Run(0.21f);
  EXPECT_EQ(motion->State(), UiMotionState::Open);
}

TEST(MotionCurves, StartAtZeroEndAtOneAndBackOutOvershoots) {
  for (MotionCurve c : {MotionCurve::Linear, MotionCurve::EaseIn, MotionCurve::EaseOut, MotionCurve::EaseInOut,
                        MotionCurve::BackOut}) {
    EXPECT_NEAR(UiMotion::Ease(c, 0), 0, 1e-5);
    EXPECT_NEAR(UiMotion::Ease(c, 1), 1, 1e-5);
    EXPECT_NEAR(UiMotion::Ease(c, -3), 0, 1e-5) << "limited to 0..1";
  }
  // BackOut runs past its target before settling, so code that uses the eased value must accept
  // more than 1 even though the input is limited to 0..1.
  EXPECT_GT(UiMotion::Ease(MotionCurve::BackOut, 0.8f), 1);
  EXPECT_LT(UiMotion::Ease(MotionCurve::EaseIn, 0.5f), 0.5f);
  EXPECT_GT(UiMotion::Ease(MotionCurve::EaseOut, 0.5f), 0.5f);
}

} // namespace
