// Rigidbody and Collider: thin components over the world's records. They join the world
// when enabled and leave it when disabled or destroyed; everything Bullet lives in
// PhysicsWorld.cpp.
#include "engine/physics/Physics.h"

#include <cmath>

#include "engine/physics/PhysicsImpl.h"

namespace cs {

namespace {

// Turns calls on a component into work on the record behind its physicsHandle, which registration
// sets and removal clears. With no record, placement reads and writes go to the Transform,
// velocities read as zero, and forces and velocity writes do nothing. With one, a value passes
// CheckValue first, then goes to the Bullet body at once or into the record's sums, which
// PhysicsWorld::Step hands to Bullet and zeroes. Placement setters write body, Transform and
// last-seen placement in that order, so that the next Sync finds no difference.
PhysicsWorld::Impl& World(const Component& c) { return c.engine().physics().impl(); }
BodyRec* Rec(const Rigidbody& rb) { return static_cast<BodyRec*>(rb.physicsHandle); }
// A body that forces and velocity writes can act on.
BodyRec* Moving(const Rigidbody& rb) {
  BodyRec* b = Rec(rb);
  return b && !b->kinematic ? b : nullptr;
}

} // namespace

// --- Collider ----------------------------------------------------------------------------

Rigidbody* Collider::attachedRigidbody() const {
  // The record's owner decides once there is one. The walk up the parents serves colliders without
  // an owner, such as a mesh that AddCollider asks about before it makes a record.
  if (auto* r = static_cast<ColliderRec*>(physicsHandle); r && r->owner) return r->owner->component;
  for (const Transform* t = &transform(); t; t = t->parent())
    for (Rigidbody* rb : t->gameObject().GetComponents<Rigidbody>())
      if (rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

// Registration waits for OnEnable, so an inactive object stays out of the world.
void Collider::Awake() {}
void Collider::OnEnable() { engine().physics().AddCollider(*this); }
void Collider::OnDisable() { engine().physics().RemoveCollider(*this); }
// After OnDisable the handle is already null and RemoveCollider returns at once, so running both
// is harmless.
void Collider::OnDestroy() { engine().physics().RemoveCollider(*this); }
void Collider::FieldWritten() {
  // A write before registration needs no mark, because AddCollider reads the fields when it builds
  // the shape key.
  if (auto* r = static_cast<ColliderRec*>(physicsHandle)) World(*this).MarkDirty(*r);
}

// --- Rigidbody ---------------------------------------------------------------------------

void Rigidbody::Awake() {}
void Rigidbody::OnEnable() { engine().physics().AddBody(*this); }
void Rigidbody::OnDisable() { engine().physics().RemoveBody(*this); }
void Rigidbody::OnDestroy() { engine().physics().RemoveBody(*this); }

void Rigidbody::SetKinematic(bool on) {
  // Kept even without a record, since AddBody reads the flag when the body registers.
  kinematic_ = on;
  if (BodyRec* b = Rec(*this)) World(*this).SetKinematic(*b, on);
}

Vec3 Rigidbody::velocity() const {
  BodyRec* b = Moving(*this);
  return b ? FromBt(b->body->getLinearVelocity()) : Vec3(0);
}

void Rigidbody::SetVelocity(Vec3 v) {
  BodyRec* b = Moving(*this);
  if (b && World(*this).CheckValue(*b, v, "velocity")) b->body->setLinearVelocity(ToBt(v));
}

Vec3 Rigidbody::angularVelocity() const {
  BodyRec* b = Moving(*this);
  return b ? FromBt(b->body->getAngularVelocity()) : Vec3(0);
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
  BodyRec* b = Moving(*this);
  // The angular factor is 0 while rotation is frozen, which turns the written spin into zero.
  if (b && World(*this).CheckValue(*b, w, "angular velocity"))
    b->body->setAngularVelocity(ToBt(w) * b->body->getAngularFactor());
}

Vec3 Rigidbody::position() const {
  BodyRec* b = Rec(*this);
  return b ? FromBt(b->body->getWorldTransform().getOrigin()) : transform().position();
}

Quat Rigidbody::rotation() const {
  BodyRec* b = Rec(*this);
  if (!b) return transform().rotation();
  // Whatever moves the Bullet body must clear rotationKnown or refill the cached value, as
  // SetBodyPlacement and Step do; otherwise this returns a stale rotation.
  if (!b->rotationKnown) {
    b->rotation = FromBt(b->body->getWorldTransform().getRotation());
    b->rotationKnown = true;
  }
  return b->rotation;
}

Vec3 Rigidbody::previousPosition() const {
  BodyRec* b = Rec(*this);
  return b ? b->previousPosition : transform().position();
}

Quat Rigidbody::previousRotation() const {
  BodyRec* b = Rec(*this);
  return b ? b->previousRotation : transform().rotation();
}

void Rigidbody::SetPosition(Vec3 p) {
  BodyRec* b = Rec(*this);
  if (!b) {
    transform().SetPosition(p);
    return;
  }
  if (!World(*this).CheckValue(*b, p, "position")) return;
  // Passing false for teleport leaves the step and previous placements alone, so drawing still
  // blends from the old place.
  World(*this).SetBodyPlacement(*b, p, rotation(), false);
  Transform& t = transform();
  World(*this).WritePlacement(t, &p, nullptr);
  // Read back instead of copied from p: Sync compares with ==, so any rounding in the Transform
  // would pass for a teleport and reset the previous placement.
  b->lastPosition = t.position();
  b->lastRotation = t.rotation();
}

void Rigidbody::SetRotation(Quat q) {
  BodyRec* b = Rec(*this);
  if (!b) {
    transform().SetRotation(q);
    return;
  }
  const bool finite = std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
  // A quaternion of nearly zero length has no direction to normalize, so it is refused along with
  // NaN and infinity.
  if (!finite || glm::length(q) < 1e-12f) {
    World(*this).CheckValue(*b, Vec3(NAN), "rotation");
    return;
  }
  q = glm::normalize(q);
  World(*this).SetBodyPlacement(*b, position(), q, false);
  Transform& t = transform();
  World(*this).WritePlacement(t, nullptr, &q);
  b->lastPosition = t.position();
  b->lastRotation = t.rotation();
}

void Rigidbody::AddForce(Vec3 f, ForceMode mode) {
  if (BodyRec* b = Moving(*this); b && World(*this).CheckValue(*b, f, "force")) World(*this).AddForce(*b, f, mode);
}

void Rigidbody::AddRelativeForce(Vec3 f, ForceMode mode) {
  // The vector is turned to world axes now, so a gathered force keeps its direction if the body
  // turns before the step. With a 90 degree turn about y, local (0, 0, 1) is gathered as (1, 0,
  // 0).
  if (BodyRec* b = Moving(*this); b && World(*this).CheckValue(*b, f, "force"))
    World(*this).AddForce(*b, rotation() * f, mode);
}

void Rigidbody::AddForceAtPosition(Vec3 f, Vec3 worldPoint, ForceMode mode) {
  if (BodyRec* b = Moving(*this);
      b && World(*this).CheckValue(*b, f, "force") && World(*this).CheckValue(*b, worldPoint, "force position"))
    World(*this).AddForceAtPosition(*b, f, worldPoint, mode);
}

void Rigidbody::AddTorque(Vec3 t, ForceMode mode) {
  if (BodyRec* b = Moving(*this); b && World(*this).CheckValue(*b, t, "torque")) World(*this).AddTorque(*b, t, mode);
}

void Rigidbody::AddRelativeTorque(Vec3 t, ForceMode mode) {
  if (BodyRec* b = Moving(*this); b && World(*this).CheckValue(*b, t, "torque"))
    World(*this).AddTorque(*b, rotation() * t, mode);
}

// --- forces, in the world's terms ---------------------------------------------------------

bool PhysicsWorld::Impl::CheckValue(BodyRec& b, Vec3 v, const char* what) {
  if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) return true;
  // One flag covers every kind of value, so a bad force also silences a later warning about a bad
  // position on this record.
  if (!b.warnedValue)
    engine.log.Warning(std::string("[physics] Rigidbody on '") + b.component->gameObject().name + "': a non-finite " +
                       what + " is ignored");
  b.warnedValue = true;
  return false;
}

void PhysicsWorld::Impl::AddForce(BodyRec& b, Vec3 f, ForceMode mode) {
  btRigidBody& body = *b.body;
  switch (mode) {
  case ForceMode::Force: b.force += f; break;
  // Kept apart from force because Step multiplies it by the mass. At mass 2, a force of 10 and an
  // acceleration of 3 give 10 + 3 * 2 = 16 N.
  case ForceMode::Acceleration: b.acceleration += f; break;
  case ForceMode::Impulse:
    // Bullet divides by the mass it was last given. If the component's mass went from 1 to 4 since
    // then, an impulse of 8 must add 2 m/s, not 8.
    SyncMass(b);
    body.applyCentralImpulse(ToBt(f));
    break;
  case ForceMode::VelocityChange: body.setLinearVelocity(body.getLinearVelocity() + ToBt(f)); break;
  }
}

void PhysicsWorld::Impl::AddForceAtPosition(BodyRec& b, Vec3 f, Vec3 worldPoint, ForceMode mode) {
  btRigidBody& body = *b.body;
  // The centre of mass is the body's origin.
  const Vec3 arm = worldPoint - FromBt(body.getWorldTransform().getOrigin());
  switch (mode) {
  case ForceMode::Force:
    b.force += f;
    b.torque += glm::cross(arm, f);
    break;
  case ForceMode::Acceleration:
    b.acceleration += f;
    // Step does not scale torque by mass, so the acceleration becomes a force here, with the mass
    // at the time of the call.
    b.torque += glm::cross(arm, f * SafeMass(b));
    break;
  case ForceMode::Impulse:
    SyncMass(b);
    // Bullet expects the point relative to the centre of mass, hence arm and not worldPoint.
    body.applyImpulse(ToBt(f), ToBt(arm));
    break;
  case ForceMode::VelocityChange:
    SyncMass(b);
    // Multiplying by the mass cancels Bullet's division, so the linear velocity changes by exactly
    // f while the spin still depends on the inertia.
    body.applyImpulse(ToBt(f * SafeMass(b)), ToBt(arm));
    break;
  }
}

void PhysicsWorld::Impl::AddTorque(BodyRec& b, Vec3 t, ForceMode mode) {
  btRigidBody& body = *b.body;
  switch (mode) {
  case ForceMode::Force: b.torque += t; break;
  // Step adds this times dt straight to the angular velocity, so the inertia plays no part.
  case ForceMode::Acceleration: b.angularAcceleration += t; break;
  case ForceMode::Impulse:
    // Brings the inertia up to date as well, which decides how much spin the impulse gives.
    SyncMass(b);
    body.applyTorqueImpulse(ToBt(t));
    break;
  case ForceMode::VelocityChange:
    body.setAngularVelocity(body.getAngularVelocity() + ToBt(t) * body.getAngularFactor());
    break;
  }
}

} // namespace cs
