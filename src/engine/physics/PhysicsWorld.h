#pragma once
// The scene's dynamics world. The engine's frame loop steps it after every FixedUpdate pass
// and dispatches the contacts collected during the step (never from inside Bullet).
//
// Pairs. Layers filter first (a body filters by its own object's layer, a static or trigger
// collider by its object's). Then only pairs where something can happen meet: anything with
// a dynamic body, and triggers with kinematic bodies. Static never meets static.
// Contacts. After each step the touching collider pairs are compared with those after the
// step before; a pair that touches now and did not then is an enter, so a pair that parts
// and touches again enters again. OnCollisionEnter / OnTriggerEnter go to the active,
// enabled components of each collider's object and of its body's object.
// Ray casts. Each collider is hit only if its own object's layer is in the mask; a ray that
// starts inside a box or sphere does not see that one.
#include <memory>

#include "engine/physics/Physics.h"

namespace cs {

class Engine;

class PhysicsWorld {
public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld();

  Vec3 gravity{0, -9.81f, 0};
  // Static boxes meet rays in an exact slab test rather than Bullet's general convex cast
  // (the same hits, a fraction of the cost), and short rays meet a static mesh's nearby
  // triangles directly rather than through its tree (the same hits, bit for bit); off only
  // to compare with Bullet's own paths in benchmarks and tests.
  bool analyticBoxRays = true;

  // Ray casts against colliders whose layer is in the mask; triggers are hit as well,
  // unless hitTriggers is false.
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, RaycastHit& hit,
               bool hitTriggers = true) const;
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool GetIgnoreLayerCollision(int a, int b) const;

  // Frame loop. Step runs exactly one internal step of dt and collects the contacts that
  // began in it; DispatchContacts then calls OnCollisionEnter / OnTriggerEnter.
  void Step(float dt);
  void DispatchContacts();
  // Scene loads, once the old scene's objects are gone (they took their bodies and colliders
  // out as they went): the world holds only what belongs to objects that survive the load,
  // and that stays in it as it was (placement, velocity, contacts with each other), so a
  // survivor collides and is hit by rays in the new scene from its first step. Contacts still
  // waiting for dispatch are dropped.
  void BeginScene();
  // A fresh, empty world. Gravity and the layer collision matrix are settings and stay.
  // Components still alive are let go; they come back when enabled again.
  void Reset();
  // Picks up placements that game code wrote through Transforms (Step does this first).
  void SyncTransforms();

  // Component registration (Rigidbody and Collider call these).
  void AddBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);

  // For benchmarks: the underlying world, as an opaque pointer (a btDiscreteDynamicsWorld*).
  void* nativeWorld() const;
  int bodyCount() const;
  int colliderCount() const; // registered colliders, static and attached

  struct Impl;
  Impl& impl() { return *impl_; }

private:
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
};

} // namespace cs
