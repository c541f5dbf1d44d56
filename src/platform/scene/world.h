// The world: owns every scene object, runs the frame, keeps time, delayed calls, routines and scenes.
#pragma once

#include "platform/scene/game_object.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace sky {

class World;

// Engine parts that take part in the frame (physics, navigation, animation, input, audio). Each hook is
// optional; systems are called in the order they were created.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void beginFrame(World&) {}            // sample input
  virtual void fixedStep(World&, float) {}      // after every fixedUpdate: physics step, then its events
  virtual void update(World&, float) {}         // after updates, delayed calls and routines
  virtual void animatorIK(World&) {}            // the IK pass
  virtual void lateUpdate(World&, float) {}     // after every lateUpdate
  virtual void endFrame(World&) {}              // after destroys and the scene change
  virtual void objectDestroyed(World&, GameObject&) {}
  virtual void sceneUnloaded(World&) {}
  virtual void sceneLoaded(World&) {}  // after a scene's objects are made, before its first frame
};

struct TimeState {
  double time = 0;             // scaled game time
  double unscaledTime = 0;
  double fixedTime = 0;
  double realtime = 0;         // wall-clock seconds fed to the world, unclamped
  float deltaTime = 0;         // scaled
  float unscaledDeltaTime = 0;
  float fixedDeltaTime = 0.02f;
  float timeScale = 1;
  float maximumDeltaTime = 0.1f;  // a longer frame is clamped before it reaches the fixed-step clock
  int maxFixedStepsPerFrame = 5;
  uint64_t frameCount = 0;
  double accumulator = 0;
  bool inFixedStep = false;
};

// Game time of the current world.
class Time {
 public:
  static float time();  // scaled seconds; during a fixed step, the fixed clock
  static float deltaTime();  // scaled; during a fixed step, fixedDeltaTime
  static float unscaledDeltaTime();
  static float unscaledTime();
  static float fixedDeltaTime();
  static float fixedTime();
  static float timeScale();
  static void setTimeScale(float s);  // 0 pauses fixed steps, scaled timers, delayed calls and routines
  static uint64_t frameCount();
  static float realtimeSinceStartup();
};

// App-wide settings and paths.
class Application {
 public:
  // Frame-rate cap the app loop honours (frames per second; <= 0 means uncapped).
  static int targetFrameRate();
  static void setTargetFrameRate(int fps);
  // Quitting: the app loop ends after the current frame.
  static void quit();
  static bool quitRequested();
  static void clearQuit();
  // The game's data folder (scenes, templates, config): --data-root, SKYLASH_DATA_ROOT, else data/ found
  // beside the binary (the build folder's link, or <prefix>/share/skylash/data when installed).
  static const std::string& dataRoot();
  static void setDataRoot(std::string dir);
  // The player's data folder (settings store, analytics, caches): --data-dir, SKYLASH_DATA_DIR,
  // $XDG_DATA_HOME/skylash, else ~/.local/share/skylash. Created on first use.
  static const std::string& persistentDataPath();
  static void setPersistentDataPath(std::string dir);
  static bool headless();
  static void setHeadless(bool h);
};

// One seeded generator per run. range(int a, int b) is in [a, b); range(float a, float b) in [a, b].
class Random {
 public:
  static void seed(uint64_t s);
  static int range(int a, int b);
  static float range(float a, float b);
  static float value();  // [0, 1]
  static Vec3 insideUnitSphere();
  static Vec2 insideUnitCircle();
  static uint32_t next();
};

// Layer names 0 to 31 (set from data/layers.json by the physics module).
class Layers {
 public:
  static const std::string& name(int layer);
  static int fromName(const std::string& name);  // -1 when unknown
  static void setName(int layer, std::string name);
  static uint32_t mask(std::initializer_list<const char*> names);
  static constexpr uint32_t kAll = 0xffffffffu;
};

// Scene building: a scene is a name that a builder turns into objects. Code registers builders; the data
// loader adds a provider for data/scenes/<name>.json. Preparing may fail (with a reason) and then
// changes nothing; building cannot fail.
using SceneBuild = std::function<void(World&)>;
using SceneProvider = std::function<bool(const std::string& name, SceneBuild& build, std::string& error)>;

class SceneManager {
 public:
  // Requests a scene change; it happens at the end of the current frame.
  static void load(const std::string& name);
  static const std::string& activeSceneName();
  static void registerScene(const std::string& name, SceneBuild build);
  static void addProvider(SceneProvider provider);
  static bool hasScene(const std::string& name);
  // Resolves a name to its build step; false with a reason when no builder or provider makes it.
  static bool prepare(const std::string& name, SceneBuild& build, std::string& error);
  static void clearRegistry();  // tests

