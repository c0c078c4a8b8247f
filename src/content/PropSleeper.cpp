/*
 * Switches a prop's body between held (kinematic) and loose by the car's distance and the prop's
 * own motion, checked on each physics step.
 */
#include "content/PropSleeper.h"

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"

namespace cs {

void PropSleeper::Awake() {
  body = GetComponent<Rigidbody>();
  Hold(true);
}

void PropSleeper::Start() {
  if (GameObject* p = engine().FindWithTag("Player")) {
    car = &p->transform();
    carObject_ = p;
  }
}

void PropSleeper::Hold(bool on) {
  held = on;
  restTimer_ = 0;
  if (body) body->SetKinematic(on);
}

void PropSleeper::FixedUpdate() {
  if (!body) return;
  // Without a car nothing changes, so the prop stays held as Awake left it.
  if (!carObject_) {
    // A car spawned later (or none at all): look again, and let the prop be meanwhile held.
    if (GameObject* p = engine().FindWithTag("Player")) {
      car = &p->transform();
      carObject_ = p;
    }
    if (!carObject_) return;
  }
  Vec3 d = car->position() - transform().position();
  d.y = 0;
  float dist = glm::length(d);
  if (held) {
    if (dist < wakeDistance) Hold(false);
    return;
  }
  bool still = glm::length(body->velocity()) < restSpeed && glm::length(body->angularVelocity()) < restSpeed;
  // The wider limit keeps a prop from flickering between states: with 9 it is let go inside 9 but
  // held again only beyond 13.5. One moving step restarts the rest count.
  if (still && dist > wakeDistance * 1.5f) {
    restTimer_ += engine().time.deltaTime();
    if (restTimer_ >= restSeconds) Hold(true);
  } else {
    restTimer_ = 0;
  }
}

} // namespace cs
