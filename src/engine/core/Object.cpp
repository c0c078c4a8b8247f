/*
 * Keeps a tree of placements, works out world values from local ones on demand, and passes
 * activation down the same tree. A write to a transform takes a fresh stamp and notifies listeners
 * below it, while world matrices and rotations are recomputed only when read and found stale.
 * Parent links also decide whether an object is active, so reparenting ends with an activation
 * refresh. Components reach the engine, its scheduler and its log through the object that owns
 * them.
 */
#include "engine/core/Object.h"

#include <algorithm>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"

namespace cs {

// --- Transform -------------------------------------------------------------------------

namespace {
// One counter serves all transforms, so stamps taken from different objects can be compared by
// size.
uint64_t gChainStamps = 0; // the last stamp handed out
} // namespace

uint64_t Transform::NextStamp() { return ++gChainStamps; }

void Transform::Changed() {
  ++version_;
  Stamp(++gChainStamps);
}

// Stamps only rise, so the newest on the chain is the one a walk down the subtree at each
// write would have left here.
void Transform::Stamp(uint64_t stamp) {
  ownStamp_ = stamp;
  Notify();
}

// Takes the largest stamp from here up to the root: own 5, parent 9, grandparent 7 gives 9. A
// parent's write therefore shows here without touching the children.
uint64_t Transform::chainStamp() const {
  uint64_t s = ownStamp_;
  for (const Transform* t = parent_; t; t = t->parent_) s = std::max(s, t->ownStamp_);
  return s;
}

void Transform::Notify() {
  // listened_ counts the listeners on this transform and below it, so zero lets the walk skip the
  // whole subtree.
  if (listened_ == 0) return;
  if (listener_) listener_->TransformChanged(*this);
  for (Transform* c : children_) c->Notify();
}

void Transform::SetListener(TransformListener* listener) {
  // The delta is +1 when a listener is added, -1 when removed and 0 when one replaces another. It
  // must be worked out before listener_ is overwritten.
  AddListened(int(listener != nullptr) - int(listener_ != nullptr));
  listener_ = listener;
}

void Transform::AddListened(int delta) {
  if (delta == 0) return;
  for (Transform* t = this; t; t = t->parent_) t->listened_ = unsigned(int(t->listened_) + delta);
}

void Transform::Detach() {
  if (!parent_) return;
  // What the chain gave stays this subtree's floor: leaving a parent alone is not a write.
  ownStamp_ = chainStamp();
  const int mine = int(listened_);
  // The old ancestors give up this subtree's listeners while parent_ still leads to them.
  if (mine) parent_->AddListened(-mine);
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  parent_ = nullptr;
}

// Looks at direct children only and returns the first match, or null.
Transform* Transform::Find(const std::string& childName) const {
  for (Transform* c : children_)
    if (c->gameObject().name == childName) return c;
  return nullptr;
}

namespace {
// World matrices and rotations draw serials from this one counter. Zero means nothing has been
// kept yet, or no parent.
uint64_t gKeptSerials = 0;
// Compares bits, not values: an unchanged NaN counts as equal, while 0 and -0 count as different
// and merely cost a recompute.
template <class T> bool SameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
} // namespace

// The kept values are the products the chain always gave, in the same order: keeping them
// changes no bit of a result.
const Mat4& Transform::World() const {
  const uint64_t from = parent_ ? parent_->WorldSerial() : 0;
  const Vec3& p = localPosition;
  const Quat& r = localRotation;
  const Vec3& s = localScale;
  // Serials are unique across transforms, so a new parent is noticed as surely as a parent that
  // moved.
  if (worldKept_.serial == 0 || worldKept_.from != from || !SameBits(keptPosition_, p) || !SameBits(keptRotation_, r) ||
      !SameBits(keptScale_, s)) {
    Mat4 local = glm::translate(Mat4(1.0f), p) * glm::mat4_cast(r) * glm::scale(Mat4(1.0f), s);
    world_ = parent_ ? parent_->world_ * local : local;
    keptPosition_ = p;
    keptRotation_ = r;
    keptScale_ = s;
    worldKept_ = {++gKeptSerials, from};
  }
  return world_;
}

const Mat4& Transform::WorldInverse() const {
  const Mat4& m = World();
  // The inverse is tied to the serial of the matrix it came from, so repeated reads invert once
  // per change.
  if (inverseOf_ != worldKept_.serial) {
    worldInverse_ = glm::inverse(m);
    inverseOf_ = worldKept_.serial;
  }
  return worldInverse_;
}

// Follows rotations alone, so moving or scaling an ancestor leaves the kept value valid. The
// recursive call refreshes the parent first, which is why its worldRotation_ can be read directly
// below.
uint64_t Transform::RotationSerial() const {
  const uint64_t from = parent_ ? parent_->RotationSerial() : 0;
  const Quat& r = localRotation;
  if (rotationKept_.serial == 0 || rotationKept_.from != from || !SameBits(keptRotationForRotation_, r)) {
    worldRotation_ = parent_ ? parent_->worldRotation_ * r : r;
    keptRotationForRotation_ = r;
    rotationKept_ = {++gKeptSerials, from};
  }
  return rotationKept_.serial;
}

Mat4 Transform::localToWorld() const { return World(); }

Vec3 Transform::position() const {
  return parent_ ? Vec3(parent_->World() * Vec4(localPosition, 1.0f)) : localPosition.value();
}

Quat Transform::rotation() const {
  if (!parent_) return localRotation.value();
  RotationSerial();
  return worldRotation_;
}

// Multiplies scales axis by axis and ignores rotation: parent (2, 1, 1) and local (3, 1, 1) give
// (6, 1, 1).
Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale : localScale.value(); }

