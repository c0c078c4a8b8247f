// The scene's dynamics world on Bullet.
//
//   1. helpers          conversions, layer checks, relative placements, the pair rule
//   2. world life       build, clear, reset
//   3. registration     AddBody / RemoveBody / AddCollider / RemoveCollider
//   4. shapes           box, sphere, triangle mesh
//   5. bodies           compound, mass, kinematic switch, placements, filters
//   6. sync             what game code changed between steps
//   7. step             the fixed step, as one pipeline
//   8. contacts         collection after the step, dispatch to components
//   9. queries          ray casts, layer matrix
//
// Determinism: the world is rebuilt from nothing on Reset, every record is kept in
// registration order, each step is exactly one internal Bullet step, and contacts are
// sorted by the serial numbers of their colliders before they are reported.
#include "engine/physics/PhysicsImpl.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace cs {

// --- 1. helpers --------------------------------------------------------------------------

namespace {

constexpr float kFriction = 0.6f;
// A contact point counts as a new touch once the solver pushed on it or the shapes overlap;
// a pair already touching stays so while its manifold keeps any point, so a body at rest
// does not flicker in and out of contact.
constexpr float kTouchDistance = 0.001f;
constexpr float kMaxRayLength = 1.0e6f;
constexpr float kMinHalfExtent = 0.0005f; // m

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(Quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

const ObjectInfo* InfoOf(const btCollisionObject* o) {
  return o ? static_cast<const ObjectInfo*>(o->getUserPointer()) : nullptr;
}

std::string NameOf(const Component& c) { return "'" + c.gameObject().name + "'"; }

std::string Text(Vec3 v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
  return buf;
}

// The shape centre of a collider in the axes of `top` (its body's object): the chain of
// local transforms between them, with the body's own scale on top (Bullet bodies carry no
// scale). Read from local fields only, so it does not wobble as the body moves.
void RelativePlacement(const Transform& t, const Transform& top, Vec3 center, Vec3& pos, Quat& rot) {
  pos = center;
  rot = Identity();
  const Transform* c = &t;
  for (; c && c != &top; c = c->parent()) {
    pos = c->localPosition + c->localRotation * (c->localScale * pos);
    rot = c->localRotation * rot;
  }
  if (!c) { // not below the body after all: keep it at the body's origin
    pos = Vec3(0);
    rot = Identity();
    return;
  }
  pos = top.lossyScale() * pos;
  rot = glm::normalize(rot);
}

PlacementKey PlacementOf(const Transform& t) { return PlacementKey{t.chainStamp()}; }

bool IsIdentity(Vec3 p, Quat q) { return glm::length(p) < 1e-6f && std::fabs(std::fabs(q.w) - 1.0f) < 1e-6f; }

btTransform MakeTransform(Vec3 p, Quat q) { return btTransform(ToBt(glm::normalize(q)), ToBt(p)); }

template <class T> void AddUnique(std::vector<T*>& v, T* p) {
  if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
}

// Bullet's step predicts every moving body's motion to look for continuous-collision contacts
// of the bodies that sweep (those given a motion threshold). None of ours does, so unless one
// is given one, only what that pass leaves behind is done: no predictive contacts, hit
// fractions back at 1.
struct DynamicsWorld final : btDiscreteDynamicsWorld {
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void createPredictiveContacts(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
      if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != btScalar(0)) {
        btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
        return;
      }
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1);
  }
};

} // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  const ObjectInfo* a = InfoOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
  const ObjectInfo* b = InfoOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
  if (!a || !b) return true;
  if (a->body && a->body == b->body) return false;
  const bool dynamicA = a->body && !a->body->kinematic;
  const bool dynamicB = b->body && !b->body->kinematic;
  if (dynamicA || dynamicB) return true;
  return (a->trigger || b->trigger) && (a->body || b->body);
}

ColliderRec* PhysicsWorld::Impl::Resolve(const ObjectInfo& info, int childIndex) {
  if (info.collider) return info.collider;
  const BodyRec* b = info.body;
  if (!b || b->solids.empty()) return nullptr;
  if (!b->direct && childIndex >= 0 && childIndex < int(b->solids.size())) return b->solids[size_t(childIndex)];
  return b->solids[0];
}

int PhysicsWorld::Impl::LayerOf(const GameObject& o) {
  if (o.layer >= 0 && o.layer < 32) return o.layer;
  engine.log.Warning("[physics] object '" + o.name + "' has layer " + std::to_string(o.layer) +
                     ", outside 0..31; it collides as layer 0");
  return 0;
}

// --- 2. world life -----------------------------------------------------------------------

PhysicsWorld::Impl::Impl(PhysicsWorld& o, Engine& e) : owner(o), engine(e) {
  for (LayerMask& m : layerMasks) m = kAllLayers;
  BuildWorld();
}

PhysicsWorld::Impl::~Impl() { ClearAll(); }

void PhysicsWorld::Impl::BuildWorld() {
  // Bullet's default pools hold 4096 contact manifolds and 4096 pair algorithms (4.4 MB, all
  // touched at start); a run uses a few dozen, and past the pools Bullet takes them from the heap.
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = 256;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  config = std::make_unique<btDefaultCollisionConfiguration>(pools);
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  world->getPairCache()->setOverlapFilterCallback(&filter);
  // Static colliders sleep and keep their bounds until we move them (PlaceStatic), so a
  // track full of walls and cones costs nothing per step; bodies and riders stay awake.
  world->setForceUpdateAllAabbs(false);
  appliedGravity = Finite(owner.gravity) ? owner.gravity : Vec3(0, -9.81f, 0);
  world->setGravity(ToBt(appliedGravity));
}

void PhysicsWorld::Impl::ClearAll() {
  ++staticEpoch;
  pending.clear();
  touching.clear();
  dirty.clear();
  for (auto& [t, w] : watches) w->transform->SetListener(nullptr);
  watches.clear();
  if (!world) return;
  for (auto& b : bodies) {
    RemoveBodyFromWorld(*b);
    if (b->component) b->component->physicsHandle = nullptr;
  }
  for (auto& c : colliders) {
    RemoveObjectFromWorld(*c);
    if (c->component) c->component->physicsHandle = nullptr;
  }
  bodies.clear(); // bodies first: they point at collider shapes
  colliders.clear();
  world.reset();
  solver.reset();
  broadphase.reset();
  dispatcher.reset();
  config.reset();
}

