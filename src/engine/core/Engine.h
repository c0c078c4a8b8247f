#pragma once
// The engine: owns the objects of the loaded scenes and runs the frame.
//
// Frame order (Frame):
//   1. input is polled (backend), pointer events and the Space / Enter / Escape keys go to
//      the UI event system
//   2. while the accumulated scaled time holds a fixed step: FixedUpdate of all components,
//      one physics step, then trigger and collision callbacks
//   3. Update
//   4. routines and schedules
//   5. LateUpdate
//   6. rendering
//   7. deferred destruction, then a requested scene load
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Render.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace cs {

// The data folder the build was made from (data/ of the source tree), for the tests and the
// benchmarks; the game itself finds its data from where its executable is (app/DataFolder).
std::string DefaultDataDir();

class PhysicsWorld;
class EventSystem;
class AudioSystem;

// Backends the frame loop calls; headless runs use the null defaults.
class IPlatformBackend {
public:
  virtual ~IPlatformBackend() = default;
  virtual void PollInput(Engine&) {}
  virtual bool QuitRequested() const { return false; }
};
class IRenderer {
public:
  virtual ~IRenderer() = default;
  virtual void Render(Engine&) {}
};

struct Screen {
  int width = 1280;
  int height = 720;
  float dpi = 96; // pixels per inch; 0 where the platform cannot tell
  // Share of the screen's size the 3-D scene is drawn at, 0.5..1, scaled up under a
  // full-size UI; the window's renderer reads it every frame (the options screen sets it
  // and keeps it under keys::kRenderScale as a percentage).
  float renderScale = 1.0f;
};

using SceneBuilder = std::function<void(Engine&)>;
// A template is a factory that builds a fresh object tree and returns its root.
using Template = std::function<GameObject&(Engine&)>;

struct SceneInfo {
  std::string name;
  int buildIndex = -1;
};

class Engine {
public:
  explicit Engine(uint64_t seed = 1);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Time time;
  Input input;
  Log log;
  Random random;
  Screen screen;
  int targetFrameRate = -1;   // -1: the platform's default
  Scheduler scheduler;
  RenderSettings renderSettings;
  // Called once at the very end of every frame (the app flushes the saved store here, so a
  // write is durable no later than the end of the frame that made it).
  std::function<void()> onEndOfFrame;
  std::string dataDir = DefaultDataDir(); // authored data files (data/)

  // The context the layers above keep here for their components (owned; null until set).
  // The game reaches its services through it with ServicesOf(engine) (platform/Services.h).
  EngineContext* context() const { return context_.get(); }
  void SetContext(std::unique_ptr<EngineContext> c) { context_ = std::move(c); }

  PhysicsWorld& physics() { return *physics_; }
  EventSystem& ui() { return *ui_; }
  AudioSystem& audio() { return *audio_; }
  void SetPlatformBackend(IPlatformBackend* b) { backend_ = b; }
  void SetRenderer(IRenderer* r) { renderer_ = r; }
  IRenderer* renderer() const { return renderer_; }

  // --- objects -------------------------------------------------------------------------
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  // Builds a template's tree (Awake/OnEnable run once the whole tree exists) and places it.
  GameObject& Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent = nullptr);
  GameObject& Instantiate(const Template& t, Transform* parent = nullptr);
  void Destroy(GameObject& o);   // deferred to the end of the frame
  void Destroy(Component& c);    // deferred to the end of the frame
  void DestroyImmediate(GameObject& o);

  // Find by name and by tag see active objects only; find by type sees active, enabled
  // components. None of them sees what was destroyed earlier in the frame (an object, one
  // above it, or the component itself), though it stands until the end of the frame.
  GameObject* Find(const std::string& name) const;
  GameObject* FindWithTag(const std::string& tag) const;
  template <class T> T* FindObjectOfType() const {
    for (Component* c : components_)
      if (Findable(*c))
        if (auto* p = dynamic_cast<T*>(c)) return p;
    return nullptr;
  }
  template <class T> std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> out;
    for (Component* c : components_)
      if (Findable(*c))
        if (auto* p = dynamic_cast<T*>(c)) out.push_back(p);
    return out;
  }
  const std::vector<GameObject*>& objects() const { return objectList_; }
  size_t objectCount() const { return objects_.size(); }

  // Groups object creation: callbacks of components added inside a batch run when the
  // outermost batch closes, so a builder can wire a whole tree before any Awake.
  void BeginBatch() { ++batchDepth_; }
  void EndBatch();

  // --- scenes --------------------------------------------------------------------------
  // A load replaces every object except those marked to survive loads (DontDestroyOnLoad,
  // with their children); a survivor keeps its bodies and colliders in the physics world.
  void RegisterScene(const std::string& name, int buildIndex, SceneBuilder builder);
  bool HasScene(const std::string& name) const;
  void LoadScene(const std::string& name); // deferred to the end of the frame
  void LoadScene(int buildIndex);           // deferred to the end of the frame
  void LoadSceneNow(const std::string& name); // for start-up and tests, outside a frame
  const SceneInfo& activeScene() const { return active_; }
  // The scene the active one replaced (empty before the first load); a builder that sees its
  // own name here is building a reload of itself.
  const SceneInfo& previousScene() const { return previous_; }
  const std::vector<SceneInfo>& scenes() const { return sceneInfos_; }
  using SceneChanged = std::function<void(const SceneInfo& previous, const SceneInfo& next)>;
  int SubscribeActiveSceneChanged(SceneChanged fn);
  void UnsubscribeActiveSceneChanged(int token);

  // --- frames --------------------------------------------------------------------------
  void Frame(float realDeltaSeconds);
  // Runs frames of a fixed length until the given game or real time has passed.
  void RunFrames(int count, float frameSeconds = 1.0f / 60.0f);
  void RunSeconds(float seconds, float frameSeconds = 1.0f / 60.0f);
  bool QuitRequested() const { return quit_ || (backend_ && backend_->QuitRequested()); }
  void Quit() { quit_ = true; }
  // Pending-start pass, also used by tests that build objects between frames.
  void RunPendingStarts();

