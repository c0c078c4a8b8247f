// The live figures of the track screen against the run they show (the meters against the
// end panel of the same run), and the captions and controls that follow the run's switches
// (pause, key A, the controls leaving).
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "content/Scenes.h"
#include "content/bots/BotDriver.h"
#include "content/bots/BotProfiles.h"
#include "content/bots/EventRun.h"
#include "content/screens/TrackHud.h"
#include "driving/CarController.h"
#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "engine/ui/UiTheme.h"
#include "events/EventManager.h"
#include "events/FinishGate.h"
#include "events/Scoring.h"
#include "platform/MemoryStore.h"
#include "platform/Services.h"
#include "platform/TextTable.h"

namespace cs {
namespace {

// Fixture shared by most tests here: it loads the first oval event with an empty store and finds
// the two objects under test. gtest's ASSERT macros return from the function and so can't be used
// in a constructor, which is why each test using it first asserts that em and hud were found.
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
  // Steps the engine in frames of a sixtieth, so Run(1) is about 60 frames. Float rounding in the
  // sum can add a frame, so don't count on an exact number.
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += 1.0f / 60) e.Frame(1.0f / 60);
  }
};

TEST(TrackHud, RunTimeReadsMinutesSecondsAndTenths) {
  struct Case {
    float seconds;
    const char* text;
  };
  // 9.99 must read 9.9 and not 10.0: tenths are cut off, not rounded, so the clock never runs
  // ahead. Negative and NaN times both read as zero.
  const Case cases[] = {{0, "0:00.0"},      {9.99f, "0:09.9"}, {65.3f, "1:05.3"},
                        {600, "10:00.0"},   {-2, "0:00.0"},    {std::numeric_limits<float>::quiet_NaN(), "0:00.0"}};
  for (const Case& c : cases) EXPECT_EQ(TrackHud::FormatRunTime(c.seconds), c.text) << c.seconds;
}

// Follows one run from start panel to finish. The drift share is forced by hand in between, and
// the scoring functions supply the expected verdict, so the HUD is held to the same rule as the
// results.
TEST(TrackHud, ShowsTheRunAndItsDriftShareAsTheResultsWillJudgeIt) {
  Track t;
  ASSERT_TRUE(t.em && t.hud);
  EXPECT_FALSE(t.hud->liveRoot->activeSelf()) << "hidden on the start panel";
  EXPECT_EQ(t.hud->wheelBackground->color.a, 0) << "the ring hides with the wheel";
  t.em->Begin();
  // Long enough to outlast the countdown, as the assertion on eventStarted confirms.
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
  // 0.4499 is the telling row: rounding would print 45, but the figure must read 44 while the run
  // is still not judged.
  const Case cases[] = {{0.2f, false, "20"}, {0.4499f, false, "44"}, {0.46f, true, "46"}, {0.9f, true, "90"}};
  for (const Case& c : cases) {
    // Derived from the timer, so the share holds however long the run has lasted: at 4 seconds,
    // 0.46 gives 1.84 seconds of drift.
    t.em->carController->driftTime = t.em->timer * c.driftShare;
    t.e.Frame(0); // no time passes: the share stays as set
    EXPECT_EQ(IsJudged(DriftPercentage(t.em->carController->driftTime, t.em->timer)), c.judged) << c.driftShare;
    EXPECT_EQ(t.hud->driftFillImage->color.g == theme::kGo.g, c.judged) << c.driftShare;
    EXPECT_NE(t.hud->driftText->text.find("DRIFT " + std::string(c.shown) + "%"), std::string::npos) << t.hud->driftText->text;
    // The fill is a plain proportion of the full bar, so 46 percent covers 0.46 of driftBarWidth.
    EXPECT_NEAR(t.hud->driftFill->sizeDelta.x,
                t.hud->driftBarWidth * DriftPercentage(t.em->carController->driftTime, t.em->timer) / 100, 0.01f);
  }

  // Ends the run directly, without driving to the gate; the HUD follows on the next frame.
  t.em->EventFinished();
  t.e.Frame(1.0f / 60);
  EXPECT_FALSE(t.hud->liveRoot->activeSelf()) << "hidden after the finish";
  EXPECT_EQ(t.hud->wheelBackground->color.a, 0);
}

