/*
 * Runs a lazily evaluated tree of transforms and the objects and components hung on it. Setters
 * store local values and mark the transform and its descendants stale; the world matrix and
 * rotation are rebuilt, ancestors first, when something reads them. Setters that take world values
 * convert them through the parent before storing. Activation, tags, timed calls and routines go on
 * to the object's World, with local state already updated where there is any. Operations are found
 * by name through a component's type info.
 */
#include "platform/scene/game_object.h"

#include "platform/scene/fields.h"
#include "platform/scene/log.h"
#include "platform/scene/world.h"

#include <algorithm>

namespace sky {

// ---- Transform --------------------------------------------------------------------------------------

void Transform::markDirty() {
  // Already marked and nobody has looked since (see marked_): moving it again changes nothing a reader
  // could tell apart, so a second edit in a row, or an edit under a parent that was just moved, stops here.
  if (marked_) return;
  // Children inherit our pose, so they are stale too.
  dirty_ = true;
  // Goes up once per mark, not once per edit: two setLocalPosition calls with no read between them
  // take it from 1 to 2, not 3.
  ++version_;
  if (watched_ && !queued_) owner_->world().queueMoved(*this);
  for (Transform* c : children_) c->markDirty();
  // Set last, because the mark promises that the whole subtree below has been marked too.
  marked_ = true;
}

// Stops at the first unmarked ancestor, since nothing above an unmarked transform is marked.
void Transform::clearMark() const {
  // A marked parent vouches for all of its children, so it cannot stay marked above one that is not.
  for (const Transform* t = this; t && t->marked_; t = t->parent_) t->marked_ = false;
}

void Transform::updateWorld() const {
  if (!dirty_) return;
  // Once the pose is read, the next edit must mark again. If the mark stayed, markDirty would
  // return early and world_ would keep its old value.
  clearMark();
  Mat4 local = math::trs(localPosition_, localRotation_, localScale_);
  if (parent_) {
    world_ = parent_->localToWorldMatrix() * local;
    // Kept apart from the matrix, whose columns also carry scale, so rotation() never has to
    // extract it.
    worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
  }
  dirty_ = false;
}

Vec3 Transform::localEulerAngles() const { return math::eulerAngles(localRotation_); }
void Transform::setLocalPosition(const Vec3& p) {
  localPosition_ = p;
  markDirty();
}
void Transform::setLocalRotation(const Quat& q) {
  // Normalised so that a quaternion built from many products does not drift from unit length.
  localRotation_ = glm::normalize(q);
  markDirty();
}
void Transform::setLocalScale(const Vec3& s) {
  localScale_ = s;
  markDirty();
}
void Transform::setLocalEulerAngles(const Vec3& deg) { setLocalRotation(math::euler(deg)); }

const Mat4& Transform::localToWorldMatrix() const {
  updateWorld();
  return world_;
}
// Inverted anew on each call, so keep the result when converting many points. It needs a nonzero
// scale on every axis up the parent chain.
Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vec3 Transform::position() const {
  updateWorld();
  return Vec3(world_[3]);
}
Quat Transform::rotation() const {
  updateWorld();
  return worldRotation_;
}
Vec3 Transform::eulerAngles() const { return math::eulerAngles(rotation()); }
// Measures the matrix columns, so the sign is lost: a scale of -2 reads back as 2.
Vec3 Transform::lossyScale() const {
  updateWorld();
  return {glm::length(Vec3(world_[0])), glm::length(Vec3(world_[1])), glm::length(Vec3(world_[2]))};
}

void Transform::setPosition(const Vec3& p) {
  // Under an unrotated, unscaled parent at (10,0,0), a world position of (12,0,0) is stored as
  // (2,0,0).
  if (parent_) localPosition_ = Vec3(parent_->worldToLocalMatrix() * Vec4(p, 1.0f));
  else localPosition_ = p;
  markDirty();
}
void Transform::setRotation(const Quat& q) {
  // World rotation is parent * local, so the local one is inverse(parent) * world.
  if (parent_) localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
  else localRotation_ = glm::normalize(q);
  markDirty();
}
void Transform::setEulerAngles(const Vec3& deg) { setRotation(math::euler(deg)); }
void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
  if (parent_) {
    localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
    localPosition_ = Vec3(parent_->worldToLocalMatrix() * Vec4(p, 1.0f));
  } else {
    localRotation_ = glm::normalize(q);
    localPosition_ = p;
  }
  markDirty();
}

Vec3 Transform::forward() const { return rotation() * math::forward(); }
Vec3 Transform::right() const { return rotation() * math::right(); }
Vec3 Transform::up() const { return rotation() * math::up(); }
void Transform::setForward(const Vec3& dir) { setRotation(math::lookRotation(dir)); }

