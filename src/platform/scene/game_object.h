// Scene objects, their transforms and components.
#pragma once

#include "platform/math.h"
#include "platform/scene/object.h"
#include "platform/scene/types.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sky {

class World;
class GameObject;
class Component;
class Collider;
struct Collision;

enum class Space { Self, World };

// Position, rotation and scale of a GameObject relative to its parent; world values are derived and cached.
class Transform {
 public:
  GameObject& gameObject() const { return *owner_; }

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const;
  void setLocalPosition(const Vec3& p);
  void setLocalRotation(const Quat& q);
  void setLocalScale(const Vec3& s);
  void setLocalEulerAngles(const Vec3& deg);

  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const;  // degrees, each in [0, 360)
  Vec3 lossyScale() const;
  void setPosition(const Vec3& p);
  void setRotation(const Quat& q);
  void setEulerAngles(const Vec3& deg);
  void setPositionAndRotation(const Vec3& p, const Quat& q);

  Vec3 forward() const;
  Vec3 right() const;
  Vec3 up() const;
  void setForward(const Vec3& dir);

  void translate(const Vec3& delta, Space space = Space::Self);
  void rotate(const Vec3& eulerDeg, Space space = Space::Self);
  void rotate(const Vec3& axis, float deg, Space space = Space::Self);
  // Turns forward toward a world point.
  void lookAt(const Vec3& worldPoint, const Vec3& worldUp = {0, 1, 0});
  void lookAt(const Transform& target, const Vec3& worldUp = {0, 1, 0});

  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;
  Vec3 transformDirection(const Vec3& local) const;  // rotation only
  Vec3 inverseTransformDirection(const Vec3& world) const;
  Vec3 transformVector(const Vec3& local) const;  // rotation and scale
  const Mat4& localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;

  Transform* parent() const { return parent_; }
  // Re-parents; with worldPositionStays the world pose is kept, else the local pose.
  void setParent(Transform* parent, bool worldPositionStays = true);
  Transform* root();
  size_t childCount() const { return children_.size(); }
  Transform* child(size_t i) const { return children_[i]; }
  const std::vector<Transform*>& children() const { return children_; }
  // Child by name or by a "a/b/c" path below this transform; nullptr if none.
  Transform* find(std::string_view path) const;
  bool isChildOf(const Transform& other) const;  // true for itself too
  int siblingIndex() const;
  void setSiblingIndex(int i);

  // Differs from every value it gave before whenever this transform's world pose may have changed since
  // (its own edit, an ancestor's, a new parent).
  uint64_t version() const {
    if (marked_) clearMark();
    return version_;
  }

 private:
  friend class GameObject;
  friend class World;
  void markDirty();
  void clearMark() const;
  void updateWorld() const;

  // What a look at whether it moved reads (parent, version, marks) first, in one cache line.
  GameObject* owner_ = nullptr;
  Transform* parent_ = nullptr;
  uint64_t version_ = 1;
  mutable bool dirty_ = true;
  bool watched_ = false;  // its moves are reported to the world (World::watchMoves)
  bool queued_ = false;   // on the world's list of moved objects
  // Set by markDirty, cleared as soon as anyone may have seen the result: while set, this transform and
  // every one below it are dirty, queued if watched, and nobody has read their version since it changed,
  // so marking them again would change nothing.
  mutable bool marked_ = false;
  std::vector<Transform*> children_;
  Vec3 localPosition_{0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1};
  mutable Mat4 world_{1};
  mutable Quat worldRotation_{1, 0, 0, 0};
};

// Base of every component: engine parts (colliders, meshes, UI) and the game's behaviours.
// All callbacks are optional; inactive objects and disabled components get none.
class Component : public Object {
 public:
  static const TypeInfo& staticType();
  virtual const TypeInfo& type() const { return staticType(); }
  static void reflect(Reflector<Component>&) {}
  static constexpr unsigned frameCallbacks() { return 0; }
  using SelfType = Component;

