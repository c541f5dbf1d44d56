/*
 * Keeps an object's named animation parameters, its playback clock and two hand goals, and finds
 * the controller definitions that declare the parameters. Look-ups by name first run
 * declareFromData(), so a controller or list set later takes effect at the next access. In a
 * frame, advance() moves the clock and then calls the listeners; runIKPass() lets the other
 * components set goals, whose time stamps decide how long their weights count. Both passes walk
 * lists swapped out of the members, so a nested call cannot alter the list being walked.
 */
#include "platform/animation/animator.h"

#include "platform/animation/controller_data.h"

#include <algorithm>
#include <set>

namespace sky {

namespace {
// Built on first use, so define() also works during static initialisation. Map nodes do not move,
// which lets callers keep a pointer to an entry while others are added.
std::map<std::string, AnimatorController>& controllers() {
  static std::map<std::string, AnimatorController> m;
  return m;
}

// Leaves `out` untouched on an unknown word. Here "integer" is accepted as well as "int".
bool parseType(const std::string& s, AnimatorParameterType& out) {
  if (s == "bool") out = AnimatorParameterType::Bool;
  else if (s == "float") out = AnimatorParameterType::Float;
  else if (s == "int" || s == "integer") out = AnimatorParameterType::Int;
  else if (s == "trigger") out = AnimatorParameterType::Trigger;
  else return false;
  return true;
}
}  // namespace

void AnimatorControllers::define(AnimatorController c) {
  // The name is copied first because the next line moves from `c`. Redefining a name assigns into
  // the same map entry, so pointers from find() then see the new contents.
  std::string name = c.name;
  controllers()[name] = std::move(c);
}

const AnimatorController* AnimatorControllers::find(const std::string& name) {
  auto& m = controllers();
  auto it = m.find(name);
  if (it != m.end()) return &it->second;
  // Not defined yet: read <dataRoot>/animators/<name>.json once (a plain name only).
  static std::set<std::string> tried;
  // The insert into `tried` marks the name before loading, so a missing or bad file is read and
  // logged once, not on each look-up. A later define() still works, because the map is searched
  // first.
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || !tried.insert(name).second) return nullptr;
  AnimatorController c;
  std::vector<animdata::DataError> errors;
  if (!animdata::loadController(Application::dataRoot(), name, c, errors)) {
    for (auto& e : errors) Log::error(e.text());
    return nullptr;
  }
  define(std::move(c));
  return &m.at(name);
}

void Animator::reflect(Reflector<Animator>& r) {
  r.field("controller", &Animator::controller);
  r.field("parameters", &Animator::parameters);
  r.field("speed", &Animator::speed);
}
SKY_REGISTER(Animator)

void Animator::awake() { declareFromData(); }

// Cheap when nothing changed: it compares the controller name and the length of the list, not the
// entries. Parameters are added and never removed, so those of an earlier controller stay
// declared.
void Animator::declareFromData() {
  if (controller == declaredController_ && parameters.size() == declaredCount_) return;
  if (controller != declaredController_ && !controller.empty()) {
    if (const AnimatorController* c = AnimatorControllers::find(controller)) {
      // The controller's parameters go in before the list's, so on a shared name the controller's
      // type and default win.
      for (const auto& p : c->parameters) addParameter(p.name, p.type, p.defaultValue);
    } else {
      Log::errorf("animator on '{}': unknown controller '{}'", gameObject().path(), controller);
    }
  }
  // With the same controller only the entries past declaredCount_ are new; with another one the
  // list is read again from 0, and names already known are skipped by addParameter().
  for (size_t i = controller == declaredController_ ? declaredCount_ : 0; i < parameters.size(); ++i) {
    const std::string& decl = parameters[i];
    auto colon = decl.find(':');
    AnimatorParameterType t;
    // The last test rejects an empty name: in "bool:" the colon is at 4 and the size is 5, so 5 >=
    // 5 fails the entry.
    if (colon == std::string::npos || !parseType(decl.substr(0, colon), t) || colon + 1 >= decl.size()) {
      Log::errorf("animator on '{}': bad parameter '{}' (expected type:name)", gameObject().path(), decl);
      continue;
    }
    addParameter(decl.substr(colon + 1), t);
  }
  // Recorded even after errors, so a bad entry or unknown controller is not logged again at each
  // access.
  declaredController_ = controller;
  declaredCount_ = parameters.size();
}

