// The bot drives the test ground through the on-screen controls only, headless and seeded.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "content/bots/BotDriver.h"
#include "content/bots/HeadlessRun.h"
#include "content/Scenes.h"
#include "content/TestGround.h"
#include "content/CarData.h"
#include "driving/CameraShake.h"
#include "driving/CarController.h"
#include "driving/VirtualButton.h"
#include "driving/VirtualWheel.h"
#include "engine/physics/Physics.h"
#include "engine/spline/Spline.h"
#include "platform/MemoryStore.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {
namespace {

// Drives the bot from fixed seeds or loaded scenes and checks that the car drifts, reaches its
// speed, stays upright and keeps near the road. Short tests let RunBotDrive do the whole run and
// read its DriveStats. The longer ones load the scene themselves and step the engine frame by
// frame, because they need extremes over the whole drive, such as the lowest tilt, which the final
// state would not show. The wall test uses no bot: it points the wheel once and lets the car run.
TEST(BotDrive, AMinuteOnTheTestGroundDriftsShiftsAndReachesTopSpeed) {
  Engine engine;
  DriveStats s = RunBotDrive(engine, scenes::kTestGround, 60, 42);
  ASSERT_TRUE(s.ok) << s.error;
  std::string line = FormatDriveLine(s);
  SCOPED_TRACE(line);
  GameObject* player = engine.FindWithTag("Player");
  ASSERT_NE(player, nullptr);
  auto* car = player->GetComponent<CarController>();
  EXPECT_GE(s.initiations, 1);
  EXPECT_GT(s.driftTime, 0.0f);
  EXPECT_GE(s.gearChanges, 3) << "up through the gears at least once";
  // The bounds follow the car's own tuning: a maxSpeed of 40 would ask for at least 36 and allow
  // at most 40.5.
  EXPECT_GE(s.topSpeed, car->maxSpeed * 0.9f);
  EXPECT_LE(s.topSpeed, car->maxSpeed + 0.5f);
  EXPECT_TRUE(std::isfinite(s.avgAngle));
  EXPECT_GT(s.avgAngle, 0.0f);
  EXPECT_NEAR(s.seconds, 60.0f, 1e-3f);
  // Still upright and on the loop: no flip, no escape over the walls.
  EXPECT_GT(player->transform().up().y, 0.9f);
  EXPECT_LT(std::abs(player->transform().position().y), 3.0f);
  // It used the brake as a player would.
  auto bots = engine.FindObjectsOfType<BotDriver>();
  ASSERT_EQ(bots.size(), 1u);
  EXPECT_GE(bots[0]->taps, 1);
}

TEST(BotDrive, TheSameSeedGivesTheSameDrive) {
  // Two separate engines, so the second drive cannot inherit state from the first; only the scene,
  // length and seed are shared.
  Engine a, b;
  DriveStats sa = RunBotDrive(a, scenes::kTestGround, 20, 7);
  DriveStats sb = RunBotDrive(b, scenes::kTestGround, 20, 7);
  ASSERT_TRUE(sa.ok && sb.ok);
  EXPECT_EQ(FormatDriveLine(sa), FormatDriveLine(sb));
  // Exact equality is meant here: the text line keeps two decimals, and a small divergence would
  // pass unseen.
  EXPECT_EQ(sa.driftTime, sb.driftTime);
  EXPECT_EQ(sa.topSpeed, sb.topSpeed);
  Vec3 pa = a.FindWithTag("Player")->transform().position();
  Vec3 pb = b.FindWithTag("Player")->transform().position();
  EXPECT_EQ(pa, pb);
}

TEST(BotDrive, SteersThroughTheWheelsPointer) {
  Engine engine;
  ASSERT_TRUE(RegisterScenes(engine));
  engine.LoadSceneNow(scenes::kTestGround);
  auto& bot = engine.CreateObject("Bot").AddComponent<BotDriver>();
  engine.RunSeconds(6);
  auto* wheel = engine.FindObjectOfType<VirtualWheel>();
  ASSERT_NE(wheel, nullptr);
  // The wheel shows minus the heading the bot named (one frame behind, so loosely).
  EXPECT_NEAR(DeltaAngle(wheel->Rotation(), -bot.commandedHeading), 0, 8.0f);
  // Nothing in the test assigns a car, so a set pointer means the bot found it.
  EXPECT_NE(bot.car, nullptr);
}

// Each car's tuning: the bot gets it round the loop drifting, on its wheels, near the line.
TEST(BotDrive, EveryCarDriftsAndStaysUpright) {
  Log probe;
  size_t cars = LoadCarList(CS_DATA_DIR, probe).size();
  // Without this floor an empty car list would skip the loop and the test would pass having driven
  // nothing.
  ASSERT_GE(cars, 3u);
  for (size_t i = 0; i < cars; ++i) {
    SCOPED_TRACE("car " + std::to_string(i));
    Engine engine;
    MemoryStore store;
    // The choice must be in the store before the scene loads, since loading puts the selected car
    // in the scene; the name check below proves the right one came.
    store.SetInt(keys::kSelectedCar, int32_t(i));
    ServicesOf(engine).SetStore(store);
    ASSERT_TRUE(RegisterScenes(engine));
    engine.LoadSceneNow(scenes::kTestGround);
    GameObject* player = engine.FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->name, "Car_" + std::to_string(i));
    auto* car = player->GetComponent<CarController>();
    auto* rb = player->GetComponent<Rigidbody>();
    engine.CreateObject("Bot").AddComponent<BotDriver>();
    Spline* line = engine.Find("DrivingLine")->GetComponent<Spline>();
    float lowestUp = 1, farthest = 0, top = 0, progress = 0;
    engine.RunSeconds(4); // countdown and start
    // Measured after the four seconds, so progress counts only the distance covered in the 40
    // seconds of frames that follow.
    float len = line->Length(), along = line->Project(player->transform().position()).distance;
    for (int f = 0; f < 40 * 60; ++f) {
      engine.Frame(1.0f / 60.0f);
      Vec3 p = player->transform().position();
      float now = line->Project(p).distance;
      // On a loop 400 long, going from 395 to 5 gives a difference of -390, which the remainder
      // turns into +10. Driving backwards gives a negative step and takes progress away. This
      // holds as long as a car covers less than half the loop in one frame.
      float step = std::remainder(now - along, len); // forward along the loop, wrapping at the start
      progress += step;
      along = now;
      lowestUp = std::min(lowestUp, player->transform().up().y);
      // Distance from the car to the nearest point of the driving line; the largest one of the
      // drive is kept.
      farthest = std::max(farthest, glm::length(line->Project(p).point - p));
      top = std::max(top, glm::length(rb->velocity()));
    }
    EXPECT_GE(car->initiations, 2);
    EXPECT_GT(car->driftTime, 5.0f);
    EXPECT_GT(lowestUp, 0.95f) << "no roll-over, no flip";
    EXPECT_LT(farthest, 25.0f) << "stays by the road (half width 10)";
    EXPECT_GE(top, car->maxSpeed * 0.95f);
    EXPECT_GT(progress, len) << "a whole lap, the right way round";
  }
}