void Transform::SetPosition(Vec3 world) {
  localPosition.Raw() = parent_ ? Vec3(parent_->WorldInverse() * Vec4(world, 1.0f)) : world;
  Changed();
}

void Transform::SetRotation(Quat world) {
  // Solves parent * local = world for local; normalizing keeps rounding errors from building up in
  // the quaternion.
  localRotation.Raw() = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
  Changed();
}

// One write, one stamp of the subtree: neither half reads what the other writes.
void Transform::SetPositionAndRotation(Vec3 world, Quat rot) {
  localPosition.Raw() = parent_ ? Vec3(parent_->WorldInverse() * Vec4(world, 1.0f)) : world;
  localRotation.Raw() = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * rot : rot);
  Changed();
}

Vec3 Transform::TransformPoint(Vec3 local) const { return Vec3(World() * Vec4(local, 1.0f)); }

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  return Vec3(WorldInverse() * Vec4(world, 1.0f));
}

// Multiplying on the right turns about the transform's own axes, on the left about the world's.
void Transform::Rotate(Vec3 axis, float degrees, bool selfSpace) {
  Quat q = AngleAxis(degrees, axis);
  if (selfSpace)
    localRotation.Raw() = glm::normalize(localRotation * q);
  else
    SetRotation(q * rotation());
  Changed();
}

// A null parent makes this a root. Without keepWorld the local values stay, so the object takes
// its place relative to the new parent.
void Transform::SetParent(Transform* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  // World values must be read before Detach(), while the old chain still defines them.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  Detach();
  parent_ = newParent;
  if (parent_) {
    parent_->children_.push_back(this);
    // The new ancestors take over the listener count that Detach() removed from the old ones.
    if (listened_) parent_->AddListened(int(listened_));
  }
  if (keepWorld) {
    SetPosition(wp);
    SetRotation(wr);
    Vec3 ps = parent_ ? parent_->lossyScale() : vec3::one;
    // World scale 6 under a parent scale of 2 stores 3. An axis where the parent's scale is 0
    // stores the world scale itself, avoiding a division by zero.
    localScale.Raw() = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
  }
  Changed();
  // A root has no parent to switch it off, so it is treated as having an active one.
  object_->RefreshActive(parent_ ? parent_->gameObject().activeInHierarchy() : true);
}

// --- Component -------------------------------------------------------------------------

Transform& Component::transform() const { return object_->transform(); }
Engine& Component::engine() const { return object_->engine(); }
const std::string& Component::name() const { return object_->name; }

void Component::MarkIdle(uint8_t pass) {
  idle_ |= pass;
  Engine& e = object_->engine();
  // Pass bits accumulate both on the component and under its runtime type in the engine.
  e.idleClasses_[std::type_index(typeid(*this))] |= pass;
  ++e.idleMarks_;
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // The flag is stored even when no callback can run yet.
  if (!object_->activeInHierarchy() || !awoken_ || destroyed_) return;
  if (on && !enableDelivered_) {
    // Set before the callback, so a component that disables itself inside OnEnable() still gets
    // its matching OnDisable().
    enableDelivered_ = true;
    OnEnable();
    if (!started_) engine().pendingStart_.push_back(this);
  } else if (!on && enableDelivered_) {
    enableDelivered_ = false;
    OnDisable();
  }
}

RoutineId Component::StartRoutine(Routine routine) {
  // Deactivation stops a component's routines, so an inactive object cannot start one either:
  // it would run on while nothing of its object does. The routine is dropped unrun.
  if (!object_->activeInHierarchy()) {
    engine().log.Warning("Routine not started: '" + object_->name + "' is inactive");
    return 0;
  }
  return engine().scheduler.Start(this, std::move(routine));
}
void Component::StopRoutine(RoutineId id) { engine().scheduler.Stop(id); }
void Component::StopAllRoutines() { engine().scheduler.StopAll(this); }
void Component::InvokeRepeating(std::function<void()> fn, float delay, float period) {
  engine().scheduler.AddSchedule(this, std::move(fn), delay, period);
}
void Component::CancelInvoke() { engine().scheduler.CancelSchedules(this); }

// --- GameObject ------------------------------------------------------------------------

GameObject::GameObject(Engine& e, std::string n) : name(std::move(n)), engine_(&e) { transform_.object_ = this; }

GameObject::~GameObject() = default;

// Only the root's flag counts; one set on a child has no effect while it has a parent.
bool GameObject::SurvivesLoads() const {
  const Transform* t = &transform_;
  while (t->parent()) t = t->parent();
  return t->gameObject().survivesLoads_;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // The owner is set before registration because transform(), engine() and name() all go through
  // object_.
  raw->object_ = this;
  components_.push_back(std::move(c));
  ForgetLookups();
  engine_->Register(raw);
}

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  Transform* p = transform_.parent();
  RefreshActive(p ? p->gameObject().activeInHierarchy() : true);
}

// Stops at an object whose result is unchanged, since its children depend on nothing else from
// above. Switching on a child of an inactive parent gives false && true, so nothing runs until the
// parent is activated.
void GameObject::RefreshActive(bool parentActive) {
  bool now = parentActive && activeSelf_;
  if (now != activeInHierarchy_) {
    // Updated before the callbacks, so they already see the new state.
    activeInHierarchy_ = now;
    // Index loop: a callback may add components to this object.
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (c->destroyed_) continue;
      if (now)
        engine_->OnBecameActive(c);
      else
        engine_->OnBecameInactive(c);
    }
    auto kids = transform_.children();
    // Children follow this object's own components and receive the flag as it stands now, which a
    // callback may have changed since.
    for (Transform* k : kids) k->gameObject().RefreshActive(activeInHierarchy_);
  }
}

} // namespace cs
