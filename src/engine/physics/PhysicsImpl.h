#pragma once
// Inside engine/physics only: the Bullet world and the records it keeps per body and per
// collider. Rigidbody and Collider reach these through PhysicsWorld::impl().
//
//   ObjectInfo   the user pointer of every Bullet collision object
//   ColliderRec  one registered collider: its shape, and its own collision object when it
//                is static or a trigger riding on a body
//   BodyRec      one registered rigid body: the Bullet body, its compound, the forces
//                gathered since the last step, its last placements
//   TransformWatch  listens on a transform that carries colliders, for Sync's list
//   RayNeighbourhood  the static objects (and road triangles) near recent rays
//   Impl         the world, the records, the layer matrix and the contact book-keeping
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace cs {

struct BodyRec;
struct ColliderRec;

inline btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

struct ObjectInfo {
  BodyRec* body = nullptr;         // the body the object moves with; null when static
  ColliderRec* collider = nullptr; // its only collider; null for a body's own object
  LayerMask rayLayers = 0;         // layers of the colliders it carries, for ray masks
  bool trigger = false;
};

enum class ShapeKind { None, Box, Sphere, Mesh };

// What a collider's shape was built from; any change rebuilds the shape.
struct ShapeKey {
  ShapeKind kind = ShapeKind::Box;
  bool isTrigger = false;
  Vec3 center{0, 0, 0};
  Vec3 size{0, 0, 0};
  float radius = 0;
  const Mesh* mesh = nullptr;
  Vec3 scale{1, 1, 1}; // the collider object's lossy scale
  bool operator==(const ShapeKey&) const = default;
};

// What a static collider's world placement was computed from: its transform's chain stamp,
// which every write to it or above it changes (setters, Touch, whole-value field writes).
struct PlacementKey {
  uint64_t stamp = 0;
  bool operator==(const PlacementKey&) const = default;
};

// Listens on a transform that carries registered colliders: a write there, or above it, or to
// its object's layer puts them on the world's list of colliders to look at in the next step.
struct TransformWatch final : TransformListener {
  PhysicsWorld::Impl* world = nullptr;
  Transform* transform = nullptr;
  std::vector<ColliderRec*> colliders;
  void TransformChanged(Transform& t) override;
};

struct ColliderRec {
  Collider* component = nullptr;
  uint32_t serial = 0;       // never reused: names the collider in contact pairs
  BodyRec* owner = nullptr;  // null: static (or detached)
  bool detached = false;     // its body left while the collider itself is going away
  int layer = 0;             // the object's layer, checked to lie in 0..31
  int sourceLayer = 0;       // the object's layer as last read
  ShapeKey key;
  std::unique_ptr<btCollisionShape> shape; // null when no shape could be built
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::unique_ptr<btCollisionObject> object; // static collider, or a trigger riding a body
  bool objectInWorld = false;
  ObjectInfo info;
  PlacementKey placed;                      // static: the placement last applied
  bool queued = false;                      // on the world's list of colliders to look at
  Vec3 relPosition{0, 0, 0};                // attached: shape centre in the body's axes
  Quat relRotation{1, 0, 0, 0};
};

struct BodyRec {
  Rigidbody* component = nullptr;
  uint32_t serial = 0;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderRec*> solids;   // the compound's children, in child order
  std::vector<ColliderRec*> triggers; // each rides on its own collision object
  bool direct = false;                // the one solid's shape is the body's shape itself
  bool inWorld = false;
  bool needsRebuild = false;          // a solid moved in a way only a rebuild can follow
  ObjectInfo info;
  int layer = 0;
  int sourceLayer = 0;
  bool kinematic = false;
  // Component settings as last applied to Bullet.
  float mass = 1;
  float inertiaScale = 1;
  bool useGravity = true;
  bool freezeRotation = false;
  // Gathered since the last step, world axes.
  Vec3 force{0, 0, 0};        // N
  Vec3 acceleration{0, 0, 0}; // m/s^2
  Vec3 torque{0, 0, 0};       // N m
  Vec3 angularAcceleration{0, 0, 0}; // rad/s^2
  // The Transform's placement as we last wrote or saw it (a difference is a teleport).
  Vec3 lastPosition{0, 0, 0};
  Quat lastRotation{1, 0, 0, 0};
  // Placement after the last step and after the one before, for drawing between them.
  Vec3 stepPosition{0, 0, 0};
  Quat stepRotation{1, 0, 0, 0};
  Vec3 previousPosition{0, 0, 0};
  Quat previousRotation{1, 0, 0, 0};
  // The Bullet body's rotation as a quaternion (Bullet keeps a matrix), while it is known:
  // a step's driving code asks for it many times.
  Quat rotation{1, 0, 0, 0};
  bool rotationKnown = false;
  bool warnedMass = false;
  bool warnedValue = false;
  bool warnedDrag = false;
};

// A contact that began in the last step, waiting for DispatchContacts.
struct ContactEvent {
  Ref<Collider> a, b;
  bool trigger = false;
  Vec3 impulseOnA{0, 0, 0};
  Vec3 point{0, 0, 0};
};

// One contact point of the last step, between two colliders (key: their serials, lower first).
struct ContactPoint {
  uint64_t key;
  ColliderRec* a;
  ColliderRec* b;
  bool strong;
  Vec3 impulse; // on a
  Vec3 point;
};

// Broadphase pair rule: layers first, then only pairs where something can happen. Two
// static colliders never pair, a kinematic body meets only triggers, and a body never
// meets the triggers riding on it.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// The static objects whose bounds meet a box around recent rays. A short ray inside the box
// is tested against these and the moving objects only, instead of a walk down the whole
// broadphase (a track's hundreds of walls, cones and zones). Any change to the static
// objects (added, removed, moved, re-filtered) outdates every neighbourhood.
// A triangle mesh's triangles that meet the box, in the mesh's own axes, with their bounds
// (a little wider than the corners, so no hit Bullet's own walk would find is left out).
// Each also keeps its edges' inward normals (unit, in the plane) with the least signed
// distance a ray's box must reach past each edge for Bullet's triangle test to take it: its
// edge tolerance (a ten-thousandth of the triangle's height) and a millimetre or so of
// rounding. A ray whose box stays outside one edge by more is left out before that test.
struct NearTriangle {
  btVector3 corners[3];
  btVector3 min, max;
  btVector3 edgeNormal[3];
  btScalar edgeReach[3] = {0, 0, 0};
  enum class Edges : uint8_t { Unknown, Judged, TooThin } edges = Edges::Unknown; // worked out on first use
  int part = 0, index = 0;
  bool OutsideAnEdge(const btVector3& centre, const btVector3& half) {
    if (edges == Edges::Unknown) WorkOutEdges();
    if (edges != Edges::Judged) return false;
    for (int i = 0; i < 3; ++i) {
      const btVector3& n = edgeNormal[i];
      if (centre.dot(n) + half.x() * std::abs(n.x()) + half.y() * std::abs(n.y()) + half.z() * std::abs(n.z()) < edgeReach[i])
        return true;
    }
    return false;
  }
  void WorkOutEdges();
};

struct RayNeighbourhood {
  btVector3 min{0, 0, 0}, max{0, 0, 0};
  uint64_t epoch = 0; // staticEpoch it was gathered at; 0: never
  std::vector<btCollisionObject*> statics;
  std::vector<int> meshOf; // per static: its entry in meshes, or -1
  std::vector<std::vector<NearTriangle>> meshes;
};

struct PhysicsWorld::Impl {
  Impl(PhysicsWorld& owner, Engine& engine);
  ~Impl();

  PhysicsWorld& owner;
  Engine& engine;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btBroadphaseInterface> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  PairFilter filter;

  std::vector<std::unique_ptr<BodyRec>> bodies;        // registration order
  std::vector<std::unique_ptr<ColliderRec>> colliders; // registration order
  uint32_t nextSerial = 1;
  LayerMask layerMasks[32];
  Vec3 appliedGravity{0, -9.81f, 0};
  std::vector<uint64_t> touching;    // collider pairs touching after the last step, sorted
  std::vector<ContactEvent> pending; // enters found by the last step
  std::vector<ContactPoint> scratchPoints; // CollectContacts' working lists, kept for their room
  std::vector<uint64_t> scratchTouching;
  // Colliders written to since the last step (their fields, their transform or one above it,
  // their object's layer): the only ones a step looks at. Bodies are looked at every step.
  std::vector<ColliderRec*> dirty;
  std::unordered_map<const Transform*, std::unique_ptr<TransformWatch>> watches;
  // Set while a body's own placement is written to its Transform (after a step, or by
  // Rigidbody::SetPosition/SetRotation): the colliders riding on it keep their places on it,
  // so that write puts none of them on the list.
  bool placingBody = false;
  void WritePlacement(Transform& t, const Vec3* p, const Quat* q);
  uint64_t staticEpoch = 1;               // bumped by every change to the static objects
  RayNeighbourhood neighbourhoods[4];     // one per car or so, replaced in turn
  bool judgeEdges = true;                 // off only for tests: judging by edges changes no hit
  unsigned nextNeighbourhood = 0;
  RayNeighbourhood* NeighbourhoodFor(const btVector3& rayMin, const btVector3& rayMax);
  bool warnedStep = false; // bad gravity
  bool warnedDt = false;

  // World life.
  void BuildWorld();
  void ClearAll();

  // Records.
  BodyRec* FindOwner(const Collider& c, const BodyRec* skip = nullptr) const;
  static ShapeKind KindOf(const Collider& c);
  static ShapeKey KeyOf(const Collider& c, ShapeKind kind);
  static ShapeKey KeyOf(const Collider& c, ShapeKind kind, Vec3 lossyScale);
  int LayerOf(const GameObject& o);
  void BuildShape(ColliderRec& r);
  void MakeStatic(ColliderRec& r);
  void Unplace(ColliderRec& r); // takes its own object out of the world and drops it
  void Reshape(ColliderRec& r, const ShapeKey& key);
  void Attach(ColliderRec& r, BodyRec& b);
  void Detach(ColliderRec& r);
  void RebuildBody(BodyRec& b);
  void ApplyMass(BodyRec& b);
  void SyncMass(BodyRec& b);
  float SafeMass(BodyRec& b);
  void SetKinematic(BodyRec& b, bool on);
  void PlaceStatic(ColliderRec& r);
  void PlaceRiders(BodyRec& b);
  void SetBodyPlacement(BodyRec& b, Vec3 p, Quat q, bool teleport);
  void AddBodyToWorld(BodyRec& b);
  void RemoveBodyFromWorld(BodyRec& b);
  void AddObjectToWorld(ColliderRec& r);
  void RemoveObjectFromWorld(ColliderRec& r);
  void RefreshInfo(BodyRec& b);
  void RefreshAllFilters();
  void Sync();
  void SyncCollider(ColliderRec& r);
  void MarkDirty(ColliderRec& r);
  void Watch(ColliderRec& r);
  void Unwatch(ColliderRec& r);
  void CollectContacts();

  // Forces, from the Rigidbody operations.
  void AddForce(BodyRec& b, Vec3 f, ForceMode mode);
  void AddForceAtPosition(BodyRec& b, Vec3 f, Vec3 worldPoint, ForceMode mode);
  void AddTorque(BodyRec& b, Vec3 t, ForceMode mode);
  bool CheckValue(BodyRec& b, Vec3 v, const char* what);

  int FilterGroup(int layer) const { return int(LayerBit(layer)); }
  int FilterMask(int layer) const { return int(layerMasks[layer]); }
  static ColliderRec* Resolve(const ObjectInfo& info, int childIndex);
};

} // namespace cs
