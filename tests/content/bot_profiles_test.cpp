// The bot's named profiles, and the two that must never be rewarded: standing still and
// cutting across the bends. Every car of the garage can score with the default bot.
#include <gtest/gtest.h>

#include "content/bots/BotDriver.h"
#include "content/CarData.h"
#include "content/bots/EventRun.h"
#include "content/bots/BotProfiles.h"
#include "platform/MemoryStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {
namespace {

TEST(BotProfiles, NamesReadBackAndUnknownNamesAreRefused) {
  for (std::string_view n : kBotProfileNames) {
    auto p = ParseBotProfile(n);
    ASSERT_TRUE(p.has_value()) << n;
    EXPECT_EQ(BotProfileName(*p), n);
  }
  EXPECT_FALSE(ParseBotProfile("Sharp").has_value());
  EXPECT_FALSE(ParseBotProfile("").has_value());
}

EventRunResult PlayOnce(const char* event, BotProfile profile, int car = 0) {
  Engine e(4);
  MemoryStore store;
  store.SetInt(keys::kSelectedCar, car);
  ServicesOf(e).SetStore(store);
  auto results = RunBotEvent(e, event, 1, 6, [profile](BotDriver& bot) { ApplyBotProfile(bot, profile); });
  return results.empty() ? EventRunResult{} : results[0];
}

TEST(BotProfiles, StandingStillOrCuttingTheTrackWinsNothing) {
  EventRunResult still = PlayOnce("TheOval_Event_2", BotProfile::Still);
  SCOPED_TRACE(FormatEventLine(still));
  EXPECT_FALSE(still.ok && still.tier > MedalTier::Incomplete) << "a car held on the brake never finishes";
  // The cut misses the checkpoints, so the run does not even finish (infield_cut_test).
  EventRunResult cut = PlayOnce("TheOval_Event_1", BotProfile::Cutter);
  SCOPED_TRACE(FormatEventLine(cut));
  EXPECT_FALSE(cut.ok && cut.tier > MedalTier::Incomplete) << "a car that cuts the bends wins nothing";
}

// Every car of the garage clears the drift gate with the default bot and takes a medal
// (the sprint stands for all five events here; scripts/balance.py plays them all).
TEST(BotProfiles, EveryCarScoresWithTheDefaultBot) {
  Log log;
  ASSERT_EQ(LoadCarList(CS_DATA_DIR, log).size(), 16u) << "a refused car would be replaced by car 0";
  for (int car = 0; car < 16; ++car) {
    EventRunResult r = PlayOnce("TheOval_Event_2", BotProfile::Default, car);
    SCOPED_TRACE("car " + std::to_string(car) + ": " + FormatEventLine(r));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_GE(r.drift, 45.0f);
    EXPECT_GE(r.tier, MedalTier::Bronze);
  }
}

} // namespace
} // namespace cs