PhysicsWorld::PhysicsWorld(Engine& e) : engine_(e), impl_(std::make_unique<Impl>(*this, e)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::BeginScene() { impl_->pending.clear(); }

void PhysicsWorld::Reset() {
  impl_->ClearAll();
  impl_->BuildWorld();
}

void* PhysicsWorld::nativeWorld() const { return impl_->world.get(); }
int PhysicsWorld::bodyCount() const { return int(impl_->bodies.size()); }
int PhysicsWorld::colliderCount() const { return int(impl_->colliders.size()); }

// --- 3. registration ---------------------------------------------------------------------

void PhysicsWorld::AddBody(Rigidbody& rb) {
  if (rb.physicsHandle) return;
  Impl& w = *impl_;
  auto rec = std::make_unique<BodyRec>();
  BodyRec& b = *rec;
  b.component = &rb;
  b.serial = w.nextSerial++;
  b.sourceLayer = rb.gameObject().layer;
  b.layer = w.LayerOf(rb.gameObject());
  b.kinematic = rb.isKinematic();
  b.compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b.compound.get(), btVector3(1, 1, 1));
  info.m_friction = kFriction;
  info.m_restitution = 0;
  info.m_linearDamping = 0; // drag is ours, see Step
  info.m_angularDamping = 0;
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserPointer(&b.info);
  b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  if (b.kinematic) b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  b.body->forceActivationState(DISABLE_DEACTIVATION); // no sleeping: a resting car answers forces at once
  b.info.body = &b;
  const Transform& t = rb.transform();
  Vec3 p = t.position();
  Quat q = t.rotation();
  if (!Finite(p) || !Finite(q)) {
    engine_.log.Warning("[physics] Rigidbody on " + NameOf(rb) + " has a non-finite placement; it starts at the origin");
    p = Vec3(0);
    q = Identity();
  }
  b.lastPosition = b.stepPosition = b.previousPosition = p;
  b.lastRotation = b.stepRotation = b.previousRotation = q;
  btTransform tr = MakeTransform(p, q);
  b.body->setWorldTransform(tr);
  b.body->setInterpolationWorldTransform(tr);
  rb.physicsHandle = &b;
  w.bodies.push_back(std::move(rec));

  // Claim the registered colliders below that now have this body as their nearest.
  std::vector<BodyRec*> losers;
  std::vector<const Transform*> stack{&t};
  while (!stack.empty()) {
    const Transform* cur = stack.back();
    stack.pop_back();
    for (Collider* c : cur->gameObject().GetComponents<Collider>()) {
      auto* r = static_cast<ColliderRec*>(c->physicsHandle);
      if (!r || r->detached || r->owner == &b || w.FindOwner(*c) != &b) continue;
      if (r->key.kind == ShapeKind::Mesh) {
        engine_.log.Warning("[physics] MeshCollider on " + NameOf(*c) +
                            " is ignored: a triangle mesh cannot move with the Rigidbody on " + NameOf(rb));
        RemoveCollider(*c);
        continue;
      }
      if (r->owner) {
        AddUnique(losers, r->owner);
        w.Detach(*r);
      } else {
        w.Unplace(*r);
      }
      w.Attach(*r, b);
    }
    for (const Transform* k : cur->children()) stack.push_back(k);
  }
  w.RebuildBody(b);
  for (BodyRec* l : losers) w.RebuildBody(*l);
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
  auto* b = static_cast<BodyRec*>(rb.physicsHandle);
  if (!b) return;
  Impl& w = *impl_;
  w.RemoveBodyFromWorld(*b);
  std::vector<ColliderRec*> orphans = b->solids;
  orphans.insert(orphans.end(), b->triggers.begin(), b->triggers.end());
  for (auto& c : w.colliders) // shapeless colliders sit in neither list
    if (c->owner == b && std::find(orphans.begin(), orphans.end(), c.get()) == orphans.end()) orphans.push_back(c.get());
  for (ColliderRec* r : orphans) w.Detach(*r);
  rb.physicsHandle = nullptr;
  auto it = std::find_if(w.bodies.begin(), w.bodies.end(), [b](auto& p) { return p.get() == b; });
  std::unique_ptr<BodyRec> dying = std::move(*it);
  w.bodies.erase(it);

  // Colliders that stay in the scene fall to the next body up, or become static; those on
  // objects going inactive or away wait for their own OnDisable.
  std::vector<BodyRec*> touched;
  for (ColliderRec* r : orphans) {
    bool live = true;
    for (const Transform* t = &r->component->transform(); t; t = t->parent())
      if (!t->gameObject().activeInHierarchy() || t->gameObject().IsDestroyed()) live = false;
    if (!live) {
      r->detached = true;
      continue;
    }
    if (BodyRec* nb = w.FindOwner(*r->component)) {
      w.Attach(*r, *nb);
      AddUnique(touched, nb);
    } else {
      w.MakeStatic(*r);
    }
  }
  for (BodyRec* nb : touched) w.RebuildBody(*nb);
}

void PhysicsWorld::AddCollider(Collider& c) {
  if (c.physicsHandle) return;
  Impl& w = *impl_;
  const ShapeKind kind = Impl::KindOf(c);
  if (kind == ShapeKind::Mesh) {
    if (Rigidbody* rb = c.attachedRigidbody()) {
      engine_.log.Warning("[physics] MeshCollider on " + NameOf(c) +
                          " is ignored: a triangle mesh cannot move with the Rigidbody on " + NameOf(*rb));
      return;
    }
  }
  auto rec = std::make_unique<ColliderRec>();
  ColliderRec& r = *rec;
  r.component = &c;
  r.serial = w.nextSerial++;
  r.sourceLayer = c.gameObject().layer;
  r.layer = w.LayerOf(c.gameObject());
  r.key = Impl::KeyOf(c, kind);
  r.info.collider = &r;
  w.BuildShape(r);
  c.physicsHandle = &r;
  w.colliders.push_back(std::move(rec));
  w.Watch(r);
  if (BodyRec* owner = w.FindOwner(c)) {
    w.Attach(r, *owner);
    w.RebuildBody(*owner);
  } else {
    w.MakeStatic(r);
  }
}

void PhysicsWorld::RemoveCollider(Collider& c) {
  auto* r = static_cast<ColliderRec*>(c.physicsHandle);
  if (!r) return;
  Impl& w = *impl_;
  if (BodyRec* owner = r->owner) {
    w.Detach(*r);
    w.RebuildBody(*owner); // before the shape goes: the body may still point at it
  }
  w.Unplace(*r);
  w.Unwatch(*r);
  c.physicsHandle = nullptr;
  auto it = std::find_if(w.colliders.begin(), w.colliders.end(), [r](auto& p) { return p.get() == r; });
  w.colliders.erase(it);
}

BodyRec* PhysicsWorld::Impl::FindOwner(const Collider& c, const BodyRec* skip) const {
  for (const Transform* t = &c.transform(); t; t = t->parent())
    for (Rigidbody* rb : t->gameObject().GetComponents<Rigidbody>())
      if (auto* b = static_cast<BodyRec*>(rb->physicsHandle); b && b != skip) return b;
  return nullptr;
}

void PhysicsWorld::Impl::Attach(ColliderRec& r, BodyRec& b) {
  r.owner = &b;
  r.detached = false;
  RelativePlacement(r.component->transform(), b.component->transform(), r.key.center, r.relPosition, r.relRotation);
  if (!r.shape) return; // nothing to collide with; kept only for book-keeping
  if (r.key.isTrigger) {
    r.object = std::make_unique<btCollisionObject>();
    r.object->setCollisionShape(r.shape.get());
    r.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    r.object->forceActivationState(DISABLE_DEACTIVATION); // awake, so it meets sleeping statics
    r.object->setUserPointer(&r.info);
    r.info = ObjectInfo{&b, &r, LayerBit(r.layer), true};
    b.triggers.push_back(&r);
  } else {
    b.solids.push_back(&r);
  }
}

void PhysicsWorld::Impl::Detach(ColliderRec& r) {
  BodyRec* b = r.owner;
  if (!b) return;
  Unplace(r);
  std::erase(b->solids, &r);
  std::erase(b->triggers, &r);
  r.owner = nullptr;
}

void PhysicsWorld::Impl::Unplace(ColliderRec& r) {
  RemoveObjectFromWorld(r);
  r.object.reset();
}

// --- 4. shapes ---------------------------------------------------------------------------

ShapeKind PhysicsWorld::Impl::KindOf(const Collider& c) {
  if (dynamic_cast<const BoxCollider*>(&c)) return ShapeKind::Box;
  if (dynamic_cast<const SphereCollider*>(&c)) return ShapeKind::Sphere;
  if (dynamic_cast<const MeshCollider*>(&c)) return ShapeKind::Mesh;
  return ShapeKind::None;
}

ShapeKey PhysicsWorld::Impl::KeyOf(const Collider& c, ShapeKind kind) { return KeyOf(c, kind, c.transform().lossyScale()); }

