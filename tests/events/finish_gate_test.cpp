// The finish gate opens only in the last stretch of the run's distance, counted along the
// centre line in the direction of travel.
#include <cmath>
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

} // namespace
} // namespace cs