const AnimatorController* Animator::controllerDefinition() const {
  if (controller.empty()) return nullptr;
  // Only a found definition is cached. After a null result the registry is asked again, so a
  // controller defined later is picked up.
  if (definition_ && controller == definitionOf_) return definition_;
  definition_ = AnimatorControllers::find(controller);
  definitionOf_ = controller;
  return definition_;
}

// The first declaration of a name fixes its type and value. This does not call declareFromData(),
// which itself calls it. Both number and flag are filled from the default, so a bool with default
// 1 starts set.
void Animator::addParameter(const std::string& name, AnimatorParameterType type, float defaultValue) {
  if (values_.count(name)) return;
  Value v{type};
  v.number = defaultValue;
  v.flag = defaultValue != 0;
  values_.emplace(name, v);
  order_.push_back(name);
}

bool Animator::hasParameter(const std::string& name) const {
  const_cast<Animator*>(this)->declareFromData();
  return values_.count(name) != 0;
}

bool Animator::hasParameter(const std::string& name, AnimatorParameterType type) const {
  return find(name, type) != nullptr;
}

std::vector<AnimatorParameter> Animator::parameterList() const {
  const_cast<Animator*>(this)->declareFromData();
  std::vector<AnimatorParameter> out;
  for (const auto& n : order_) {
    const Value& v = values_.at(n);
    // `defaultValue` in the returned entries carries the current value, with flags turned into 1
    // or 0, in the order of declaration.
    float value = v.type == AnimatorParameterType::Bool || v.type == AnimatorParameterType::Trigger
                      ? (v.flag ? 1.0f : 0.0f)
                      : v.number;
    out.push_back({n, v.type, value});
  }
  return out;
}

bool Animator::peek(const std::string& name, AnimatorParameterType& type, float& number, bool& flag) const {
  const_cast<Animator*>(this)->declareFromData();
  auto it = values_.find(name);
  if (it == values_.end()) return false;
  type = it->second.type;
  number = it->second.number;
  flag = it->second.flag;
  return true;
}

// A type mismatch counts as not declared: setBool() on a float parameter changes nothing and
// getBool() gives false. The pointer stays valid as the map grows.
Animator::Value* Animator::find(const std::string& name, AnimatorParameterType type) {
  declareFromData();
  auto it = values_.find(name);
  if (it == values_.end() || it->second.type != type) return nullptr;
  return &it->second;
}

const Animator::Value* Animator::find(const std::string& name, AnimatorParameterType type) const {
  return const_cast<Animator*>(this)->find(name, type);
}

void Animator::setBool(const std::string& name, bool value) {
  if (Value* v = find(name, AnimatorParameterType::Bool)) v->flag = value;
}
bool Animator::getBool(const std::string& name) const {
  const Value* v = find(name, AnimatorParameterType::Bool);
  return v && v->flag;
}
void Animator::setFloat(const std::string& name, float value) {
  if (Value* v = find(name, AnimatorParameterType::Float)) v->number = value;
}
float Animator::getFloat(const std::string& name) const {
  const Value* v = find(name, AnimatorParameterType::Float);
  return v ? v->number : 0.0f;
}
void Animator::setInteger(const std::string& name, int value) {
  // Integers share the float slot, which holds whole numbers exactly up to 16777216.
  if (Value* v = find(name, AnimatorParameterType::Int)) v->number = static_cast<float>(value);
}
int Animator::getInteger(const std::string& name) const {
  const Value* v = find(name, AnimatorParameterType::Int);
  return v ? static_cast<int>(v->number) : 0;
}
void Animator::setTrigger(const std::string& name) {
  if (Value* v = find(name, AnimatorParameterType::Trigger)) v->flag = true;
}
void Animator::resetTrigger(const std::string& name) {
  if (Value* v = find(name, AnimatorParameterType::Trigger)) v->flag = false;
}
bool Animator::isTriggerSet(const std::string& name) const {
  const Value* v = find(name, AnimatorParameterType::Trigger);
  return v && v->flag;
}
// Clears the flag as it reports it, so after one setTrigger() a single caller gets true; setting
// it twice before that still counts once.
bool Animator::consumeTrigger(const std::string& name) {
  Value* v = find(name, AnimatorParameterType::Trigger);
  if (!v || !v->flag) return false;
  v->flag = false;
  return true;
}

// ---- IK goals ------------------------------------------------------------------------------------------

void Animator::touch(Goal& g) {
  // The stamp covers the whole goal: setting just the position also keeps the weights alive.
  // Without a current world the stamp is 0.
  World* w = World::currentOrNull();
  g.setAt = w ? w->time().time : 0.0;
}

