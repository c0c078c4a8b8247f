// The car's rules one at a time: set-up, brake states and timers, the drift test, the
// surface verdict, the gearbox, impacts, squeal fades, wheel visuals and statistics. Each
// case uses the fixture ground with real physics; cases that must not move the car hold
// it kinematic or float it with nothing under it.
#include <gtest/gtest.h>

#include <cmath>

#include "DrivingFixture.h"
#include "engine/physics/PhysicsWorld.h"

using namespace cs;
using namespace cs::test;

namespace {

// A car with nothing under it, no world gravity, no extra gravity and no drive, so its velocity
// comes from what the test sets. No ray hits anything, which means an onTrack value written by a
// test stays as written. With started false the car also zeroes its velocity in each physics step,
// so a slide has to be fed again before every step that needs one.
FixtureOptions Floating(bool started = false) {
  FixtureOptions o;
  o.ground = Ground::None;
  o.useGravity = false;
  o.eventStarted = started;
  o.tuning.gravity = 0;
  o.tuning.acceleration = 0;
  return o;
}

// A kinematic car stays in place while its rays still reach the ground, so onTrack is worked out
// as usual but speed and gear stay at 0. Note that started defaults to true here and to false in
// Floating.
FixtureOptions Parked(bool started = true) {
  FixtureOptions o;
  o.kinematic = true;
  o.eventStarted = started;
  return o;
}

} // namespace

// --- pure helpers -----------------------------------------------------------------------

TEST(CarSignedAngle, WrapsIntoPlusMinus180) {
  struct Case {
    float fromYaw, toYaw;
    Vec3 axis;
    float want;
  };
  // The difference is taken the short way round: 0 to 190 gives 190 - 360 = -170, and 350 to 10
  // gives -340 + 360 = 20. Reversing the axis flips the sign.
  const Case cases[] = {
      {0, 30, vec3::up, 30},     {0, -30, vec3::up, -30},   {30, 0, vec3::up, -30},
      {0, 190, vec3::up, -170},  {0, 180, vec3::up, 180},   {0, 0, vec3::up, 0},
      {350, 10, vec3::up, 20},   {0, 30, -vec3::up, -30},   {10, -170, vec3::up, 180},
      {-90, 90, vec3::up, 180},  {0, 270, vec3::up, -90},
  };
  for (const Case& c : cases) {
    float got = CarController::GetSignedAngle(Euler(0, c.fromYaw, 0), Euler(0, c.toYaw, 0), c.axis);
    EXPECT_NEAR(std::fabs(got), std::fabs(c.want), 1e-2f) << c.fromYaw << " -> " << c.toYaw;
    // Near half a turn, rounding in the quaternions can tip the sign either way, so those rows
    // compare only the size.
    if (std::fabs(c.want) < 179.9f) {
      EXPECT_NEAR(got, c.want, 1e-2f) << c.fromYaw << " -> " << c.toYaw;
    }
    EXPECT_GE(got, -180.0f);
    EXPECT_LE(got, 180.0f);
  }
  // Exactly half a turn reads +180, never -180.
  EXPECT_NEAR(CarController::GetSignedAngle(Identity(), AngleAxis(180, vec3::up), vec3::up), 180, 1e-3f);
}

// No samples yield NaN rather than 0, so a caller has to test for it before using the result. With
// samples it is the plain mean: (2 + 4 + 9) / 3 = 5.
TEST(CarStatistics, AverageOfNoSamplesIsNaN) {
  CarController c;
  EXPECT_TRUE(std::isnan(c.GetAverageAngle()));
  c.records = {2, 4, 9};
  EXPECT_FLOAT_EQ(c.GetAverageAngle(), 5);
}

// --- set-up -----------------------------------------------------------------------------

TEST(CarSetUp, FindsItsPartnersAndBuildsRayOrigins) {
  DrivingScene s;
  CarController& c = *s.controller;
  EXPECT_EQ(c.rb, s.body);
  EXPECT_EQ(c.engineSound, s.engineSound);
  EXPECT_EQ(c.virtualWheel.get(), s.wheel);
  EXPECT_EQ(c.brakeBtn.get(), s.brake);
  EXPECT_EQ(c.eventManager.get(), s.eventManager);
  EXPECT_EQ(c.cameraShake.get(), s.shake);
  EXPECT_EQ(c.drivingLine.get(), s.spline);
  EXPECT_EQ(c.lineNode.get(), s.lineNode);
  // Stops the test here, as the next lines dereference the pointer.
  ASSERT_NE(c.splineProjector, nullptr);
  EXPECT_EQ(c.splineProjector->spline.get(), s.spline);
  EXPECT_EQ(c.splineProjector->target.get(), s.lineNode);
  EXPECT_FLOAT_EQ(c.offset, 0.3f);
  EXPECT_FLOAT_EQ(c.startDrag, s.options.tuning.drag);
  EXPECT_FLOAT_EQ(c.threshold, s.options.tuning.driftThreshold);
  EXPECT_FALSE(c.tutorial);
  EXPECT_TRUE(c.feedback);
  // All four ray origins carry the same name, so the index tells them apart, not the name: 0 and 1
  // are the front wheels, 2 and 3 the rear. Each origin starts at its container's local position
  // and is a child of the car, so it stays put on the car while the container moves with the
  // suspension. The visual that spins is the container's first grandchild.
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(c.wheelPositions[i], nullptr);
    EXPECT_EQ(c.wheelPositions[i]->gameObject().name, "FR");
    EXPECT_EQ(c.wheelPositions[i]->parent(), &s.car->transform());
    EXPECT_EQ(c.wheelPositions[i]->localPosition, c.wheelContainers[i]->localPosition);
    EXPECT_EQ(c.wheelVisuals[i], c.wheelContainers[i]->GetChild(0)->GetChild(0));
  }
  EXPECT_FALSE(s.engine.log.ContainsSubstring("CarController on"));
}