ShapeKey PhysicsWorld::Impl::KeyOf(const Collider& c, ShapeKind kind, Vec3 lossyScale) {
  ShapeKey k;
  k.kind = kind;
  k.isTrigger = c.isTrigger;
  k.center = c.center;
  k.scale = lossyScale;
  switch (kind) {
  case ShapeKind::Box: k.size = static_cast<const BoxCollider&>(c).size; break;
  case ShapeKind::Sphere: k.radius = static_cast<const SphereCollider&>(c).radius; break;
  case ShapeKind::Mesh: k.mesh = static_cast<const MeshCollider&>(c).mesh.get(); break;
  case ShapeKind::None: break;
  }
  return k;
}

void PhysicsWorld::Impl::BuildShape(ColliderRec& r) {
  r.shape.reset();
  r.meshArray.reset();
  r.meshVertices.clear();
  r.meshIndices.clear();
  const ShapeKey& k = r.key;
  const std::string who = NameOf(*r.component);
  const Vec3 scale = glm::abs(k.scale);
  switch (k.kind) {
  case ShapeKind::Box: {
    Vec3 half = glm::abs(k.size * scale) * 0.5f;
    if (!Finite(half)) {
      engine.log.Warning("[physics] BoxCollider on " + who + " has a non-finite size; it collides as a 1 m box");
      half = Vec3(0.5f);
    }
    if (half.x < kMinHalfExtent || half.y < kMinHalfExtent || half.z < kMinHalfExtent) {
      engine.log.Warning("[physics] BoxCollider on " + who + " has a flat size " + Text(k.size * k.scale) +
                         "; it collides as a 1 mm thick box");
      half = glm::max(half, Vec3(kMinHalfExtent));
    }
    auto box = std::make_unique<btBoxShape>(ToBt(half));
    // Bullet keeps the margin inside the box; small boxes need a smaller one to keep their size.
    box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
    r.shape = std::move(box);
    break;
  }
  case ShapeKind::Sphere: {
    float radius = std::fabs(k.radius) * std::max({scale.x, scale.y, scale.z});
    if (!std::isfinite(radius) || radius < kMinHalfExtent) {
      engine.log.Warning("[physics] SphereCollider on " + who + " has radius " + std::to_string(k.radius) +
                         "; it collides as a 1 mm sphere");
      radius = kMinHalfExtent;
    }
    r.shape = std::make_unique<btSphereShape>(radius);
    break;
  }
  case ShapeKind::Mesh: {
    const Mesh* mesh = k.mesh;
    if (!mesh) {
      engine.log.Warning("[physics] MeshCollider on " + who + " has no mesh; it collides with nothing");
      return;
    }
    const size_t nv = mesh->vertices.size();
    r.meshVertices.reserve(nv * 3);
    std::vector<bool> good(nv, true);
    for (size_t i = 0; i < nv; ++i) {
      Vec3 p = mesh->vertices[i].position * k.scale;
      good[i] = Finite(p);
      r.meshVertices.insert(r.meshVertices.end(), {good[i] ? p.x : 0, good[i] ? p.y : 0, good[i] ? p.z : 0});
    }
    const size_t ni = mesh->indices.size();
    size_t skipped = 0;
    r.meshIndices.reserve(ni);
    for (size_t i = 0; i + 2 < ni; i += 3) {
      uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
      if (a >= nv || b >= nv || c >= nv || !good[a] || !good[b] || !good[c]) {
        ++skipped;
        continue;
      }
      r.meshIndices.insert(r.meshIndices.end(), {int(a), int(b), int(c)});
    }
    if (ni % 3 != 0)
      engine.log.Warning("[physics] MeshCollider on " + who + ": mesh '" + mesh->name + "' has " + std::to_string(ni) +
                         " indices, not a whole number of triangles; the rest is ignored");
    if (skipped)
      engine.log.Warning("[physics] MeshCollider on " + who + ": mesh '" + mesh->name + "' has " + std::to_string(skipped) +
                         " triangles with bad indices or corners; they are ignored");
    if (r.meshIndices.empty()) {
      engine.log.Warning("[physics] MeshCollider on " + who + ": mesh '" + mesh->name +
                         "' has no usable triangles; it collides with nothing");
      r.meshVertices.clear();
      return;
    }
    r.meshArray = std::make_unique<btTriangleIndexVertexArray>(int(r.meshIndices.size() / 3), r.meshIndices.data(),
                                                               int(3 * sizeof(int)), int(nv), r.meshVertices.data(),
                                                               int(3 * sizeof(btScalar)));
    r.shape = std::make_unique<btBvhTriangleMeshShape>(r.meshArray.get(), true, true);
    break;
  }
  case ShapeKind::None:
    engine.log.Warning("[physics] collider on " + who + " is of no known shape; it collides with nothing");
    break;
  }
}

