// The overlay fade: hidden at the start, shown fully opaque, held one second, faded out over
// fadeOutDuration and hidden again.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "frontend/CanvasManager.h"

using namespace cs;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kSlack = 0.03f; // a frame or two of alpha at the slowest fade

struct CanvasFixture : ::testing::Test {
  Engine e;
  Canvas* canvas = nullptr;
  CanvasGroup* group = nullptr;
  CanvasManager* fade = nullptr;

  CanvasFixture() {
    GameObject& o = e.CreateObject("NoConnectionNotice");
    canvas = &o.AddComponent<Canvas>();
    group = &o.AddComponent<CanvasGroup>();
    fade = &o.AddComponent<CanvasManager>();
    e.Frame(kFrame);
  }
  void Run(float seconds) { e.RunSeconds(seconds, kFrame); }
};

TEST_F(CanvasFixture, HiddenFromTheFirstFrame) {
  EXPECT_EQ(fade->canvas, canvas);
  EXPECT_EQ(fade->canvasGroup, group);
  EXPECT_FALSE(canvas->enabled());
  EXPECT_FLOAT_EQ(fade->fadeOutDuration, 2.0f);
}

struct FadeCase {
  float duration;
  float at;       // seconds after fadeOutCanvas
  float alpha;    // expected alpha
  bool shown;
};

class CanvasFadeTimeline : public CanvasFixture, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(CanvasFadeTimeline, HoldsThenFadesLinearlyThenHides) {
  const FadeCase c = GetParam();
  fade->fadeOutDuration = c.duration;
  group->alpha = 0.2f; // whatever it was, the message shows fully opaque
  fade->fadeOutCanvas();
  EXPECT_TRUE(canvas->enabled());
  EXPECT_FLOAT_EQ(group->alpha, 1.0f);
  Run(c.at);
  EXPECT_NEAR(group->alpha, c.alpha, kSlack);
  EXPECT_EQ(canvas->enabled(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Timeline, CanvasFadeTimeline,
                         ::testing::Values(FadeCase{2, 0.5f, 1.0f, true}, FadeCase{2, 0.95f, 1.0f, true},
                                           FadeCase{2, 1.5f, 0.75f, true}, FadeCase{2, 2.0f, 0.5f, true},
                                           FadeCase{2, 2.9f, 0.05f, true}, FadeCase{2, 3.1f, 0.0f, false},
                                           FadeCase{4, 3.0f, 0.5f, true}, FadeCase{4, 5.1f, 0.0f, false}));

TEST_F(CanvasFixture, AgainMidFadeJumpsToOpaqueWhileTheFirstFadeKeepsItsSchedule) {
  fade->fadeOutCanvas();
  Run(2.0f);
  ASSERT_NEAR(group->alpha, 0.5f, kSlack);
  fade->fadeOutCanvas();
  EXPECT_FLOAT_EQ(group->alpha, 1.0f);
  EXPECT_TRUE(canvas->enabled());
  Run(0.5f); // the first fade still lowers alpha at its own pace
  EXPECT_NEAR(group->alpha, 0.75f, kSlack);
  Run(0.6f); // and ends 3 s after the first call, hiding the canvas early
  EXPECT_NEAR(group->alpha, 0.0f, kSlack);
  EXPECT_FALSE(canvas->enabled());
  Run(1.5f); // the second fade keeps lowering an alpha that cannot go below 0
  EXPECT_FLOAT_EQ(group->alpha, 0.0f);
  Run(1.0f);
  EXPECT_FALSE(canvas->enabled());
}

TEST_F(CanvasFixture, StoppedGameClockHoldsTheMessage) {
  fade->fadeOutCanvas();
  e.time.timeScale = 0;
  Run(5.0f);
  EXPECT_TRUE(canvas->enabled());
  EXPECT_FLOAT_EQ(group->alpha, 1.0f);
  e.time.timeScale = 1;
  Run(3.1f);
  EXPECT_FALSE(canvas->enabled());
}

TEST(CanvasManagerFaults, MissingGroupIsReportedAndFadeDoesNothing) {
  Engine e;
  GameObject& o = e.CreateObject("Notice");
  Canvas& canvas = o.AddComponent<Canvas>();
  CanvasManager& fade = o.AddComponent<CanvasManager>();
  e.Frame(kFrame);
  fade.fadeOutCanvas();
  e.RunSeconds(1.0f);
  EXPECT_FALSE(canvas.enabled());
  EXPECT_TRUE(e.log.ContainsSubstring("no canvas group"));
}

} // namespace
