/*
 * Copies authored tuning into a controller field by field, folding the layer list into the ray
 * mask.
 */
#include "driving/CarTuning.h"

#include "driving/CarController.h"

namespace cs {

LayerMask CarTuning::layerMask() const {
  LayerMask m = 0;
  // Duplicates merge and numbers outside 0..31 are skipped: {14, 14, 40} gives bit 14 alone, an
  // empty list 0.
  for (int l : layers)
    if (l >= 0 && l < 32) m |= LayerBit(l);
  return m;
}

void Apply(const CarTuning& t, CarController& c) {
  c.myLayerMask = t.layerMask();
  c.gravity = t.gravity;
  c.rideHeight = t.rideHeight;
  c.springForce = t.springForce;
  c.damping = t.damping;
  c.shiftForce = t.shiftForce;
  c.bodyRoll = t.bodyRoll;
  c.acceleration = t.acceleration;
  c.maxSpeed = t.maxSpeed;
  c.turnSpeed = t.turnSpeed;
  c.driftThreshold = t.driftThreshold;
  c.driftAssist = t.driftAssist;
  c.minRPM = t.minRPM;
  c.maxRPM = t.maxRPM;
}

} // namespace cs
