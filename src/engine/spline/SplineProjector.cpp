/*
 * Projects the component's own position onto the spline and moves the target to the nearest point,
 * on each update and whenever a spline or target is set.
 */
#include "engine/spline/SplineProjector.h"

#include <cmath>

namespace cs {

void SplineProjector::SetSpline(Spline* s) {
  spline = s;
  Project();
}

void SplineProjector::SetTarget(GameObject* o) {
  target = o;
  Project();
}

void SplineProjector::SetTarget(Transform* t) { SetTarget(t ? &t->gameObject() : nullptr); }

bool SplineProjector::Project() {
  Spline* s = spline.get();
  if (!s) return false;
  result_ = s->Project(transform().position());
  if (GameObject* t = target.get()) {
    if (applyRotation)
      // Heading only: the marker stays upright on a banked or sloped line.
      t->transform().SetPositionAndRotation(
          result_.point, AngleAxis(std::atan2(result_.tangent.x, result_.tangent.z) * kRad2Deg, vec3::up));
    else
      t->transform().SetPosition(result_.point);
  }
  // True even with no target, since result_ was still refreshed; without a spline the previous
  // result_ stays.
  return true;
}

void SplineProjector::Update() { Project(); }

} // namespace cs
