// Math helpers in the game's axis and angle conventions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/Math.h"

using namespace cs;

// Checks the math helpers against small hand-worked cases: rotation signs, Euler order, angle
// wrapping, clamped interpolation, stepping towards a target and rounding. The tests share no
// state and can run in any order. Rotations are mostly compared by the angle between them, since a
// quaternion and its negation stand for the same rotation.
TEST(Math, AxisConventions) {
  // Positive yaw turns +z towards +x; positive roll turns +x towards +y; positive pitch
  // turns +z towards -y.
  Vec3 f = AngleAxis(90, vec3::up) * vec3::forward;
  EXPECT_NEAR(f.x, 1, 1e-6);
  Vec3 r = AngleAxis(90, vec3::forward) * vec3::right;
  EXPECT_NEAR(r.y, 1, 1e-6);
  Vec3 p = AngleAxis(90, vec3::right) * vec3::forward;
  EXPECT_NEAR(p.y, -1, 1e-6);
}

TEST(Math, EulerComposesZThenXThenYAndRoundTrips) {
  Quat q = Euler(20, 30, 40);
  // The rightmost factor acts first, so this rolls by 40, then pitches by 20, then yaws by 30.
  Quat manual = AngleAxis(30, vec3::up) * AngleAxis(20, vec3::right) * AngleAxis(40, vec3::forward);
  EXPECT_NEAR(Angle(q, manual), 0, 1e-3);
  Vec3 e = EulerAngles(q);
  EXPECT_NEAR(e.x, 20, 1e-3);
  EXPECT_NEAR(e.y, 30, 1e-3);
  EXPECT_NEAR(e.z, 40, 1e-3);
  // A roll of -90 reads back as 270, so code that needs a signed angle must wrap the result.
  EXPECT_NEAR(EulerAngles(Euler(0, 0, -90)).z, 270, 1e-3);
}

// The wheel reads only the roll: it must be the very bits of the full answer's.
TEST(Math, TheRollAloneIsTheFullAnswersRoll) {
  // Awkward inputs: both signs of the identity, a half turn, a negative zero, a pitch close to 90
  // degrees and a quaternion that is not of unit length.
  std::vector<Quat> qs{Quat(1, 0, 0, 0), Quat(-1, 0, 0, 0), Quat(0, 0, 0, 1), Quat(0.f, 0.f, -0.f, 1.f),
                       Euler(0, 0, -90), Euler(0, 0, 180), Euler(89.9f, 10, 359.99f), Quat(2, 0.5f, -1, 3)};
  for (int i = 0; i < 2000; ++i) {
    const float a = float(i);
    qs.push_back(Euler(std::fmod(a * 7.3f, 360.f) - 180.f, std::fmod(a * 13.1f, 720.f), std::fmod(a * 0.37f, 400.f) - 20.f));
    qs.push_back(AngleAxis(a * 0.18f - 180.f, vec3::forward));
  }
  for (const Quat& q : qs) {
    const float full = EulerAngles(q).z, roll = EulerAngleZ(q);
    // Comparing bytes is stricter than ==, which would accept 0 for -0.
    EXPECT_EQ(std::memcmp(&full, &roll, sizeof full), 0) << full << " " << roll;
  }
}

TEST(Math, MoveTowardsNeverOvershoots) {
  struct Case {
    float cur, target, step, want;
  } cases[] = {{0, 10, 3, 3}, {9, 10, 3, 10}, {10, 0, 4, 6}, {1, 1, 5, 1}, {1200, 7000, 50, 1250}};
  for (auto& c : cases) EXPECT_FLOAT_EQ(MoveTowards(c.cur, c.target, c.step), c.want);
}

TEST(Math, DeltaAndWrapAngles) {
  struct Case {
    float a, b, want;
  } cases[] = {{0, 190, -170}, {0, 180, 180}, {350, 10, 20}, {10, 350, -20}, {0, -190, 170}};
  // Results lie above -180 and up to 180 inclusive: from 0 to 190 the short way is 190 - 360 =
  // -170, while exactly 180 stays positive.
  for (auto& c : cases) EXPECT_NEAR(DeltaAngle(c.a, c.b), c.want, 1e-4) << c.a << "->" << c.b;
  EXPECT_FLOAT_EQ(WrapAngle(190), -170);
  EXPECT_FLOAT_EQ(WrapAngle(180), 180);
  EXPECT_FLOAT_EQ(WrapAngle(-190), 170);
}

TEST(Math, SlerpClampsItsFactor) {
  Quat a = Identity(), b = AngleAxis(90, vec3::up);
  EXPECT_NEAR(Angle(Slerp(a, b, 2.0f), b), 0, 1e-3);
  EXPECT_NEAR(Angle(Slerp(a, b, -1.0f), a), 0, 1e-3);
  EXPECT_NEAR(Angle(Slerp(a, b, 0.5f), AngleAxis(45, vec3::up)), 0, 1e-3);
  // Vector slerp: direction by angle, length linearly.
  Vec3 v = Slerp(Vec3(10, 0, 0), Vec3(0, 0, 20), 0.5f);
  // Halfway between lengths 10 and 20 is 15; a straight blend would give (5, 0, 10), about 11.2
  // long.
  EXPECT_NEAR(glm::length(v), 15, 1e-4);
  EXPECT_NEAR(AngleBetween(v, Vec3(1, 0, 1)), 0, 1e-3);
  EXPECT_NEAR(glm::length(Slerp(Vec3(1, 0, 0), Vec3(3, 0, 0), 0.5f)), 2, 1e-5);
}

TEST(Math, RotateTowardsStepsByAtMostTheGivenAngle) {
  Quat from = Identity(), to = AngleAxis(90, vec3::up);
  EXPECT_NEAR(Angle(RotateTowards(from, to, 5), from), 5, 1e-3);
  EXPECT_NEAR(Angle(RotateTowards(from, to, 100), to), 0, 1e-3);
}

TEST(Math, ClampMagnitudeAndRounding) {
  EXPECT_NEAR(glm::length(ClampMagnitude(Vec3(30, 40, 0), 10)), 10, 1e-5);
  EXPECT_EQ(ClampMagnitude(Vec3(3, 4, 0), 5), Vec3(3, 4, 0));
  struct Case {
    float v, want;
  } cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {12.5f, 12}, {13.5f, 14}, {2.4f, 2}};
  for (auto& c : cases) EXPECT_EQ(RoundHalfToEven(c.v), c.want) << c.v;
  EXPECT_TRUE(std::isnan(RoundHalfToEven(NAN)));
}

TEST(Math, AngleAxisOfIdentityAndHalfTurns) {
  float deg;
  Vec3 axis;
  ToAngleAxis(Identity(), deg, axis);
  EXPECT_FLOAT_EQ(deg, 0);
  ToAngleAxis(AngleAxis(270, vec3::up), deg, axis);
  // The turn is not folded into 90 degrees about the opposite axis, which is the same rotation.
  EXPECT_NEAR(deg, 270, 1e-3);
  EXPECT_NEAR(axis.y, 1, 1e-5);
}
