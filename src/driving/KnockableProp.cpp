/*
 * Switches a prop's body on when something on the wake layer enters its zone, and off again after
 * unbroken stillness.
 */
#include "driving/KnockableProp.h"

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"

namespace cs {

void KnockableProp::Awake() {
  if (!body) body = GetComponent<Rigidbody>();
  // While frozen the body is switched off, so the collider stands as a static one.
  if (body) body->SetEnabled(false);
}

void KnockableProp::Wake() {
  if (!body || awake) return;
  awake = true;
  // Still holds the full rest time from the last freeze; uncleared, one still step would refreeze
  // the prop.
  stillFor_ = 0;
  ++wakes;
  body->SetEnabled(true);
}

void KnockableProp::FixedUpdate() {
  if (!awake || !body) return;
  bool still = glm::length(body->velocity()) < restSpeed && glm::length(body->angularVelocity()) < restSpeed;
  stillFor_ = still ? stillFor_ + engine().time.deltaTime() : 0.0f;
  if (stillFor_ >= restSeconds) {
    awake = false;
    body->SetEnabled(false);
  }
}

void PropWaker::OnTriggerEnter(Collider& other) {
  if (!prop) return;
  const GameObject* o = &other.gameObject();
  // The layer is read from the body's object, as the collider may sit on a child.
  if (Rigidbody* rb = other.attachedRigidbody()) o = &rb->gameObject();
  if (o->layer == wakeLayer) prop->Wake();
}

} // namespace cs
