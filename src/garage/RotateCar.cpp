/*
 * The view calls only store a mode and a target; Update turns the stand a step each frame towards
 * it.
 */
#include "garage/RotateCar.h"

namespace cs {

void RotateCar::RearView() {
  doRotate = false;
  targetRot = Euler(0, 0, 0);
}
void RotateCar::SideView() {
  doRotate = false;
  targetRot = Euler(0, 90, 0);
}
void RotateCar::FrontView() {
  doRotate = false;
  targetRot = Euler(0, 180, 0);
}
void RotateCar::RotateView() { doRotate = true; }

void RotateCar::Update() {
  Transform& t = transform();
  float dt = engine().time.deltaTime();
  if (doRotate) {
    t.Rotate(vec3::up, rotateSpeed * dt, true);
  } else if (Angle(t.rotation(), targetRot) > 0) {
    // At 300 degrees per second, a 90-degree swing takes about 0.3 seconds.
    t.SetRotation(RotateTowards(t.rotation(), targetRot, kSwingSpeed * dt));
  }
}

} // namespace cs
