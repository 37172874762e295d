#pragma once
// One run of the engine: the live scene, the frame, the clocks, scheduling and
// routines (its Scheduler), class-wide values, randomness, the log, the store and the
// services. A run holds all of its state: nothing is found through a global, so runs
// side by side in one process never meet, whichever order they are made and end in.
//
// The frame (step):
//   1 clocks  2 input  3 Start  4 physics  5 Update  6 scheduled calls
//   7 routines  8 engine systems  9 LateUpdate  10 destroy, then a requested scene load
#include <any>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Transform.h"
#include "engine/device/Device.h"
#include "engine/store/Store.h"

namespace engine {

/// Phases of the frame in which engine systems run.
enum class Phase { Input, Physics, Systems };

/// An engine module that runs in a phase of the frame (physics, navigation, animation, ...).
class System {
 public:
  virtual ~System() = default;
  virtual void run(Engine& engine, Phase phase) = 0;
  /// Called when the scene's objects are about to be destroyed for a scene load.
  virtual void sceneUnloading(Engine&) {}
};

struct SceneRequest {
  std::string name;  ///< by name, or
  int buildIndex = -1;  ///< by index when name is empty
};

/// Builds a requested scene's objects. Throws on a scene that cannot be loaded; the
/// engine then logs the reason, leaves the scene empty and passes the error on to the
/// caller of step() or loadPendingScene().
using SceneLoader = std::function<void(Engine&, const SceneRequest&)>;

/// Engine modules that must be wired into every run (e.g. the scene loader) register an
/// installer from their own source file; each new Engine runs them in registration order.
using EngineInstaller = void (*)(Engine&);
void registerEngineInstaller(EngineInstaller installer);
struct InstallerRegistrar {
  explicit InstallerRegistrar(EngineInstaller i) { registerEngineInstaller(i); }
};

struct EngineConfig {
  uint64_t seed = 1;
  std::filesystem::path contentDir;  ///< empty: $KRV_CONTENT, else the source tree's content/
  bool echoLog = true;
  std::unique_ptr<Store> store;    ///< empty: a memory store
  std::unique_ptr<Device> device;  ///< empty: a headless device
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- the frame ----
  void step(double unscaledDeltaTime);
  const Clock& time() const { return clock_; }
  void setTimeScale(double scale) { clock_.timeScale = scale < 0 ? 0 : scale; }
  double now() const { return clock_.now; }

  // ---- objects ----
  /// A new object, active, at the root (or under `parent`). Its hooks run at once
  /// when it is live and active, as for an object added to a running scene.
  GameObject* createObject(std::string name, Transform* parent = nullptr);
  /// A new object that stays out of the running scene until `goLive` (scene loading).
  GameObject* createDetached(std::string name, Transform* parent = nullptr);
  /// Puts a detached root into the scene and runs the hooks of its active objects depth first.
  void goLive(GameObject& root);
  /// Copies `original` with all its components and children; references inside the copied
  /// tree point into the copy. The copy is live when the original is live or a template.
  GameObject* instantiate(const GameObject& original, std::optional<Vec3> position = {},
                          std::optional<Quat> rotation = {}, Transform* parent = nullptr);
  /// Destroys an object (with its children) or a component at the end of the frame.
  void destroy(GameObject* object);
  void destroy(Component* component);
  void dontDestroyOnLoad(GameObject& object);

