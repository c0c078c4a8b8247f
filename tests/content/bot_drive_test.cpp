// The bot drives the test ground through the on-screen controls only, headless and seeded.
#include <cmath>

#include <gtest/gtest.h>

#include "content/BotDriver.h"
#include "content/HeadlessRun.h"
#include "content/Scenes.h"
#include "content/TestGround.h"
#include "driving/CarController.h"
#include "driving/VirtualButton.h"
#include "driving/VirtualWheel.h"

namespace cs {
namespace {

// Runs the bot for a set time from a fixed seed and checks the figures RunBotDrive returns in
// DriveStats, along with the car and bot left in the engine afterwards. The ok flag is checked
// before the figures, because a failed run gives its reason in error instead. One test loads the
// scene and adds the bot by hand to compare it with the wheel, and the last one formats a
// hand-filled DriveStats without an engine.
TEST(BotDrive, AMinuteOnTheTestGroundDriftsShiftsAndReachesTopSpeed) {
  Engine engine;
  DriveStats s = RunBotDrive(engine, kTestGroundScene, 60, 42);
  ASSERT_TRUE(s.ok) << s.error;
  std::string line = FormatDriveLine(s);
  SCOPED_TRACE(line);
  GameObject* player = engine.FindWithTag("Player");
  ASSERT_NE(player, nullptr);
  auto* car = player->GetComponent<CarController>();
  EXPECT_GE(s.initiations, 1);
  EXPECT_GT(s.driftTime, 0.0f);
  EXPECT_GE(s.gearChanges, 3) << "up through the gears at least once";
  // The car must come within a tenth of its own limit and may pass it by no more than 0.5: a
  // maxSpeed of 40 would allow 36 to 40.5.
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
  Engine a, b;
  DriveStats sa = RunBotDrive(a, kTestGroundScene, 20, 7);
  DriveStats sb = RunBotDrive(b, kTestGroundScene, 20, 7);
  ASSERT_TRUE(sa.ok && sb.ok);
  EXPECT_EQ(FormatDriveLine(sa), FormatDriveLine(sb));
  // Compared exactly, since the formatted line rounds to two decimals and would hide a small
  // difference.
  EXPECT_EQ(sa.driftTime, sb.driftTime);
  EXPECT_EQ(sa.topSpeed, sb.topSpeed);
  Vec3 pa = a.FindWithTag("Player")->transform().position();
  Vec3 pb = b.FindWithTag("Player")->transform().position();
  EXPECT_EQ(pa, pb);
}

TEST(BotDrive, SteersThroughTheWheelsPointer) {
  Engine engine;
  ASSERT_TRUE(RegisterScenes(engine));
  engine.LoadSceneNow(kTestGroundScene);
  auto& bot = engine.CreateObject("Bot").AddComponent<BotDriver>();
  engine.RunSeconds(6);
  auto* wheel = engine.FindObjectOfType<VirtualWheel>();
  ASSERT_NE(wheel, nullptr);
  // The wheel shows minus the heading the bot named (one frame behind, so loosely).
  EXPECT_NEAR(DeltaAngle(wheel->Rotation(), -bot.commandedHeading), 0, 8.0f);
  // The test never hands the bot a car, so this shows it found one itself.
  EXPECT_NE(bot.car, nullptr);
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
  // The nearest float lies just above 12.345, so two decimals give 12.35.
  s.driftTime = 12.345f;
  s.avgAngle = 9.5f;
  s.gearChanges = 7;
  s.topSpeed = 31.999f;
  EXPECT_EQ(FormatDriveLine(s), "initiations=4 driftTime=12.35 avgAngle=9.50 gearChanges=7 topSpeed=32.00");
  s.avgAngle = std::nanf("");
  EXPECT_EQ(FormatDriveLine(s), "initiations=4 driftTime=12.35 avgAngle=nan gearChanges=7 topSpeed=32.00");
}

} // namespace
} // namespace cs
