#pragma once
// A light prop (a cone) that stands frozen (its body switched off, so its collider is a
// static one) until a car comes near, then turns dynamic so the car knocks it away, and
// freezes again once it lies still. Bodies never sleep here and each costs a contact pass
// against the ground every step; a frozen prop costs nothing, which keeps a track lined
// with cones cheap to simulate.
//
// The prop's wake-up zone is a separate static trigger (PropWaker) around it: a car that
// enters the zone wakes the prop a step before it can touch it.
#include "engine/core/Object.h"
#include "platform/Layers.h"

namespace cs {

class Rigidbody;
class Collider;

class KnockableProp : public Component {
public:
  Rigidbody* body = nullptr; // own body, found at creation
  float restSpeed = 0.05f;   // units/s (and radians/s) under which the prop counts as still
  float restSeconds = 1.5f;  // seconds still before it freezes again
  bool awake = false;        // dynamic now
  int wakes = 0;             // times a car woke it (tests)

  void Wake();

  void Awake() override;
  void FixedUpdate() override;

private:
  float stillFor_ = 0;
};

class PropWaker : public Component {
public:
  Ref<KnockableProp> prop; // the prop this zone belongs to
  int wakeLayer = layers::kPlayerCar; // objects on this layer wake it

  void OnTriggerEnter(Collider& other) override;
};

} // namespace cs
