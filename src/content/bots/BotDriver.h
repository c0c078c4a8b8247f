#pragma once
// A driver that uses only what a player has: it puts a finger (pointer 100) on the on-screen
// wheel and drags it to name the heading it wants, and taps or holds the brake button with
// a second finger (pointer 101). Headless drives, tests and benchmarks use it.
//
// Steering: a look-ahead point on the driving line gives the direction the car should
// travel. The body's heading is aimed off the velocity by the slip angle whose forward drive
// bends the velocity towards that direction at a rate proportional to the error; so the
// car drifts through bends by itself. Brake: a tap just before a bend starts an assisted
// drift; a hold sheds speed when the car is too fast for a tight bend.
//
// Deterministic for a given seed of engine().random (tap lengths and look-ahead wobble).
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/UI.h"

namespace cs {

class CarController;
class Spline;
class VirtualWheel;
class VirtualButton;

class BotDriver : public Component {
public:
  // Partners, found on the first frame when unset.
  CarController* car = nullptr;       // the driven car (tag "Player")
  Ref<Spline> line;                   // "DrivingLine"
  VirtualWheel* wheel = nullptr;      // the scene's wheel; its background's rect is the target
  VirtualButton* brake = nullptr;     // "BrakeBTN"

  // Steering.
  float lookAhead = 9;                // world units ahead on the line, at rest
  float lookAheadTime = 0.55f;        // seconds of travel added to the look-ahead
  float turnGain = 1.4f;              // per second: wanted velocity turn rate per degree of error
  float maxSlip = 65;                 // degrees between the velocity and the named heading
  float wheelReach = 0.38f;           // finger distance from the wheel's centre, share of its width

  // Brake.
  float tapAngle = 40;                // degrees of line turn ahead that call for a tap
  float tapSeconds = 0.14f;           // length of a tap (varied by up to 40%)
  float tapLookTime = 1.3f;           // seconds of travel over which a coming bend is judged
  float cornerSlip = 50;              // degrees of slip the allowed bend speed is reckoned with
  float brakeFrom = 0.3f;             // seconds of travel ahead where braking for a bend begins to count
  float brakeTo = 1.2f;               // ... and where it ends
  float holdMargin = 1.5f;            // units/s over the allowed speed before holding the brake
  float minHold = 0.75f;              // seconds a hold lasts at least (the foot brake needs 0.6)

  int wheelPointer = 100;
  int brakePointer = 101;

  // What it did (tests, tools).
  int taps = 0;                       // brake taps
  int holds = 0;                      // brake holds begun
  float commandedHeading = 0;         // degrees of yaw named last
  bool brakeDown() const { return brakeDown_; }

  void Start() override;
  void Update() override;

private:
  void FindPartners();
  void PushWheel(float headingDeg);
  void SetBrake(bool down);
  float LineTurnAhead(float fromDist, float toDist) const; // largest heading change, degrees
  float TightestRadius(float fromDist, float toDist) const; // world units
  float Wrap(float distance) const;
  float YawAt(float distance) const; // line heading there, from the table
  void SampleLine();

  // The line's heading every kSampleStep world units, taken once: bends are judged many
  // times a frame and the line does not move.
  static constexpr float kSampleStep = 2;
  std::vector<float> yaws_;
  float lineLength_ = 0;

  bool wheelDown_ = false;
  bool brakeDown_ = false;
  bool holding_ = false;
  float holdFor_ = 0;      // seconds the current hold has lasted
  float tapLeft_ = 0;      // seconds of the current tap left
  float tapCooldown_ = 0;  // seconds before another tap may start
  float wobble_ = 0;       // look-ahead variation, world units
  float wobbleTimer_ = 0;
};

} // namespace cs
