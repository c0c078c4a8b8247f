// The headless event run has a game-time limit: whatever a data file or a fault makes of the
// finish (a distance of NaN never arms it, a huge one arms it after years), the runner stops
// at the limit with an error naming the event instead of looping forever.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "content/Scenes.h"
#include "content/bots/BotDriver.h"
#include "content/bots/EventRun.h"
#include "events/FinishGate.h"
#include "platform/MemoryStore.h"
#include "platform/Services.h"

namespace cs {
namespace {

TEST(EventRunLimit, AFinishThatNeverArmsEndsAtTheGameTimeLimit) {
  for (float distance : {std::numeric_limits<float>::quiet_NaN(), 1e10f, std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(distance);
    Engine e(5);
    MemoryStore store(&e.log);
    ServicesOf(e).SetStore(store);
    ASSERT_TRUE(RegisterScenes(e));
    auto results = RunBotEvent(
        e, "TheOval_Event_1", 1, 21,
        [distance](BotDriver& bot) {
          // What a track length of NaN or 1e10 made of the finish before the ranges.
          if (auto* gate = bot.engine().FindObjectOfType<FinishGate>()) gate->requiredDistance = distance;
        },
        40);
    ASSERT_EQ(results.size(), 1u);
    const EventRunResult& r = results[0];
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(FormatEventLine(r).rfind("event=TheOval_Event_1 error=the run did not reach its results within 40 s of game time", 0), 0u)
        << FormatEventLine(r);
  }
}

} // namespace
} // namespace cs
