// A run ends only after the car has been round the road: the cutter bot, which aims far down
// the line and slices across the inside of every bend, drives far more than the run's
// distance on every lap event and still never reaches its results, because it misses the
// checkpoints in the bends. (The default bot finishing every event is the end-to-end test's.)
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "content/EventData.h"
#include "content/bots/BotDriver.h"
#include "content/bots/BotProfiles.h"
#include "content/bots/EventRun.h"
#include "events/FinishGate.h"
#include "platform/MemoryStore.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"

namespace cs {
namespace {

// Every event of data/events that goes round the loop, the tutorial's lessons aside (read once, without checks: the
// event files' own tests refuse a malformed file).
std::vector<EventData> LapEvents() {
  std::vector<EventData> out;
  std::error_code ec;
  for (const auto& f : std::filesystem::directory_iterator(std::string(CS_DATA_DIR) + "/events", ec)) {
    EventSet set;
    std::string error;
    if (!LoadEventSet(f.path().string(), set, error)) continue;
    for (const EventData& ev : set.events)
      if (!scenes::IsTutorial(ev.scene) && (ev.laps > 1 || ev.RunLaps() >= FinishGate::kLapShare)) out.push_back(ev);
  }
  std::sort(out.begin(), out.end(), [](const EventData& a, const EventData& b) { return a.scene < b.scene; });
  return out;
}

TEST(InfieldCut, EveryTrackHasLapEvents) { EXPECT_GE(LapEvents().size(), 20u) << "four lap events a track or more"; }

class InfieldCut : public ::testing::TestWithParam<EventData> {};

INSTANTIATE_TEST_SUITE_P(LapEvents, InfieldCut, ::testing::ValuesIn(LapEvents()),
                         [](const ::testing::TestParamInfo<EventData>& info) { return info.param.scene; });

TEST_P(InfieldCut, TheCutterNeverFinishes) {
  const EventData& ev = GetParam();
  Engine e(7);
  MemoryStore store(&e.log);
  ServicesOf(e).SetStore(store);
  Ref<FinishGate> gate;
  // Long enough to go round more than twice at the cutter's pace.
  const float limit = 60.0f + 90.0f * ev.RunLaps();
  auto results = RunBotEvent(
      e, ev.scene, 1, 3,
      [&gate](BotDriver& bot) {
        ApplyBotProfile(bot, BotProfile::Cutter);
        gate = bot.engine().FindObjectOfType<FinishGate>();
      },
      limit);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].ok) << FormatEventLine(results[0]);
  ASSERT_TRUE(gate);
  EXPECT_TRUE(gate->IsLapRun());
  EXPECT_GE(gate->travelled, gate->requiredDistance) << "it drove far enough to finish";
  EXPECT_FALSE(gate->AllCheckpointsPassed()) << "but missed a checkpoint in a bend";
  EXPECT_FALSE(gate->armed);
}

} // namespace
} // namespace cs