void Transform::translate(const Vec3& delta, Space space) {
  // A Self delta is rotated but not scaled: moving by (0,0,3) covers three world units even on an
  // object scaled by 2.
  setPosition(position() + (space == Space::Self ? transformDirection(delta) : delta));
}
void Transform::rotate(const Vec3& eulerDeg, Space space) {
  Quat q = math::euler(eulerDeg);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  // Swapping the order changes the meaning of the call.
  if (space == Space::Self) setLocalRotation(localRotation_ * q);
  else setRotation(q * rotation());
}
void Transform::rotate(const Vec3& axis, float deg, Space space) {
  Quat q = math::angleAxis(deg, axis);
  if (space == Space::Self) setLocalRotation(localRotation_ * q);
  else setRotation(q * rotation());
}
void Transform::lookAt(const Vec3& worldPoint, const Vec3& worldUp) {
  Vec3 d = worldPoint - position();
  // A squared length of 1e-12 is a distance of 1e-6. Closer than that there is no usable
  // direction, so the rotation is left alone.
  if (math::sqrLength(d) > 1e-12f) setRotation(math::lookRotation(d, worldUp));
}
void Transform::lookAt(const Transform& target, const Vec3& worldUp) { lookAt(target.position(), worldUp); }

Vec3 Transform::transformPoint(const Vec3& local) const {
  return Vec3(localToWorldMatrix() * Vec4(local, 1.0f));
}
Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
  return Vec3(worldToLocalMatrix() * Vec4(world, 1.0f));
}
Vec3 Transform::transformDirection(const Vec3& local) const { return rotation() * local; }
Vec3 Transform::inverseTransformDirection(const Vec3& world) const {
  return glm::inverse(rotation()) * world;
}
Vec3 Transform::transformVector(const Vec3& local) const {
  // With w = 0 the matrix's translation drops out, unlike in transformPoint.
  return Vec3(localToWorldMatrix() * Vec4(local, 0.0f));
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // Starts at the new parent itself, so parenting to itself is refused as well. A cycle would make
  // every walk up the parents endless.
  for (Transform* p = parent; p; p = p->parent_)
    if (p == this) {
      Log::errorf("cannot parent '{}' under its own descendant", owner_->name());
      return;
    }
  // Read while the old parent is still linked. The read also clears a pending mark, so the
  // markDirty at the end does its full work under the new parent.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    if (parent_) {
      localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * wr);
      Vec3 ps = parent_->lossyScale();
      // A world scale of 6 under a parent scale of 2 becomes a local 3. An axis where the parent's
      // scale is 0 takes the world scale, avoiding the division.
      localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                     ps.z != 0 ? ws.z / ps.z : ws.z};
      localPosition_ = Vec3(parent_->worldToLocalMatrix() * Vec4(wp, 1.0f));
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
  }
  markDirty();
  // The active state depends on the ancestors, so it is worked out again; a root counts as having
  // an active parent.
  owner_->world().setHierarchyActive(*owner_, parent_ ? parent_->owner_->activeInHierarchy() : true);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

// Takes the first live child with a matching name at each level and does not go back: if two
// children are called "a" and only the second has a "b", "a/b" gives nullptr. An empty path gives
// nullptr, not this transform.
Transform* Transform::find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->owner_->name() == part && !c->owner_->destroyRequested()) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path = path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur == this ? nullptr : cur);
}

bool Transform::isChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

// Roots have no parent list, so their place comes from the world's root list, or 0 when not found
// there.
int Transform::siblingIndex() const {
  if (!parent_) {
    auto roots = owner_->world().roots();
    auto it = std::find(roots.begin(), roots.end(), owner_);
    return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
  }
  auto& sib = parent_->children_;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::setSiblingIndex(int i) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  // Clamped after removal: among four siblings three remain, so 9 becomes 3 and puts this one
  // last.
  i = std::clamp(i, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + i, this);
}

// ---- Component --------------------------------------------------------------------------------------

const TypeInfo& Component::staticType() { return detail::buildTypeInfo<Component>("Component", nullptr); }
static const detail::TypeRegistrar sky_registrar_Component{Component::staticType()};

const TypeInfo& Behaviour::staticType() {
  static const TypeInfo& info = detail::buildTypeInfo<Behaviour>("Behaviour", &Component::staticType());
  return info;
}
void Behaviour::reflect(Reflector<Behaviour>&) {}
static const detail::TypeRegistrar sky_registrar_Behaviour{Behaviour::staticType()};

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }
const std::string& Component::name() const { return owner_->name(); }
const std::string& Component::tag() const { return owner_->tag(); }
bool Component::compareTag(std::string_view t) const { return owner_->compareTag(t); }

// The flag is stored before the world is told, so both calls see the new state.
void Component::setEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  owner_->world().refreshCallbacks(*this);
  owner_->world().setComponentEnabled(*this, e);
}

// A component waiting to be destroyed already counts as inactive, though it still exists.
bool Component::isActiveAndEnabled() const {
  return enabled_ && owner_->activeInHierarchy() && !destroyRequested_;
}

// Does not look at the enabled or active state: a disabled component runs the operation too.
bool Component::call(const std::string& op, const OpArg& arg) {
  const OpInfo* info = type().findOp(op);
  if (!info) {
    Log::errorf("'{}' on '{}' has no operation '{}'", type().name, owner_->path(), op);
    return false;
  }
  OpArg converted;
  if (!convertArg(arg, info->arg, converted)) {
    Log::errorf("operation '{}.{}' takes a {} argument", type().name, op, argKindName(info->arg));
    return false;
  }
  info->call(*this, converted);
  return true;
}