// Driven straight at the boundary walls, a car stops against them on its wheels.
TEST(CarHandling, ACarDrivenIntoTheWallsStaysUpright) {
  for (float heading : {-90.0f, -60.0f, 180.0f, 45.0f}) {
    SCOPED_TRACE("heading " + std::to_string(heading));
    Engine engine;
    ASSERT_TRUE(RegisterScenes(engine));
    engine.LoadSceneNow(scenes::kTestGround);
    GameObject* player = engine.FindWithTag("Player");
    auto* wheel = engine.FindObjectOfType<VirtualWheel>();
    auto* shake = engine.FindObjectOfType<CameraShake>();
    // All three are needed below, so a missing one ends the test here instead of being
    // dereferenced.
    ASSERT_TRUE(player && wheel && shake);
    engine.RunSeconds(4);
    // Headings count clockwise from straight up, while cosine and sine count anticlockwise from
    // the right. Heading -90 becomes 180 degrees and the pointer (-1, 0), which is left; heading
    // 180 becomes -90 and points down.
    float phi = (90 - heading) * kDeg2Rad;
    wheel->PointAt({std::cos(phi), std::sin(phi)});
    float lowestUp = 1;
    bool shaken = false;
    for (int f = 0; f < 21 * 60; ++f) {
      engine.Frame(1.0f / 60.0f);
      lowestUp = std::min(lowestUp, player->transform().up().y);
      // Gathered over every frame, because the timer may have run out again by the end. Without
      // it, a car that never reached a wall would pass the upright check.
      shaken |= shake->shakeTimer > 0;
    }
    EXPECT_TRUE(shaken) << "it reached a wall";
    EXPECT_GT(lowestUp, 0.95f);
    EXPECT_LT(std::abs(player->transform().position().y), 2.0f);
  }
}

TEST(BotDrive, UnknownSceneIsReported) {
  Engine engine;
  DriveStats s = RunBotDrive(engine, "NoSuchScene", 1, 1);
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.error, "no scene named \"NoSuchScene\"");
}

TEST(BotDrive, FormatsOneLine) {
  DriveStats s;
  s.initiations = 4;
  s.driftTime = 12.345f;
  s.avgAngle = 9.5f;
  s.gearChanges = 7;
  s.topSpeed = 31.999f;
  EXPECT_EQ(FormatDriveLine(s), "initiations=4 driftTime=12.35 avgAngle=9.50 gearChanges=7 topSpeed=32.00");
  // A NaN can carry a sign, and some C libraries print such a one as "-nan". The line must read
  // "nan" for either sign and for a NaN that comes out of a division.
  for (float nan : {std::nanf(""), -std::nanf(""), 0.0f / std::nanf("")}) {
    s.avgAngle = nan; // no samples: 0 / 0
    EXPECT_EQ(FormatDriveLine(s), "initiations=4 driftTime=12.35 avgAngle=nan gearChanges=7 topSpeed=32.00");
  }
}

} // namespace
} // namespace cs
