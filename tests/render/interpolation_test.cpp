// Drawing between physics states: a body stepped at 50 Hz, drawn at 60 Hz.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/PlacementInterpolator.h"

namespace cs {
namespace {

// The engine's clock, advanced the way Engine::Frame does it.
struct Clock {
  Time t;
  int Advance(float dt) {
    int steps = 0;
    t.accumulator += dt;
    while (t.accumulator + 1e-9 >= t.fixedDeltaTime) {
      t.accumulator -= t.fixedDeltaTime;
      t.fixedTime += t.fixedDeltaTime;
      ++steps;
    }
    return steps;
  }
};

struct InterpolationTest : ::testing::Test {
  PlacementInterpolator interp;
  Clock clock;
  LifeToken life = std::make_shared<const char>(0);
  int body = 0; // its address is the key
  Placement Draw(const Placement& now, Vec3 v = Vec3(0)) {
    interp.BeginFrame(clock.t);
    Placement p = interp.Sample(&body, life, now, v);
    interp.EndFrame();
    return p;
  }
};

TEST_F(InterpolationTest, FiftyHertzStepsDrawnAtSixtyHertzMoveEvenly) {
  const float speed = 12; // units per second along x
  std::vector<float> raw, drawn;
  for (int f = 0; f < 120; ++f) {
    clock.Advance(1.0f / 60);
    Placement now{{speed * float(clock.t.fixedTime), 0, 0}, Identity()};
    raw.push_back(now.position.x);
    drawn.push_back(Draw(now).position.x);
  }
  // The raw placement stands still on some frames and jumps a whole step on others; the
  // drawn one advances by speed / 60 every frame.
  float rawMin = 1e9f, rawMax = 0, drawnMin = 1e9f, drawnMax = 0;
  for (size_t i = 10; i < raw.size(); ++i) {
    rawMin = std::min(rawMin, raw[i] - raw[i - 1]);
    rawMax = std::max(rawMax, raw[i] - raw[i - 1]);
    drawnMin = std::min(drawnMin, drawn[i] - drawn[i - 1]);
    drawnMax = std::max(drawnMax, drawn[i] - drawn[i - 1]);
  }
  EXPECT_FLOAT_EQ(rawMin, 0.0f);
  EXPECT_NEAR(rawMax, speed * 0.02f, 1e-4f);
  EXPECT_NEAR(drawnMin, speed / 60, 0.01f);
  EXPECT_NEAR(drawnMax, speed / 60, 0.01f);
  // Never ahead of physics, at most one step behind.
  for (size_t i = 0; i < raw.size(); ++i) {
    EXPECT_LE(drawn[i], raw[i] + 1e-4f);
    EXPECT_GE(drawn[i], raw[i] - speed * 0.02f - 1e-4f);
  }
}

TEST_F(InterpolationTest, RotationIsBlendedToo) {
  clock.Advance(0.02f);
  Draw({{0, 0, 0}, Identity()});
  clock.Advance(0.03f); // one step, then half of the next
  Placement p = Draw({{0, 0, 0}, AngleAxis(40, vec3::up)});
  EXPECT_NEAR(Angle(p.rotation, AngleAxis(20, vec3::up)), 0.0f, 0.5f);
}

TEST_F(InterpolationTest, FirstSightTeleportsAndPausesAreDrawnAsTheyAre) {
  struct Case {
    const char* what;
    Vec3 from, to;
    float dt;
    Vec3 expected;
  };
  const Case cases[] = {
      {"a step of one unit, half way through the next", {0, 0, 0}, {1, 0, 0}, 0.03f, {0.5f, 0, 0}},
      {"a jump longer than the teleport distance", {0, 0, 0}, {50, 0, 0}, 0.03f, {50, 0, 0}},
      {"no step ran: an Update-time move is followed", {0, 0, 0}, {0.2f, 0, 0}, 0.005f, {0.2f, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    interp.Clear();
    clock = {};
    clock.Advance(0.02f);
    Placement first = Draw({c.from, Identity()});
    EXPECT_EQ(first.position, c.from) << "a new body is drawn where it is";
    clock.Advance(c.dt);
    Placement p = Draw({c.to, Identity()});
    EXPECT_NEAR(p.position.x, c.expected.x, 1e-3f);
  }
}

TEST_F(InterpolationTest, SeveralStepsInOneFrameEstimateThePreviousStateFromVelocity) {
  clock.Advance(0.02f);
  Draw({{0, 0, 0}, Identity()});
  clock.Advance(0.07f); // three steps and half of a fourth
  Vec3 v(10, 0, 0);
  Placement p = Draw({{0.6f, 0, 0}, Identity()}, v);
  // Previous state estimated at 0.6 - 10 * 0.02 = 0.4; half way to 0.6.
  EXPECT_NEAR(p.position.x, 0.5f, 1e-3f);
}

TEST_F(InterpolationTest, ADestroyedBodyIsForgottenAndItsAddressStartsAfresh) {
  clock.Advance(0.02f);
  Draw({{0, 0, 0}, Identity()});
  EXPECT_EQ(interp.trackedCount(), 1u);
  life.reset();
  life = std::make_shared<const char>(0); // a new object at the same address
  clock.Advance(0.03f);
  Placement p = Draw({{3, 0, 0}, Identity()});
  EXPECT_EQ(p.position.x, 3.0f) << "no blend with the old object's placement";

  interp.BeginFrame(clock.t); // a frame without that body
  interp.EndFrame();
  EXPECT_EQ(interp.trackedCount(), 0u);
}

TEST_F(InterpolationTest, TimeScaleZeroFreezesTheDrawnPlacement) {
  clock.Advance(0.02f);
  Draw({{0, 0, 0}, Identity()});
  clock.Advance(0.03f);
  Placement a = Draw({{1, 0, 0}, Identity()});
  // Paused: the engine adds nothing to the accumulator, so the frame clock stays put.
  Placement b = Draw({{1, 0, 0}, Identity()});
  EXPECT_EQ(a.position, b.position);
}

} // namespace
} // namespace cs
