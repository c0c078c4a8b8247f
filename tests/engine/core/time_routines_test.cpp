// Time, fixed steps, routines and schedules.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"

using namespace cs;

namespace {

// Runs engines with chosen frame lengths and time scales to check when fixed steps, updates,
// routines and repeating calls happen. Small components record what they see from inside their
// callbacks, and the tests compare those records after a known number of frames. Scaled time
// drives fixed steps, timed waits and repeats, so a time scale of 0 halts them, while Update and
// NextFrame go on with each frame.
struct StepCounter : Component {
  int fixed = 0;
  int updates = 0;
  std::vector<float> fixedDts;
  std::vector<float> updateDts;
  void FixedUpdate() override {
    ++fixed;
    fixedDts.push_back(engine().time.deltaTime());
  }
  void Update() override {
    ++updates;
    updateDts.push_back(engine().time.deltaTime());
  }
};

} // namespace

TEST(Time, FixedStepsFollowAccumulatedScaledTime) {
  struct Case {
    float frame;
    float scale;
    int frames;
    // Frames times frame length times scale, divided by the 0.02 s step: 10 frames of 0.02 s at
    // half scale gather 0.1 s, which makes 5 steps.
    int wantFixed;
  };
  // 50 frames of 1/60 s are 0.8333 s: 41 fixed steps of 0.02 s.
  Case cases[] = {{1.0f / 60, 1, 60, 50}, {0.02f, 1, 10, 10}, {0.02f, 0.5f, 10, 5}, {0.02f, 0, 10, 0}, {0.01f, 2, 10, 10}};
  for (const Case& c : cases) {
    Engine e;
    e.time.timeScale = c.scale;
    auto& s = e.CreateObject("s").AddComponent<StepCounter>();
    e.RunFrames(c.frames, c.frame);
    EXPECT_EQ(s.fixed, c.wantFixed) << "frame " << c.frame << " scale " << c.scale;
    EXPECT_EQ(s.updates, c.frames);
    // Inside FixedUpdate the delta time is the fixed step, whatever the length or scale of the
    // frame.
    for (float dt : s.fixedDts) EXPECT_FLOAT_EQ(dt, 0.02f);
  }
}