  /// First live object with this name that is active in the hierarchy.
  GameObject* find(std::string_view name) const;
  /// Live object at "/A/B", active or not.
  GameObject* findPath(std::string_view path) const;
  /// First live object with this tag that is active in the hierarchy, in scene order.
  GameObject* findWithTag(std::string_view tag) const;
  /// First live component of this type whose object is active (kept objects included).
  Component* findObjectOfType(const TypeInfo& type) const;
  template <class T>
  T* findObjectOfType() const;
  template <class T>
  std::vector<T*> findObjectsOfType() const;
  /// Root objects of the running scene: kept objects first, then the scene's own.
  std::vector<GameObject*> roots() const;
  /// Where a root object stands in roots() without copying the list; SIZE_MAX for one that is
  /// not a live root.
  size_t rootIndex(const GameObject& root) const;
  /// Every live component in frame order (depth first, component order), as the hierarchy is
  /// now. Good until the hierarchy next changes; a phase of the frame walks a list of its own,
  /// so a look-up during an Update never disturbs that phase.
  const std::vector<Component*>& componentsInOrder();
  /// What the engine holds now: every object (live, detached, kept or waiting to be destroyed)
  /// with its components, running routines and pending scheduled calls. Soak runs compare it.
  struct Census {
    size_t objects = 0, components = 0, routines = 0, scheduledCalls = 0;
  };
  Census census() const;

  // ---- scenes ----
  void setSceneLoader(SceneLoader loader) { loader_ = std::move(loader); }
  /// Requests a load at the end of this frame; when several are requested, the first one wins.
  void loadScene(std::string name);
  void loadScene(int buildIndex);
  bool sceneLoadPending() const { return pendingLoad_.has_value(); }
  /// Performs a pending load now (between frames).
  void loadPendingScene();
  const std::string& sceneName() const { return sceneName_; }
  int sceneBuildIndex() const { return sceneIndex_; }
  void setSceneIdentity(std::string name, int buildIndex) {
    sceneName_ = std::move(name);
    sceneIndex_ = buildIndex;
  }

  // ---- services ----
  Log& log() { return log_; }
  Random& random() { return random_; }
  /// Calls scheduled by name and resumable routines (Component::invoke, startRoutine).
  Scheduler& scheduler() { return scheduler_; }
  Store& store() { return *store_; }
  Device& device() { return *device_; }
  const std::filesystem::path& contentDir() const { return contentDir_; }
  /// content/settings/NAME.json, parsed once; an empty object when missing or broken (logged).
  const Json& settings(const std::string& name);

  /// Class-wide values of one component type, fresh for every engine run.
  template <class S>
  S& sharedValues() {
    auto& slot = shared_[std::type_index(typeid(S))];
    if (!slot.has_value()) slot = std::make_shared<S>();
    return *std::any_cast<std::shared_ptr<S>&>(slot);
  }

  /// An engine module, created on first use. `S` needs a constructor taking Engine&.
  template <class S>
  S& service() {
    auto it = services_.find(std::type_index(typeid(S)));
    if (it != services_.end()) return *static_cast<S*>(it->second.get());
    auto owned = std::make_shared<S>(*this);
    S& ref = *owned;
    services_.emplace(std::type_index(typeid(S)), std::shared_ptr<void>(owned));
    serviceOrder_.push_back(std::shared_ptr<void>(owned));
    return ref;
  }
  template <class S>
  S* findService() const {
    auto it = services_.find(std::type_index(typeid(S)));
    return it == services_.end() ? nullptr : static_cast<S*>(it->second.get());
  }
  /// Runs `system` in `phase` every frame, ordered by `order` within the phase.
  void addSystem(System& system, Phase phase, int order);
  void removeSystem(System& system);

  /// Calls an operation by name; false when the component has no such operation.
  bool callOperation(Component& c, std::string_view name, const OpArg& arg = {}, bool publicOnly = true);

  // ---- lifecycle plumbing (GameObject, Component) ----
  void objectActivated(GameObject& go);
  void objectDeactivated(GameObject& go);
  void componentAdded(Component& c);
  void componentEnabledChanged(Component& c);
  void hierarchyChanged() { orderChanged(); }
  void detachRoot(GameObject& go);
  void attachRoot(GameObject& go);
  void parentChanged(GameObject& go);
  void retag(GameObject& go, std::string tag);  ///< GameObject::setTag: keeps findWithTag's index

