#pragma once
// Rigid bodies and colliders on Bullet. One dynamics world per scene, stepped at the fixed
// step. Layers 0..31 map to collision filter bits. Bullet types never leave engine/physics.
//
//   Rigidbody      mass, drag, kinematic flag, forces, torque, velocity, orientation
//   Collider       BoxCollider, SphereCollider, MeshCollider (static triangle mesh)
//   RaycastHit     what a ray cast reports
//   Collision      what OnCollisionEnter receives
//
// A Rigidbody collides with the colliders on its own object and on its children, as one
// compound, and its centre of mass sits at its object's origin (simple to author: a force at
// a point turns the body about its origin). Colliders with no Rigidbody above them are static.
// Components register themselves when enabled and leave the world when disabled or
// destroyed. Placements written through a Transform reach the world at the next step (or
// at PhysicsWorld::SyncTransforms); the Rigidbody setters take effect at once.
#include <cstdint>
#include <memory>

#include "engine/core/Object.h"
#include "engine/core/Render.h"

namespace cs {

using LayerMask = uint32_t;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
constexpr LayerMask LayerBit(int layer) { return LayerMask(1u) << unsigned(layer); }

enum class ForceMode {
  Force,          // the vector is a force; divided by the mass
  Acceleration,   // the vector is an acceleration; the mass is ignored
  Impulse,        // an instant change of momentum
  VelocityChange  // an instant change of velocity
};

class Rigidbody;

// The shape's fields tell the physics world when they are written (see Watched.h), so that a
// step looks only at the colliders that changed.
class Collider : public Component {
public:
  Watched<bool, Collider> isTrigger{this, false};
  Watched<Vec3, Collider> center{this, Vec3(0, 0, 0)}; // in the object's local axes
  Rigidbody* attachedRigidbody() const; // own object's or the nearest parent's body
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  // Internal: the physics world keeps its own record per collider.
  void* physicsHandle = nullptr;

private:
  template <class, class, bool> friend class Watched;
  void FieldWritten();
};

class BoxCollider : public Collider {
public:
  Watched<Vec3, Collider> size{this, Vec3(1, 1, 1)};
};

class SphereCollider : public Collider {
public:
  Watched<float, Collider> radius{this, 0.5f};
};

// A static triangle mesh (track surfaces, ground). On an object with a Rigidbody it is not
// supported and is ignored with a log line.
class MeshCollider : public Collider {
public:
  Watched<std::shared_ptr<const Mesh>, Collider> mesh{this, nullptr};
};

class Rigidbody : public Component {
public:
  float mass = 1;
  float drag = 0;          // v *= 1 / (1 + drag * dt) every step, applied by the wrapper
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool freezeRotation = false;
  // Inertia is taken from the colliders; this scales it (1 = as computed).
  float inertiaScale = 1.0f;

  bool isKinematic() const { return kinematic_; }
  void SetKinematic(bool on); // a kinematic body is held in place and reports zero velocity

  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  Vec3 angularVelocity() const; // radians per second, world axes
  void SetAngularVelocity(Vec3 w);
  Vec3 position() const;
  Quat rotation() const;
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  // The placement after the step before the last one: drawing between it and the placement
  // after the last step is smooth. A teleport through the Transform resets it.
  Vec3 previousPosition() const;
  Quat previousRotation() const;

  // Force and Acceleration accumulate until the next step; Impulse and VelocityChange act at
  // once. A kinematic body ignores all of them.
  void AddForce(Vec3 f, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vec3 f, ForceMode mode = ForceMode::Force); // local axes
  void AddForceAtPosition(Vec3 f, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 t, ForceMode mode = ForceMode::Force);        // world axes
  void AddRelativeTorque(Vec3 t, ForceMode mode = ForceMode::Force); // local axes

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void* physicsHandle = nullptr;

private:
  bool kinematic_ = false;
};

struct RaycastHit {
  Collider* collider = nullptr;
  int layer = 0;          // the hit collider's object layer
  float distance = 0;
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 1, 0};
};

struct Collision {
  Collider* collider = nullptr;   // the other collider
  GameObject* gameObject = nullptr; // the other collider's object
  int layer = 0;                  // the other collider's object layer
  Vec3 impulse{0, 0, 0};          // total impulse of the contact on the receiver, N s
  Vec3 point{0, 0, 0};            // mean of the touching contact points, world
};

} // namespace cs
