#pragma once
// Holds a loose prop (a cone) still as a kinematic body while the car is far away, and lets
// physics move it once the car comes near. Once the prop has come to rest away from the car
// it is held again. The physics world never lets bodies sleep, so without this every cone
// beside the track would be solved against the ground on every step for nothing.
#include "engine/core/Object.h"

namespace cs {

class Rigidbody;

class PropSleeper : public Component {
public:
  float wakeDistance = 9;     // world units from the car (level) at which the prop is let go
  float restSpeed = 0.05f;    // units/s (and rad/s) below which a loose prop is at rest
  float restSeconds = 1;      // seconds at rest, with the car away, before it is held again
  Rigidbody* body = nullptr;  // the prop's own body, found at creation
  Transform* car = nullptr;   // the object tagged "Player", found on the first frame
  bool held = true;           // the body is kinematic

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

private:
  void Hold(bool on);
  Ref<GameObject> carObject_;
  float restTimer_ = 0;
};

} // namespace cs