TEST(CarSetUp, SavedFeedbackSetting) {
  struct Case {
    int stored; // -1 absent
    bool feedback;
  };
  // A missing setting counts as on; only a stored 0 turns feedback off.
  for (Case c : {Case{-1, true}, Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(c.stored);
    FixtureOptions o = Parked();
    o.feedbackStored = c.stored;
    DrivingScene s(o);
    EXPECT_EQ(s.controller->feedback, c.feedback);
    // The flag alone could be right and still be ignored, so a brake press checks that it really
    // gates the pulse.
    s.HoldBrake(true);
    s.Step();
    EXPECT_EQ(s.haptics.Count(HapticPulse::Selection), c.feedback ? 1 : 0);
  }
}

TEST(CarSetUp, TutorialSceneTakesNoSamplesAndNoLine) {
  FixtureOptions o = Parked();
  o.sceneName = "Tutorial_Track";
  DrivingScene s(o);
  EXPECT_TRUE(s.controller->tutorial);
  EXPECT_EQ(s.controller->drivingLine.get(), nullptr);
  // Long enough for three samples in an ordinary scene, so an empty list means that sampling is
  // off.
  s.Run(3.5f);
  EXPECT_TRUE(s.controller->records.empty());
}

TEST(CarSetUp, SamplesSidewaysSpeedOnceASecondWhileRunning) {
  DrivingScene s(Parked());
  // The run stops at 0.9 s and then at 3.1 s, clear of the whole seconds, so rounding in the
  // summed frame times cannot change the count. Samples fall at about 1, 2 and 3 s.
  s.Run(0.9f);
  EXPECT_TRUE(s.controller->records.empty());
  s.Run(2.2f);
  EXPECT_EQ(s.controller->records.size(), 3u);
  s.eventManager->eventStarted = false;
  s.Run(2);
  EXPECT_EQ(s.controller->records.size(), 3u) << "no samples while the run is not live";
}

// Both missing partners must appear in a single log line, and set-up must still finish: the car
// takes steps afterwards and answers the keyboard.
TEST(CarSetUp, MissingSceneObjectsAreNamedOnceAndTheCarCarriesOn) {
  FixtureOptions o;
  o.withBrakeButton = false;
  o.withEventManager = false;
  DrivingScene s(o);
  int lines = 0;
  for (const LogLine& l : s.engine.log.Lines())
    if (l.text.rfind("CarController on", 0) == 0) {
      ++lines;
      EXPECT_NE(l.text.find("BrakeBTN"), std::string::npos) << l.text;
      EXPECT_NE(l.text.find("EventManager"), std::string::npos) << l.text;
    }
  EXPECT_EQ(lines, 1);
  s.Run(1);
  // No run manager: the car waits at the start; key Z still brakes.
  EXPECT_LT(s.Speed(), 0.5f);
  // The key is read apart from the on-screen button, so braking works although the button is
  // absent.
  s.engine.input.SetKey(Key::Z, true);
  s.Step();
  EXPECT_TRUE(s.controller->handbrakeOn);
}

// --- brake ------------------------------------------------------------------------------

TEST(CarBrake, NewPressIsAHandbrake) {
  DrivingScene s(Parked());
  CarController& c = *s.controller;
  // A frame with the brake up comes first, so the next one sees the change from released to
  // pressed.
  s.Step();
  s.HoldBrake(true);
  s.Step(0.02f);
  EXPECT_TRUE(c.handbrakeOn);
  EXPECT_FALSE(c.footBrakeOn);
  EXPECT_FLOAT_EQ(c.handbrakeTimer, 2 - 0.02f) << "set to 2, then counted down in the same frame";
  // While the handbrake is on, the lowered threshold lets a drift begin at a smaller sideways
  // speed, and drive and drag change with it.
  EXPECT_FLOAT_EQ(c.threshold, c.driftThreshold / 1.65f);
  EXPECT_FLOAT_EQ(c.currAcceleration, c.acceleration / 2.5f);
  EXPECT_FLOAT_EQ(s.body->drag, 0.25f);
  EXPECT_EQ(s.haptics.Count(HapticPulse::Selection), 1);
  s.Run(0.2f);
  EXPECT_EQ(s.haptics.Count(HapticPulse::Selection), 1) << "one pulse per press";
}

TEST(CarBrake, HeldSixTenthsIsAFootBrake) {
  DrivingScene s(Parked());
  CarController& c = *s.controller;
  s.HoldBrake(true);
  // Two steps of 0.3 are used because doubling 0.3f gives exactly 0.6f, without rounding. That
  // puts downTime right on the limit and shows that the limit is included.
  s.Step(0.3f);
  EXPECT_FALSE(c.footBrakeOn);
  s.Step(0.3f); // downTime reaches exactly 0.6
  EXPECT_FLOAT_EQ(c.downTime, 0.6f);
  EXPECT_TRUE(c.footBrakeOn);
  EXPECT_FLOAT_EQ(s.body->drag, 3);
  EXPECT_EQ(c.currAcceleration, 0);
  // Turning into a foot brake puts the full threshold back, undoing the handbrake's reduction. It
  // is still the same press, so no second pulse follows.
  EXPECT_FLOAT_EQ(c.threshold, c.driftThreshold);
  EXPECT_EQ(s.haptics.Count(HapticPulse::Selection), 1);
}

TEST(CarBrake, ReleaseRestoresDragButNotTheThreshold) {
  DrivingScene s(Parked());
  CarController& c = *s.controller;
  s.HoldBrake(true);
  s.Step(0.1f);
  s.HoldBrake(false);
  s.Step(0.1f);
  EXPECT_FALSE(c.handbrakeOn);
  EXPECT_FALSE(c.footBrakeOn);
  EXPECT_EQ(c.downTime, 0);
  EXPECT_FLOAT_EQ(s.body->drag, c.startDrag);
  EXPECT_FLOAT_EQ(c.currAcceleration, c.acceleration);
  EXPECT_FLOAT_EQ(c.threshold, c.driftThreshold / 1.65f) << "a tap leaves the threshold lowered";
  // Three seconds outlast the 2 s handbrake timer, so its running out does not restore the
  // threshold either. The end of a drift or a foot brake does.
  s.Run(3);
  EXPECT_FLOAT_EQ(c.threshold, c.driftThreshold / 1.65f);
  // A second press is a new press.
  s.HoldBrake(true);
  s.Step();
  EXPECT_EQ(s.haptics.Count(HapticPulse::Selection), 2);
  EXPECT_FLOAT_EQ(c.handbrakeTimer, 2 - 0.02f);
}

TEST(CarBrake, KeyboardAndGamepadAlsoBrake) {
  for (int source = 0; source < 2; ++source) {
    SCOPED_TRACE(source == 0 ? "key Z" : "gamepad");
    // A fresh scene for each source, so that neither input can hide a failure of the other.
    DrivingScene s(Parked());
    if (source == 0)
      s.engine.input.SetKey(Key::Z, true);
    else
      s.engine.input.gamepadBrake = true;
    s.Step();
    EXPECT_TRUE(s.controller->handbrakeOn);
  }
}

TEST(CarBrake, EngineSpeedStepsPerFrame) {
  struct Case {
    const char* name;
    bool started;
    float brakeSeconds; // held before the measured frame; <0 released
    float rpm;          // before the measured frame
    float want;         // after it
  };
  // Parked on the track, so onTrack is set; gear stays 0 since the car does not move.
  const Case cases[] = {
      {"released, running: towards maxRPM by 50", true, -1, 3000, 3050},
      {"released near the top does not overshoot", true, -1, 6990, 7000},
      {"handbrake, running on track: towards maxRPM/3 by 125", true, 0, 4000, 3875},
      {"handbrake from below climbs to maxRPM/3", true, 0, 2300, 2333.3333f},
      {"foot brake on track: towards minRPM by 100", true, 0.6f, 4000, 3900},
      {"foot brake also before the start", false, 0.6f, 4000, 3900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrivingScene s(Parked(c.started));
    CarController& car = *s.controller;
    // The surface verdict comes from the rays, so it needs a physics step before the measured
    // frame.
    s.Step(); // settle onTrack
    ASSERT_TRUE(car.onTrack);
    if (c.brakeSeconds >= 0) {
      s.HoldBrake(true);
      car.downTime = c.brakeSeconds; // as if held that long already
      // With 0 the frame sees a new press. With 0.6 the handbrake flag is already set, so the
      // frame continues an old press instead of starting one, and the preset downTime turns it
      // into a foot brake.
      car.handbrakeOn = c.brakeSeconds > 0;
    }
    car.rpm = c.rpm;
    // A frame without a physics step, so only the per-frame rule acts.
    s.engine.time.accumulator = 0;
    // Half a physics step long: with the accumulator at 0, no FixedUpdate can run in this frame.
    s.Step(0.01f);
    EXPECT_NEAR(car.rpm, c.want, 1e-2f);
  }
}

TEST(CarBrake, TimersCountDownEveryFrame) {
  DrivingScene s(Parked());
  CarController& c = *s.controller;
  // Falls by 0.02 a frame: 0.03, 0.01, then -0.01. A timer counts down only while it is above 0,
  // so it stays at -0.01 and later checks must allow for values just below 0.
  c.shiftTimer = 0.05f;
  c.collisionTimer = 1;
  c.handbrakeTimer = 0;
  s.Step(0.02f);
  EXPECT_FLOAT_EQ(c.shiftTimer, 0.03f);
  EXPECT_FLOAT_EQ(c.collisionTimer, 0.98f);
  EXPECT_EQ(c.handbrakeTimer, 0) << "a timer at 0 stays";
  s.Step(0.02f);
  s.Step(0.02f);
  EXPECT_LT(c.shiftTimer, 0);
  EXPECT_GT(c.shiftTimer, -0.02f) << "may end slightly below 0, then stops";
  float ended = c.shiftTimer;
  s.Step(0.02f);
  EXPECT_EQ(c.shiftTimer, ended);
}

// --- drift test -------------------------------------------------------------------------

TEST(CarDriftTest, StrictThresholdAndItsConditions) {
  struct Case {
    const char* name;
    // Scaled by the live threshold, so the boundary rows stay exactly on it when the tuning
    // changes.
    float sideways; // multiples of the threshold
    float extra;    // added to |s|
    bool onTrack;
    float collisionTimer;
    bool footBrake;
    bool drift;
  };
  const Case cases[] = {
      {"exactly the threshold is no drift", 1, 0, true, 0, false, false},
      {"exactly minus the threshold is no drift", -1, 0, true, 0, false, false},
      {"just above, right", 1, 0.01f, true, 0, false, true},
      {"just above, left", -1, 0.01f, true, 0, false, true},
      {"off the track", 2, 0, false, 0, false, false},
      {"during an impact cool-down", 2, 0, true, 0.5f, false, false},
      {"with the foot brake", 2, 0, true, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrivingScene s(Floating());
    CarController& car = *s.controller;
    float t = car.threshold;
    // The extra is added away from zero, so it makes the slide larger on both sides.
    float sx = c.sideways * t + (c.sideways > 0 ? c.extra : -c.extra);
    car.onTrack = c.onTrack;
    car.collisionTimer = c.collisionTimer;
    car.footBrakeOn = c.footBrake;
    // The brake flags are worked out from the input every frame, so setting footBrakeOn alone
    // would not last. The brake is really held, the press marked as old and downTime put past 0.6.
    if (c.footBrake) {
      s.HoldBrake(true);
      car.handbrakeOn = true;
      car.downTime = 1;
    }
    // The car faces +z, so world x is its sideways speed.
    s.body->SetVelocity({sx, 0, 0});
    s.Step();
    EXPECT_EQ(car.drift, c.drift);
    EXPECT_EQ(car.initiations, c.drift ? 1 : 0);
    EXPECT_FLOAT_EQ(car.driftTime, c.drift ? 0.02f : 0);
  }
}

TEST(CarDriftTest, BeginAndEndEffects) {
  DrivingScene s(Floating());
  CarController& car = *s.controller;
  car.onTrack = true;
  // A running handbrake timer does two things here: it marks the drift as assisted, and it keeps
  // the drift alive after the slide stops.
  car.handbrakeTimer = 0.5f;
  s.body->SetVelocity({car.threshold + 1, 0, 0}); // sliding right
  s.Step();
  ASSERT_TRUE(car.drift);
  EXPECT_TRUE(car.assisted) << "the handbrake timer runs";
  EXPECT_EQ(car.initiations, 1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(car.smokeParticles[size_t(i)]->isEmitting());
    EXPECT_TRUE(car.tireParticles[size_t(i)]->isEmitting());
    EXPECT_FALSE(car.dirtParticles[size_t(i)]->isEmitting());
  }
  ASSERT_TRUE(car.leftTrail);
  ASSERT_TRUE(car.rightTrail);
  // The trails hang from the two rear ray origins, lowered by the wheel offset.
  EXPECT_EQ(car.leftTrail->transform().parent(), car.wheelPositions[2]);
  EXPECT_EQ(car.rightTrail->transform().parent(), car.wheelPositions[3]);
  EXPECT_NEAR(car.leftTrail->transform().localPosition.y, -car.offset, 1e-6f);
  EXPECT_NEAR(s.tireSource->volume(), 0.1f, 1e-5f) << "the fade-in's first step sees the physics step";

  // The drift outlives the failed condition while the handbrake timer runs...
  s.body->SetVelocity({0, 0, 0});
  s.Step();
  EXPECT_TRUE(car.drift);
  EXPECT_FLOAT_EQ(car.driftTime, 0.02f) << "but earns no time";
  // ...and ends once it has run out.
  s.Run(0.6f);
  // About 0.46 s of the handbrake timer was left before the 0.6 s run, so the drift ended within
  // it. Ending it is also what restores the threshold.
  EXPECT_FALSE(car.drift);
  EXPECT_FALSE(car.assisted);
  EXPECT_FLOAT_EQ(car.threshold, car.driftThreshold);
  Vec3 markAt = car.leftTrail->transform().position();
  EXPECT_EQ(car.leftTrail->transform().parent(), nullptr) << "skid marks stay on the road";
  EXPECT_EQ(car.rightTrail->transform().parent(), nullptr);
  // The car is moved after the trails were let go; had they still been its children, they would
  // have moved with it.
  s.body->SetPosition({5, 3, 5});
  s.Step();
  EXPECT_EQ(car.leftTrail->transform().position(), markAt);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(car.smokeParticles[size_t(i)]->isEmitting());
    EXPECT_FALSE(car.tireParticles[size_t(i)]->isEmitting());
  }
}

// The assist adds speed in the direction of the slide, while the body rolls with the opposite
// sign: a slide to the right, +x, gives a negative roll about z.
TEST(CarDriftTest, AssistPushesFurtherIntoTheSlideAndRollsTheBody) {
  struct Case {
    float side;      // sign of the slide
    float rollSign;  // of the body roll
  };
  for (Case c : {Case{1, -1}, Case{-1, 1}}) {
    SCOPED_TRACE(c.side);
    FixtureOptions o = Floating();
    DrivingScene s(o);
    CarController& car = *s.controller;
    car.onTrack = true;
    // Ten steps use only 0.2 s of this, so the assist holds for the whole loop.
    car.handbrakeTimer = 5;
    float v0 = c.side * (car.threshold + 1);
    for (int i = 0; i < 10; ++i) {
      // Before the start the velocity is zeroed after the test; feed the slide each step.
      s.body->SetVelocity({v0, 0, 0});
      s.Step();
    }
    ASSERT_TRUE(car.assisted);
    // The assist of the last step shows in the velocity the physics step left behind.
    EXPECT_GT(s.body->velocity().x * c.side, 0) << "pushed towards the slide";
    float roll = EulerAngles(car.bodyAnchor->localRotation).z;
    // Euler angles come back in 0 to 360, so a roll of -10 reads 350 and has to be brought back
    // before its sign is tested.
    if (roll > 180) roll -= 360;
    EXPECT_GT(roll * c.rollSign, 1.0f);
    EXPECT_LT(std::fabs(roll), car.bodyRoll);
  }
}

// --- surface verdict --------------------------------------------------------------------

TEST(CarSurface, LastWheelDecides) {
  struct Case {
    const char* name;
    Ground ground;
    bool start;
    bool want;
  };
  const Case cases[] = {
      {"front over track, rear off-track clears", Ground::FrontTrackRearOff, true, false},
      {"front off-track, rear over track sets", Ground::FrontOffRearTrack, false, true},
      {"another layer leaves it set", Ground::Obstacle, true, true},
      {"another layer leaves it clear", Ground::Obstacle, false, false},
      {"no hit leaves it set", Ground::None, true, true},
      {"no hit leaves it clear", Ground::None, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Held kinematic, so the car does not fall in the rows without ground.
    FixtureOptions o = Parked(false);
    o.ground = c.ground;
    DrivingScene s(o);
    // Without this bit the rays would pass through the obstacle ground, and those rows would only
    // repeat the ones with no hit.
    s.controller->myLayerMask |= LayerBit(14); // the rays see the other layer too
    // In the first two rows the start value is the opposite of the expected one, so a verdict that
    // was never written would fail.
    s.controller->onTrack = c.start;
    s.RunFrames(5);
    EXPECT_EQ(s.controller->onTrack, c.want);
  }
}

TEST(CarSurface, WheelContainersSitOnTheHitPoint) {
  DrivingScene s(Parked(false));
  s.Step();
  CarController& c = *s.controller;
  for (size_t i = 0; i < 4; ++i) {
    Vec3 origin = c.wheelPositions[i]->position();
    RaycastHit hit;
    // Casts the same ray as the car does, from the same origin, over the ride height and with the
    // same mask, so the two hit points can be compared directly.
    ASSERT_TRUE(s.engine.physics().Raycast(origin, -vec3::up, c.rideHeight, c.myLayerMask, hit));
    Vec3 p = c.wheelContainers[i]->position();
    EXPECT_NEAR(p.x, hit.point.x, 1e-4f);
    EXPECT_NEAR(p.z, hit.point.z, 1e-4f);
    EXPECT_NEAR(p.y, hit.point.y + c.offset, 1e-4f) << "the hit point raised by the wheel radius";
    EXPECT_NEAR(p.y, c.offset, 0.02f) << "the slab top is at 0";
  }
}

// --- gearbox ----------------------------------------------------------------------------

TEST(CarGearbox, SpeedBandsAndTheirBoundaries) {
  struct Case {
    float speed;
    int gear;
    float shiftTimer;
    int want;
    bool blowOff;
  };
  // Between 1 and 10 the car moves towards gear 1, above 15 up to 20 towards gear 2, above 25
  // towards gear 3. At 10 to 15 and above 20 to 25 it keeps its gear, which stops it from hunting
  // around a boundary. A shift moves one gear per step, so 25.1 in gear 0 gives only 1. The
  // blow-off belongs to the two upper bands, even on the way down from 3 to 2. Below 1 the gear
  // falls despite the lock-out.
  const Case cases[] = {
      {9.9f, 0, 0, 1, false},  {10, 0, 0, 0, false},    {1, 2, 0, 2, false},    {1.01f, 0, 0, 1, false},
      {15, 1, 0, 1, false},    {15.1f, 1, 0, 2, true},  {20, 1, 0, 2, true},    {20, 3, 0, 2, true},
      {20.5f, 1, 0, 1, false}, {25, 2, 0, 2, false},    {25.1f, 2, 0, 3, true}, {25.1f, 0, 0, 1, true},
      {5, 3, 0, 2, false},     {5, 0, 0.5f, 0, false},  {18, 1, 0.5f, 1, false},{0.5f, 2, 0.5f, 1, false},
      {0.5f, 0, 0, 0, false},  {30, 3, 0, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << " gear " << c.gear << " lock " << c.shiftTimer);
    FixtureOptions o = Floating(true);
    // High enough that the speed cap does not cut the 30 row.
    o.tuning.maxSpeed = 50;
    DrivingScene s(o);
    CarController& car = *s.controller;
    car.gear = c.gear;
    car.shiftTimer = c.shiftTimer;
    car.rpm = 6000;
    s.body->SetVelocity({0, 0, c.speed});
    int bovBefore = s.bovSource->playCount;
    // Drops any time left over from set-up, so that the 0.02 s frame runs exactly one physics step
    // and at most one shift.
    s.engine.time.accumulator = 0;
    s.Step(0.02f);
    EXPECT_EQ(car.gear, c.want);
    EXPECT_EQ(s.bovSource->playCount - bovBefore, c.blowOff ? 1 : 0);
    if (c.want != c.gear) {
      // The shift sets the lock-out to 1.5 s in the physics step, and the same frame already
      // counts 0.02 off it.
      EXPECT_FLOAT_EQ(car.shiftTimer, 1.5f - 0.02f);
      // Divided at the change, then the frame's own step towards maxRPM.
      EXPECT_NEAR(car.rpm, 6000 / 1.5f + 50, 1e-2f);
    }
  }
}

// Each fall is a real shift and divides the engine speed by 1.5 before the frame's own climb. From
// 6000 the values are 4050, 2750 and about 1883.
TEST(CarGearbox, StandStillFallsOneGearPerStep) {
  DrivingScene s(Floating(true));
  CarController& car = *s.controller;
  car.gear = 3;
  car.shiftTimer = 1; // the lock-out does not hold a stopping car
  car.rpm = 6000;
  float rpm = 6000;
  for (int want : {2, 1, 0}) {
    s.engine.time.accumulator = 0;
    s.Step(0.02f);
    EXPECT_EQ(car.gear, want);
    rpm = MoveTowards(rpm / 1.5f, car.maxRPM, car.rpmRate);
    EXPECT_NEAR(car.rpm, rpm, 1e-2f);
  }
  // Gear 0 is the floor: a standing car does not shift again.
  s.Step(0.02f);
  EXPECT_EQ(car.gear, 0);
}

TEST(CarGearbox, AQuarterOfTheShiftsBackfire) {
  DrivingScene s(Floating(true));
  CarController& car = *s.controller;
  int shifts = 400;
  for (int i = 0; i < shifts; ++i) {
    // Alternating keeps the gear between 0 and 1, so no call is stopped at either end and all 400
    // are real shifts. Calling the methods directly also bypasses the lock-out timer, which the
    // speed bands check before they shift.
    if (i % 2 == 0) car.ShiftUp(); else car.ShiftDown();
  }
  int backfires = s.backfireSource->playCount;
  // A quarter of 400 is 100, with a standard deviation of about 8.7. The bounds lie some 3.5
  // deviations out, wide enough for random draws and narrow enough to notice a different rate.
  EXPECT_GT(backfires, 70);
  EXPECT_LT(backfires, 130);
  EXPECT_GE(car.flameParticles[0]->playCount, 1);
  EXPECT_GE(car.flameParticles[1]->playCount, 1);
  ASSERT_NE(s.backfireSource->clip, nullptr);
  bool known = false;
  // The clip is drawn at random, so the test asks only that it comes from the car's own list.
  for (auto& clip : car.backfires) known = known || clip == s.backfireSource->clip;
  EXPECT_TRUE(known);
}

TEST(CarGearbox, StaysWithinFourGears) {
  DrivingScene s(Floating(true));
  CarController& car = *s.controller;
  car.ShiftDown();
  EXPECT_EQ(car.gear, 0);
  // Five calls against three possible steps up: the gear stops at 3, the last index.
  for (int i = 0; i < 5; ++i) car.ShiftUp();
  EXPECT_EQ(car.gear, 3);
}

// Before the start the engine falls towards minRPM by 50 in each physics step. The sound gets the
// value from before that fall, so the feeds are 1500, 1450 and 1400 while the car itself ends at
// 1350.
TEST(CarEngineSound, FedEveryPhysicsStepAndIdlesBeforeTheStart) {
  DrivingScene s(Parked(false));
  CarController& car = *s.controller;
  car.rpm = 1500;
  s.engine.time.accumulator = 0;
  // One physics step at a time: each writes the rpm it started with, then moves it.
  for (float fed : {1500.0f, 1450.0f}) {
    s.Step(0.02f);
    EXPECT_FLOAT_EQ(s.engineSound->currentRPM.audioValue(), fed);
  }
  s.Step(0.02f); // the third physics step
  EXPECT_FLOAT_EQ(s.engineSound->currentRPM.value(), 1500 - 2 * 50) << "the feed lags the step's own move";
  EXPECT_FLOAT_EQ(car.rpm, 1350);
  // Fifty more steps could take off 2500, so the engine speed has reached its lower limit and must
  // stay on it.
  s.Run(1);
  EXPECT_FLOAT_EQ(car.rpm, car.minRPM);
}

TEST(CarEngineSound, TheVoiceSoundsTheCarsOwnRpmRange) {
  FixtureOptions o = Parked(false);
  // Set before the scene is built, because the voice takes its range from the car during set-up.
  o.tuning.minRPM = 900;
  o.tuning.maxRPM = 6400;
  DrivingScene s(o);
  EXPECT_EQ(s.engineSound->minRPM, 900);
  EXPECT_EQ(s.engineSound->maxRPM, 6400);
}

// --- impacts ----------------------------------------------------------------------------

TEST(CarImpact, Thresholds) {
  struct Case {
    const char* name;
    int layer;
    float impulse;
    float shakeTime; // 0: nothing happens
    // Compared only in rows where something happens; in the others the value is a filler.
    HapticPulse pulse;
  };
  // Both limits are strict: above 10 and below 25 is medium, above 25 is heavy, and exactly 10 or
  // exactly 25 falls in neither. Only layers 14 and 15 count as obstacles here. The two strengths
  // shake by the same amount, 0.4, and differ in duration and pulse.
  const Case cases[] = {
      {"exactly 25 does nothing", 14, 25, 0, HapticPulse::Selection},
      {"exactly 10 does nothing", 14, 10, 0, HapticPulse::Selection},
      {"a light knock does nothing", 15, 3, 0, HapticPulse::Selection},
      {"just above 10 is medium", 14, 10.01f, 0.2f, HapticPulse::MediumImpact},
      {"just below 25 is medium", 15, 24.9f, 0.2f, HapticPulse::MediumImpact},
      {"above 25 is heavy", 15, 25.1f, 0.4f, HapticPulse::HeavyImpact},
      {"the track surface is no obstacle", 12, 40, 0, HapticPulse::Selection},
      {"nor is the car layer", 8, 40, 0, HapticPulse::Selection},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrivingScene s(Parked(false));
    s.Step(); // the first idle frame of the shake clears its default amount
    Collision hit;
    hit.layer = c.layer;
    hit.impulse = Vec3(0, 0, c.impulse);
    // Called directly with no frame afterwards, so the timers are read before any countdown.
    s.controller->OnCollisionEnter(hit);
    bool acts = c.shakeTime > 0;
    EXPECT_EQ(s.impactSource->oneShotCount, acts ? 1 : 0);
    EXPECT_FLOAT_EQ(s.controller->collisionTimer, acts ? 1 : 0);
    EXPECT_FLOAT_EQ(s.shake->shakeTimer, c.shakeTime);
    EXPECT_FLOAT_EQ(s.shake->shakeAmount, acts ? 0.4f : 0);
    EXPECT_EQ(s.haptics.pulses.size(), acts ? 1u : 0u);
    if (acts && !s.haptics.pulses.empty()) {
      EXPECT_EQ(s.haptics.pulses[0], c.pulse);
    }
  }
}

TEST(CarImpact, CoolDownIgnoresASecondImpactAndEndsTheDrift) {
  DrivingScene s(Floating());
  CarController& car = *s.controller;
  s.Step();
  car.onTrack = true;
  // Long enough to keep the drift alive on its own, so when it ends below, the cool-down must be
  // the cause.
  car.handbrakeTimer = 5;
  s.body->SetVelocity({car.threshold + 2, 0, 0});
  s.Step();
  ASSERT_TRUE(car.drift);
  Collision hit;
  hit.layer = 14;
  hit.impulse = {0, 0, 15};
  car.OnCollisionEnter(hit);
  // Heavy enough for a heavy pulse, but it arrives with the cool-down at 1, so the sound, the
  // pulse and the shake stay those of the first hit.
  hit.impulse = {0, 0, 40};
  car.OnCollisionEnter(hit);
  EXPECT_EQ(s.impactSource->oneShotCount, 1);
  EXPECT_EQ(s.haptics.Count(HapticPulse::HeavyImpact), 0);
  EXPECT_FLOAT_EQ(s.shake->shakeTimer, 0.2f);
  // The slide is fed again, so a lack of sideways speed cannot be what ends the drift.
  s.body->SetVelocity({car.threshold + 2, 0, 0});
  s.Step();
  EXPECT_FALSE(car.drift) << "a cool-down ends the drift at the next step";
  // Together with the step above this makes 1.02 s, just past the 1 s cool-down.
  s.Run(1);
  EXPECT_LE(car.collisionTimer, 0);
  car.OnCollisionEnter(hit);
  EXPECT_EQ(s.haptics.Count(HapticPulse::HeavyImpact), 1) << "handled again after a second";
}

// The setting silences only the haptics; the impact sound still plays. The impulse of 30 is well
// above the heavy limit, so the missing pulse is not due to a light hit.
TEST(CarImpact, NoPulseWithFeedbackOff) {
  FixtureOptions o = Parked(false);
  o.feedbackStored = 0;
  DrivingScene s(o);
  Collision hit;
  hit.layer = 15;
  hit.impulse = {0, 30, 0};
  s.controller->OnCollisionEnter(hit);
  EXPECT_TRUE(s.haptics.pulses.empty());
  EXPECT_EQ(s.impactSource->oneShotCount, 1);
}

// --- squeal fades -----------------------------------------------------------------------

TEST(CarSqueal, FadeInTakesAFifthOfASecond) {
  DrivingScene s(Floating());
  CarController& car = *s.controller;
  car.onTrack = true;
  car.handbrakeTimer = 5; // keeps the drift flagged once the slide is gone
  s.body->SetVelocity({car.threshold + 1, 0, 0});
  // With the accumulator at 0, the fade begins in this frame and its first step is 0.02 / 0.2 =
  // 0.1.
  s.engine.time.accumulator = 0;
  s.Step(0.02f);
  ASSERT_TRUE(car.drift);
  EXPECT_NEAR(s.tireSource->volume(), 0.1f, 1e-5f);
  // Ten frames add 0.167 s, which puts the volume near 0.93. The eleventh would pass 1 and is held
  // there.
  for (int i = 0; i < 10; ++i) s.Step(1.0f / 60);
  EXPECT_LT(s.tireSource->volume(), 1);
  EXPECT_GT(s.tireSource->volume(), 0.9f);
  s.Step(1.0f / 60);
  EXPECT_EQ(s.tireSource->volume(), 1);
}

TEST(CarSqueal, FadeOutTakesASecondFromFullWhateverTheVolume) {
  DrivingScene s(Floating());
  CarController& car = *s.controller;
  car.onTrack = true;
  s.body->SetVelocity({car.threshold + 1, 0, 0});
  s.engine.time.accumulator = 0;
  s.Step(0.02f); // begins; the handbrake timer is 0, so the next step ends it
  ASSERT_TRUE(car.drift);
  // If the fade-out started from the current volume it would begin at 0.3. The check for more than
  // 0.5 further down rules that out.
  s.tireSource->SetVolume(0.3f);
  s.engine.time.accumulator = 0;
  s.Step(0.02f);
  ASSERT_FALSE(car.drift);
  // Both fades write: the fade-in (still running) and the fade-out from full.
  for (int i = 0; i < 20; ++i) s.Step(1.0f / 60);
  float afterFadeIn = s.tireSource->volume();
  EXPECT_GT(afterFadeIn, 0.5f) << "the fade-out starts from full";
  EXPECT_LT(afterFadeIn, 1.0f);
  // After 57 frames 0.97 s have passed and a little volume is left; two more frames carry the fade
  // past 1 s and down to 0.
  for (int i = 0; i < 37; ++i) s.Step(1.0f / 60);
  EXPECT_GT(s.tireSource->volume(), 0);
  s.Step(1.0f / 60);
  s.Step(1.0f / 60);
  EXPECT_EQ(s.tireSource->volume(), 0);
}

TEST(CarSqueal, ANewDriftStopsTheFadeOut) {
  DrivingScene s(Floating());
  CarController& car = *s.controller;
  car.onTrack = true;
  s.body->SetVelocity({car.threshold + 1, 0, 0});
  s.Step(0.02f);
  s.Step(0.02f); // ends
  ASSERT_FALSE(car.drift);
  // Longer than the 0.2 s fade-in, so only the fade-out is still writing and the volume is already
  // below full.
  s.Run(0.3f, 1.0f / 60);
  ASSERT_LT(s.tireSource->volume(), 1);
  car.handbrakeTimer = 5;
  // Sliding the other way this time; the size of the slide counts, not its side.
  s.body->SetVelocity({-(car.threshold + 1), 0, 0});
  s.engine.time.accumulator = 0;
  s.Step(0.02f);
  ASSERT_TRUE(car.drift);
  EXPECT_EQ(car.initiations, 2);
  EXPECT_NEAR(s.tireSource->volume(), 0.1f, 1e-5f) << "a fresh fade-in from silence";
  float last = s.tireSource->volume();
  // Fifteen frames are 0.25 s, enough for the whole fade-in. A fade-out still running would pull
  // the volume down in between.
  for (int i = 0; i < 15; ++i) {
    s.Step(1.0f / 60);
    EXPECT_GE(s.tireSource->volume(), last) << "nothing fades it down any more";
    last = s.tireSource->volume();
  }
  EXPECT_EQ(last, 1);
}

// --- wheel visuals ----------------------------------------------------------------------

TEST(CarWheelVisuals, SpinSteerAndFreezeWhenPaused) {
  DrivingScene s(Floating(true));
  CarController& car = *s.controller;
  s.SteerTo(10); // the car faces 0: a = 10, visual steer 40
  s.body->SetVelocity({0, 0, 6});
  s.Step(0.02f);
  Quat front = car.wheelContainers[0]->localRotation;
  // The target is four times the heading error, 40 degrees, but the wheel turns towards it by at
  // most 5 in a frame.
  EXPECT_NEAR(Angle(front, Identity()), 5, 1e-2f) << "at most 5 degrees a frame";
  float spun = Angle(car.wheelVisuals[0]->localRotation, Identity());
  EXPECT_GT(spun, 1);
  EXPECT_EQ(car.wheelContainers[2]->localRotation, Identity()) << "rear wheels never steer";

  // Paused: neither spin nor steer.
  Quat wheel0 = car.wheelVisuals[0]->localRotation;
  s.engine.time.timeScale = 0;
  s.RunFrames(5);
  EXPECT_EQ(car.wheelVisuals[0]->localRotation, wheel0);
  EXPECT_EQ(car.wheelContainers[0]->localRotation, front);
  s.engine.time.timeScale = 1;
  // The run is live, so the car itself turns towards the heading and the error shrinks. That is
  // why only the sign and the 70 degree limit are checked, not a fixed angle.
  for (int i = 0; i < 20; ++i) s.Step(0.02f);
  float yaw = EulerAngles(car.wheelContainers[0]->localRotation).y;
  EXPECT_GT(yaw, 0);
  EXPECT_LE(yaw, 70.01f);
}

TEST(CarWheelVisuals, RearWheelsLockForTheFirstSecondOfAPress) {
  DrivingScene s(Floating(true));
  CarController& car = *s.controller;
  s.HoldBrake(true);
  s.Step(0.02f);
  // Taken after the press has registered, so the rear wheels are already locked when the car gets
  // its speed.
  Quat rear = car.wheelVisuals[2]->localRotation;
  Quat front = car.wheelVisuals[0]->localRotation;
  s.body->SetVelocity({0, 0, 6});
  s.Step(0.02f);
  EXPECT_EQ(car.wheelVisuals[2]->localRotation, rear);
  EXPECT_NE(car.wheelVisuals[0]->localRotation, front);
  // 60 frames add 1.2 s, past the first second of the press. The speed is set again each frame
  // because the brake's drag would wear it away.
  for (int i = 0; i < 60; ++i) {
    s.body->SetVelocity({0, 0, 6});
    s.Step(0.02f);
  }
  EXPECT_NE(car.wheelVisuals[2]->localRotation, rear) << "turns again after the first second";
}

// The run has not started, so the car keeps facing 0 and the error stays constant. 10 gives 40, 30
// gives 120 cut to 70, and in a drift the sign flips, so 40 gives -160 cut to -70.
TEST(CarWheelVisuals, SteeringLookIsFourTimesTheHeadingErrorLimitedTo70) {
  struct Case {
    float heading; // commanded; the car faces 0 and, before the start, does not turn
    bool drift;    // counter-steer look
    float want;
  };
  const Case cases[] = {{10, false, 40}, {-12, false, -48}, {10, true, -40},
                        {30, false, 70}, {-30, false, -70}, {40, true, -70}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "heading " << c.heading << (c.drift ? " drifting" : ""));
    DrivingScene s(Floating());
    CarController& car = *s.controller;
    s.SteerTo(c.heading);
    car.onTrack = true;
    car.handbrakeTimer = 5;
    // At 5 degrees a frame, 30 frames are more than the largest angle of 70 needs. Before the
    // start each step zeroes the velocity, so a drifting case has to set it again every time.
    for (int i = 0; i < 30; ++i) {
      if (c.drift) s.body->SetVelocity({car.threshold + 1, 0, 0});
      s.Step(0.02f);
    }
    ASSERT_EQ(car.drift, c.drift);
    for (size_t w = 0; w < 2; ++w) {
      float yaw = EulerAngles(car.wheelContainers[w]->localRotation).y;
      // Angles come back in 0 to 360, so a steer of -48 reads 312.
      if (yaw > 180) yaw -= 360;
      EXPECT_NEAR(yaw, c.want, 0.05f) << "front wheel " << w;
    }
  }
}

TEST(CarDirt, ThrownUpOnlyOffTheTrackWhileMoving) {
  struct Case {
    const char* name;
    bool onTrack;
    float speed;
    bool dirt;
  };
  const Case cases[] = {
      {"off the track, moving", false, 5, true},
      {"on the track, moving", true, 5, false},
      {"off the track, standing", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The run must be live, or the car would zero the velocity that the moving rows depend on.
    DrivingScene s(Floating(true));
    CarController& car = *s.controller;
    car.dirtParticles[0]->Play(); // must be stopped where no dirt flies
    car.onTrack = c.onTrack;
    s.body->SetVelocity({0, 0, c.speed});
    s.Step(0.02f);
    EXPECT_EQ(car.dirtParticles[0]->isEmitting(), c.dirt);
    // The second emitter was never started by the test, so in the first row it shows that the car
    // starts the dirt itself, while the first emitter shows in the other rows that the car stops
    // it.
    EXPECT_EQ(car.dirtParticles[1]->isEmitting(), c.dirt);
  }
}
