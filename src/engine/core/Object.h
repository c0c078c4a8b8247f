#pragma once
// Objects, transforms and components: the scene graph every component lives in.
//
//   Transform   local position / rotation / scale, parent and ordered children
//   GameObject  name, tag, layer, active flag, transform, components
//   Component   base of every behaviour; lifecycle callbacks, routines, schedules
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Watched.h"

namespace cs {

class Engine;
class GameObject;
class Component;
class Collider;
struct Collision;
class Transform;

// Told when a transform's placement may have changed: it or one above it was written (a
// setter, Touch, a whole-value write to a local field) or re-parented, or its object's layer
// was written. The physics world listens on the transforms that carry colliders.
class TransformListener {
public:
  virtual void TransformChanged(Transform& t) = 0;

protected:
  ~TransformListener() = default;
};

class Transform {
public:
  // Writes are seen (see Watched.h): write whole values, or Touch() after writing a part.
  Watched<Vec3, Transform> localPosition{this, Vec3(0, 0, 0)};
  Watched<Quat, Transform> localRotation{this, Quat(1, 0, 0, 0)};
  Watched<Vec3, Transform> localScale{this, Vec3(1, 1, 1)};

  Transform() = default;
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *object_; }
  Transform* parent() const { return parent_; }
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return int(children_.size()); }
  Transform* GetChild(int i) const { return (i >= 0 && i < childCount()) ? children_[size_t(i)] : nullptr; }
  Transform* Find(const std::string& childName) const; // direct children only
  // Re-parent; keepWorld keeps the world placement, otherwise the local values stay.
  void SetParent(Transform* newParent, bool keepWorld = true);

  // World placement, derived from the parents. The world matrix and rotation are kept while
  // nothing they were made from changed: children of a moving car read their places many
  // times a step.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  Mat4 localToWorld() const;
  void SetPosition(Vec3 world);
  void SetRotation(Quat world);
  void SetPositionAndRotation(Vec3 world, Quat rot);

  Vec3 forward() const { return rotation() * vec3::forward; }
  Vec3 right() const { return rotation() * vec3::right; }
  Vec3 up() const { return rotation() * vec3::up; }
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 InverseTransformDirection(Vec3 world) const { return glm::inverse(rotation()) * world; }
  // Rotate about an axis in the object's own axes (self) or the world's.
  void Rotate(Vec3 axis, float degrees, bool selfSpace = true);

  // Bumped on every write through the setters: lets physics see teleports.
  unsigned version() const { return version_; }
  void Touch() { Changed(); }
  // Changes whenever this transform or one above it is written through a setter (or
  // Touch) or re-parented: a static collider whose stamp and own local fields are as they
  // were has not moved, without a walk up its parents.
  // It is the newest write stamp on the chain up from here, worked out on reading: a write
  // then costs a walk only into the parts of the subtree that have listeners.
  uint64_t chainStamp() const;
  // One listener at most (the physics world's); null to stop.
  void SetListener(TransformListener* listener);
  TransformListener* listener() const { return listener_; }

private:
  friend class GameObject;
  friend class Engine;
  template <class, class, bool> friend class Watched;
  GameObject* object_ = nullptr;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  unsigned version_ = 0;
  uint64_t ownStamp_ = 0; // the stamp of this transform's own last write or re-parenting
  TransformListener* listener_ = nullptr;
  unsigned listened_ = 0; // listeners on this transform and below it
  void AddListened(int delta); // here and up the chain
  void Notify();              // tell the listeners here and below
  void Detach();              // leave the parent; the chain stamp and listener counts stay right
  // Kept world values. Each is checked on use against what it was made from (the local
  // fields, bit for bit, and the parent's kept value by its serial number), so a write of any
  // kind, a Touch-less part write included, or a new parent is seen.
  struct Kept {
    uint64_t serial = 0; // 0: nothing kept; else unique among all kept values
    uint64_t from = 0;   // the parent's serial it was made from (0: no parent)
  };
  mutable Mat4 world_{1.0f};
  mutable Mat4 worldInverse_{1.0f};
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable Vec3 keptPosition_{0, 0, 0}, keptScale_{1, 1, 1};
  mutable Quat keptRotation_{1, 0, 0, 0}, keptRotationForRotation_{1, 0, 0, 0};
  mutable Kept worldKept_, rotationKept_;
  mutable uint64_t inverseOf_ = 0; // the world serial worldInverse_ was made from
  const Mat4& World() const;
  uint64_t WorldSerial() const {
    World();
    return worldKept_.serial;
  }
  const Mat4& WorldInverse() const;
  uint64_t RotationSerial() const;
  void Changed(); // a setter wrote: new version, new stamp for the whole subtree
  void Stamp(uint64_t stamp);
  void FieldWritten() { Stamp(NextStamp()); } // a local field written directly
  static uint64_t NextStamp();
};