void PhysicsWorld::Impl::MakeStatic(ColliderRec& r) {
  r.owner = nullptr;
  r.detached = false;
  if (!r.shape) return;
  r.object = std::make_unique<btCollisionObject>();
  r.object->setCollisionShape(r.shape.get());
  r.object->setFriction(kFriction);
  r.object->setRestitution(0);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (r.key.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  r.object->setCollisionFlags(flags);
  r.object->setActivationState(ISLAND_SLEEPING);
  r.object->setUserPointer(&r.info);
  r.info = ObjectInfo{nullptr, &r, LayerBit(r.layer), r.key.isTrigger};
  PlaceStatic(r);
  AddObjectToWorld(r);
}

void PhysicsWorld::Impl::Reshape(ColliderRec& r, const ShapeKey& key) {
  // Take the old shape out of every Bullet structure before it is freed.
  BodyRec* b = r.owner;
  if (b) {
    Detach(r);
    RebuildBody(*b);
  } else {
    Unplace(r);
  }
  r.key = key;
  BuildShape(r);
  if (b) {
    Attach(r, *b);
    RebuildBody(*b);
  } else {
    MakeStatic(r);
  }
}

// --- 5. bodies ---------------------------------------------------------------------------

void PhysicsWorld::Impl::RebuildBody(BodyRec& b) {
  RemoveBodyFromWorld(b);
  std::unique_ptr<btCompoundShape> old = std::move(b.compound);
  b.direct = b.solids.size() == 1 && IsIdentity(b.solids[0]->relPosition, b.solids[0]->relRotation);
  if (b.direct) {
    b.body->setCollisionShape(b.solids[0]->shape.get());
  } else {
    b.compound = std::make_unique<btCompoundShape>(true, int(b.solids.size()));
    for (ColliderRec* s : b.solids) b.compound->addChildShape(MakeTransform(s->relPosition, s->relRotation), s->shape.get());
    b.body->setCollisionShape(b.compound.get());
  }
  b.needsRebuild = false;
  ApplyMass(b);
  RefreshInfo(b);
  AddBodyToWorld(b);
  old.reset(); // only now: Bullet pointed at it until the body left the world
}

float PhysicsWorld::Impl::SafeMass(BodyRec& b) {
  const float m = b.component->mass;
  if (m > 0 && std::isfinite(m)) return m;
  if (!b.warnedMass) {
    engine.log.Warning("[physics] Rigidbody on " + NameOf(*b.component) + " has mass " + std::to_string(m) +
                       "; it moves as if it had 1");
    b.warnedMass = true;
  }
  return 1;
}

void PhysicsWorld::Impl::ApplyMass(BodyRec& b) {
  Rigidbody& rb = *b.component;
  b.mass = rb.mass;
  b.inertiaScale = rb.inertiaScale;
  b.useGravity = rb.useGravity;
  b.freezeRotation = rb.freezeRotation;
  btRigidBody& body = *b.body;
  if (b.kinematic) {
    body.setMassProps(0, btVector3(0, 0, 0));
  } else {
    const float m = SafeMass(b);
    btVector3 inertia(m / 6, m / 6, m / 6); // a 1 m cube, for a body with no colliders yet
    if (!b.solids.empty()) body.getCollisionShape()->calculateLocalInertia(m, inertia);
    float s = rb.inertiaScale;
    if (!(s > 0) || !std::isfinite(s)) {
      if (!b.warnedMass)
        engine.log.Warning("[physics] Rigidbody on " + NameOf(rb) + " has inertia scale " + std::to_string(s) + "; 1 is used");
      b.warnedMass = true;
      s = 1;
    }
    body.setMassProps(m, inertia * s);
  }
  body.setAngularFactor(b.freezeRotation ? 0.0f : 1.0f);
  if (b.freezeRotation) body.setAngularVelocity(btVector3(0, 0, 0));
  body.updateInertiaTensor();
  body.setGravity(b.useGravity && !b.kinematic ? ToBt(appliedGravity) : btVector3(0, 0, 0));
}

void PhysicsWorld::Impl::SyncMass(BodyRec& b) {
  const Rigidbody& rb = *b.component;
  if (b.mass != rb.mass || b.inertiaScale != rb.inertiaScale || b.useGravity != rb.useGravity ||
      b.freezeRotation != rb.freezeRotation)
    ApplyMass(b);
}

void PhysicsWorld::Impl::SetKinematic(BodyRec& b, bool on) {
  if (b.kinematic == on) return;
  // Out and back in, so that Bullet and our pair rule see the new kind of body.
  RemoveBodyFromWorld(b);
  btRigidBody& body = *b.body;
  int flags = body.getCollisionFlags();
  body.setCollisionFlags(on ? flags | btCollisionObject::CF_KINEMATIC_OBJECT : flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
  b.kinematic = on;
  // Held still while kinematic, and resuming from rest afterwards.
  body.setLinearVelocity(btVector3(0, 0, 0));
  body.setAngularVelocity(btVector3(0, 0, 0));
  body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
  body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
  body.setInterpolationWorldTransform(body.getWorldTransform());
  body.clearForces();
  b.force = b.acceleration = b.torque = b.angularAcceleration = Vec3(0);
  ApplyMass(b);
  body.forceActivationState(DISABLE_DEACTIVATION);
  AddBodyToWorld(b);
}

void PhysicsWorld::Impl::PlaceStatic(ColliderRec& r) {
  const Transform& t = r.component->transform();
  Vec3 p = t.TransformPoint(r.key.center);
  Quat q = t.rotation();
  r.placed = PlacementOf(t);
  if (!Finite(p) || !Finite(q)) {
    engine.log.Warning("[physics] collider on " + NameOf(*r.component) + " has a non-finite placement; it stays where it was");
    return;
  }
  r.object->setWorldTransform(MakeTransform(p, q));
  if (r.objectInWorld) {
    world->updateSingleAabb(r.object.get());
    ++staticEpoch;
  }
}

void PhysicsWorld::Impl::PlaceRiders(BodyRec& b) {
  const btTransform& bt = b.body->getWorldTransform();
  for (ColliderRec* r : b.triggers) {
    if (!r->object) continue;
    r->object->setWorldTransform(bt * MakeTransform(r->relPosition, r->relRotation));
    if (r->objectInWorld) world->updateSingleAabb(r->object.get());
  }
}

void PhysicsWorld::Impl::SetBodyPlacement(BodyRec& b, Vec3 p, Quat q, bool teleport) {
  btTransform tr = MakeTransform(p, q);
  btRigidBody& body = *b.body;
  body.setWorldTransform(tr);
  b.rotationKnown = false;
  body.setInterpolationWorldTransform(tr); // a kinematic body gets no velocity from a teleport
  body.updateInertiaTensor();
  if (b.inWorld) world->updateSingleAabb(&body);
  PlaceRiders(b);
  if (teleport) {
    b.previousPosition = b.stepPosition = p;
    b.previousRotation = b.stepRotation = glm::normalize(q);
  }
}

void PhysicsWorld::Impl::AddBodyToWorld(BodyRec& b) {
  if (!b.inWorld) {
    world->addRigidBody(b.body.get(), FilterGroup(b.layer), FilterMask(b.layer));
    b.inWorld = true;
  }
  PlaceRiders(b);
  for (ColliderRec* r : b.triggers) AddObjectToWorld(*r);
}

void PhysicsWorld::Impl::RemoveBodyFromWorld(BodyRec& b) {
  for (ColliderRec* r : b.triggers) RemoveObjectFromWorld(*r);
  if (b.inWorld) {
    world->removeRigidBody(b.body.get());
    b.inWorld = false;
  }
}

// A static collider's object goes into the broadphase only, as addCollisionObject would put
// it there, but not into the world's list of objects: Bullet walks that list several times
// every step (bounds, islands, kinematic state), and a track's hundreds of walls, cones and
// zones never move by themselves. Pairs, contacts and rays reach it through the broadphase
// as before. Objects riding on bodies stay in the list (they are moved every step).
void PhysicsWorld::Impl::AddObjectToWorld(ColliderRec& r) {
  if (!r.object || r.objectInWorld) return;
  btCollisionObject* o = r.object.get();
  if (r.owner) {
    world->addCollisionObject(o, FilterGroup(r.layer), FilterMask(r.layer));
  } else {
    btVector3 min, max;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), min, max);
    o->setBroadphaseHandle(broadphase->createProxy(min, max, o->getCollisionShape()->getShapeType(), o, FilterGroup(r.layer),
                                                   FilterMask(r.layer), dispatcher.get()));
  }
  r.objectInWorld = true;
  ++staticEpoch;
}

void PhysicsWorld::Impl::RemoveObjectFromWorld(ColliderRec& r) {
  if (!r.object || !r.objectInWorld) return;
  btCollisionObject* o = r.object.get();
  if (o->getWorldArrayIndex() >= 0) {
    world->removeCollisionObject(o);
  } else if (btBroadphaseProxy* proxy = o->getBroadphaseHandle()) {
    broadphase->getOverlappingPairCache()->cleanProxyFromPairs(proxy, dispatcher.get());
    broadphase->destroyProxy(proxy, dispatcher.get());
    o->setBroadphaseHandle(nullptr);
  }
  r.objectInWorld = false;
  ++staticEpoch;
}

void PhysicsWorld::Impl::RefreshInfo(BodyRec& b) {
  LayerMask layers = 0;
  for (const ColliderRec* s : b.solids) layers |= LayerBit(s->layer);
  b.info = ObjectInfo{&b, nullptr, layers, false};
  for (ColliderRec* r : b.triggers) r->info = ObjectInfo{&b, r, LayerBit(r->layer), true};
}

void PhysicsWorld::Impl::RefreshAllFilters() {
  for (auto& b : bodies)
    if (b->inWorld) {
      RemoveBodyFromWorld(*b);
      AddBodyToWorld(*b);
    }
  for (auto& c : colliders)
    if (!c->owner && c->objectInWorld) {
      RemoveObjectFromWorld(*c);
      AddObjectToWorld(*c);
    }
}

// --- 6. sync -----------------------------------------------------------------------------

void TransformWatch::TransformChanged(Transform&) {
  for (ColliderRec* r : colliders)
    if (!(world->placingBody && r->owner)) world->MarkDirty(*r);
}

void PhysicsWorld::Impl::WritePlacement(Transform& t, const Vec3* p, const Quat* q) {
  placingBody = true;
  if (p && q)
    t.SetPositionAndRotation(*p, *q);
  else if (p)
    t.SetPosition(*p);
  else if (q)
    t.SetRotation(*q);
  placingBody = false;
}