 private:
  struct SystemEntry {
    System* system;
    Phase phase;
    int order;
    uint64_t seq;
  };

  void runPhase(Phase p);
  void runStarts();
  void runUpdates(bool late);
  void flushDestroyed();
  // The frame's walk, in componentsInOrder()'s order: before each object's components, an
  // entry for the object holding where its subtree ends. An object switched off when the walk
  // was built is listed alone (end 0), so the rebuilds that spawns and deaths cause never visit
  // the inactive cities of the gameplay scene, which are most of its objects.
  struct Step {
    Component* component = nullptr;  // null: the entry of `object`
    GameObject* object = nullptr;
    size_t end = 0;                  // for an object's entry: the index past its subtree; 0 unlisted
  };
  void orderChanged() { orderDirty_ = stepsDirty_ = true; }
  void stamp(Component& c);
  void rebuildOrder();
  void rebuildSteps();
  template <class Visit>
  void walkSubtree(GameObject& go, uint64_t began, Visit& visit);
  /// The phase's walk: the components of active objects, in order.
  template <class Visit>
  void walkActive(Visit visit);
  template <class Match>
  GameObject* firstActive(Match match) const;
  void index(GameObject& go);
  void unindex(GameObject& go);
  void propagateActive(GameObject& go, bool parentActive);
  void runAwakeEnable(GameObject& go);
  void runDisable(GameObject& go);
  void destroyNow(GameObject& go);
  void destroyComponentNow(Component& c);
  void unloadScene();
  void doLoad(const SceneRequest& req);
  GameObject* cloneTree(const GameObject& src, Transform* parent, std::unordered_map<Object*, Object*>& map);

  Clock clock_;
  Log log_;
  Random random_;
  Scheduler scheduler_{clock_, log_};
  std::unique_ptr<Store> store_;
  std::unique_ptr<Device> device_;
  std::filesystem::path contentDir_;
  std::map<std::string, Json> settings_;

  std::vector<std::unique_ptr<GameObject>> objects_;  // every object, owner
  std::vector<GameObject*> sceneRoots_;
  std::vector<GameObject*> persistentRoots_;
  // Look-ups read order_ (everything); the phases walk steps_ (what was switched on). Each is
  // rebuilt only when asked for after a change, so a look-up never disturbs a phase's walk.
  std::vector<Component*> order_;
  std::vector<Step> steps_;
  std::vector<std::pair<GameObject*, size_t>> orderStack_;  // an object, and its entry's index once entered
  std::vector<GameObject*> orderScratch_;
  bool orderDirty_ = true;
  bool stepsDirty_ = true;
  uint64_t births_ = 0;  // objects and components made so far, their born_ stamps
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::vector<GameObject*>, TextHash, std::equal_to<>> tagged_;
  std::vector<Ref<GameObject>> destroyQueue_;  // held safely: a scene unload may free them first
  std::vector<Component*> componentDestroyQueue_;

  std::vector<System*> phaseScratch_;

  std::vector<SystemEntry> systems_;
  uint64_t systemSeq_ = 0;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::vector<std::shared_ptr<void>> serviceOrder_;
  std::unordered_map<std::type_index, std::any> shared_;

  SceneLoader loader_;
  std::optional<SceneRequest> pendingLoad_;
  std::string sceneName_;
  int sceneIndex_ = -1;
};

template <class T>
T* Engine::findObjectOfType() const {
  for (Component* c : const_cast<Engine*>(this)->componentsInOrder())
    if (auto* t = dynamic_cast<T*>(c))
      if (c->gameObject().activeInHierarchy()) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Engine::findObjectsOfType() const {
  std::vector<T*> out;
  for (Component* c : const_cast<Engine*>(this)->componentsInOrder())
    if (auto* t = dynamic_cast<T*>(c))
      if (c->gameObject().activeInHierarchy()) out.push_back(t);
  return out;
}

}  // namespace engine
