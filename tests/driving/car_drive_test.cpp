// The car driven on the fixture ground with real physics: it stands on its rays, runs up
// to its top speed, turns to the wheel's heading while its velocity lags behind, drifts
// after a brake tap, slows under a held brake, and shakes the camera on an impact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DrivingFixture.h"

using namespace cs;
using namespace cs::test;

namespace {

// Runs after the car in each physics step (it is created later), so it sees the velocity
// the car leaves for the solver, after the speed cap.
struct StepProbe : Component {
  Rigidbody* body = nullptr;
  float maxSpeedSeen = 0;
  void FixedUpdate() override { maxSpeedSeen = std::max(maxSpeedSeen, glm::length(body->velocity())); }
};

float Roll(Quat q) {
  float z = EulerAngles(q).z;
  return z > 180 ? z - 360 : z;
}

} // namespace

TEST(CarDriving, SettlesOnItsFourRaysNearRideHeight) {
  FixtureOptions o;
  o.tuning.acceleration = 0; // running, but standing still
  o.carPosition = {0, 0.9f, 0};
  DrivingScene s(o);
  s.Run(4);
  const CarTuning& t = o.tuning;
  // Four springs carry the world's gravity and the extra one at rest.
  float compression = (9.81f + t.gravity) / (4 * t.springForce);
  float restY = t.rideHeight * (1 - compression);
  EXPECT_NEAR(s.body->position().y, restY, 0.05f);
  EXPECT_NEAR(s.body->velocity().y, 0, 0.05f);
  EXPECT_TRUE(s.controller->onTrack);
  EXPECT_LT(Angle(s.body->rotation(), Identity()), 1.0f) << "level";
  for (size_t i = 0; i < 4; ++i)
    EXPECT_NEAR(s.controller->wheelContainers[i]->position().y, s.controller->offset, 0.02f) << i;
  EXPECT_EQ(s.controller->gear, 0);
}

TEST(CarDriving, AcceleratesToTopSpeedAndNeverAbove) {
  DrivingScene s;
  auto& probe = s.engine.CreateObject("Probe").AddComponent<StepProbe>();
  probe.body = s.body;
  s.Run(1);
  float early = s.Speed();
  EXPECT_GT(early, 5);
  s.Run(5);
  const CarTuning& t = s.options.tuning;
  EXPECT_NEAR(s.Speed(), t.maxSpeed, t.acceleration * 0.02f + 0.05f);
  EXPECT_LE(probe.maxSpeedSeen, t.maxSpeed + 1e-3f) << "the cap holds the velocity handed to the solver";
  EXPECT_GT(s.body->position().z, 60) << "straight ahead along +z";
  EXPECT_NEAR(s.body->position().x, 0, 0.5f);
  EXPECT_EQ(s.controller->gear, 2) << "between 15 and 20 the gearbox sits in band 2";
  EXPECT_GT(s.controller->rpm, 1200);
  EXPECT_EQ(s.controller->initiations, 0) << "straight driving is no drift";
}