void PhysicsWorld::Impl::MarkDirty(ColliderRec& r) {
  if (r.queued) return;
  r.queued = true;
  dirty.push_back(&r);
}

void PhysicsWorld::Impl::Watch(ColliderRec& r) {
  Transform& t = r.component->transform();
  std::unique_ptr<TransformWatch>& w = watches[&t];
  if (!w) {
    w = std::make_unique<TransformWatch>();
    w->world = this;
    w->transform = &t;
    t.SetListener(w.get());
  }
  w->colliders.push_back(&r);
}

void PhysicsWorld::Impl::Unwatch(ColliderRec& r) {
  if (r.queued) {
    std::erase(dirty, &r);
    r.queued = false;
  }
  auto it = watches.find(&r.component->transform());
  if (it == watches.end()) return;
  std::erase(it->second->colliders, &r);
  if (it->second->colliders.empty()) {
    it->second->transform->SetListener(nullptr);
    watches.erase(it);
  }
}

void PhysicsWorld::Impl::SyncCollider(ColliderRec& r) {
  if (r.detached) return;
  const Collider& c = *r.component;
  // A new layer is taken first, so that a shape rebuilt in the same step gets it too.
  const bool layerMoved = c.gameObject().layer != r.sourceLayer;
  if (layerMoved) {
    r.sourceLayer = c.gameObject().layer;
    r.layer = LayerOf(c.gameObject());
    r.info.rayLayers = LayerBit(r.layer);
  }
  const ShapeKey key = KeyOf(c, r.key.kind);
  if (!(key == r.key)) {
    Reshape(r, key);
    return;
  }
  if (layerMoved) {
    if (r.owner) {
      if (r.key.isTrigger) {
        RemoveObjectFromWorld(r);
        AddObjectToWorld(r);
      } else {
        RefreshInfo(*r.owner);
      }
    } else if (r.objectInWorld) {
      RemoveObjectFromWorld(r);
      AddObjectToWorld(r);
    }
  }
  if (!r.owner) {
    if (r.object && !(PlacementOf(c.transform()) == r.placed)) PlaceStatic(r);
    return;
  }
  BodyRec& b = *r.owner;
  Vec3 p;
  Quat q;
  RelativePlacement(c.transform(), b.component->transform(), r.key.center, p, q);
  if (p == r.relPosition && q == r.relRotation) return;
  r.relPosition = p;
  r.relRotation = q;
  if (r.key.isTrigger) {
    PlaceRiders(b);
  } else if (b.direct || !b.compound) {
    b.needsRebuild = true;
  } else {
    auto it = std::find(b.solids.begin(), b.solids.end(), &r);
    if (it != b.solids.end()) b.compound->updateChildTransform(int(it - b.solids.begin()), MakeTransform(p, q), true);
  }
}

void PhysicsWorld::SyncTransforms() { impl_->Sync(); }

void PhysicsWorld::Impl::Sync() {
  if (owner.gravity != appliedGravity) {
    if (Finite(owner.gravity)) {
      appliedGravity = owner.gravity;
      world->setGravity(ToBt(appliedGravity));
      for (auto& b : bodies) ApplyMass(*b);
    } else if (!warnedStep) {
      engine.log.Warning("[physics] gravity " + Text(owner.gravity) + " is not finite; " + Text(appliedGravity) + " stays");
      warnedStep = true;
    }
  }

  // Colliders that were written to: shape settings, layers, placements. The list is taken
  // first; nothing below writes a transform, so it cannot grow while it is worked through.
  std::vector<ColliderRec*> work;
  work.swap(dirty);
  for (ColliderRec* r : work) {
    r->queued = false;
    SyncCollider(*r);
  }
  work.clear();
  if (dirty.empty()) dirty.swap(work); // keep the capacity

  // Bodies: settings, layer, and placements that game code moved (teleports).
  for (auto& up : bodies) {
    BodyRec& b = *up;
    const Rigidbody& rb = *b.component;
    if (b.needsRebuild) RebuildBody(b);
    SyncMass(b);
    if (rb.gameObject().layer != b.sourceLayer) {
      b.sourceLayer = rb.gameObject().layer;
      RemoveBodyFromWorld(b);
      b.layer = LayerOf(rb.gameObject());
      AddBodyToWorld(b);
    }
    const Transform& t = rb.transform();
    Vec3 p = t.position();
    Quat q = t.rotation();
    if (p == b.lastPosition && q == b.lastRotation) continue;
    b.lastPosition = p;
    b.lastRotation = q;
    if (Finite(p) && Finite(q)) SetBodyPlacement(b, p, q, true);
  }
}

// --- 7. step -----------------------------------------------------------------------------

void PhysicsWorld::Step(float dt) {
  Impl& w = *impl_;
  if (!(dt > 0) || !std::isfinite(dt)) {
    if (!w.warnedDt) engine_.log.Warning("[physics] a step of " + std::to_string(dt) + " s is ignored");
    w.warnedDt = true;
    return;
  }

  // 1. what game code changed since the last step: shapes, layers, settings, placements
  w.Sync();

  // 2. forces gathered since the last step go to Bullet; angular accelerations act directly
  for (auto& up : w.bodies) {
    BodyRec& b = *up;
    if (!b.kinematic) {
      btRigidBody& body = *b.body;
      body.applyCentralForce(ToBt(b.force + b.acceleration * w.SafeMass(b)));
      body.applyTorque(ToBt(b.torque));
      if (b.angularAcceleration != Vec3(0))
        body.setAngularVelocity(body.getAngularVelocity() + ToBt(b.angularAcceleration * dt) * body.getAngularFactor());
    }
    b.force = b.acceleration = b.torque = b.angularAcceleration = Vec3(0);
  }

  // 3. exactly one internal step of dt (no sub-stepping, no interpolation)
  w.world->stepSimulation(dt, 0);

  // 4. drag, by our law rather than Bullet's damping, so that a drag above 1/dt slows the
  //    body instead of reversing it; 5. placements back into the Transforms, riders follow
  for (auto& up : w.bodies) {
    BodyRec& b = *up;
    btRigidBody& body = *b.body;
    b.previousPosition = b.stepPosition;
    b.previousRotation = b.stepRotation;
    b.stepPosition = FromBt(body.getWorldTransform().getOrigin());
    b.stepRotation = FromBt(body.getWorldTransform().getRotation());
    b.rotation = b.stepRotation;
    b.rotationKnown = true;
    if (b.kinematic) continue;
    Rigidbody& rb = *b.component;
    float drag = rb.drag, angularDrag = rb.angularDrag;
    if (!(drag >= 0) || !std::isfinite(drag) || !(angularDrag >= 0) || !std::isfinite(angularDrag)) {
      if (!b.warnedDrag)
        engine_.log.Warning("[physics] Rigidbody on " + NameOf(rb) + " has drag " + std::to_string(drag) + " / angular drag " +
                            std::to_string(angularDrag) + "; a bad one counts as 0");
      b.warnedDrag = true;
      if (!(drag >= 0) || !std::isfinite(drag)) drag = 0;
      if (!(angularDrag >= 0) || !std::isfinite(angularDrag)) angularDrag = 0;
    }
    body.setLinearVelocity(body.getLinearVelocity() * btScalar(1 / (1 + drag * dt)));
    body.setAngularVelocity(body.getAngularVelocity() * btScalar(1 / (1 + angularDrag * dt)));
    Transform& t = rb.transform();
    w.WritePlacement(t, &b.stepPosition, &b.stepRotation); // read from tr above
    b.lastPosition = t.position();
    b.lastRotation = t.rotation();
    w.world->updateSingleAabb(&body); // ray casts before the next step see where it went
    w.PlaceRiders(b);
  }

  // 6. contacts that began in this step, for DispatchContacts
  w.CollectContacts();
}

