/*
 * Runs the life cycle of objects, the scene loads and the frame loop. New components join the pass
 * lists and get Awake and OnEnable at once, or when the outermost batch closes; Start waits in a
 * queue that the frame drains between its phases. Destruction has two stages: callbacks run and
 * the dead are marked, then ProcessDestroyed clears the raw-pointer lists before it frees the
 * owning storage. A load requested by LoadScene waits until that sweep at the end of the frame is
 * done.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <cassert>

#include "engine/audio/AudioSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/EventSystem.h"

namespace cs {

// Defined for this one file only, so that the other sources compile the same in any checkout.
std::string DefaultDataDir() { return CS_DATA_DIR; }

// Each subsystem receives the engine while members declared after it are not yet constructed, so
// its constructor must not reach for those.
Engine::Engine(uint64_t seed)
    : random(seed), physics_(std::make_unique<PhysicsWorld>(*this)), ui_(std::make_unique<EventSystem>(*this)),
      audio_(std::make_unique<AudioSystem>(*this)) {}

Engine::~Engine() {
  // Tear down in reverse: every object gets its OnDisable/OnDestroy while the subsystems
  // they talk to still exist.
  pendingLoad_ = nullptr;
  // Roots are collected first because callbacks may change objectList_. Those already marked by
  // Destroy are left to ProcessDestroyed, which finds them in its queue.
  std::vector<GameObject*> roots;
  for (GameObject* o : objectList_)
    if (!o->transform().parent() && !o->destroyPending_) roots.push_back(o);
  for (GameObject* r : roots) DestroyNow(*r);
  ProcessDestroyed();
  scheduler.Clear();
  objects_.clear();
  // The services go last: components may still call them from OnDisable/OnDestroy above.
  context_.reset();
}

// --- objects -----------------------------------------------------------------------------

GameObject& Engine::CreateObject(std::string name, Transform* parent) {
  objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name))));
  GameObject& o = *objects_.back();
  objectList_.push_back(&o);
  if (parent) {
    // Copying the parent's active state means that an object made under an inactive parent starts
    // inactive, so Awake of its components waits for activation.
    o.transform_.parent_ = parent;
    parent->children_.push_back(&o.transform_);
    o.activeInHierarchy_ = parent->gameObject().activeInHierarchy();
  }
  return o;
}

// Parent and pose are set before the batch closes, so Awake and OnEnable already see both. Inside
// an outer batch those callbacks wait for that one to close.
GameObject& Engine::Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent) {
  BeginBatch();
  GameObject& root = t(*this);
  if (parent) root.transform().SetParent(parent, false);
  root.transform().SetPositionAndRotation(position, rotation);
  EndBatch();
  return root;
}

GameObject& Engine::Instantiate(const Template& t, Transform* parent) {
  BeginBatch();
  GameObject& root = t(*this);
  if (parent) root.transform().SetParent(parent, false);
  EndBatch();
  return root;
}

// Looks up the exact dynamic class, so a derived class does not inherit the bits of its base. The
// component must be fully constructed, or typeid would name a base class.
uint8_t Engine::IdleClassBits(const Component* c) const {
  if (idleClasses_.empty()) return 0;
  auto it = idleClasses_.find(std::type_index(typeid(*c)));
  return it == idleClasses_.end() ? 0 : it->second;
}

void Engine::Register(Component* c) {
  components_.push_back(c);
  const uint8_t idle = IdleClassBits(c);
  if (!(idle & Component::kIdleFixed)) fixedPass_.push_back(c);
  if (!(idle & Component::kIdleUpdate)) updatePass_.push_back(c);
  if (!(idle & Component::kIdleLate)) latePass_.push_back(c);
  if (batchDepth_ > 0)
    pendingAwake_.push_back(c);
  else
    DeliverAwakeEnable(c);
}

void Engine::EndBatch() {
  assert(batchDepth_ > 0 && "EndBatch without BeginBatch");
  // Only the outermost close delivers: an Instantiate inside a scene builder takes the depth from
  // 2 to 1 and returns here.
  if (--batchDepth_ > 0) return;
  // Callbacks may create more objects; keep draining until nothing is left. A callback may
  // also destroy an object of this batch at once: `batch` still points at its components,
  // which therefore stay allocated (marked destroyed) until the drain is over.
  ++holdFrees_;
  while (!pendingAwake_.empty()) {
    // The swap keeps the walked list apart from pendingAwake_, which a callback may fill and drain
    // through a batch of its own.
    std::vector<Component*> batch;
    batch.swap(pendingAwake_);
    for (Component* c : batch)
      if (!c->destroyed_) DeliverAwakeEnable(c);
  }
  --holdFrees_;
}

void Engine::DeliverAwakeEnable(Component* c) {
  if (!c->object_->activeInHierarchy() || c->destroyed_) return; // Awake waits for activation
  ++holdFrees_; // an Awake that destroys its own object at once must not free `c` under us
  // Each flag is set before its callback, so a nested delivery for the same component cannot run
  // the callback twice.
  if (!c->awoken_) {
    c->awoken_ = true;
    c->Awake();
  }
  // Everything is checked again because Awake may have disabled, deactivated or destroyed the
  // component.
  if (c->enabled_ && !c->enableDelivered_ && !c->destroyed_ && c->object_->activeInHierarchy()) {
    c->enableDelivered_ = true;
    c->OnEnable();
    if (!c->started_) pendingStart_.push_back(c);
  }
  --holdFrees_;
}

// A component still waiting in an open batch is left to the drain; waking it here would run Awake
// before its tree is wired.
void Engine::OnBecameActive(Component* c) {
  if (batchDepth_ > 0 && std::find(pendingAwake_.begin(), pendingAwake_.end(), c) != pendingAwake_.end()) return;
  DeliverAwakeEnable(c);
}

// OnDisable runs only if OnEnable was delivered, which keeps the two paired.
void Engine::OnBecameInactive(Component* c) {
  if (c->enableDelivered_) {
    c->enableDelivered_ = false;
    c->OnDisable();
  }
  scheduler.StopAll(c); // routines stop with their object's deactivation
}

// A Start that brings in new components fills the queue again, and the outer loop starts those in
// the same call.
void Engine::RunPendingStarts() {
  while (!pendingStart_.empty()) {
    std::vector<Component*> batch;
    batch.swap(pendingStart_);
    for (Component* c : batch) {
      // A component queued twice is started once. One that is inactive now drops out, and its next
      // activation queues it again because started_ is still false.
      if (c->destroyed_ || c->started_ || !c->isActiveAndEnabled()) continue;
      c->started_ = true;
      c->Start();
    }
  }
}

void Engine::Destroy(GameObject& o) {
  if (o.destroyPending_) return;
  o.destroyPending_ = true;
  destroyQueue_.push_back(&o);
}

// The request hides the component from the finds at once, but it keeps receiving its frame
// callbacks until ProcessDestroyed handles the queue.
void Engine::Destroy(Component& c) {
  if (c.destroyed_ || c.destroyRequested_) return;
  c.destroyRequested_ = true;
  componentDestroyQueue_.push_back(&c);
}

// This also empties both destroy queues, so whatever was queued earlier in the frame goes now too.
void Engine::DestroyImmediate(GameObject& o) {
  DestroyNow(o);
  ProcessDestroyed();
}

// Runs the callbacks and marks the tree dead, but frees nothing; ProcessDestroyed does that later.
void Engine::DestroyNow(GameObject& o) {
  o.destroyPending_ = true;
  // Children first, so a parent's OnDestroy still sees itself whole but its children gone.
  auto kids = o.transform().children();
  // `kids` is a copy, since every child detaches itself from this object during its own
  // DestroyNow.
  for (Transform* k : kids) DestroyNow(k->gameObject());
  for (auto& up : o.components_) {
    Component* c = up.get();
    if (c->destroyed_) continue;
    if (c->enableDelivered_) {
      c->enableDelivered_ = false;
      c->OnDisable();
    }
    // A component that never had Awake gets no OnDestroy either.
    if (c->awoken_) c->OnDestroy();
    c->destroyed_ = true;
    scheduler.StopAll(c);
    scheduler.CancelSchedules(c);
    c->life_.reset();
  }
  o.transform_.Detach();
  // An empty life_ is the mark of a dead object that the sweeps and Findable test.
  o.life_.reset();
  componentsDirty_ = true;
}

void Engine::ProcessDestroyed() {
  // OnDisable and OnDestroy may queue further destruction, so this repeats until both queues stay
  // empty.
  while (!componentDestroyQueue_.empty() || !destroyQueue_.empty()) {
    std::vector<Component*> cq;
    cq.swap(componentDestroyQueue_);
    for (Component* c : cq) {
      if (c->destroyed_) continue;
      if (c->enableDelivered_) {
        c->enableDelivered_ = false;
        c->OnDisable();
      }
      if (c->awoken_) c->OnDestroy();
      c->destroyed_ = true;
      scheduler.StopAll(c);
      scheduler.CancelSchedules(c);
      c->life_.reset();
      componentsDirty_ = true;
    }
    std::vector<GameObject*> q;
    q.swap(destroyQueue_);
    // With a parent and its child both queued, the parent's turn destroys the child as well; the
    // child's own turn then finds life_ empty and is skipped.
    for (GameObject* o : q)
      if (o->life_) DestroyNow(*o);
  }
  if (componentsDirty_) {
    componentsDirty_ = false;
    // The raw-pointer lists are cleared before any memory is freed, or they would dangle. erase_if
    // keeps the creation order of what remains.
    std::erase_if(components_, [](Component* c) { return c->destroyed_; });
    for (auto* pass : {&fixedPass_, &updatePass_, &latePass_})
      std::erase_if(*pass, [](Component* c) { return c->destroyed_; });
    std::erase_if(pendingStart_, [](Component* c) { return c->destroyed_; });
    std::erase_if(pendingAwake_, [](Component* c) { return c->destroyed_; });
    std::erase_if(objectList_, [](GameObject* o) { return !o->life_; });
    freesHeld_ = true;
  }
  // Inside a batch or a creation callback freesHeld_ stays set, and a later call outside them does
  // the freeing.
  if (!freesHeld_ || batchDepth_ > 0 || holdFrees_ > 0) return;
  freesHeld_ = false;
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return !o->life_; });
  // Destroyed components stay owned by objects that live on; drop them now.
  for (auto& o : objects_)
    if (std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroyed_; }) > 0)
      o->ForgetLookups();
}

bool Engine::Findable(const GameObject& o) const {
  if (!o.life_ || !o.activeInHierarchy()) return false;
  // A Destroy marks only the object asked for; its children go with it at the end of the frame.
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (t->gameObject().destroyPending_) return false;
  return true;
}

bool Engine::Findable(const Component& c) const {
  return !c.destroyed_ && !c.destroyRequested_ && c.enabled_ && Findable(*c.object_);
}

// The oldest findable match wins; an inactive or leaving object of the same name does not end the
// search.
GameObject* Engine::Find(const std::string& name) const {
  for (GameObject* o : objectList_)
    if (o->name == name && Findable(*o)) return o;
  return nullptr;
}

GameObject* Engine::FindWithTag(const std::string& tag) const {
  for (GameObject* o : objectList_)
    if (o->tag == tag && Findable(*o)) return o;
  return nullptr;
}

// --- scenes ------------------------------------------------------------------------------

void Engine::RegisterScene(const std::string& name, int buildIndex, SceneBuilder builder) {
  // Both vectors grow together, so one index serves a scene and its builder. Register scenes
  // before requesting a load, because pendingLoad_ points into sceneInfos_ and growth can move its
  // entries.
  sceneInfos_.push_back({name, buildIndex});
  sceneBuilders_.push_back(std::move(builder));
}

bool Engine::HasScene(const std::string& name) const { return FindScene(name) != nullptr; }

const SceneInfo* Engine::FindScene(const std::string& name) const {
  for (auto& s : sceneInfos_)
    if (s.name == name) return &s;
  return nullptr;
}

const SceneInfo* Engine::FindScene(int index) const {
  for (auto& s : sceneInfos_)
    if (s.buildIndex == index) return &s;
  return nullptr;
}

void Engine::LoadScene(const std::string& name) {
  const SceneInfo* s = FindScene(name);
  if (!s) {
    log.Error("Scene '" + name + "' is not registered; the load is ignored");
    return;
  }
  // The last valid request of a frame wins; an unknown name leaves an earlier request standing.
  pendingLoad_ = s;
}

void Engine::LoadScene(int buildIndex) {
  const SceneInfo* s = FindScene(buildIndex);
  if (!s) {
    log.Error("No scene has build index " + std::to_string(buildIndex) + "; the load is ignored");
    return;
  }
  pendingLoad_ = s;
}

void Engine::LoadSceneNow(const std::string& name) {
  const SceneInfo* s = FindScene(name);
  if (!s) {
    log.Error("Scene '" + name + "' is not registered; the load is ignored");
    return;
  }
  DoLoadScene(*s);
}

int Engine::SubscribeActiveSceneChanged(SceneChanged fn) {
  int token = nextToken_++;
  sceneChanged_.emplace_back(token, std::move(fn));
  return token;
}

void Engine::UnsubscribeActiveSceneChanged(int token) {
  std::erase_if(sceneChanged_, [token](auto& p) { return p.first == token; });
}

// `info` must be an element of sceneInfos_, because the builder's index comes from its address:
// the third entry gives 2. The old objects go before active_ changes, so their OnDestroy still
// sees the scene being left.
void Engine::DoLoadScene(const SceneInfo& info) {
  SceneInfo next = info;
  std::vector<GameObject*> roots;
  for (GameObject* o : objectList_)
    if (o->life_ && !o->transform().parent() && !o->SurvivesLoads()) roots.push_back(o);
  for (GameObject* r : roots) DestroyNow(*r);
  ProcessDestroyed();
  physics_->BeginScene(); // survivors keep their bodies and colliders in the world
  ui_->Reset();
  SceneInfo previous = active_;
  previous_ = previous;
  active_ = next;
  size_t index = size_t(&info - sceneInfos_.data());
  BeginBatch();
  sceneBuilders_[index](*this);
  EndBatch();
  // Iterating over a copy lets a subscriber subscribe or unsubscribe during the round.
  auto subscribers = sceneChanged_;
  for (auto& [token, fn] : subscribers) fn(previous, active_);
}

// --- frames ------------------------------------------------------------------------------

template <class F> void Engine::ForEachLive(std::vector<Component*>& pass, uint8_t idleBit, F&& f) {
  // Components added during the pass wait for their Start; index loop over the start size.
  const size_t n = pass.size();
  const uint64_t marks = idleMarks_;
  // The second bound matters when a callback's DestroyImmediate shrinks the pass.
  for (size_t i = 0; i < n && i < pass.size(); ++i) {
    Component* c = pass[i];
    if (c->started_ && !c->destroyed_ && c->enabled_ && c->object_->activeInHierarchy()) f(c);
  }
  // Those that turned out to have nothing to do here leave the pass, the rest keep their order.
  if (idleMarks_ != marks)
    std::erase_if(pass, [this, idleBit](Component* c) { return ((c->idle_ | IdleClassBits(c)) & idleBit) != 0; });
}

void Engine::Frame(float realDt) {
  time.unscaledDelta = realDt;
  time.unscaledTotal += realDt;
  // The cap applies before the scale: with a maximum of 0.1 and a timeScale of 0.5, a frame of 0.3
  // s gives 0.05.
  float dt = std::min(realDt, time.maximumDeltaTime) * time.timeScale;
  scheduler.frame = time.frames;
  scheduler.now = time.scaledTime;

  // 1. input
  if (backend_) backend_->PollInput(*this);
  ui_->Process(input.TakePointerEvents());
  ui_->ProcessKeys(input);
  RunPendingStarts();

  // 2. fixed steps
  if (time.timeScale > 0) {
    time.accumulator += dt;
    const double step = time.fixedDeltaTime;
    // With a step of 0.02 and 0.05 accumulated, two steps run and 0.01 carries over. The tolerance
    // lets a sum that rounding left just short of a step still count.
    while (time.accumulator + 1e-9 >= step) {
      time.accumulator -= step;
      time.fixedTime += step;
      time.inFixedStep = true;
      ForEachLive(fixedPass_, Component::kIdleFixed, [](Component* c) { c->FixedUpdate(); });
      physics_->Step(time.fixedDeltaTime);
      physics_->DispatchContacts();
      time.inFixedStep = false;
      // Components created during this step get Start before the next one, so they can take part
      // in it.
      RunPendingStarts();
    }
  }

  // 3. Update
  time.frameDelta = dt;
  time.scaledTime += dt;
  scheduler.now = time.scaledTime;
  RunPendingStarts();
  ForEachLive(updatePass_, Component::kIdleUpdate, [](Component* c) { c->Update(); });

  // 4. routines and schedules
  scheduler.Tick(time.scaledTime, time.frames);

  // 5. LateUpdate
  ForEachLive(latePass_, Component::kIdleLate, [](Component* c) { c->LateUpdate(); });
  // Audio takes the unscaled delta, so it advances even at a timeScale of 0.
  audio_->Update(time.unscaledDelta);

  // 6. rendering
  if (renderer_) renderer_->Render(*this);

  // 7. end of frame
  input.EndFrame();
  ProcessDestroyed();
  if (pendingLoad_) {
    const SceneInfo* s = pendingLoad_;
    // Cleared before the load, so a request made while the new scene is built survives until the
    // end of the next frame.
    pendingLoad_ = nullptr;
    DoLoadScene(*s);
  }
  ++time.frames;
  if (onEndOfFrame) onEndOfFrame();
}

void Engine::RunFrames(int count, float frameSeconds) {
  for (int i = 0; i < count && !QuitRequested(); ++i) Frame(frameSeconds);
}

void Engine::RunSeconds(float seconds, float frameSeconds) {
  // Adding 0.5 rounds to the nearest count: 1 s at 0.3 s per frame is 3.33, which gives 3 frames.
  int frames = int(seconds / frameSeconds + 0.5f);
  RunFrames(frames, frameSeconds);
}

} // namespace cs