TEST(CarDriving, GearsClimbWithSpeedAndTopGearAboveTwentyFive) {
  FixtureOptions o;
  o.tuning.maxSpeed = 30;
  o.tuning.acceleration = 12;
  DrivingScene s(o);
  std::vector<int> gears{0};
  for (int i = 0; i < 400; ++i) {
    s.Step();
    if (s.controller->gear != gears.back()) gears.push_back(s.controller->gear);
  }
  EXPECT_EQ(gears, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_GT(s.bovSource->playCount, 1) << "blow-off on the shifts into 2 and 3";
}

TEST(CarDriving, TurnsToTheWheelsHeadingWhileTheVelocityLags) {
  DrivingScene s;
  s.Run(3);
  ASSERT_GT(s.Speed(), 15);
  s.SteerTo(90); // finger to the right: heading +x
  float maxSideways = 0;
  for (int i = 0; i < 10; ++i) {
    s.Step();
    maxSideways = std::max(maxSideways, std::fabs(s.LocalVelocity().x));
  }
  // The body has turned a good part of the way, the velocity much less.
  Vec3 v = s.body->velocity();
  float velocityHeading = std::atan2(v.x, v.z) * kRad2Deg;
  EXPECT_GT(s.HeadingDegrees(), 45);
  EXPECT_LT(velocityHeading, s.HeadingDegrees() - 20);
  EXPECT_GT(maxSideways, 5) << "sideways speed appears";
  EXPECT_LT(s.LocalVelocity().x, 0) << "turning right leaves the car sliding to its left";
  s.Run(3);
  EXPECT_NEAR(s.HeadingDegrees(), 90, 1.0f);
  Vec3 f = s.body->rotation() * vec3::forward;
  EXPECT_NEAR(f.y, 0, 0.02f) << "pulled level";
  // Left: heading -x.
  s.SteerTo(-90);
  s.Run(3);
  EXPECT_NEAR(s.HeadingDegrees(), -90, 1.0f);
}

TEST(CarDriving, BrakeTapThenTurnStartsAnAssistedDrift) {
  DrivingScene s;
  s.Run(3);
  ASSERT_GT(s.Speed(), 15);
  s.HoldBrake(true);
  s.Run(0.1f);
  s.HoldBrake(false);
  EXPECT_FLOAT_EQ(s.controller->threshold, s.options.tuning.driftThreshold / 1.65f);
  s.SteerTo(50);
  bool assisted = false;
  float rollWhileSliding = 0;
  for (int i = 0; i < 40; ++i) {
    s.Step();
    assisted = assisted || s.controller->assisted;
    if (s.controller->drift) rollWhileSliding = Roll(s.bodyAnchor->localRotation);
  }
  EXPECT_EQ(s.controller->initiations, 1);
  EXPECT_GT(s.controller->driftTime, 0);
  EXPECT_TRUE(assisted);
  // Turning right slides the car to its left: the body rolls by +bodyRoll at most.
  EXPECT_GT(rollWhileSliding, 1);
  EXPECT_LE(rollWhileSliding, s.options.tuning.bodyRoll);
  EXPECT_TRUE(s.controller->smokeParticles[0]->isEmitting() || !s.controller->drift);
  EXPECT_TRUE(s.controller->leftTrail);
  // The slide dies out once the car runs straight again, and the roll goes back.
  s.Run(4);
  EXPECT_FALSE(s.controller->drift);
  EXPECT_EQ(s.controller->initiations, 1);
  EXPECT_NEAR(Roll(s.bodyAnchor->localRotation), 0, 0.5f);
  EXPECT_FLOAT_EQ(s.controller->threshold, s.options.tuning.driftThreshold);
  EXPECT_EQ(s.controller->leftTrail->transform().parent(), nullptr);
}

TEST(CarDriving, HeldBrakeSlowsTheCarAndNoDriftBegins) {
  DrivingScene s;
  s.Run(3);
  float before = s.Speed();
  ASSERT_GT(before, 15);
  s.HoldBrake(true);
  s.Run(0.62f);
  ASSERT_TRUE(s.controller->footBrakeOn);
  s.SteerTo(90);
  float maxSideways = 0;
  for (int i = 0; i < 50; ++i) {
    s.Step();
    maxSideways = std::max(maxSideways, std::fabs(s.LocalVelocity().x));
  }
  EXPECT_GT(maxSideways, s.options.tuning.driftThreshold) << "it does slide sideways";
  EXPECT_EQ(s.controller->initiations, 0);
  EXPECT_EQ(s.controller->driftTime, 0);
  EXPECT_LT(s.Speed(), before * 0.3f);
  s.Run(2);
  EXPECT_LT(s.Speed(), 1) << "the foot brake brings it to a stand";
  EXPECT_EQ(s.controller->gear, 0);
}

TEST(CarDriving, ImpactAgainstAnObstacleShakesTheCamera) {
  FixtureOptions o;
  o.withObstacle = true;
  o.obstacleZ = 45;
  DrivingScene s(o);
  int frames = 0;
  while (s.controller->collisionTimer <= 0 && frames < 400) {
    s.Step();
    ++frames;
  }
  ASSERT_GT(s.controller->collisionTimer, 0) << "the car never hit the wall";
  EXPECT_LE(s.controller->collisionTimer, 1);
  EXPECT_FLOAT_EQ(s.shake->shakeAmount, 0.4f);
  EXPECT_GT(s.shake->shakeTimer, 0);
  EXPECT_EQ(s.impactSource->oneShotCount, 1);
  EXPECT_EQ(s.haptics.Count(HapticPulse::MediumImpact) + s.haptics.Count(HapticPulse::HeavyImpact), 1);
  s.Step(1.0f / 60);
  EXPECT_NE(s.shake->transform().localPosition, s.shake->originalPos) << "the camera shakes";
  // Still against the wall: further contacts within the second are ignored.
  s.Run(0.5f);
  EXPECT_EQ(s.impactSource->oneShotCount, 1);
}

TEST(CarDriving, CameraFollowsAtItsAltitudeBehindTheCar) {
  DrivingScene s;
  s.Run(4);
  Vec3 cam = s.followCam->transform().position();
  Vec3 car = s.bodyAnchor->position();
  EXPECT_NEAR(cam.y, s.followCam->height, 0.3f);
  EXPECT_NEAR(cam.x, car.x, 0.5f);
  EXPECT_LT(cam.z, car.z - s.followCam->offset + 5) << "stays on the -z side, lagging a little";
  EXPECT_GT(cam.z, car.z - s.followCam->offset - 10);
}

TEST(CarDriving, WaitsAtTheStartUntilTheRunGoesLive) {
  FixtureOptions o;
  o.eventStarted = false;
  DrivingScene s(o);
  s.SteerTo(90);
  s.Run(2);
  EXPECT_LT(s.Speed(), 0.5f);
  EXPECT_NEAR(s.HeadingDegrees(), 0, 0.5f) << "no steering before the start";
  EXPECT_FLOAT_EQ(s.controller->rpm, s.controller->minRPM);
  s.eventManager->eventStarted = true;
  s.Run(1);
  EXPECT_GT(s.Speed(), 5);
}
