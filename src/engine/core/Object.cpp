#include "engine/core/Object.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"

namespace cs {

// --- Transform -------------------------------------------------------------------------

namespace {
uint64_t gChainStamps = 0; // the last stamp handed out
} // namespace

uint64_t Transform::NextStamp() { return ++gChainStamps; }

void Transform::Changed() {
  ++version_;
  Stamp(++gChainStamps);
}

void Transform::Stamp(uint64_t stamp) {
  chainStamp_ = stamp;
  if (listener_) listener_->TransformChanged(*this);
  for (Transform* c : children_) c->Stamp(stamp);
}

Transform* Transform::Find(const std::string& childName) const {
  for (Transform* c : children_)
    if (c->gameObject().name == childName) return c;
  return nullptr;
}

Mat4 Transform::localToWorld() const {
  Mat4 local = glm::translate(Mat4(1.0f), localPosition) * glm::mat4_cast(localRotation) *
               glm::scale(Mat4(1.0f), localScale);
  return parent_ ? parent_->localToWorld() * local : local;
}

Vec3 Transform::position() const {
  return parent_ ? Vec3(parent_->localToWorld() * Vec4(localPosition, 1.0f)) : localPosition.value();
}

Quat Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation : localRotation.value(); }

Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale : localScale.value(); }

void Transform::SetPosition(Vec3 world) {
  localPosition.Raw() = parent_ ? Vec3(glm::inverse(parent_->localToWorld()) * Vec4(world, 1.0f)) : world;
  Changed();
}

void Transform::SetRotation(Quat world) {
  localRotation.Raw() = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
  Changed();
}

void Transform::SetPositionAndRotation(Vec3 world, Quat rot) {
  SetPosition(world);
  SetRotation(rot);
}

Vec3 Transform::TransformPoint(Vec3 local) const { return Vec3(localToWorld() * Vec4(local, 1.0f)); }

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  return Vec3(glm::inverse(localToWorld()) * Vec4(world, 1.0f));
}

void Transform::Rotate(Vec3 axis, float degrees, bool selfSpace) {
  Quat q = AngleAxis(degrees, axis);
  if (selfSpace)
    localRotation.Raw() = glm::normalize(localRotation * q);
  else
    SetRotation(q * rotation());
  Changed();
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) {
    SetPosition(wp);
    SetRotation(wr);
    Vec3 ps = parent_ ? parent_->lossyScale() : vec3::one;
    localScale.Raw() = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
  }
  Changed();
  object_->RefreshActive(parent_ ? parent_->gameObject().activeInHierarchy() : true);
}

// --- Component -------------------------------------------------------------------------

Transform& Component::transform() const { return object_->transform(); }
Engine& Component::engine() const { return object_->engine(); }
const std::string& Component::name() const { return object_->name; }

void Component::MarkIdle(uint8_t pass) {
  idle_ |= pass;
  ++object_->engine().idleMarks_;
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (!object_->activeInHierarchy() || !awoken_ || destroyed_) return;
  if (on && !enableDelivered_) {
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

bool GameObject::SurvivesLoads() const {
  const Transform* t = &transform_;
  while (t->parent()) t = t->parent();
  return t->gameObject().survivesLoads_;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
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

void GameObject::RefreshActive(bool parentActive) {
  bool now = parentActive && activeSelf_;
  if (now != activeInHierarchy_) {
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
    for (Transform* k : kids) k->gameObject().RefreshActive(activeInHierarchy_);
  }
}

} // namespace cs