  ~Component() override;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool compareTag(std::string_view t) const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool e);
  bool isActiveAndEnabled() const;
  bool started() const { return started_; }

  // Callbacks, in frame order (see World::runFrame).
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void start() {}
  virtual void fixedUpdate() {}
  virtual void update() {}
  virtual void onAnimatorIK(int /*layer*/) {}
  virtual void lateUpdate() {}
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onTriggerStay(Collider& /*other*/) {}
  virtual void onTriggerExit(Collider& /*other*/) {}
  virtual void onCollisionEnter(const Collision& /*collision*/) {}
  virtual void onParticleCollision(GameObject& /*other*/) {}
  virtual void onDestroy() {}
  virtual void onApplicationQuit() {}
  // The app lost the screen (window focus lost, minimised, sent to the background) or got it back.
  virtual void onApplicationPause(bool /*paused*/) {}

  // Runs the named operation now; false with a log line when this type has no such op or the
  // argument does not fit.
  bool call(const std::string& op, const OpArg& arg = {});
  // Delayed calls of a no-argument operation, in scaled seconds. They keep running while the object is
  // inactive and die with this component. An unknown name logs an error and returns false.
  bool invoke(const std::string& op, float delay);
  bool invokeRepeating(const std::string& op, float firstDelay, float every);
  void cancelInvoke(const std::string& op);
  void cancelInvoke();  // every pending call of this component
  bool isInvoking(const std::string& op) const;
  bool isInvoking() const;

  // A step routine: `step` runs once now, then again after each wait it returns (scaled seconds; 0 means
  // next frame); a negative return ends it. It stops when the object is deactivated or destroyed.
  int startRoutine(std::function<float()> step);
  void stopRoutine(int id);
  void stopAllRoutines();

 protected:
  Component() = default;

 private:
  friend class GameObject;
  friend class World;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // onEnable ran and onDisable has not since
  bool destroyRequested_ = false;
  bool awaitingActivation_ = false;  // made inside a construction scope that has not ended
  unsigned callbacks_ = 0;           // the frame callbacks it has (detail::CallbackBits)
  unsigned listed_ = 0;              // the world's callback lists it is on now
  uint64_t order_ = 0;               // creation order in its world, the order of every callback pass
};

// A game behaviour. Same callbacks as Component; the name says it is game logic.
namespace detail {
// A class that declares its own SKY_TYPE: the engine's type of a component says whether it is one (a
// chain of pointers, where dynamic_cast compares type names); any other class goes through dynamic_cast.
template <class T, class = void>
struct OwnType : std::false_type {};
template <class T>
struct OwnType<T, std::void_t<typename T::SelfType>> : std::is_same<typename T::SelfType, T> {};
template <class T>
T* componentAs(Component* c) {
  if constexpr (OwnType<T>::value)
    return c->type().isA(T::staticType()) ? static_cast<T*>(c) : nullptr;
  else
    return dynamic_cast<T*>(c);
}
}  // namespace detail

class Behaviour : public Component {
  SKY_TYPE(Behaviour, Component)
};

// Step routines as a list of (wait before, action) pairs.
struct RoutineStep {
  float waitBefore = 0;
  std::function<void()> action;
};
std::function<float()> routineSequence(std::vector<RoutineStep> steps);

class GameObject final : public Object {
 public:
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t);
  bool compareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void setLayer(int layer);

  // Static content (the city's walls, roads and props at rest): its colliders' and meshes' fields do not
  // change after it is made, so engine systems read them again only when the object moves. Moving it
  // is still noticed.
  bool isStatic() const { return static_; }
  void setStatic(bool s) { static_ = s; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  World& world() const { return *world_; }
  // Names from the scene root joined by "/".
  std::string path() const;
  // Destroy has been requested (it takes effect at the end of the frame).
  bool destroyRequested() const { return destroyRequested_; }

  template <class T, class... A>
  T* addComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    attach(std::move(c));
    return raw;
  }
  // For data files: a component of a registered type (nullptr when it cannot be made).
  Component* addComponent(const TypeInfo& type);

  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = detail::componentAs<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = detail::componentAs<T>(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (Transform* ch : transform_.children())
      if (auto* t = ch->gameObject().getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* getComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
      if (auto* c = t->gameObject().getComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Runs `op` on every component of this object that has it. None having it is no error, but a name
  // that no behaviour of the running scene offers is logged once, naming `sender` (the behaviour asking).
  void sendMessage(const std::string& op, const OpArg& arg = {}, const Component* sender = nullptr);

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  GameObject(World& w, std::string name);
  void attach(std::unique_ptr<Component> c);
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = detail::componentAs<T>(c.get())) out.push_back(t);
    for (Transform* ch : transform_.children())
      ch->gameObject().collectInChildren<T>(out, includeInactive);
  }

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  uint64_t order_ = 0;  // creation order in its world
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyRequested_ = false;
  bool static_ = false;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace sky