// --- 8. contacts -------------------------------------------------------------------------

void PhysicsWorld::Impl::CollectContacts() {
  std::vector<ContactPoint>& found = scratchPoints; // kept between steps, with its room
  found.clear();
  const int manifolds = dispatcher->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const int n = m->getNumContacts();
    if (n == 0) continue;
    const ObjectInfo* i0 = InfoOf(m->getBody0());
    const ObjectInfo* i1 = InfoOf(m->getBody1());
    if (!i0 || !i1) continue;
    for (int k = 0; k < n; ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      ColliderRec* c0 = Resolve(*i0, p.m_index0);
      ColliderRec* c1 = Resolve(*i1, p.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      // The normal points from body 1 towards body 0: normal * impulse is what body 0 got.
      Vec3 impulse = FromBt(p.m_normalWorldOnB) * p.getAppliedImpulse();
      bool strong = p.getDistance() <= kTouchDistance || p.getAppliedImpulse() > 0;
      Vec3 point = (FromBt(p.getPositionWorldOnA()) + FromBt(p.getPositionWorldOnB())) * 0.5f;
      if (c0->serial > c1->serial) {
        std::swap(c0, c1);
        impulse = -impulse;
      }
      found.push_back({(uint64_t(c0->serial) << 32) | c1->serial, c0, c1, strong, impulse, point});
    }
  }
  // Stable, so the points of a pair are summed in the order Bullet gave them; a step has a
  // few dozen points at most, sorted in place without a buffer.
  auto byKey = [](const ContactPoint& x, const ContactPoint& y) { return x.key < y.key; };
  if (found.size() <= 64) {
    for (size_t i = 1; i < found.size(); ++i)
      for (size_t j = i; j > 0 && byKey(found[j], found[j - 1]); --j) std::swap(found[j], found[j - 1]);
  } else {
    std::stable_sort(found.begin(), found.end(), byKey);
  }

  std::vector<uint64_t>& now = scratchTouching;
  now.clear();
  for (size_t i = 0; i < found.size();) {
    const ContactPoint& first = found[i];
    bool strong = false;
    Vec3 impulse(0), strongPoints(0), allPoints(0);
    int strongCount = 0, allCount = 0;
    size_t j = i;
    for (; j < found.size() && found[j].key == first.key; ++j) {
      const ContactPoint& t = found[j];
      impulse += t.impulse;
      allPoints += t.point;
      ++allCount;
      if (t.strong) {
        strong = true;
        strongPoints += t.point;
        ++strongCount;
      }
    }
    i = j;
    const bool was = std::binary_search(touching.begin(), touching.end(), first.key);
    if (strong || was) now.push_back(first.key);
    if (!strong || was) continue;
    ContactEvent e;
    e.a = Ref<Collider>(first.a->component);
    e.b = Ref<Collider>(first.b->component);
    e.trigger = first.a->key.isTrigger || first.b->key.isTrigger;
    e.impulseOnA = e.trigger ? Vec3(0) : impulse;
    e.point = strongCount ? strongPoints / float(strongCount) : allPoints / float(allCount);
    pending.push_back(e);
  }
  touching.swap(now);
}

namespace {

bool Registered(const Ref<Collider>& r) { return r && r->physicsHandle != nullptr; }

// The objects told about a contact of `self`: its own, and its body's when that is another.
std::vector<Ref<GameObject>> Receivers(Collider& self) {
  std::vector<Ref<GameObject>> out{self.gameObject().ref()};
  if (auto* r = static_cast<ColliderRec*>(self.physicsHandle); r && r->owner) {
    GameObject& bodyObject = r->owner->component->gameObject();
    if (&bodyObject != &self.gameObject()) out.push_back(bodyObject.ref());
  }
  return out;
}

// Calls fn on every active, enabled component of the receivers. Handles are taken first and
// checked before each call, so a callback may destroy or deactivate anything.
template <class F> void Deliver(const Ref<Collider>& self, const Ref<Collider>& other, F&& fn) {
  if (!Registered(self) || !Registered(other)) return;
  for (const Ref<GameObject>& o : Receivers(*self)) {
    if (!o) continue;
    std::vector<Ref<Component>> targets;
    for (const auto& c : o->components()) targets.push_back(c->ref());
    for (const Ref<Component>& t : targets) {
      if (!Registered(other)) return;
      Component* c = t.get();
      if (c && c->isActiveAndEnabled()) fn(*c, *other);
    }
  }
}

} // namespace

void PhysicsWorld::DispatchContacts() {
  std::vector<ContactEvent> events;
  events.swap(impl_->pending);
  for (const ContactEvent& e : events) {
    if (e.trigger) {
      Deliver(e.a, e.b, [](Component& c, Collider& other) { c.OnTriggerEnter(other); });
      Deliver(e.b, e.a, [](Component& c, Collider& other) { c.OnTriggerEnter(other); });
      continue;
    }
    auto collision = [](Collider& other, Vec3 impulse, Vec3 point) {
      Collision col;
      col.collider = &other;
      col.gameObject = &other.gameObject();
      col.layer = other.gameObject().layer;
      col.impulse = impulse;
      col.point = point;
      return col;
    };
    Deliver(e.a, e.b, [&](Component& c, Collider& other) { c.OnCollisionEnter(collision(other, e.impulseOnA, e.point)); });
    Deliver(e.b, e.a, [&](Component& c, Collider& other) { c.OnCollisionEnter(collision(other, -e.impulseOnA, e.point)); });
  }
}

// --- 9. queries --------------------------------------------------------------------------

namespace {

struct RayCallback : btCollisionWorld::RayResultCallback {
  LayerMask mask = kAllLayers;
  bool hitTriggers = true;
  ColliderRec* collider = nullptr;
  btVector3 normal{0, 1, 0};

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ObjectInfo* info = InfoOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return info && (info->rayLayers & mask) && (hitTriggers || !info->trigger);
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const ObjectInfo* info = InfoOf(r.m_collisionObject);
    // Compound children report their child index through the triangle index.
    ColliderRec* c = info ? PhysicsWorld::Impl::Resolve(*info, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1)
                          : nullptr;
    if (!c || !(LayerBit(c->layer) & mask) || (c->key.isTrigger && !hitTriggers)) return m_closestHitFraction;
    // A ray that starts inside a box or sphere does not see it (Bullet answers that case
    // differently per shape); a triangle mesh is a surface, so a start on it is a hit.
    if (r.m_hitFraction <= 0 && c->key.kind != ShapeKind::Mesh) return m_closestHitFraction;
    if (collider && r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    collider = c;
    normal = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return m_closestHitFraction;
  }
};

// A ray against an oriented box: the slab test in the box's own axes. Returns the entry
// fraction along from..to, or a negative value for a miss or a start inside (a ray that
// starts inside a box does not see it). `normal` is the entered face's, in world axes.
btScalar RayBoxFraction(const btVector3& from, const btVector3& to, const btTransform& box, const btVector3& half,
                        btVector3& normal) {
  const btMatrix3x3& basis = box.getBasis();
  const btVector3 o = (from - box.getOrigin()) * basis; // transposed basis: into box axes
  const btVector3 d = (to - from) * basis;
  btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
  int axis = -1;
  btScalar sign = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < btScalar(1e-12)) {
      if (o[i] < -half[i] || o[i] > half[i]) return -1;
      continue;
    }
    const btScalar inv = btScalar(1) / d[i];
    btScalar t0 = (-half[i] - o[i]) * inv, t1 = (half[i] - o[i]) * inv;
    btScalar s = -1; // entering through the negative face
    if (t0 > t1) {
      std::swap(t0, t1);
      s = 1;
    }
    if (t0 > enter) {
      enter = t0;
      axis = i;
      sign = s;
    }
    leave = std::min(leave, t1);
    if (enter > leave) return -1;
  }
  if (axis < 0 || enter <= 0 || enter > 1) return -1;
  btVector3 n(0, 0, 0);
  n[axis] = sign;
  normal = basis * n;
  return enter;
}