TEST(TrackHud, PauseHidesTheCountdownAndKeyAShowsTheStoppedClock) {
  Track t;
  ASSERT_TRUE(t.em && t.hud);
  t.em->Begin();
  // One second in, the countdown is still running, so READY is on screen to be hidden.
  t.Run(1);
  ASSERT_TRUE(t.em->readyText->gameObject().activeSelf());
  EXPECT_TRUE(t.em->readyText->enabled());
  t.em->TogglePause();
  t.e.Frame(1.0f / 60);
  // Looks at the text component's own enabled flag, which is separate from the active state of its
  // object asserted above.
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
  // The key has to come up for a frame before it goes down again, otherwise it would merely stay
  // held and there would be no second press to restart the clock.
  t.e.input.SetKey(Key::A, false);
  t.e.Frame(1.0f / 60);
  t.e.input.SetKey(Key::A, true);
  t.e.Frame(1.0f / 60);
  ASSERT_FLOAT_EQ(t.e.time.timeScale, 1);
  EXPECT_FALSE(t.hud->clockStoppedSign->activeSelf());
}

// Counts stars whose colour is exactly the earned tint; a null entry counts as not earned. Used on
// both the meters and the end panel, so the two are compared by one measure.
int Tinted(const std::array<Image*, 3>& stars) {
  int n = 0;
  for (const Image* i : stars) n += i && i->color == theme::kEarnedStar;
  return n;
}

// A table of whole runs by the bot: at the finish each live meter shows the stars the end
// panel gives that category, judged or not.
TEST(TrackHud, AtTheFinishTheMetersShowTheEndPanelsStars) {
  struct Case {
    const char* event;
    const char* how;
    std::function<void(BotDriver&)> setUp;
  } cases[] = {
      {"TheOval_Event_2", "the default bot", {}},
      {"TheOval_Event_1", "the sharp profile", [](BotDriver& b) { ApplyBotProfile(b, BotProfile::Sharp); }},
      {"Monument_Event_2", "the default bot", {}},
      {"TheOval_Event_2", "hardly sliding: not judged", [](BotDriver& b) { b.maxSlip = 4; b.tapAngle = 1000; }},
  };
  // Both kinds of run must turn up, or the comparison would cover only half of the rule. Keep that
  // in mind when changing rows or bot settings.
  bool sawJudged = false, sawNotJudged = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.event) + ", " + c.how);
    // A new engine and store for each row, so no earlier result carries over.
    Engine e(5);
    MemoryStore store;
    ServicesOf(e).SetStore(store);
    ASSERT_TRUE(RegisterScenes(e));
    e.LoadSceneNow(c.event);
    EventRunResult r = PlayLoadedEvent(e, c.event, c.setUp);
    ASSERT_TRUE(r.ok) << r.error;
    EventManager* em = e.FindObjectOfType<EventManager>();
    TrackHud* hud = e.FindObjectOfType<TrackHud>();
    ASSERT_TRUE(em && hud);
    ASSERT_TRUE(em->endPanel->activeSelf());
    (em->judgement.judged ? sawJudged : sawNotJudged) = true;
    EXPECT_EQ(hud->meterJudged, em->judgement.judged);
    // The order matters: index k must mean the same category here as in meterEarned, meterStars
    // and the judgement's reached.
    const std::array<Image*, 3>* panel[kCategoryCount] = {&em->angleStars, &em->lineStars, &em->speedStars, &em->styleStars};
    int total = 0;
    for (int k = 0; k < kCategoryCount; ++k) {
      SCOPED_TRACE("category " + std::to_string(k));
      EXPECT_EQ(hud->meterEarned[size_t(k)], Tinted(*panel[k])) << "the meter against the end panel";
      EXPECT_EQ(Tinted(hud->meterStars[size_t(k)]), Tinted(*panel[k])) << "the meter's own stars";
      EXPECT_EQ(hud->meterReached[size_t(k)], em->judgement.reached[size_t(k)]);
      total += hud->meterEarned[size_t(k)];
    }
    EXPECT_EQ(total, em->starTotal);
  }
  EXPECT_TRUE(sawJudged && sawNotJudged) << "the table holds judged and not-judged runs";
}

// The meters judge a few times a second, not every frame; a stopped run is judged at once.
TEST(TrackHud, TheMetersJudgeAFewTimesASecond) {
  Track t;
  ASSERT_TRUE(t.em && t.hud);
  t.em->Begin();
  t.Run(5);
  ASSERT_TRUE(t.em->eventStarted);
  t.em->carController->driftTime = t.em->timer; // all drifting: judged
  // A little over one interval, so at least one judging falls after the drift time was set.
  t.Run(t.hud->meterInterval + 0.05f);
  ASSERT_TRUE(t.hud->meterJudged);
  t.em->carController->driftTime = 0;
  t.e.Frame(1.0f / 60);
  EXPECT_TRUE(t.hud->meterJudged) << "not judged again a frame later";
  // Together with the single frame before it, this spans more than an interval since the drift was
  // cleared, so a new judging must have come.
  t.Run(t.hud->meterInterval);
  EXPECT_FALSE(t.hud->meterJudged) << "judged again within the interval";
  t.em->carController->driftTime = t.em->timer;
  t.em->EventFinished();
  // One frame is enough here, where above a single frame left the old verdict standing.
  t.e.Frame(1.0f / 60);
  EXPECT_TRUE(t.hud->meterJudged) << "the run stopped: judged at once";
}

