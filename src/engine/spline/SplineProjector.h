#pragma once
// Keeps a target object at the point of a spline nearest to its own object, every frame.
// The car carries one; its target is the "LineNode" marker the line sampler sits on.
#include "engine/core/Object.h"
#include "engine/spline/Spline.h"

namespace cs {

class SplineProjector : public Component {
public:
  Ref<Spline> spline;        // the line to project onto (a checked handle: a raw Spline* assigns)
  Ref<GameObject> target;    // object placed at the nearest point; may be null
  bool applyRotation = false; // also turn the target along the line's tangent

  // Setting either projects at once, so the target is right before the next frame.
  void SetSpline(Spline* s);
  void SetTarget(GameObject* o);
  void SetTarget(Transform* t);

  // The last projection (valid once a spline is set).
  const SplineSample& result() const { return result_; }

  // Projects now and moves the target; false without a spline.
  bool Project();
  // Runs after physics and before the schedules, so a sampler firing this frame reads
  // a marker that already follows the car's new position.
  void Update() override;

private:
  SplineSample result_;
};

} // namespace cs
