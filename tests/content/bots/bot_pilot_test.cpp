// The bot playing as in a window: it taps BEGIN, drives, and taps RESTART after the results.
#include <gtest/gtest.h>

#include "content/bots/BotPilot.h"
#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "events/EventManager.h"
#include "platform/MemoryStore.h"
#include "platform/Services.h"

using namespace cs;

TEST(BotPilot, PlaysAnEventToItsResultsAndRestartsIt) {
  Engine e(3);
  MemoryStore store(&e.log);
  ServicesOf(e).SetStore(store);
  ASSERT_TRUE(RegisterScenes(e));
  int loads = 0;
  // Subscribed before the first load, so that load counts as 1 and the RESTART reload as 2; each
  // load adds its own pilot.
  e.SubscribeActiveSceneChanged([&](const SceneInfo&, const SceneInfo&) {
    ++loads;
    AddBotPilot(e);
  });
  e.LoadSceneNow("TheOval_Event_1");
  bool sawResults = false;
  // At most 5400 frames of 1/60 s, so 90 s of game time: a bot that gets stuck fails the
  // expectations below instead of looping forever.
  for (int frame = 0; frame < 60 * 90 && loads < 2; ++frame) {
    e.Frame(1.0f / 60);
    auto* em = e.FindObjectOfType<EventManager>();
    if (em && em->endPanel && em->endPanel->activeSelf()) sawResults = true;
  }
  EXPECT_TRUE(sawResults) << "the bot reached the end panel";
  EXPECT_EQ(loads, 2) << "RESTART reloaded the event";
  EXPECT_EQ(e.activeScene().name, "TheOval_Event_1");
}