TEST(TrackHud, TheLapFigureShowsOnLapEventsAndCountsAtTheLine) {
  Engine e(5);
  MemoryStore store;
  ServicesOf(e).SetStore(store);
  ASSERT_TRUE(RegisterScenes(e));
  e.LoadSceneNow("TheOval_Event_2"); // a half-lap sprint
  e.Frame(1.0f / 60);
  // The event has not begun, so the object's own flag is asked; activeInHierarchy could be false
  // merely because a parent is hidden.
  EXPECT_FALSE(e.FindObjectOfType<TrackHud>()->lapText->gameObject().activeSelf()) << "no laps on a sprint";

  e.LoadSceneNow("TheOval_Event_3"); // two laps
  TrackHud* hud = e.FindObjectOfType<TrackHud>();
  e.FindObjectOfType<EventManager>()->Begin();
  for (int i = 0; i < 300; ++i) e.Frame(1.0f / 60);
  ASSERT_TRUE(hud->lapText->gameObject().activeInHierarchy());
  EXPECT_EQ(hud->lapText->text, "LAP 1 OF 2");
  FinishGate* gate = e.FindObjectOfType<FinishGate>();
  // Set by hand to avoid driving a lap. The caption shows laps done plus one, so 1 done reads LAP
  // 2.
  gate->lapsDone = 1;
  e.Frame(1.0f / 60);
  EXPECT_EQ(hud->lapText->text, "LAP 2 OF 2");
  gate->missedCheckpoint = true;
  e.Frame(1.0f / 60);
  EXPECT_TRUE(hud->missedCheckpointSign->activeSelf()) << "a missed checkpoint is said on screen";
  gate->missedCheckpoint = false;
  e.Frame(1.0f / 60);
  EXPECT_FALSE(hud->missedCheckpointSign->activeSelf());
}

// Screen rectangle of a UI object: min and max corner.
std::pair<Vec2, Vec2> ScreenRect(const GameObject& o) {
  // Taking the minimum and maximum over all four corners gives the bounding box whatever order
  // they come in.
  Vec2 c[4];
  o.GetComponent<RectTransform>()->GetScreenCorners(c);
  Vec2 lo = c[0], hi = c[0];
  for (const Vec2& p : c) lo = glm::min(lo, p), hi = glm::max(hi, p);
  return {lo, hi};
}

TEST(TrackHud, TheLiveFiguresLeaveTheWheelTheBrakeAndThePauseButtonFree) {
  Track t;
  ASSERT_TRUE(t.em && t.hud);
  t.em->Begin();
  t.Run(4.5f);
  ASSERT_TRUE(t.hud->liveRoot->activeSelf());
  std::vector<const GameObject*> figures;
  // A std::function, because the lambda has to call itself. It doesn't check the active state, so
  // hidden figures are tested too, and containers without text or image are skipped but still
  // searched.
  std::function<void(const Transform&)> collect = [&](const Transform& tr) {
    for (int i = 0; i < tr.childCount(); ++i) {
      const GameObject& child = tr.GetChild(i)->gameObject();
      if (child.GetComponent<Text>() || child.GetComponent<Image>()) figures.push_back(&child);
      collect(child.transform());
    }
  };
  collect(t.hud->liveRoot->transform());
  figures.push_back(t.hud->missedCheckpointSign);
  figures.push_back(t.hud->clockStoppedSign);
  ASSERT_GT(figures.size(), 16u) << "time, lap, drift, bar and four meters";
  for (const char* control : {"SteeringWheel", "BrakeBTN", "PauseBTN"}) {
    auto [clo, chi] = ScreenRect(*t.e.Find(control));
    // An empty rectangle would overlap almost nothing and let the check below pass without proving
    // anything.
    ASSERT_GT(chi.x - clo.x, 20.0f) << control;
    for (const GameObject* f : figures) {
      auto [lo, hi] = ScreenRect(*f);
      // Two boxes are apart if they are separated along either axis. Touching edges are allowed: a
      // figure ending at x = 100 clears a control starting at 100.
      bool apart = hi.x <= clo.x || lo.x >= chi.x || hi.y <= clo.y || lo.y >= chi.y;
      EXPECT_TRUE(apart) << f->name << " covers " << control;
    }
  }
}

} // namespace
} // namespace cs
