// The desktop keys on the game's own screens, through the frame loop as the window feeds
// them: Enter / Space on BEGIN, RESUME and the picker's begin; Escape pausing and resuming a
// run and stepping back in the menu; the arrow keys turning the wheel in steps.
#include <functional>

#include <gtest/gtest.h>

#include "content/Scenes.h"
#include "driving/CarController.h"
#include "driving/VirtualWheel.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "events/EventManager.h"
#include "frontend/MenuManager.h"
#include "platform/MemoryStore.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {
namespace {

struct Game {
  Engine e{7};
  MemoryStore store;
  Game() {
    ServicesOf(e).SetStore(store);
    EXPECT_TRUE(RegisterScenes(e));
  }
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += 1.0f / 60) e.Frame(1.0f / 60);
  }
  // Down for one frame, up the next, as a quick press is.
  void Press(Key k) {
    e.input.SetKey(k, true);
    e.Frame(1.0f / 60);
    e.input.SetKey(k, false);
    e.Frame(1.0f / 60);
  }
  void Hold(Key k, float seconds) {
    e.input.SetKey(k, true);
    Run(seconds);
    e.input.SetKey(k, false);
    e.Frame(1.0f / 60);
  }
};

struct Track : Game {
  EventManager* em = nullptr;
  VirtualWheel* wheel = nullptr;
  Track() {
    e.LoadSceneNow("TheOval_Event_1");
    em = e.FindObjectOfType<EventManager>();
    wheel = e.FindObjectOfType<VirtualWheel>();
    Run(0.5f);
  }
  void BeginAndGoLive() {
    Press(Key::Return);
    Run(4);
  }
};

TEST(DesktopKeys, EnterBeginsEscapePausesAndResumesAndEnterResumesToo) {
  Track t;
  ASSERT_TRUE(t.em && t.wheel);
  t.Press(Key::Escape);
  EXPECT_FALSE(t.em->isPaused) << "no pause on the start panel: the pause button is not there yet";
  t.Press(Key::Space);
  EXPECT_FALSE(t.em->startPanel->activeSelf()) << "Space pressed BEGIN";
  t.Run(4);
  ASSERT_TRUE(t.em->eventStarted);

  t.Press(Key::Escape);
  EXPECT_TRUE(t.em->isPaused);
  EXPECT_TRUE(t.em->pausePanel->activeSelf());
  EXPECT_FLOAT_EQ(t.e.time.timeScale, 0);
  t.Press(Key::Escape);
  EXPECT_FALSE(t.em->isPaused) << "Escape resumes as it paused";
  EXPECT_FLOAT_EQ(t.e.time.timeScale, 1);

  t.Press(Key::Escape);
  ASSERT_TRUE(t.em->isPaused);
  t.Press(Key::Return);
  EXPECT_FALSE(t.em->isPaused) << "Enter presses RESUME, the pause overlay's default";
  const float timer = t.em->timer;
  t.Press(Key::Return);
  t.Press(Key::Space);
  EXPECT_FALSE(t.em->isPaused) << "in a run, Enter and Space press nothing";
  EXPECT_GT(t.em->timer, timer);
}

TEST(DesktopKeys, TheArrowsTurnTheWheelInStepsWhileItShows) {
  struct Case {
    const char* what;
    bool live;                   // the run has begun (the wheel shows)
    std::function<void(Track&)> keys;
    float turn;                  // degrees, counter-clockwise (left)
  };
  const Case cases[] = {
      {"left steps to the left", true, [](Track& t) { t.Press(Key::Left); }, 15},
      {"right steps to the right", true, [](Track& t) { t.Press(Key::Right); }, -15},
      {"three lefts and a right", true,
       [](Track& t) {
         for (int i = 0; i < 3; ++i) t.Press(Key::Left);
         t.Press(Key::Right);
       },
       30},
      // Down at once, then again after 0.3 s held and every 0.08 s: one second is ten steps.
      {"held for a second, it repeats", true, [](Track& t) { t.Hold(Key::Right, 1.0f); }, -150},
      {"both held cancel out", true,
       [](Track& t) {
         t.e.input.SetKey(Key::Left, true);
         t.e.input.SetKey(Key::Right, true);
         t.Run(1);
         t.e.input.SetKey(Key::Left, false);
         t.e.input.SetKey(Key::Right, false);
         t.e.Frame(1.0f / 60);
       },
       0},
      {"not on the start panel", false, [](Track& t) { t.Press(Key::Left); }, 0},
      {"not while paused", true,
       [](Track& t) {
         t.Press(Key::Escape);
         t.Press(Key::Left);
         t.Hold(Key::Left, 1);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Track t;
    ASSERT_TRUE(t.em && t.wheel);
    if (c.live) t.BeginAndGoLive();
    const float before = t.wheel->Rotation();
    c.keys(t);
    EXPECT_NEAR(DeltaAngle(before, t.wheel->Rotation()), c.turn, 0.01f);
  }
}

// The wheel names a heading; stepping it left turns the car to its left (a negative yaw).
TEST(DesktopKeys, LeftArrowStepsTurnTheCarLeft) {
  Track t;
  ASSERT_TRUE(t.em && t.em->carController);
  t.BeginAndGoLive();
  const float yaw = EulerAngles(t.em->carController->transform().rotation()).y;
  for (int i = 0; i < 4; ++i) t.Press(Key::Left);
  t.Run(1.5f);
  const float turned = DeltaAngle(yaw, EulerAngles(t.em->carController->transform().rotation()).y);
  EXPECT_LT(turned, -20) << "the car turned " << turned << " degrees";
}

TEST(DesktopKeys, InTheMenuEnterOpensTheEventsAndBeginsThePickersEventAndEscapeStepsBack) {
  Game g;
  g.store.SetInt(keys::kFirstCar, 1);
  g.store.SetInt(keys::kCompletedTutorial, 1);
  g.store.SetInt(keys::kCoinBalance, 0); // no spending reminder over the panels
  g.e.LoadSceneNow(scenes::kMainMenu);
  g.Run(1);
  MenuManager* menu = g.e.FindObjectOfType<MenuManager>();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->activePanel, menu->mainPanel);

  g.Press(Key::Return);
  g.Run(1);
  ASSERT_EQ(menu->activePanel, menu->eventPanel) << "Enter pressed EVENTS, the main panel's default";
  g.Press(Key::Escape);
  g.Run(1);
  EXPECT_EQ(menu->activePanel, menu->mainPanel) << "Escape pressed the picker's back button";

  menu->EventMenu();
  g.Run(1);
  ASSERT_EQ(menu->activePanel, menu->eventPanel);
  g.Press(Key::Return);
  g.Run(0.5f);
  EXPECT_EQ(g.e.activeScene().name, "TheOval_Event_1") << "Enter pressed the picker's begin";
}

} // namespace
} // namespace cs