  // How far the scene being loaded has got, 0 to 1 (1 when no load runs): for a loading screen's
  // progress bar. The load itself runs on the calling thread, so a screen that wants to show the bar
  // during the load draws it from the listener, which is called at every step the builders report
  // (the city: generating it, each part of building it, the navigation mesh).
  static float loadProgress();
  static void reportLoadProgress(float fraction);  // builders; clamped to 0..1, never goes back
  static void setLoadProgressListener(std::function<void(float)> listener);  // empty: none
};

// Templates: stored object descriptions spawned as copies at a position and rotation.
using TemplateBuild = std::function<GameObject*(World&)>;
using TemplateProvider = std::function<bool(const std::string& name, TemplateBuild& build, std::string& error)>;

class Templates {
 public:
  static void registerTemplate(const std::string& name, TemplateBuild build);
  static void addProvider(TemplateProvider provider);
  static bool exists(const std::string& name);
  static bool prepare(const std::string& name, TemplateBuild& build, std::string& error);
  // Spawns a copy; its awake/onEnable run after it is placed. nullptr (with a log line) if unknown.
  static GameObject* spawn(const std::string& name, const Vec3& position, const Quat& rotation,
                           Transform* parent = nullptr);
  static GameObject* spawn(const TemplateRef& t, const Vec3& position, const Quat& rotation,
                           Transform* parent = nullptr) {
    return spawn(t.name, position, rotation, parent);
  }
  // Spawns a copy of an existing object and everything below it: the same components with the same
  // field values (references into the original point into the copy). Active as the original is itself.
  static GameObject* spawnCopy(const GameObject& original, const Vec3& position, const Quat& rotation,
                               Transform* parent = nullptr);
  static void clearRegistry();  // tests
};

class World {
 public:
  // A system every new world creates at once (input, say); register from a static initialiser with
  // `static const DefaultSystem<MySystem> reg;`.
  static void addDefaultSystem(std::function<void(World&)> create);

  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world that static helpers (Time, SceneManager, find) act on: the newest live one.
  static World& current();
  static World* currentOrNull();

  // Creates an active object at the root or under `parent`.
  GameObject* createObject(std::string name = "GameObject", Transform* parent = nullptr);
  // Destroys an object (with its children) or a component at the end of the frame, or after `delay`
  // scaled seconds.
  void destroy(Object* o, float delay = 0);
  void destroy(GameObject* o, float delay = 0) { destroy(static_cast<Object*>(o), delay); }

  // Objects made inside a construction scope get awake/onEnable only when the outermost scope ends, so
  // that loaders can set fields and poses first.
  void beginConstruction();
  void endConstruction();

