#pragma once
// A car's authored driving values, and the one place they are written into a CarController:
// the car template and the driving tests' car both go through Apply.
#include <vector>

#include "engine/physics/Physics.h"

namespace cs {

class CarController;

struct CarTuning {
  float gravity = 0;          // extra downward force every physics step (force, divided by mass)
  float rideHeight = 0;       // world units: suspension ray length and spring rest length
  float springForce = 0;      // acceleration at full compression, per wheel
  float damping = 0;          // damper strength against the body's vertical speed
  float shiftForce = 0;       // pitch kick on gear changes (torque)
  float bodyRoll = 0;         // degrees of visible body roll in a drift
  float acceleration = 0;     // units/s², forward drive
  float maxSpeed = 0;         // units/s, speed cap
  float driftThreshold = 0;   // units/s of sideways speed that make a drift
  float driftAssist = 0;      // sideways push while a drift is assisted (force)
  float turnSpeed = 5;        // per second, heading interpolation rate (optional in the file)
  float minRPM = 1200;        // the engine's speed range, also the engine-sound voice's
  float maxRPM = 7000;
  std::vector<int> layers;    // layers the suspension rays hit, each 0..31
  LayerMask layerMask() const;
};

// Writes every tuning value (the ray mask included) into the controller's fields.
void Apply(const CarTuning& tuning, CarController& controller);

} // namespace cs