TEST(Time, DeltaTimeIsScaledAndCappedAtAThirdOfASecond) {
  Engine e;
  auto& s = e.CreateObject("s").AddComponent<StepCounter>();
  e.Frame(0.1f);
  e.time.timeScale = 0.5f;
  e.Frame(0.1f);
  e.time.timeScale = 1;
  // A frame of 2 s is cut to a third of a second, so one long hitch cannot advance the game by its
  // full length.
  e.Frame(2.0f);
  e.time.timeScale = 0;
  e.Frame(0.1f);
  ASSERT_EQ(s.updateDts.size(), 4u);
  EXPECT_FLOAT_EQ(s.updateDts[0], 0.1f);
  EXPECT_FLOAT_EQ(s.updateDts[1], 0.05f);
  EXPECT_FLOAT_EQ(s.updateDts[2], 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(s.updateDts[3], 0.0f); // Update still runs at time scale 0
}

namespace {

struct Waiter : Component {
  std::vector<std::pair<int, double>> marks; // (step, scaled time)
  // Negative until the routine has run, which no real delta time would be.
  float firstDt = -1;
  Routine Run() {
    firstDt = engine().time.deltaTime();
    marks.push_back({0, engine().time.time()});
    co_await Seconds(1.0f);
    marks.push_back({1, engine().time.time()});
    co_await NextFrame();
    marks.push_back({2, engine().time.time()});
  }
};

} // namespace

TEST(Routines, StartRunsSynchronouslyAndWaitsInScaledTime) {
  Engine e;
  auto& w = e.CreateObject("w").AddComponent<Waiter>();
  e.Frame(0.1f);
  w.StartRoutine(w.Run());
  ASSERT_EQ(w.marks.size(), 1u); // ran up to its first wait at once
  e.time.timeScale = 0;
  e.RunFrames(200, 0.1f); // a paused clock wakes nothing
  EXPECT_EQ(w.marks.size(), 1u);
  e.time.timeScale = 1;
  // Nine frames make 0.9 s, just short of the one-second wait; the tenth frame completes it.
  e.RunFrames(9, 0.1f);
  EXPECT_EQ(w.marks.size(), 1u);
  e.Frame(0.1f);
  ASSERT_EQ(w.marks.size(), 2u);
  EXPECT_NEAR(w.marks[1].second - w.marks[0].second, 1.0, 1e-6);
  // NextFrame needs no elapsed time, just one more frame, so the third mark follows directly.
  e.Frame(0.1f);
  EXPECT_EQ(w.marks.size(), 3u);
}

TEST(Routines, StartedRoutineSeesTheCallersDeltaTime) {
  struct FixedStarter : Component {
    Waiter* w;
    bool started = false;
    void FixedUpdate() override {
      if (!started) {
        started = true;
        w->StartRoutine(w->Run());
      }
    }
  };
  Engine e;
  auto& o = e.CreateObject("w");
  auto& w = o.AddComponent<Waiter>();
  auto& f = o.AddComponent<FixedStarter>();
  // Must be set before the first frame, because FixedUpdate dereferences it.
  f.w = &w;
  // About 0.0207 s, enough for exactly one fixed step, yet different from 0.02, so the check can
  // tell the caller's delta time from the frame's.
  e.Frame(1.0f / 60 + 0.004f);
  EXPECT_FLOAT_EQ(w.firstDt, 0.02f);
}

namespace {

// Counts its steps, one a frame, for ever.
struct Ticker : Component {
  int steps = 0;
  Routine Run() {
    for (;;) {
      ++steps;
      co_await NextFrame();
    }
  }
};

} // namespace

TEST(Routines, NextFrameResumesInTheFollowingFrameEvenWhenPaused) {
  Engine e;
  auto& t = e.CreateObject("t").AddComponent<Ticker>();
  t.StartRoutine(t.Run());
  // The first step ran inside StartRoutine, before any frame.
  EXPECT_EQ(t.steps, 1);
  e.Frame(0.016f);
  EXPECT_EQ(t.steps, 2);
  e.time.timeScale = 0;
  e.Frame(0.016f);
  EXPECT_EQ(t.steps, 3);
}

TEST(Routines, StopWithTheirObjectsDeactivationOrDestruction) {
  Engine e;
  auto& o = e.CreateObject("t");
  auto& t = o.AddComponent<Ticker>();
  t.StartRoutine(t.Run());
  e.Frame(0.016f);
  o.SetActive(false);
  e.RunFrames(3);
  // One step at the start and one in the single frame before deactivation; the three later frames
  // add none.
  EXPECT_EQ(t.steps, 2);
  o.SetActive(true); // a routine does not come back with its object
  e.RunFrames(3);
  EXPECT_EQ(t.steps, 2);
  // Started afresh, so that destruction has a live routine to stop.
  t.StartRoutine(t.Run());
  e.Destroy(o);
  e.RunFrames(3);
  EXPECT_EQ(e.scheduler.RoutineCount(), 0u);
}

TEST(Routines, AnInactiveObjectStartsNone) {
  // Inactive itself, or under an inactive parent: the routine does not run, not even its
  // first step, and activating the object later does not bring it back.
  for (bool viaParent : {false, true}) {
    SCOPED_TRACE(viaParent ? "inactive parent" : "inactive object");
    Engine e;
    GameObject& parent = e.CreateObject("parent");
    GameObject& o = e.CreateObject("t", &parent.transform());
    auto& t = o.AddComponent<Ticker>();
    e.Frame(0.016f);
    (viaParent ? parent : o).SetActive(false);
    // A returned id of 0 means that nothing was started.
    EXPECT_EQ(t.StartRoutine(t.Run()), 0u);
    // Calling Run() by itself only creates the routine; its body has not been entered.
    EXPECT_EQ(t.steps, 0);
    EXPECT_EQ(e.scheduler.RoutineCount(), 0u);
    EXPECT_TRUE(e.log.ContainsSubstring("'t' is inactive"));
    e.RunFrames(3);
    (viaParent ? parent : o).SetActive(true);
    e.RunFrames(3);
    EXPECT_EQ(t.steps, 0);
    // Active again, it starts routines as before.
    EXPECT_NE(t.StartRoutine(t.Run()), 0u);
    EXPECT_EQ(t.steps, 1);
  }
}

TEST(Routines, ARoutineThatDeactivatesItsOwnObjectStopsCleanly) {
  struct Quitter : Component {
    int after = 0;
    Routine Run() {
      co_await NextFrame();
      // The call returns into the routine that is still running, so its coroutine frame has to
      // stay alive until the next co_await hands control back.
      gameObject().SetActive(false);
      co_await NextFrame();
      ++after; // never reached
    }
  };
  Engine e;
  auto& o = e.CreateObject("q");
  auto& q = o.AddComponent<Quitter>();
  q.StartRoutine(q.Run());
  // The first frame resumes the routine and deactivates the object; the others would expose a
  // wrong second resume.
  e.RunFrames(4);
  EXPECT_EQ(q.after, 0);
  EXPECT_EQ(e.scheduler.RoutineCount(), 0u);
}

TEST(Schedules, RepeatInScaledTimeAndStopWithTheirComponent) {
  Engine e;
  auto& o = e.CreateObject("s");
  auto& c = o.AddComponent<StepCounter>();
  int calls = 0;
  // First call after 1 s, then one every 3 s, so calls fall due at 1, 4 and 7 s of scaled time.
  // The component serves only as the owner whose destruction ends the schedule.
  c.InvokeRepeating([&] { ++calls; }, 1.0f, 3.0f);
  e.RunSeconds(0.99f, 0.01f);
  EXPECT_EQ(calls, 0);
  e.RunSeconds(0.02f, 0.01f);
  EXPECT_EQ(calls, 1);
  e.time.timeScale = 0;
  // Ten unscaled seconds at scale 0 would cover several repeats, yet none is due or made up for
  // later.
  e.RunSeconds(10, 0.1f);
  EXPECT_EQ(calls, 1);
  e.time.timeScale = 1;
  // Scaled time goes from about 1.01 s to 4.01 s, just past the second call.
  e.RunSeconds(3.0f, 0.01f);
  EXPECT_EQ(calls, 2);
  e.Destroy(o);
  // Long enough for the calls due at 7 and 10 s, had the schedule outlived its component.
  e.RunSeconds(7, 0.1f);
  EXPECT_EQ(calls, 2);
}
