// Whole events, end to end and headless: the bot taps BEGIN, drives the car through the
// on-screen controls to the finish, the results pay and store, and the saved store then
// holds what the printed result line says.
#include <sstream>

#include <gtest/gtest.h>

#include "content/bots/BotDriver.h"
#include "content/bots/EventRun.h"
#include "content/MenuScene.h"
#include "content/Scenes.h"
#include "events/EventManager.h"
#include "frontend/MusicManager.h"
#include "garage/PurchaseManager.h"
#include "platform/MemoryStore.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"
#include "services/SqliteStore.h"
#include "support/TempDir.h"

namespace cs {
namespace {

// The fields of a printed result line, read back as text.
std::map<std::string, std::string> Fields(const std::string& line) {
  std::map<std::string, std::string> out;
  std::istringstream in(line);
  std::string word;
  while (in >> word) {
    size_t eq = word.find('=');
    if (eq != std::string::npos) out[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return out;
}

class EventEndToEnd : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(TheOval, EventEndToEnd,
                         ::testing::Values("TheOval_Event_1", "TheOval_Event_2", "TheOval_Event_3", "TheOval_Event_4",
                                           "TheOval_Event_5"));
// Every event of the tracks after the oval too: each must be finishable with a medal by the
// default bot with car 0.
INSTANTIATE_TEST_SUITE_P(Monument, EventEndToEnd,
                         ::testing::Values("Monument_Event_1", "Monument_Event_2", "Monument_Event_3", "Monument_Event_4",
                                           "Monument_Event_5"));
INSTANTIATE_TEST_SUITE_P(TheKey, EventEndToEnd,
                         ::testing::Values("TheKey_Event_1", "TheKey_Event_2", "TheKey_Event_3", "TheKey_Event_4",
                                           "TheKey_Event_5"));
INSTANTIATE_TEST_SUITE_P(Creature, EventEndToEnd,
                         ::testing::Values("Creature_Event_1", "Creature_Event_2", "Creature_Event_3", "Creature_Event_4",
                                           "Creature_Event_5"));
INSTANTIATE_TEST_SUITE_P(Serpent, EventEndToEnd,
                         ::testing::Values("Serpent_Event_1", "Serpent_Event_2", "Serpent_Event_3", "Serpent_Event_4",
                                           "Serpent_Event_5"));
INSTANTIATE_TEST_SUITE_P(Capital, EventEndToEnd,
                         ::testing::Values("Capital_Event_1", "Capital_Event_2", "Capital_Event_3", "Capital_Event_4",
                                           "Capital_Event_5"));

TEST_P(EventEndToEnd, TheBotEarnsAMedalAndTheStoreHoldsWhatTheLineSays) {
  Engine e(5);
  MemoryStore store(&e.log);
  ServicesOf(e).SetStore(store);
  ASSERT_TRUE(RegisterScenes(e));
  // The road of a run begins in the menu: it makes the music player and the best-medal keys.
  e.LoadSceneNow(scenes::kMainMenu);
  e.RunSeconds(0.2f);
  ASSERT_EQ(store.GetString(GetParam()), "incomplete");

  std::vector<EventRunResult> results = RunBotEvent(e, GetParam(), 1, 21);
  ASSERT_EQ(results.size(), 1u);
  const EventRunResult& r = results[0];
  const std::string line = FormatEventLine(r);
  SCOPED_TRACE(line);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_GE(r.tier, MedalTier::Bronze);

  std::map<std::string, std::string> f = Fields(line);
  EXPECT_EQ(f["event"], GetParam());
  EXPECT_EQ(store.GetString(GetParam()), f["medal"]) << "the best medal stored is the printed one";
  // The menu's wallet starts a fresh install at 10500 coins; the run adds its own.
  const std::string balance = std::to_string(PurchaseManager::kStartBalance + std::stoi(f["coins"]));
  EXPECT_EQ(std::to_string(store.GetInt(keys::kCoinBalance)), balance) << "a fresh balance holds this run's coins";
  EXPECT_EQ(std::stoi(f["angle"]) + std::stoi(f["line"]) + std::stoi(f["speed"]) + std::stoi(f["style"]), std::stoi(f["stars"]));
  EXPECT_GE(std::stof(f["drift"]), 45.0f) << "scored runs drift at least 45 percent of the time";
  EXPECT_GT(std::stof(f["time"]), 5.0f);
  EXPECT_EQ(store.GetInt(keys::kFirstMedal), 1);

  // What the end panel shows matches the store.
  EventManager* em = e.FindObjectOfType<EventManager>();
  ASSERT_NE(em, nullptr);
  EXPECT_TRUE(em->endPanel->activeSelf());
  EXPECT_EQ(em->coinBalanceText->text, balance);
  EXPECT_EQ(em->coinsEarnedText->text, f["coins"]);
  EXPECT_NE(em->musicManager, nullptr) << "the menu's music player is still there";
  EXPECT_FALSE(e.log.ContainsSubstring("[content]")) << "no content complaint on the way";
}

TEST(EventSeries, RestartsPayEveryRunAndTheSaveFileKeepsTheBestMedal) {
  TempDir dir;
  const std::string path = dir.File("save.db");
  std::vector<EventRunResult> results;
  {
    Engine e(9);
    SqliteStore store(path, e.log);
    ServicesOf(e).SetStore(store);
    e.onEndOfFrame = [&store] { store.Flush(); };
    ASSERT_TRUE(RegisterScenes(e));
    e.LoadSceneNow(scenes::kMainMenu);
    e.RunFrames(2);
    results = RunBotEvent(e, "TheOval_Event_2", 3, 4);
  }
  ASSERT_EQ(results.size(), 3u);
  int32_t total = 0;
  MedalTier best = MedalTier::Incomplete;
  for (const EventRunResult& r : results) {
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_GE(r.tier, MedalTier::Bronze) << FormatEventLine(r);
    total += r.coins;
    best = std::max(best, r.tier);
  }
  // A new session reads the file: every run paid, and the best medal stayed.
  Engine again;
  SqliteStore reopened(path, again.log);
  // The menu's wallet started the fresh install at 10500 coins.
  EXPECT_EQ(reopened.GetInt(keys::kCoinBalance), PurchaseManager::kStartBalance + total);
  EXPECT_EQ(reopened.GetString("TheOval_Event_2"), StoredMedalName(best));
}

// The targets leave platinum within reach: a sharper driver (bigger slides, quicker
// corrections, earlier taps, braking later) links the bends and takes 11 stars.
TEST(EventSeries, ADriverWhoDriftsWellReachesPlatinum) {
  for (const char* name : {"TheOval_Event_2", "TheOval_Event_4"}) {
    Engine e(2);
    MemoryStore store;
    ServicesOf(e).SetStore(store);
    auto results = RunBotEvent(e, name, 1, 3, [](BotDriver& bot) {
      bot.maxSlip = 80;
      bot.turnGain = 2.2f;
      bot.tapAngle = 30;
      bot.cornerSlip = 48;
      bot.holdMargin = 6;
    });
    ASSERT_EQ(results.size(), 1u);
    SCOPED_TRACE(FormatEventLine(results[0]));
    ASSERT_TRUE(results[0].ok) << results[0].error;
    EXPECT_EQ(results[0].tier, MedalTier::Platinum);
    EXPECT_GE(results[0].drift, 70.0f);
  }
}

TEST(EventSeries, TheSameSeedPlaysTheSameRun) {
  auto play = [](uint64_t seed) {
    Engine e(seed);
    MemoryStore store;
    ServicesOf(e).SetStore(store);
    auto r = RunBotEvent(e, "TheOval_Event_2", 1, seed);
    return r.empty() ? std::string() : FormatEventLine(r[0]);
  };
  std::string a = play(8), b = play(8);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Fields(a).count("error"), 0u) << a;
}

TEST(EventSeries, FailuresAreReportedNotThrown) {
  Engine e;
  auto none = RunBotEvent(e, "TheOval_Event_9", 2, 1);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_FALSE(none[0].ok);
  EXPECT_EQ(FormatEventLine(none[0]), "event=TheOval_Event_9 error=no scene named \"TheOval_Event_9\"");
  EXPECT_TRUE(RunBotEvent(e, "TheOval_Event_1", 0, 1).empty());

  // A scene with no start panel cannot be begun: the runner says so instead of waiting.
  e.RegisterScene("Bare", 50, [](Engine& en) { en.CreateObject("EventManager").AddComponent<EventManager>(); });
  auto bare = RunBotEvent(e, "Bare", 1, 1);
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_FALSE(bare[0].ok);
  EXPECT_NE(bare[0].error.find("BEGIN"), std::string::npos) << bare[0].error;
}

} // namespace
} // namespace cs