private:
  friend class GameObject;
  friend class Component;
  void Register(Component* c);
  bool Findable(const GameObject& o) const; // active, and neither it nor a parent is leaving
  bool Findable(const Component& c) const;
  void DeliverAwakeEnable(Component* c);
  void OnBecameActive(Component* c);
  void OnBecameInactive(Component* c);
  void DestroyNow(GameObject& o);
  void ProcessDestroyed();
  void DoLoadScene(const SceneInfo& info);
  const SceneInfo* FindScene(const std::string& name) const;
  const SceneInfo* FindScene(int index) const;
  template <class F> void ForEachLive(std::vector<Component*>& pass, uint8_t idleBit, F&& f);

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> objectList_;
  std::vector<Component*> components_;   // all components, in creation order
  // The components each pass calls, in creation order: all of them until one shows that its
  // class has nothing to do in that pass (Component::MarkIdle).
  std::vector<Component*> fixedPass_;
  std::vector<Component*> updatePass_;
  std::vector<Component*> latePass_;
  uint64_t idleMarks_ = 0; // grows with every MarkIdle
  // Idleness belongs to a class: once one component of a class showed it has nothing to do in
  // a pass, the others of that class (those not started yet: on hidden panels, say) leave
  // that pass too, and new ones never join it.
  std::unordered_map<std::type_index, uint8_t> idleClasses_;
  uint8_t IdleClassBits(const Component* c) const;
  std::vector<Component*> pendingStart_;
  std::vector<Component*> pendingAwake_; // inside a batch
  std::vector<GameObject*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  int batchDepth_ = 0;
  bool componentsDirty_ = false;
  // Set while creation callbacks run (an open batch, its drain, one Awake/OnEnable): the lists
  // there still point at the components, so a DestroyImmediate then frees nothing yet and the
  // dead objects go at the next ProcessDestroyed outside them.
  int holdFrees_ = 0;
  bool freesHeld_ = false;

  std::vector<SceneInfo> sceneInfos_;
  std::vector<SceneBuilder> sceneBuilders_;
  SceneInfo active_;
  SceneInfo previous_;
  const SceneInfo* pendingLoad_ = nullptr;
  std::vector<std::pair<int, SceneChanged>> sceneChanged_;
  int nextToken_ = 1;

  std::unique_ptr<EngineContext> context_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<EventSystem> ui_;
  std::unique_ptr<AudioSystem> audio_;
  IPlatformBackend* backend_ = nullptr;
  IRenderer* renderer_ = nullptr;
  bool quit_ = false;
};

} // namespace cs