  // One frame with `unscaledDt` seconds of real time (see the order in world.cpp).
  void runFrame(float unscaledDt);
  // Runs `frames` frames of `dt` each.
  void step(int frames = 1, float dt = 1.0f / 30.0f);
  // Runs frames of `dt` until `seconds` of unscaled time have passed.
  void advance(float seconds, float dt = 1.0f / 30.0f);

  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }

  // Finding objects. A path with "/" starts at a root object; a bare name matches any object.
  GameObject* find(std::string_view pathOrName, bool includeInactive = false) const;
  GameObject* findWithTag(std::string_view tag) const;  // active objects only
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  std::vector<GameObject*> roots() const;
  // By type, in creation order. Components are indexed by their registered type and its bases, so this
  // looks only at components of (or derived from) T's registered type.
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const {
    for (Component* c : candidates(T::staticType()))
      if (!c->destroyRequested_ && (includeInactive || c->isActiveAndEnabled()))
        if (auto* t = detail::componentAs<T>(c)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : candidates(T::staticType()))
      if (!c->destroyRequested_ && (includeInactive || c->isActiveAndEnabled()))
        if (auto* t = detail::componentAs<T>(c)) out.push_back(t);
    return out;
  }
  // Every live component whose registered type is `type` or derives from it.
  const std::vector<Component*>& candidates(const TypeInfo& type) const;
  // Every live object (creation order) / component.
  const std::vector<GameObject*>& objects() const { return objects_; }
  const std::vector<Component*>& allComponents() const { return components_; }
  const TypeInfo* componentType(const std::string& name) const { return TypeRegistry::find(name); }

  // Engine systems, created on first use.
  template <class T>
  T& system() {
    auto it = systemIndex_.find(std::type_index(typeid(T)));
    if (it != systemIndex_.end()) return static_cast<T&>(*systems_[it->second]);
    std::unique_ptr<T> s;
    if constexpr (std::is_constructible_v<T, World&>) s = std::make_unique<T>(*this);
    else s = std::make_unique<T>();
    T& ref = *s;
    systemIndex_[std::type_index(typeid(T))] = systems_.size();
    systems_.push_back(std::move(s));
    return ref;
  }
  template <class T>
  T* findSystem() const {
    auto it = systemIndex_.find(std::type_index(typeid(T)));
    return it == systemIndex_.end() ? nullptr : static_cast<T*>(systems_[it->second].get());
  }

  // Scenes: the change requested with SceneManager::load happens at the end of the frame.
  void requestScene(const std::string& name);
  // Loads a scene right away (outside a frame): false, with the reason logged, if it cannot be made; the
  // current scene then stays.
  bool loadSceneNow(const std::string& name);
  const std::string& sceneName() const { return sceneName_; }
  // Destroys every object now (end of a test, scene change).
  void clear();
  // True while clear() runs (engine systems stay quiet while a whole scene goes).
  bool clearing() const { return clearing_; }
  // Calls onApplicationQuit on every live component.
  void applicationQuit();
  // Calls onApplicationPause on every active and enabled component.
  void applicationPause(bool paused);

  // Moves of watched objects, for engine systems that keep their own copy of where things are (physics):
  // after watchMoves(o), every change of o's world pose (its own, a parent's, a new parent) or of its
  // layer puts o once on a list that takeMoved hands over and empties. What does not move costs nothing.
  void watchMoves(GameObject& o) {
    o.transform_.clearMark();  // a marked transform promises it is queued if watched
    o.transform_.watched_ = true;
  }
  void takeMoved(std::vector<GameObject*>& out);

  // Delayed-call and routine plumbing used by Component.
  bool scheduleInvoke(Component& c, const std::string& op, float delay, float every, bool repeating);
  void cancelInvokes(const Component& c, const std::string* op);
  bool hasInvoke(const Component& c, const std::string* op) const;
  int addRoutine(Component& c, std::function<float()> step);
  void removeRoutine(int id);
  void removeRoutines(const Component& c);
  void removeRoutinesOfObject(const GameObject& o);

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;
  struct DelayedCall;
  struct Routine;
  struct TimedDestroy {
    double due;
    RefBase target;
  };

  void registerComponent(Component* c);
  void queueMoved(Transform& t);
  void activateComponent(Component* c);  // awake/onEnable as the object's state allows
  void setHierarchyActive(GameObject& o, bool parentActive);
  void setComponentEnabled(Component& c, bool enabled);
  void runPendingStarts();
  // The components that get one frame callback: started, active and enabled, not being destroyed, and
  // of a type that overrides it; in creation order. Kept up to date by refreshCallbacks, so a pass costs
  // what is listed, not what exists.
  struct CallbackList {
    std::vector<Component*> items;
    uint64_t version = 0;  // changes with every insertion or removal
  };
  // Puts `c` on or takes it off the callback lists after its started, enabled, active or destroy state
  // changed.
  void refreshCallbacks(Component& c);
  void dispatch(void (Component::*fn)(), CallbackList& list);
  void runDelayedCalls();
  void runRoutines();
  void runTimedDestroys();
  void flushDestroys();
  void destroyNow(GameObject* o);
  void destroyObjectsNow(const std::vector<GameObject*>& roots);
  void destroyComponentNow(Component* c);
  void markDestroy(GameObject* o);
  void changeScene(const std::string& name);
  // Moves `o` from the list of tag `from` to that of its tag now.
  void retag(GameObject& o, const std::string& from);
  const std::vector<GameObject*>& taggedOrAll(std::string_view tag) const;
  static constexpr std::string_view kUntagged = "Untagged";

  TimeState time_;
  std::vector<GameObject*> objects_;  // owned; creation order
  uint64_t objectOrder_ = 0;
  // Objects by tag ("Untagged" ones are not listed), each list in creation order: a tag lookup visits
  // only the objects that have the tag.
  std::map<std::string, std::vector<GameObject*>, std::less<>> tagged_;
  std::vector<Component*> components_;  // creation order
  // Components by registered type and each of its bases below Component, creation order.
  std::unordered_map<const TypeInfo*, std::vector<Component*>> byType_;
  std::vector<RefBase> pendingStart_;
  CallbackList fixedUpdates_, updates_, lateUpdates_;
  std::vector<Transform*> moved_;  // watched transforms moved since the last takeMoved
  uint64_t componentOrder_ = 0;
  std::vector<Component*> pendingActivation_;
  int constructionDepth_ = 0;
  std::vector<Object*> destroyQueue_;
  // Objects and components marked for destruction and not deleted yet: the only list entries a destroy
  // sweep has to read a mark of (the lists are long and their entries spread over the heap).
  std::vector<const Object*> marked_;
  std::vector<TimedDestroy> timedDestroys_;
  std::vector<std::shared_ptr<DelayedCall>> calls_;  // min-heap on (due, seq)
  std::unordered_multimap<const Component*, std::shared_ptr<DelayedCall>> callsByOwner_;
  std::vector<std::unique_ptr<Routine>> routines_;
  uint64_t callSeq_ = 0;
  int nextRoutineId_ = 1;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  std::unordered_map<std::type_index, size_t> systemIndex_;
  std::string sceneName_;
  std::optional<std::string> pendingScene_;
  World* previous_ = nullptr;
  bool clearing_ = false;
};

template <class T>
struct DefaultSystem {
  DefaultSystem() {
    World::addDefaultSystem([](World& w) { w.system<T>(); });
  }
};

}  // namespace sky