void Animator::setIKPosition(AvatarIKGoal g, const Vec3& p) {
  goal(g).position = p;
  touch(goal(g));
}
void Animator::setIKRotation(AvatarIKGoal g, const Quat& q) {
  goal(g).rotation = glm::normalize(q);
  touch(goal(g));
}
void Animator::setIKPositionWeight(AvatarIKGoal g, float w) {
  goal(g).positionWeight = math::clamp01(w);
  touch(goal(g));
}
void Animator::setIKRotationWeight(AvatarIKGoal g, float w) {
  goal(g).rotationWeight = math::clamp01(w);
  touch(goal(g));
}
Vec3 Animator::getIKPosition(AvatarIKGoal g) const { return goal(g).position; }
Quat Animator::getIKRotation(AvatarIKGoal g) const { return goal(g).rotation; }
float Animator::getIKPositionWeight(AvatarIKGoal g) const { return goal(g).positionWeight; }
float Animator::getIKRotationWeight(AvatarIKGoal g) const { return goal(g).rotationWeight; }

float Animator::activeIKPositionWeight(AvatarIKGoal g) const {
  const Goal& x = goal(g);
  // With a hold of 0.05 s, a goal set at 10.00 still counts at 10.04 and gives 0 at 10.06. The
  // small slack absorbs rounding at the limit. A goal never set has a stamp far in the past and so
  // gives 0.
  return gameObject().world().time().time - x.setAt <= kIKHold + 1e-6 ? x.positionWeight : 0.0f;
}
float Animator::activeIKRotationWeight(AvatarIKGoal g) const {
  const Goal& x = goal(g);
  return gameObject().world().time().time - x.setAt <= kIKHold + 1e-6 ? x.rotationWeight : 0.0f;
}

// ---- Updates -------------------------------------------------------------------------------------------

void Animator::advance(float dt) {
  declareFromData();
  // A negative speed counts as 0, so the clock never runs back for a positive dt: 0.02 s at speed
  // 0.5 adds 0.01. It moves before the listeners run, so they see the new time.
  animTime_ += static_cast<double>(dt) * std::max(0.0f, speed);
  ++updates_;
  // Who listens: the same component at the same address and of the same class listens as it did.
  const auto& comps = gameObject().components();
  bool same = seen_.size() == comps.size();
  for (size_t i = 0; same && i < comps.size(); ++i)
    same = seen_[i].component == comps[i].get() && seen_[i].type == &typeid(*comps[i]);
  if (!same) {
    seen_.clear();
    for (auto& c : comps) seen_.push_back({c.get(), &typeid(*c), dynamic_cast<AnimatorListener*>(c.get())});
  }
  std::vector<Ref<Component>> listeners;
  listeners.swap(calls_);
  listeners.clear();
  std::vector<AnimatorListener*> sides;
  sides.swap(listenerSides_);
  sides.clear();
  // Targets are copied out of seen_ before anything is called, since a nested advance() may
  // rebuild seen_. The two lists are filled together, so index i means the same component in both.
  for (const Seen& s : seen_)
    if (s.listener) {
      listeners.emplace_back(const_cast<Component*>(s.component));
      sides.push_back(s.listener);
    }
  // A listener still there is the object it was when listed (a reference never comes back to another).
  for (size_t i = 0; i < listeners.size(); ++i) {
    Component* c = listeners[i].get();
    // Checked just before each call, because an earlier listener may have destroyed or disabled
    // this one.
    if (c && c->isActiveAndEnabled()) sides[i]->onAnimatorUpdate();
  }
  listeners.clear();
  // Hands the storage back for the next frame, unless a nested call has already left its own
  // there.
  if (calls_.empty()) calls_.swap(listeners);
  if (listenerSides_.empty()) listenerSides_.swap(sides);
}

void Animator::runIKPass() {
  std::vector<Ref<Component>> comps;
  comps.swap(calls_);
  comps.clear();
  // Lists the components up front, leaving out the animator itself, so that a callback adding or
  // removing components does not upset the loop.
  for (auto& c : gameObject().components())
    if (c.get() != this) comps.emplace_back(c.get());
  for (auto& r : comps) {
    Component* c = r.get();
    // Components whose start has not run yet are skipped, as are those destroyed or disabled by an
    // earlier callback.
    if (c && c->started() && c->isActiveAndEnabled()) c->onAnimatorIK(0);
  }
  comps.clear();
  if (calls_.empty()) calls_.swap(comps);
}

}  // namespace sky