bool Component::invoke(const std::string& op, float delay) {
  return owner_->world().scheduleInvoke(*this, op, delay, 0, false);
}
bool Component::invokeRepeating(const std::string& op, float firstDelay, float every) {
  return owner_->world().scheduleInvoke(*this, op, firstDelay, every, true);
}
// The name is passed by pointer so that null can stand for every operation of this component.
void Component::cancelInvoke(const std::string& op) { owner_->world().cancelInvokes(*this, &op); }
void Component::cancelInvoke() { owner_->world().cancelInvokes(*this, nullptr); }
bool Component::isInvoking(const std::string& op) const { return owner_->world().hasInvoke(*this, &op); }
bool Component::isInvoking() const { return owner_->world().hasInvoke(*this, nullptr); }

int Component::startRoutine(std::function<float()> step) {
  return owner_->world().addRoutine(*this, std::move(step));
}
void Component::stopRoutine(int id) { owner_->world().removeRoutine(id); }
void Component::stopAllRoutines() { owner_->world().removeRoutines(*this); }

// For steps {0, A}, {2, B} the first call runs A and returns 2, and the second runs B and returns
// -1. Steps without a wait run in the same call as the one before.
std::function<float()> routineSequence(std::vector<RoutineStep> steps) {
  // State: index of the next step and whether its wait has been served.
  struct State {
    std::vector<RoutineStep> steps;
    size_t next = 0;
    bool waited = false;
  };
  // Shared, so copies of the returned function advance the same sequence. A finished one cannot be
  // replayed; build a new one.
  auto st = std::make_shared<State>();
  st->steps = std::move(steps);
  return [st]() -> float {
    while (st->next < st->steps.size()) {
      RoutineStep& s = st->steps[st->next];
      // Serves the wait of the first step; later waits are returned right after the preceding
      // action.
      if (!st->waited && s.waitBefore > 0) {
        st->waited = true;
        return s.waitBefore;
      }
      st->waited = false;
      // Advanced before the action runs, so the sequence already points at the following step
      // during it.
      ++st->next;
      if (s.action) s.action();
      if (st->next < st->steps.size() && st->steps[st->next].waitBefore > 0) {
        st->waited = true;
        return st->steps[st->next].waitBefore;
      }
    }
    return -1;
  };
}

// ---- GameObject -------------------------------------------------------------------------------------

GameObject::GameObject(World& w, std::string name) : world_(&w), name_(std::move(name)) {
  transform_.owner_ = this;
}

GameObject::~GameObject() = default;

void GameObject::setTag(std::string t) {
  if (t == tag_) return;
  std::string old = std::move(tag_);
  tag_ = std::move(t);
  // The old tag goes along because tag_ already holds the new one.
  world_->retag(*this, old);
}

void GameObject::setLayer(int layer) {
  if (layer < 0 || layer > 31) {
    Log::errorf("layer {} of '{}' is outside 0..31", layer, name_);
    return;
  }
  layer_ = layer;
  // Reported like a move so that whoever handles moved objects sees the new layer; the pose and
  // version stay as they are.
  if (transform_.watched_ && !transform_.queued_) world_->queueMoved(transform_);
}

void GameObject::setActive(bool active) {
  if (active == activeSelf_) return;
  activeSelf_ = active;
  Transform* p = transform_.parent();
  world_->setHierarchyActive(*this, p ? p->gameObject().activeInHierarchy() : true);
}

// Built from the object upward, as in "city/block/door". Sibling names may repeat, so a path need
// not be unique.
std::string GameObject::path() const {
  std::string p = name_;
  for (const Transform* t = transform_.parent(); t; t = t->parent()) p = t->gameObject().name() + "/" + p;
  return p;
}

Component* GameObject::addComponent(const TypeInfo& type) {
  if (!type.create) return nullptr;
  auto c = type.create();
  Component* raw = c.get();
  attach(std::move(c));
  return raw;
}

// The object owns the component and the world gets a raw pointer. Owner and list entry are set
// first, so both are in place during registration.
void GameObject::attach(std::unique_ptr<Component> c) {
  c->owner_ = this;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  world_->registerComponent(raw);
}

void GameObject::sendMessage(const std::string& op, const OpArg& arg, const Component* sender) {
  // Copy: an operation may add components to this object.
  std::vector<Ref<Component>> targets;
  // Chosen before anything runs: a component added by one of these operations does not get this
  // message, while disabled ones do.
  for (auto& c : components_)
    if (!c->destroyRequested_ && c->type().findOp(op)) targets.emplace_back(c.get());
  if (targets.empty()) unknownNames::report(unknownNames::Kind::Message, op, sender, *this);
  // Each reference is checked again, as an earlier operation may have removed a later target. A
  // call that rejects the argument does not stop the rest.
  for (auto& r : targets)
    if (Component* c = r.get()) c->call(op, arg);
}

}  // namespace sky