class Component {
public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject& gameObject() const { return *object_; }
  Transform& transform() const;
  Engine& engine() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;
  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;

  // Lifecycle, in the order the engine calls them. Override what you need. The base
  // FixedUpdate, Update and LateUpdate do nothing but tell the engine so, which then leaves
  // this component out of that pass: most components have no per-frame work, and a scene's
  // passes visit only those that do. An override never calls them.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() { MarkIdle(kIdleFixed); }
  virtual void Update() { MarkIdle(kIdleUpdate); }
  virtual void LateUpdate() { MarkIdle(kIdleLate); }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}

  // Routines run at once up to their first wait; they stop with the object's deactivation
  // or destruction, and one started while the object is inactive does not run at all (0 is
  // returned and a warning logged). Schedules (repeating calls) run in scaled game time
  // until cancelled or until the component is destroyed.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();
  void InvokeRepeating(std::function<void()> fn, float delay, float period);
  void CancelInvoke();

  const LifeToken& Life() const { return life_; }
  Ref<Component> ref() { return Ref<Component>(this); }

private:
  friend class GameObject;
  friend class Engine;
  static constexpr uint8_t kIdleFixed = 1, kIdleUpdate = 2, kIdleLate = 4;
  void MarkIdle(uint8_t pass);
  GameObject* object_ = nullptr;
  LifeToken life_ = std::make_shared<const char>(0);
  uint8_t idle_ = 0; // the passes whose base version ran: nothing to do there
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableDelivered_ = false; // OnEnable was called and OnDisable is owed
  bool destroyed_ = false;
  bool destroyRequested_ = false; // Destroy(component) was called; it goes at the end of the frame
};

class GameObject {
public:
  std::string name;
  std::string tag = "Untagged";
  Watched<int, GameObject> layer{this, 0}; // writes reach the physics world (Watched.h)

  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Engine& engine() const { return *engine_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool on);
  bool CompareTag(const std::string& t) const { return tag == t; }
  bool IsDestroyed() const { return destroyPending_; }

  // Objects marked so survive scene loads (with their children).
  void DontDestroyOnLoad() { survivesLoads_ = true; }
  bool SurvivesLoads() const;

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  // The first live component that is a T. Per-frame code asks the same few questions of
  // the same objects, so the last answers are kept (a dynamic_cast over every component
  // was a few percent of a headless frame); adding a component forgets them.
  template <class T> T* GetComponent() const {
    const void* key = &typeid(T);
    for (const Lookup& l : lookups_)
      if (l.key == key && (!l.owner || !l.owner->destroyed_)) return static_cast<T*>(l.found);
    Component* owner = nullptr;
    T* found = nullptr;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* p = dynamic_cast<T*>(c.get())) {
          owner = c.get();
          found = p;
          break;
        }
    Remember(key, owner, found);
    return found;
  }
  template <class T> std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
    return out;
  }
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  const LifeToken& Life() const { return life_; }
  Ref<GameObject> ref() { return Ref<GameObject>(this); }

private:
  friend class Engine;
  friend class Component;
  friend class Transform;
  template <class, class, bool> friend class Watched;
  GameObject(Engine& e, std::string n);
  void FieldWritten() { // the layer
    if (TransformListener* l = transform_.listener()) l->TransformChanged(transform_);
  }
  void Attach(std::unique_ptr<Component> c);
  void RefreshActive(bool parentActive);
  // Kept answers of GetComponent: the type asked for, the component found (null: none).
  struct Lookup {
    const void* key = nullptr;
    Component* owner = nullptr;
    void* found = nullptr;
  };
  void Remember(const void* key, Component* owner, void* found) const {
    lookups_[nextLookup_] = {key, owner, found};
    nextLookup_ = uint8_t((nextLookup_ + 1) % kLookups);
  }
  void ForgetLookups() { lookups_ = {}; }
  static constexpr int kLookups = 4;

  Engine* engine_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  LifeToken life_ = std::make_shared<const char>(0);
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool survivesLoads_ = false;
  bool destroyPending_ = false;
  mutable std::array<Lookup, kLookups> lookups_{};
  mutable uint8_t nextLookup_ = 0;
};

template <class T> T* Component::GetComponent() const { return object_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const {
  return object_->GetComponentInChildren<T>(inc);
}

template <class T> T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* p = GetComponent<T>()) return p;
  for (Transform* c : transform_.children())
    if (auto* p = c->gameObject().GetComponentInChildren<T>(includeInactive)) return p;
  return nullptr;
}

template <class T> std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_) return out;
  for (T* p : GetComponents<T>()) out.push_back(p);
  for (Transform* c : transform_.children())
    for (T* p : c->gameObject().GetComponentsInChildren<T>(includeInactive)) out.push_back(p);
  return out;
}

} // namespace cs