// Walks the broadphase like Bullet's own ray test, but answers static boxes (the ground, the
// walls) with the slab test above instead of the general convex cast, which costs more than
// a whole mesh's ray test; everything else goes to Bullet's per-object ray test.
struct RayWalk : btBroadphaseRayCallback {
  btVector3 from, to;
  btTransform fromT, toT;
  RayCallback& result;
  bool analyticBoxes;

  RayWalk(const btVector3& f, const btVector3& t, RayCallback& r, bool boxes)
      : from(f), to(t), result(r), analyticBoxes(boxes) {
    fromT.setIdentity();
    fromT.setOrigin(f);
    toT.setIdentity();
    toT.setOrigin(t);
  }

  // What the broadphase's own walk down its tree needs; a ray near recent rays does without.
  void PrepareTreeWalk() {
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? BT_LARGE_FLOAT : btScalar(1) / dir[i];
    m_signs[0] = m_rayDirectionInverse[0] < 0;
    m_signs[1] = m_rayDirectionInverse[1] < 0;
    m_signs[2] = m_rayDirectionInverse[2] < 0;
    m_lambda_max = dir.dot(to - from);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    if (result.m_closestHitFraction == btScalar(0)) return false; // nothing can come closer
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!result.needsCollision(object->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = object->getCollisionShape();
    if (analyticBoxes && shape->getShapeType() == BOX_SHAPE_PROXYTYPE && object->isStaticObject()) {
      btVector3 normal;
      const btScalar f = RayBoxFraction(from, to, object->getWorldTransform(),
                                        static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), normal);
      if (f > 0 && f < result.m_closestHitFraction) {
        btCollisionWorld::LocalRayResult hit(object, nullptr, normal, f);
        result.addSingleResult(hit, true);
      }
      return true;
    }
    btCollisionWorld::rayTestSingle(fromT, toT, object, shape, object->getWorldTransform(), result);
    return true;
  }
};

// Gathers the static objects (no body: walls, ground, zones, the road) whose bounds meet a box.
struct StaticGather : btBroadphaseAabbCallback {
  std::vector<btCollisionObject*>& out;
  explicit StaticGather(std::vector<btCollisionObject*>& o) : out(o) {}
  bool process(const btBroadphaseProxy* proxy) override {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    const ObjectInfo* info = InfoOf(object);
    if (info && !info->body) out.push_back(object);
    return true;
  }
};

struct TriangleGather : btTriangleCallback {
  std::vector<NearTriangle>& out;
  explicit TriangleGather(std::vector<NearTriangle>& o) : out(o) {}
  void processTriangle(btVector3* t, int part, int index) override {
    NearTriangle n;
    n.corners[0] = t[0];
    n.corners[1] = t[1];
    n.corners[2] = t[2];
    n.min = t[0];
    n.max = t[0];
    for (int k = 1; k < 3; ++k) {
      n.min.setMin(t[k]);
      n.max.setMax(t[k]);
    }
    const btVector3 pad(btScalar(0.05), btScalar(0.05), btScalar(0.05)); // beyond Bullet's edge tolerance
    n.min -= pad;
    n.max += pad;
    n.part = part;
    n.index = index;
    out.push_back(n);
  }
};

// Bullet's own triangle test (its ray callback), reporting as its world ray test does.
struct MeshRayHit : btTriangleRaycastCallback {
  btCollisionWorld::RayResultCallback& result;
  const btCollisionObject* object;
  const btTransform& place;
  MeshRayHit(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& r, const btCollisionObject* o)
      : btTriangleRaycastCallback(from, to, r.m_flags), result(r), object(o), place(o->getWorldTransform()) {}
  btScalar reportHit(const btVector3& normalLocal, btScalar fraction, int part, int index) override {
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = part;
    info.m_triangleIndex = index;
    btCollisionWorld::LocalRayResult hit(object, &info, place.getBasis() * normalLocal, fraction);
    return result.addSingleResult(hit, true);
  }
};

} // namespace

// The edge normals and reaches of NearTriangle, in double. Bullet takes a crossing point p
// when, for each edge (a, b), ((a - p) x (b - p)) . N >= -1e-4 |N|^2 with N = (v1 - v0) x
// (v2 - v0); that is (p - a) . (N x (b - a)) >= -1e-4 |N|^2, or, along the unit inward normal,
// a signed distance past the edge of at most 1e-4 |N| / |b - a|. Thin slivers, whose float
// normal Bullet computes only roughly, are not judged.
void NearTriangle::WorkOutEdges() {
  double v[3][3], largest = 0;
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c) {
      v[k][c] = double(corners[k][c]);
      largest = std::max(largest, std::abs(v[k][c]));
    }
  double e[3][3]; // edge i runs from corner i to corner i + 1
  double len2[3];
  for (int i = 0; i < 3; ++i) {
    const double* a = v[i];
    const double* b = v[(i + 1) % 3];
    for (int c = 0; c < 3; ++c) e[i][c] = b[c] - a[c];
    len2[i] = e[i][0] * e[i][0] + e[i][1] * e[i][1] + e[i][2] * e[i][2];
  }
  // N = (v1 - v0) x (v2 - v0) = e0 x -e2
  const double n[3] = {e[2][1] * e[0][2] - e[2][2] * e[0][1], e[2][2] * e[0][0] - e[2][0] * e[0][2],
                       e[2][0] * e[0][1] - e[2][1] * e[0][0]};
  const double area2 = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]); // twice the area
  const double longest2 = std::max(len2[0], std::max(len2[1], len2[2]));
  edges = Edges::TooThin;
  if (!(area2 > 1e-2 * longest2) || !std::isfinite(largest)) return;
  // Rounding, of Bullet's test and of this one, is far below this at a track's sizes.
  const double slack = 1e-3 + 4e-6 * largest;
  // The longest edge first: it is the diagonal of a quad, the one that tells its halves apart.
  const int first = len2[0] >= len2[1] && len2[0] >= len2[2] ? 0 : len2[1] >= len2[2] ? 1 : 2;
  for (int k = 0; k < 3; ++k) {
    const int i = (first + k) % 3;
    const double* a = v[i];
    const double* d = e[i];
    const double length = std::sqrt(len2[i]);
    const double unit = 1 / (area2 * length); // |N x edge| = |N| |edge|
    const double inward[3] = {(n[1] * d[2] - n[2] * d[1]) * unit, (n[2] * d[0] - n[0] * d[2]) * unit,
                              (n[0] * d[1] - n[1] * d[0]) * unit};
    const double tolerance = 1e-4 * area2 / length;
    edgeNormal[k] = btVector3(btScalar(inward[0]), btScalar(inward[1]), btScalar(inward[2]));
    edgeReach[k] = btScalar(a[0] * inward[0] + a[1] * inward[1] + a[2] * inward[2] - tolerance - slack);
  }
  edges = Edges::Judged;
}

