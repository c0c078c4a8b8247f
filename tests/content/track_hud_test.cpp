// The live figures of the track screen against the run they show, and the captions and
// controls that follow the run's switches (pause, key A, the controls leaving).
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "content/Scenes.h"
#include "content/screens/TrackHud.h"
#include "driving/CarController.h"
#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "engine/ui/UiTheme.h"
#include "events/EventManager.h"
#include "events/Scoring.h"
#include "platform/MemoryStore.h"
#include "platform/Services.h"
#include "platform/TextTable.h"

namespace cs {
namespace {

struct Track {
  Engine e{5};
  MemoryStore store;
  EventManager* em = nullptr;
  TrackHud* hud = nullptr;
  Track() {
    ServicesOf(e).SetStore(store);
    EXPECT_TRUE(RegisterScenes(e));
    e.LoadSceneNow("TheOval_Event_1");
    em = e.FindObjectOfType<EventManager>();
    hud = e.FindObjectOfType<TrackHud>();
  }
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += 1.0f / 60) e.Frame(1.0f / 60);
  }
};

TEST(TrackHud, RunTimeReadsMinutesSecondsAndTenths) {
  struct Case {
    float seconds;
    const char* text;
  };
  const Case cases[] = {{0, "0:00.0"},      {9.99f, "0:09.9"}, {65.3f, "1:05.3"},
                        {600, "10:00.0"},   {-2, "0:00.0"},    {std::numeric_limits<float>::quiet_NaN(), "0:00.0"}};
  for (const Case& c : cases) EXPECT_EQ(TrackHud::FormatRunTime(c.seconds), c.text) << c.seconds;
}

TEST(TrackHud, ShowsTheRunAndItsDriftShareAsTheResultsWillJudgeIt) {
  Track t;
  ASSERT_TRUE(t.em && t.hud);
  EXPECT_FALSE(t.hud->liveRoot->activeSelf()) << "hidden on the start panel";
  EXPECT_EQ(t.hud->wheelBackground->color.a, 0) << "the ring hides with the wheel";
  t.em->Begin();
  t.Run(4.5f);
  ASSERT_TRUE(t.em->eventStarted);
  EXPECT_TRUE(t.hud->liveRoot->activeSelf());
  EXPECT_GT(t.hud->wheelBackground->color.a, 0);
  EXPECT_EQ(t.hud->runTimeText->text, TrackHud::FormatRunTime(t.em->timer));

  // A table of drift shares around the line: the meter's colour says judged exactly when
  // the results would judge the run, and the figure never rounds up to the line.
  struct Case {
    float driftShare;
    bool judged;
    const char* shown;
  };
  const Case cases[] = {{0.2f, false, "20"}, {0.4499f, false, "44"}, {0.46f, true, "46"}, {0.9f, true, "90"}};
  for (const Case& c : cases) {
    t.em->carController->driftTime = t.em->timer * c.driftShare;
    t.e.Frame(0); // no time passes: the share stays as set
    EXPECT_EQ(IsJudged(DriftPercentage(t.em->carController->driftTime, t.em->timer)), c.judged) << c.driftShare;
    EXPECT_EQ(t.hud->driftFillImage->color.g == theme::kGo.g, c.judged) << c.driftShare;
    EXPECT_NE(t.hud->driftText->text.find("DRIFT " + std::string(c.shown) + "%"), std::string::npos) << t.hud->driftText->text;
    EXPECT_NEAR(t.hud->driftFill->sizeDelta.x,
                t.hud->driftBarWidth * DriftPercentage(t.em->carController->driftTime, t.em->timer) / 100, 0.01f);
  }

  t.em->EventFinished();
  t.e.Frame(1.0f / 60);
  EXPECT_FALSE(t.hud->liveRoot->activeSelf()) << "hidden after the finish";
  EXPECT_EQ(t.hud->wheelBackground->color.a, 0);
}

TEST(TrackHud, PauseHidesTheCountdownAndKeyAShowsTheStoppedClock) {
  Track t;
  ASSERT_TRUE(t.em && t.hud);
  t.em->Begin();
  t.Run(1);
  ASSERT_TRUE(t.em->readyText->gameObject().activeSelf());
  EXPECT_TRUE(t.em->readyText->enabled());
  t.em->TogglePause();
  t.e.Frame(1.0f / 60);
  EXPECT_FALSE(t.em->readyText->enabled()) << "READY does not read through the overlay";
  EXPECT_EQ(t.hud->wheelBackground->color.a, 0);
  EXPECT_FALSE(t.hud->clockStoppedSign->activeSelf()) << "the overlay says paused itself";
  t.em->TogglePause();
  t.e.Frame(1.0f / 60);
  EXPECT_TRUE(t.em->readyText->enabled());

  t.e.input.SetKey(Key::A, true);
  t.e.Frame(1.0f / 60);
  ASSERT_FLOAT_EQ(t.e.time.timeScale, 0);
  EXPECT_TRUE(t.hud->clockStoppedSign->activeSelf());
  EXPECT_TRUE(t.em->readyText->enabled()) << "key A is not the pause overlay";
  t.e.input.SetKey(Key::A, false);
  t.e.Frame(1.0f / 60);
  t.e.input.SetKey(Key::A, true);
  t.e.Frame(1.0f / 60);
  ASSERT_FLOAT_EQ(t.e.time.timeScale, 1);
  EXPECT_FALSE(t.hud->clockStoppedSign->activeSelf());
}

} // namespace
} // namespace cs
