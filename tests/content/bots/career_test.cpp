// The career through the menu, end to end against a real save file: what the lines say is
// what the file keeps, the first-run keys are made by the menu as a player passes it, and a
// second career goes on from the saved progress.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "content/Scenes.h"
#include "content/bots/CareerRun.h"
#include "engine/core/Engine.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"
#include "services/SqliteStore.h"
#include "support/Fakes.h"
#include "support/TempDir.h"

namespace cs {
namespace {

std::map<std::string, std::string> Fields(const std::string& line) {
  std::map<std::string, std::string> f;
  std::istringstream in(line);
  std::string word;
  while (in >> word)
    if (size_t eq = word.find('='); eq != std::string::npos) f[word.substr(0, eq)] = word.substr(eq + 1);
  return f;
}

CareerResult Career(const std::string& path, int events, uint64_t seed, FakeGameServices* gs = nullptr) {
  Engine e(seed);
  SqliteStore store(path, e.log);
  ServicesOf(e).SetStore(store);
  if (gs) ServicesOf(e).SetGameServices(*gs);
  e.onEndOfFrame = [&store] { store.Flush(); };
  EXPECT_TRUE(RegisterScenes(e));
  return RunCareer(e, {events, seed});
}

TEST(Career, AFreshPlayerMedalsEveryEventOfTheSixTracksAndTheFileKeepsWhatTheLinesSay) {
  TempDir dir;
  const std::string path = dir.File("save.db");
  FakeGameServices gs;
  CareerResult r = Career(path, 0, 11, &gs);
  ASSERT_TRUE(r.ok) << r.error;
  // Every open event whose track is built gets a medal; the career stops there.
  ASSERT_GE(r.events.size(), 5u);
  std::map<std::string, std::string> last = Fields(FormatCareerLine(r));
  EXPECT_EQ(last["events"], std::to_string(r.events.size()));

  Log log;
  SqliteStore saved(path, log);
  int32_t paid = 0;
  for (const CareerEvent& ev : r.events) {
    auto f = Fields(FormatCareerEventLine(ev));
    EXPECT_EQ(f["event"], ev.event);
    EXPECT_GE(ev.tier, MedalTier::Bronze) << FormatCareerEventLine(ev);
    paid += ev.coins;
    EXPECT_EQ(std::stoi(f["balance"]), ev.balance);
  }
  for (int n = 1; n <= 5; ++n) EXPECT_NE(saved.GetString(keys::EventKey(keys::kTheOvalPrefix, n)), "incomplete");
  EXPECT_EQ(std::to_string(saved.GetInt(keys::kCoinBalance)), last["balance"]);
  EXPECT_EQ(saved.GetInt(keys::kCoinBalance), r.events.back().balance);
  EXPECT_EQ(r.events.back().balance, 10500 - 10000 + paid) << "the start, less the first car, plus every run's coins";
  EXPECT_EQ(std::stoi(last["medals"]), int(r.events.size())) << "each event played once, each to a medal";
  EXPECT_GE(std::stoi(last["unlocked"]), 2) << "five oval medals open the second track";
  // One career opens every track and medals all thirty events.
  EXPECT_EQ(r.events.size(), keys::kEventKeys.size());
  EXPECT_EQ(r.unlocked, 6);
  EXPECT_EQ(r.medals, 30);
  // The coins of the first three tracks buy the second car before the fourth track opens.
  ASSERT_GT(r.events.size(), 15u);
  EXPECT_EQ(r.events[15].event, "Creature_Event_1");
  EXPECT_GE(r.events[14].balance, 10000) << "after " << r.events[14].event;
  // The menu's own keys, made on the way as a player passes them.
  EXPECT_EQ(saved.GetInt(keys::kCompletedTutorial), 1);
  EXPECT_EQ(saved.GetString(keys::kLanguage), "english");
  EXPECT_TRUE(saved.HasKey(keys::kPrevEvent));
  // The career buys its first car, car 0, in the garage.
  EXPECT_EQ(saved.GetInt(keys::kFirstCar), 1);
  EXPECT_EQ(saved.GetInt("car_0_purchased"), 1);
  EXPECT_TRUE(saved.HasKey("Capital_Event_5")) << "the picker wrote every event's best-finish key";
  // Achievements: the first medal once, the oval's completion on the last menu start.
  EXPECT_EQ(gs.ProgressCount("achievement_warming_the_tires"), 1);
  EXPECT_GE(gs.ProgressCount("achievement_the_oval__completionist"), 1);
  EXPECT_GE(std::stoi(last["achievements"]), 2);
}

TEST(Career, ASecondCareerGoesOnFromTheSave) {
  TempDir dir;
  const std::string path = dir.File("save.db");
  CareerResult first = Career(path, 2, 3);
  ASSERT_TRUE(first.ok) << first.error;
  ASSERT_EQ(first.events.size(), 2u);
  EXPECT_EQ(first.events[0].event, "TheOval_Event_1");
  EXPECT_EQ(first.events[1].event, "TheOval_Event_2");
  CareerResult second = Career(path, 1, 4);
  ASSERT_TRUE(second.ok) << second.error;
  ASSERT_EQ(second.events.size(), 1u);
  EXPECT_EQ(second.events[0].event, "TheOval_Event_3") << "the first open event without a medal";
  EXPECT_EQ(second.events[0].balance, first.events[1].balance + second.events[0].coins);
}

TEST(Career, WithEveryOpenEventMedalledItPlaysTheNextOne) {
  TempDir dir;
  const std::string path = dir.File("save.db");
  ASSERT_TRUE(Career(path, 0, 5).ok);
  CareerResult more = Career(path, 2, 6);
  ASSERT_TRUE(more.ok) << more.error;
  ASSERT_EQ(more.events.size(), 2u);
  EXPECT_NE(more.events[0].event, more.events[1].event);
  CareerResult none = Career(path, 0, 7);
  ASSERT_TRUE(none.ok) << none.error;
  EXPECT_TRUE(none.events.empty()) << "nothing left without a medal";
}

} // namespace
} // namespace cs
