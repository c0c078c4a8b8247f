// The finish gate opens only in the last stretch of the run's distance, counted along the
// centre line in the direction of travel, and only after the run's checkpoints have been
// passed in order.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/spline/Spline.h"
#include "events/FinishGate.h"

namespace cs {
namespace {

// A square loop of 400 units with a "Player" moved by hand, and the gate on a trigger.
struct GateFixture {
  Engine e{1};
  FinishGate* gate = nullptr;
  BoxCollider* box = nullptr;
  Spline* line = nullptr;
  GameObject* car = nullptr;
  GateFixture(float required, float direction) {
    GameObject& l = e.CreateObject("CentreLine");
    line = &l.AddComponent<Spline>();
    line->SetPoints({{0, 0, 0}, {0, 0, 50}, {0, 0, 100}, {50, 0, 100}, {100, 0, 100}, {100, 0, 50}, {100, 0, 0}, {50, 0, 0}}, true);
    car = &e.CreateObject("Car");
    car->tag = "Player";
    GameObject& fin = e.CreateObject("FinishLine");
    box = &fin.AddComponent<BoxCollider>();
    box->isTrigger = true;
    gate = &fin.AddComponent<FinishGate>();
    gate->track = line;
    gate->volume = box;
    gate->direction = direction;
    gate->requiredDistance = required;
    gate->armDistance = 30;
    e.RunFrames(1);
  }
  // Moves the car in a straight line to `to` (a cut), in small steps.
  void DriveStraight(Vec3 to) {
    Vec3 from = car->transform().position();
    int steps = int(std::ceil(glm::length(to - from) / 2));
    for (int i = 1; i <= steps; ++i) {
      car->transform().SetPosition(from + (to - from) * (float(i) / float(steps)));
      e.Frame(1.0f / 60);
    }
  }
  // Moves the car along the line by `distance` (negative: backwards) in small steps.
  void Drive(float distance) {
    float len = line->Length();
    float d = line->Project(car->transform().position()).distance;
    int steps = int(std::ceil(std::abs(distance) / 2));
    for (int i = 1; i <= steps; ++i) {
      float at = std::fmod(d + distance * float(i) / float(steps) + 10 * len, len);
      car->transform().SetPosition(line->Evaluate(at / len));
      e.Frame(1.0f / 60);
    }
  }
};

TEST(FinishGateTest, OpensOnlyInTheLastStretchOfTheDistance) {
  struct Case {
    float required, direction;
    std::vector<float> drives; // in turn
    bool armed;
    float travelled;
  } cases[] = {
      {390, 1, {100}, false, 100},
      {390, 1, {355}, false, 355},
      {390, 1, {362}, true, 362},        // within 30 units of the line
      {390, 1, {-40}, false, -40},       // turning round at the start counts down
      {390, 1, {-20, 60}, false, 40},
      {390, 1, {370, -30}, false, 340},  // armed, then backed off past the margin
      {390, 1, {370, -5}, true, 365},    // a little back stays armed
      {780, 1, {390, 350}, false, 740},  // two laps: passing the line once is not enough
      {780, 1, {390, 370}, true, 760},
      {390, -1, {-362}, true, 362},      // driven against the line's points
      {390, -1, {362}, false, -362},
  };
  for (const Case& c : cases) {
    GateFixture f(c.required, c.direction);
    EXPECT_FALSE(f.gate->armed);
    EXPECT_FALSE(f.box->enabled()) << "the trigger starts off";
    for (float d : c.drives) f.Drive(d);
    std::string label = "required " + std::to_string(c.required) + " first drive " + std::to_string(c.drives[0]);
    EXPECT_EQ(f.gate->armed, c.armed) << label;
    EXPECT_EQ(f.box->enabled(), c.armed) << label;
    EXPECT_NEAR(f.gate->travelled, c.travelled, 1.5f) << label;
  }
}

// The same loop with the run's checkpoints: the start 10 units after the finish line;
// checkpoints every 25 units reaching 3 units either side of the line. `lap` is the loop's
// length (a little over 400: the spline rounds the corners).
struct CheckpointFixture : GateFixture {
  float lap = 0;
  explicit CheckpointFixture(int laps) : GateFixture(0, 1) {
    lap = line->Length();
    gate->requiredDistance = lap - 10 + lap * float(laps - 1);
    gate->laps = laps;
    gate->checkpoints = FinishGate::Place(*line, *line, At(10), {0, 0, 0}, laps, 25, 3, 3);
    car->transform().SetPosition(At(10));
    e.RunFrames(1);
    gate->travelled = 0;
  }
  Vec3 At(float distance) const { return line->Evaluate(distance / lap); }
};

TEST(FinishGateTest, CheckpointsStandAcrossTheLineInRunOrderWithOneOnTheFinishPerLap) {
  for (int laps : {1, 2, 3}) {
    CheckpointFixture f(laps);
    const std::vector<Checkpoint>& cps = f.gate->checkpoints;
    SCOPED_TRACE("laps " + std::to_string(laps));
    int finishes = 0;
    float last = 0;
    for (size_t i = 0; i < cps.size(); ++i) {
      const Checkpoint& c = cps[i];
      SplineSample s = f.line->Project(c.centre);
      EXPECT_LT(glm::length(s.point - c.centre), 0.05f) << "on the line, checkpoint " << i;
      EXPECT_NEAR(glm::dot(c.across, s.tangent), 0, 0.02f) << "across the line, checkpoint " << i;
      EXPECT_FLOAT_EQ(c.halfWidth, 3);
      // Run distance from the start.
      float along = std::fmod(s.distance - 10 + f.lap, f.lap) + f.lap * float(finishes);
      if (c.endsLap) {
        ++finishes;
        EXPECT_LT(glm::length(c.centre), 0.05f) << "a lap ends on the finish line";
        along = f.lap * float(finishes) - 10;
      }
      EXPECT_GT(along - last, 12.4f) << "in run order, evenly spaced, checkpoint " << i;
      EXPECT_LT(along - last, 25.1f) << "no stretch left unchecked, checkpoint " << i;
      last = along;
    }
    EXPECT_EQ(finishes, laps - 1) << "the last crossing is the finish volume's";
    float run = f.gate->requiredDistance;
    EXPECT_GT(run - last, 12.4f);
    EXPECT_LT(run - last, 25.1f);
  }
}

TEST(FinishGateTest, AFinishCountsOnlyAfterEveryCheckpointInOrder) {
  // Cuts from 80 units along the first side straight across the corner to 120 units
  // (20 down the next side): far enough, but the checkpoint at the corner is missed.
  struct Case {
    const char* name;
    int laps;
    std::function<void(CheckpointFixture&)> drive;
    bool armed;
    int lapsDone;
    bool missed;
  } cases[] = {
      {"round the road", 1, [](CheckpointFixture& f) { f.Drive(f.lap - 18); }, true, 0, false},
      {"not yet in reach", 1, [](CheckpointFixture& f) { f.Drive(f.lap - 100); }, false, 0, false},
      {"a cut across the corner",
       1,
       [](CheckpointFixture& f) {
         f.Drive(70);
         f.DriveStraight(f.At(120));
         f.Drive(f.lap - 138);
       },
       false, 0, true},
      {"a cut, then back to the missed checkpoint and round again",
       1,
       [](CheckpointFixture& f) {
         f.Drive(70);
         f.DriveStraight(f.At(120));
         f.DriveStraight(f.At(80));
         f.Drive(f.lap - 98);
       },
       true, 0, false},
      {"two laps: the first lap counts at the line", 2, [](CheckpointFixture& f) { f.Drive(f.lap); }, false, 1, false},
      {"two laps driven", 2, [](CheckpointFixture& f) { f.Drive(2 * f.lap - 18); }, true, 1, false},
      {"two laps, the second one cut",
       2,
       [](CheckpointFixture& f) {
         f.Drive(f.lap + 70);
         f.DriveStraight(f.At(120));
         f.Drive(f.lap - 138);
       },
       false, 1, true},
  };
  for (const Case& c : cases) {
    CheckpointFixture f(c.laps);
    c.drive(f);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f.gate->armed, c.armed);
    EXPECT_EQ(f.box->enabled(), c.armed);
    EXPECT_EQ(f.gate->lapsDone, c.lapsDone);
    EXPECT_EQ(f.gate->CurrentLap(), std::min(c.lapsDone + 1, c.laps));
    EXPECT_EQ(f.gate->missedCheckpoint, c.missed);
    if (!c.armed && c.missed) {
      EXPECT_GE(f.gate->travelled, f.gate->requiredDistance - 30) << "far enough to finish";
    }
  }
}

TEST(FinishGateTest, NoCheckpointsWithoutALineOrALap) {
  GateFixture f(390, 1);
  Spline& empty = f.e.CreateObject("Empty").AddComponent<Spline>();
  EXPECT_TRUE(FinishGate::Place(empty, *f.line, {0, 0, 0}, {0, 0, 0}, 1, 25, 3, 3).empty());
  EXPECT_TRUE(FinishGate::Place(*f.line, *f.line, {0, 0, 10}, {0, 0, 0}, 1, 0, 3, 3).empty());
  EXPECT_TRUE(FinishGate::Place(*f.line, *f.line, {0, 0, 10}, {0, 0, 0}, 0, 25, 3, 3).empty());
  EXPECT_TRUE(FinishGate::Place(*f.line, *f.line, {0, 0, 10}, {0, 0, 0}, 1, std::nanf(""), 3, 3).empty());
}

} // namespace
} // namespace cs