namespace {

bool Overlaps(const btVector3& aMin, const btVector3& aMax, const btVector3& bMin, const btVector3& bMax) {
  return aMin.x() <= bMax.x() && aMax.x() >= bMin.x() && aMin.y() <= bMax.y() && aMax.y() >= bMin.y() &&
         aMin.z() <= bMax.z() && aMax.z() >= bMin.z();
}

bool Inside(const btVector3& min, const btVector3& max, const RayNeighbourhood& n) {
  return min.x() >= n.min.x() && min.y() >= n.min.y() && min.z() >= n.min.z() && max.x() <= n.max.x() &&
         max.y() <= n.max.y() && max.z() <= n.max.z();
}

// Rays no longer than this (m, along each axis) use a neighbourhood; it reaches this far
// around the ray that gathered it, so a car's four wheels share one for many steps.
constexpr btScalar kNeighbourhoodRay = 8;
constexpr btScalar kNeighbourhoodMargin = 6;

} // namespace

RayNeighbourhood* PhysicsWorld::Impl::NeighbourhoodFor(const btVector3& rayMin, const btVector3& rayMax) {
  const btVector3 extent = rayMax - rayMin;
  if (extent.x() > kNeighbourhoodRay || extent.y() > kNeighbourhoodRay || extent.z() > kNeighbourhoodRay) return nullptr;
  for (RayNeighbourhood& n : neighbourhoods)
    if (n.epoch == staticEpoch && Inside(rayMin, rayMax, n)) return &n;
  RayNeighbourhood& n = neighbourhoods[nextNeighbourhood];
  nextNeighbourhood = (nextNeighbourhood + 1) % (sizeof neighbourhoods / sizeof neighbourhoods[0]);
  const btVector3 margin(kNeighbourhoodMargin, kNeighbourhoodMargin, kNeighbourhoodMargin);
  n.min = rayMin - margin;
  n.max = rayMax + margin;
  n.epoch = staticEpoch;
  n.statics.clear();
  StaticGather gather(n.statics);
  world->getBroadphase()->aabbTest(n.min, n.max, gather);
  // The road: its triangles in the box, so that a ray meets a few dozen of them instead of
  // walking the mesh's whole tree.
  n.meshOf.assign(n.statics.size(), -1);
  size_t meshes = 0;
  for (size_t i = 0; i < n.statics.size(); ++i) {
    const btCollisionObject* o = n.statics[i];
    if (o->getCollisionShape()->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) continue;
    if (n.meshes.size() <= meshes) n.meshes.emplace_back();
    std::vector<NearTriangle>& tris = n.meshes[meshes];
    tris.clear();
    btVector3 localMin, localMax;
    btTransformAabb(n.min, n.max, 0, o->getWorldTransform().inverse(), localMin, localMax);
    TriangleGather collect(tris);
    static_cast<const btBvhTriangleMeshShape*>(o->getCollisionShape())->processAllTriangles(&collect, localMin, localMax);
    n.meshOf[i] = int(meshes++);
  }
  return &n;
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, RaycastHit& hit,
                           bool hitTriggers) const {
  const float length = glm::length(direction);
  if (!Finite(origin) || !(length > 1e-12f) || !std::isfinite(length) || !(maxDistance > 0) || mask == 0) return false;
  const float distance = std::min(maxDistance, kMaxRayLength);
  const Vec3 dir = direction / length;
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * distance);
  RayCallback cb;
  // The GJK cast keeps long rays against spheres (and boxes riding on bodies) exact to well
  // under a millimetre; static boxes are answered exactly by the slab test.
  cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  cb.mask = mask;
  cb.hitTriggers = hitTriggers;
  RayWalk walk(from, to, cb, analyticBoxRays);
  Impl& w = *impl_;
  btVector3 rayMin = from, rayMax = from;
  rayMin.setMin(to);
  rayMax.setMax(to);
  if (RayNeighbourhood* n = w.NeighbourhoodFor(rayMin, rayMax)) {
    // The same objects the broadphase walk would meet: the nearby statics, then whatever
    // moves (bodies and the triggers riding them). The closest hit wins either way.
    // Once something is hit, only what lies before that hit can come closer: the bounds of
    // the ray up to there (a centimetre wider for rounding) leave out what lies beyond.
    btVector3 reachMin = rayMin, reachMax = rayMax;
    btScalar reachFraction = 1;
    auto visit = [&](btCollisionObject* o) {
      const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
      if (!proxy) return true;
      if (cb.m_closestHitFraction < reachFraction) {
        reachFraction = cb.m_closestHitFraction;
        const btVector3 end = from + (to - from) * reachFraction, pad(btScalar(0.01), btScalar(0.01), btScalar(0.01));
        reachMin = from;
        reachMin.setMin(end);
        reachMax = from;
        reachMax.setMax(end);
        reachMin -= pad;
        reachMax += pad;
      }
      return !Overlaps(reachMin, reachMax, proxy->m_aabbMin, proxy->m_aabbMax) || walk.process(proxy);
    };
    // A mesh: its nearby triangles through Bullet's own triangle test, in its own axes.
    auto visitMesh = [&](btCollisionObject* o, std::vector<NearTriangle>& tris) {
      const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
      if (!proxy || !Overlaps(rayMin, rayMax, proxy->m_aabbMin, proxy->m_aabbMax)) return true;
      if (cb.m_closestHitFraction == btScalar(0)) return false;
      if (!cb.needsCollision(o->getBroadphaseHandle())) return true;
      const btTransform toLocal = o->getWorldTransform().inverse();
      const btVector3 localFrom = toLocal * from, localTo = toLocal * to;
      btVector3 localMin = localFrom, localMax = localFrom;
      localMin.setMin(localTo);
      localMax.setMax(localTo);
      MeshRayHit test(localFrom, localTo, cb, o);
      test.m_hitFraction = cb.m_closestHitFraction;
      const btVector3 centre = (localMin + localMax) * btScalar(0.5), half = (localMax - localMin) * btScalar(0.5);
      for (NearTriangle& t : tris) {
        if (!Overlaps(localMin, localMax, t.min, t.max) || (w.judgeEdges && t.OutsideAnEdge(centre, half))) continue;
        btVector3 corners[3] = {t.corners[0], t.corners[1], t.corners[2]};
        test.processTriangle(corners, t.part, t.index);
      }
      return true;
    };
    bool more = true;
    for (size_t i = 0; more && i < n->statics.size(); ++i)
      more = n->meshOf[i] >= 0 && analyticBoxRays ? visitMesh(n->statics[i], n->meshes[size_t(n->meshOf[i])])
                                                  : visit(n->statics[i]);
    for (size_t i = 0; more && i < w.bodies.size(); ++i) {
      BodyRec& b = *w.bodies[i];
      if (b.inWorld) more = visit(b.body.get());
      for (size_t k = 0; more && k < b.triggers.size(); ++k)
        if (b.triggers[k]->objectInWorld) more = visit(b.triggers[k]->object.get());
    }
  } else {
    walk.PrepareTreeWalk();
    w.world->getBroadphase()->rayTest(from, to, walk);
  }
  if (!cb.collider) return false;
  hit.collider = cb.collider->component;
  hit.layer = cb.collider->layer;
  hit.distance = cb.m_closestHitFraction * distance;
  hit.point = origin + dir * hit.distance;
  Vec3 n = FromBt(cb.normal);
  hit.normal = glm::length(n) > 1e-12f ? glm::normalize(n) : -dir;
  return true;
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    engine_.log.Error("[physics] IgnoreLayerCollision(" + std::to_string(a) + ", " + std::to_string(b) +
                      "): layers run from 0 to 31; nothing changed");
    return;
  }
  LayerMask* m = impl_->layerMasks;
  if (ignore) {
    m[a] &= ~LayerBit(b);
    m[b] &= ~LayerBit(a);
  } else {
    m[a] |= LayerBit(b);
    m[b] |= LayerBit(a);
  }
  impl_->RefreshAllFilters();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (impl_->layerMasks[a] & LayerBit(b)) == 0;
}

} // namespace cs
