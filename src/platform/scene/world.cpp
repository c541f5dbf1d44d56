#include "platform/scene/world.h"

#include "platform/scene/log.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <typeinfo>
#include <unordered_set>

namespace sky {

namespace {
World* g_current = nullptr;

std::vector<std::function<void(World&)>>& defaultSystems() {
  static std::vector<std::function<void(World&)>> v;
  return v;
}
}  // namespace

struct World::DelayedCall {
  RefBase owner;
  const Component* ownerPtr = nullptr;
  std::string op;
  const OpInfo* info = nullptr;
  double due = 0;
  float every = 0;
  bool repeating = false;
  bool cancelled = false;
  uint64_t seq = 0;
};

struct World::Routine {
  int id = 0;
  RefBase owner;
  const GameObject* object = nullptr;
  std::function<float()> step;
  bool waitFrame = false;  // resume on the next frame whatever the time scale
  uint64_t resumeFrame = 0;
  double resumeAt = 0;
  bool dead = false;
};

// Heap order of delayed calls: earliest due first, then the order they were made.
constexpr auto laterCall = [](const auto& a, const auto& b) {
  if (a->due != b->due) return a->due > b->due;
  return a->seq > b->seq;
};

void World::addDefaultSystem(std::function<void(World&)> create) { defaultSystems().push_back(std::move(create)); }

World::World() {
  previous_ = g_current;
  g_current = this;
  for (auto& make : defaultSystems()) make(*this);
}

World::~World() {
  clear();
  while (!systems_.empty()) systems_.pop_back();  // newest first
  if (g_current == this) g_current = previous_;
}

World& World::current() {
  if (!g_current) {
    Log::error("no world exists; creating one");
    static World* fallback = new World();
    return *fallback;
  }
  return *g_current;
}

World* World::currentOrNull() { return g_current; }

// ---- Objects and their life cycle -------------------------------------------------------------------

GameObject* World::createObject(std::string name, Transform* parent) {
  auto* o = new GameObject(*this, std::move(name));
  o->order_ = ++objectOrder_;
  objects_.push_back(o);
  if (parent) {
    o->transform_.parent_ = parent;
    parent->children_.push_back(&o->transform_);
    o->activeInHierarchy_ = parent->gameObject().activeInHierarchy();
  }
  return o;
}

const std::vector<Component*>& World::candidates(const TypeInfo& type) const {
  if (&type == &Component::staticType()) return components_;
  static const std::vector<Component*> none;
  auto it = byType_.find(&type);
  return it == byType_.end() ? none : it->second;
}

// Type chain below the root, where a component is indexed.
static void forEachIndexedType(const Component& c, const std::function<void(const TypeInfo*)>& fn) {
  for (const TypeInfo* t = &c.type(); t && t != &Component::staticType(); t = t->base) fn(t);
}

void World::queueMoved(Transform& t) {
  t.queued_ = true;
  moved_.push_back(&t);
}

void World::takeMoved(std::vector<GameObject*>& out) {
  out.clear();
  for (Transform* t : moved_) {
    t->clearMark();  // its next move must queue it again
    t->queued_ = false;
    out.push_back(t->owner_);
  }
  moved_.clear();
}

void World::registerComponent(Component* c) {
  c->order_ = ++componentOrder_;
  // A class without its own registration shares its base's TypeInfo; it may override anything.
  const TypeInfo& t = c->type();
  c->callbacks_ = t.cppType && *t.cppType == typeid(*c) ? t.callbacks : detail::kAllCallbackBits;
  components_.push_back(c);
  forEachIndexedType(*c, [&](const TypeInfo* indexed) { byType_[indexed].push_back(c); });
  if (constructionDepth_ > 0) {
    c->awaitingActivation_ = true;
    pendingActivation_.push_back(c);
  } else {
    activateComponent(c);
  }
}

void World::activateComponent(Component* c) {
  if (c->destroyRequested_ || c->awaitingActivation_) return;
  GameObject& o = *c->owner_;
  if (!o.activeInHierarchy()) return;  // awake waits for the first activation
  if (!c->awoken_) {
    c->awoken_ = true;
    c->awake();
  }
  if (c->enabled_ && o.activeInHierarchy() && !c->enabledCalled_ && !c->destroyRequested_) {
    c->enabledCalled_ = true;
    c->onEnable();
    if (!c->started_) pendingStart_.emplace_back(Ref<Component>(c));
  }
}

void World::beginConstruction() { ++constructionDepth_; }

void World::endConstruction() {
  if (constructionDepth_ == 0) return;
  if (--constructionDepth_ > 0) return;
  auto list = std::move(pendingActivation_);
  pendingActivation_.clear();
  std::vector<Ref<Component>> refs(list.begin(), list.end());
  for (auto& r : refs)
    if (Component* c = r.get()) c->awaitingActivation_ = false;
  for (auto& r : refs)
    if (Component* c = r.get()) activateComponent(c);
}

void World::setHierarchyActive(GameObject& o, bool parentActive) {
  bool now = parentActive && o.activeSelf_;
  if (now == o.activeInHierarchy_) return;
  o.activeInHierarchy_ = now;
  for (auto& c : o.components_) refreshCallbacks(*c);
  // Copy: callbacks may add components.
  std::vector<Ref<Component>> comps;
  for (auto& c : o.components_) comps.emplace_back(c.get());
  if (now) {
    for (auto& r : comps)
      if (Component* c = r.get()) activateComponent(c);
  } else {
    for (auto& r : comps) {
      Component* c = r.get();
      if (c && c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->onDisable();
      }
    }
    removeRoutinesOfObject(o);
  }
  std::vector<Ref<GameObject>> kids;
  for (Transform* t : o.transform_.children_) kids.emplace_back(t->owner_);
  for (auto& k : kids)
    if (GameObject* g = k.get()) setHierarchyActive(*g, o.activeInHierarchy_);
}

void World::setComponentEnabled(Component& c, bool enabled) {
  if (enabled) {
    activateComponent(&c);
  } else if (c.enabledCalled_) {
    c.enabledCalled_ = false;
    c.onDisable();
  }
}

void World::destroy(Object* o, float delay) {
  if (!o) return;
  if (delay > 0) {
    RefBase r;
    r.assign(o);
    timedDestroys_.push_back({time_.time + delay, r});
    return;
  }
  if (auto* go = dynamic_cast<GameObject*>(o)) {
    if (go->destroyRequested_) return;
    markDestroy(go);
    destroyQueue_.push_back(go);
  } else if (auto* c = dynamic_cast<Component*>(o)) {
    if (c->destroyRequested_) return;
    c->destroyRequested_ = true;
    marked_.push_back(c);
    refreshCallbacks(*c);
    destroyQueue_.push_back(c);
  }
}

void World::markDestroy(GameObject* o) {
  if (!o->destroyRequested_) marked_.push_back(o);
  o->destroyRequested_ = true;
  for (auto& c : o->components_) {
    if (!c->destroyRequested_) marked_.push_back(c.get());
    c->destroyRequested_ = true;
    refreshCallbacks(*c);
  }
  for (Transform* t : o->transform_.children_) markDestroy(t->owner_);
}

void World::flushDestroys() {
  // Handlers may destroy more; keep going until the queue stays empty.
  for (int round = 0; round < 64 && !destroyQueue_.empty(); ++round) {
    std::vector<RefBase> queue;
    for (Object* o : destroyQueue_) {
      RefBase r;
      r.assign(o);
      queue.push_back(r);
    }
    destroyQueue_.clear();
    std::unordered_set<const GameObject*> queued;
    for (auto& r : queue)
      if (auto* go = dynamic_cast<GameObject*>(r.object())) queued.insert(go);
    auto hasQueuedAncestor = [&](const GameObject* o) {
      for (const Transform* t = o->transform().parent(); t; t = t->parent())
        if (queued.count(&t->gameObject())) return true;
      return false;
    };
    std::vector<GameObject*> roots;
    for (auto& r : queue) {
      Object* o = r.object();
      if (!o) continue;
      if (auto* go = dynamic_cast<GameObject*>(o)) {
        if (!hasQueuedAncestor(go)) roots.push_back(go);
      } else {
        auto* c = static_cast<Component*>(o);
        const GameObject* owner = &c->gameObject();
        if (!queued.count(owner) && !hasQueuedAncestor(owner)) destroyComponentNow(c);
      }
    }
    // A queue may name an object twice; keep the first.
    std::unordered_set<const GameObject*> seen;
    roots.erase(std::remove_if(roots.begin(), roots.end(), [&](GameObject* g) { return !seen.insert(g).second; }),
                roots.end());
    if (!roots.empty()) destroyObjectsNow(roots);
  }
}

static void collectSubtree(GameObject* o, std::vector<GameObject*>& out) {
  out.push_back(o);
  for (Transform* t : o->transform().children()) collectSubtree(&t->gameObject(), out);
}

void World::destroyNow(GameObject* root) { destroyObjectsNow({root}); }

void World::destroyObjectsNow(const std::vector<GameObject*>& roots) {
  // One pass over the world's lists for the whole batch, so clearing a big scene stays linear.
  std::vector<GameObject*> subtree;
  for (GameObject* root : roots) collectSubtree(root, subtree);
  for (GameObject* o : subtree) markDestroy(o);
  for (GameObject* o : subtree)
    for (auto& c : o->components_)
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->onDisable();
      }
  for (GameObject* o : subtree)
    for (auto& c : o->components_)
      if (c->awoken_) c->onDestroy();
  for (GameObject* o : subtree) {
    for (auto& s : systems_) s->objectDestroyed(*this, *o);
    for (auto& c : o->components_) {
      cancelInvokes(*c, nullptr);
      removeRoutines(*c);
    }
  }
  for (GameObject* root : roots)
    if (Transform* p = root->transform_.parent_) {
      auto& sib = p->children_;
      sib.erase(std::remove(sib.begin(), sib.end(), &root->transform_), sib.end());
    }
  // The world's lists are long (a city holds tens of thousands of objects and components) and the batch is
  // usually one car or one pedestrian: every marked entry leaves the lists in one pass. An entry marked but
  // outside this batch is queued for destruction and already out of every callback and lookup, so dropping
  // it from the lists now changes nothing. Only what is on the marked list can carry a mark, so the pass
  // compares addresses and reads the mark of those alone, not of every entry spread over the heap.
  bool movedDead = false;
  std::vector<const TypeInfo*> types;
  for (GameObject* o : subtree) {
    movedDead = movedDead || o->transform_.queued_;
    for (auto& c : o->components_) forEachIndexedType(*c, [&](const TypeInfo* t) { types.push_back(t); });
  }
  std::sort(types.begin(), types.end());
  types.erase(std::unique(types.begin(), types.end()), types.end());
  std::vector<const Object*> candidates(marked_);
  std::sort(candidates.begin(), candidates.end(), std::less<const Object*>());
  // A bit per hashed address first: most entries are ruled out by one bit that sits in the first-level cache.
  std::bitset<4096> maybe;
  auto bit = [](const Object* p) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 52);
  };
  for (const Object* p : candidates) maybe.set(bit(p));
  auto candidate = [&](const Object* p) {
    return maybe.test(bit(p)) &&
           std::binary_search(candidates.begin(), candidates.end(), p, std::less<const Object*>());
  };
  auto deadObject = [&](const GameObject* o) { return candidate(o) && o->destroyRequested_; };
  auto deadComponent = [&](const Component* c) { return candidate(c) && c->destroyRequested_; };
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(), deadObject), objects_.end());
  for (GameObject* o : subtree)
    if (auto it = tagged_.find(o->tag_); it != tagged_.end()) {
      auto& list = it->second;
      list.erase(std::remove(list.begin(), list.end(), o), list.end());
      if (list.empty()) tagged_.erase(it);
    }
  if (movedDead)
    moved_.erase(std::remove_if(moved_.begin(), moved_.end(), [&](Transform* t) { return deadObject(t->owner_); }),
                 moved_.end());
  components_.erase(std::remove_if(components_.begin(), components_.end(), deadComponent), components_.end());
  for (const TypeInfo* t : types) {
    auto& list = byType_[t];
    list.erase(std::remove_if(list.begin(), list.end(), deadComponent), list.end());
  }
  pendingActivation_.erase(std::remove_if(pendingActivation_.begin(), pendingActivation_.end(), deadComponent),
                           pendingActivation_.end());
  // Off the marked list before they are freed.
  std::vector<const Object*> gone;
  for (GameObject* o : subtree) {
    gone.push_back(o);
    for (auto& c : o->components_) gone.push_back(c.get());
  }
  std::sort(gone.begin(), gone.end(), std::less<const Object*>());
  marked_.erase(std::remove_if(marked_.begin(), marked_.end(),
                               [&](const Object* p) {
                                 return std::binary_search(gone.begin(), gone.end(), p, std::less<const Object*>());
                               }),
                marked_.end());
  // Children first, so no parent is freed before its children.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    (*it)->components_.clear();
    delete *it;
  }
}

void World::destroyComponentNow(Component* c) {
  c->destroyRequested_ = true;
  marked_.erase(std::remove(marked_.begin(), marked_.end(), c), marked_.end());  // gone below
  refreshCallbacks(*c);  // off every callback list before it goes
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->onDisable();
  }
  if (c->awoken_) c->onDestroy();
  cancelInvokes(*c, nullptr);
  removeRoutines(*c);
  components_.erase(std::remove(components_.begin(), components_.end(), c), components_.end());
  forEachIndexedType(*c, [&](const TypeInfo* t) {
    auto& list = byType_[t];
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
  });
  pendingActivation_.erase(std::remove(pendingActivation_.begin(), pendingActivation_.end(), c),
                           pendingActivation_.end());
  auto& list = c->owner_->components_;
  list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }), list.end());
}

void World::clear() {
  clearing_ = true;
  std::vector<GameObject*> rootsNow;
  for (GameObject* o : objects_)
    if (!o->transform_.parent_) rootsNow.push_back(o);
  destroyObjectsNow(rootsNow);
  // Handlers of the last pass may have made new objects; they go too.
  for (int round = 0; round < 8 && !objects_.empty(); ++round) {
    rootsNow.clear();
    for (GameObject* o : objects_)
      if (!o->transform_.parent_) rootsNow.push_back(o);
    destroyObjectsNow(rootsNow);
  }
  destroyQueue_.clear();
  timedDestroys_.clear();
  pendingStart_.clear();
  calls_.clear();
  callsByOwner_.clear();
  routines_.clear();
  clearing_ = false;
}

void World::applicationQuit() {
  std::vector<Ref<Component>> all(components_.begin(), components_.end());
  for (auto& r : all)
    if (Component* c = r.get()) c->onApplicationQuit();
}

void World::applicationPause(bool paused) {
  std::vector<Ref<Component>> all(components_.begin(), components_.end());
  for (auto& r : all)
    if (Component* c = r.get(); c && c->isActiveAndEnabled()) c->onApplicationPause(paused);
}

// ---- Finding ----------------------------------------------------------------------------------------

std::vector<GameObject*> World::roots() const {
  std::vector<GameObject*> out;
  for (GameObject* o : objects_)
    if (!o->transform_.parent_ && !o->destroyRequested_) out.push_back(o);
  return out;
}

GameObject* World::find(std::string_view path, bool includeInactive) const {
  if (path.empty()) return nullptr;
  auto visible = [&](GameObject* o) {
    return !o->destroyRequested_ && (includeInactive || o->activeInHierarchy());
  };
  size_t slash = path.find('/');
  if (slash == std::string_view::npos) {
    for (GameObject* o : objects_)
      if (o->name() == path && visible(o)) return o;
    return nullptr;
  }
  std::string_view first = path.substr(0, slash);
  for (GameObject* o : objects_) {
    if (o->transform_.parent_ || o->name() != first || o->destroyRequested_) continue;
    if (Transform* t = o->transform_.find(path.substr(slash + 1)))
      if (visible(&t->gameObject())) return &t->gameObject();
  }
  return nullptr;
}

void World::retag(GameObject& o, const std::string& from) {
  if (auto it = tagged_.find(from); it != tagged_.end()) {
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), &o), list.end());
    if (list.empty()) tagged_.erase(it);
  }
  if (o.tag_ == kUntagged) return;
  auto& list = tagged_[o.tag_];
  list.insert(std::upper_bound(list.begin(), list.end(), o.order_,
                               [](uint64_t order, const GameObject* g) { return order < g->order_; }),
              &o);
}

// The objects a tag lookup walks: those with the tag, in creation order (every object for "Untagged").
const std::vector<GameObject*>& World::taggedOrAll(std::string_view tag) const {
  if (tag == kUntagged) return objects_;
  static const std::vector<GameObject*> none;
  auto it = tagged_.find(tag);
  return it == tagged_.end() ? none : it->second;
}

GameObject* World::findWithTag(std::string_view tag) const {
  for (GameObject* o : taggedOrAll(tag))
    if (o->tag_ == tag && o->activeInHierarchy() && !o->destroyRequested_) return o;
  return nullptr;
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (GameObject* o : taggedOrAll(tag))
    if (o->tag_ == tag && o->activeInHierarchy() && !o->destroyRequested_) out.push_back(o);
  return out;
}

// ---- The frame ----------------------------------------------------------------------------------------

void World::runPendingStarts() {
  // A start may create objects whose own start must also come before their first update.
  for (int round = 0; round < 100 && !pendingStart_.empty(); ++round) {
    auto list = std::move(pendingStart_);
    pendingStart_.clear();
    for (auto& r : list) {
      auto* c = static_cast<Component*>(r.object());
      if (!c || c->started_ || !c->isActiveAndEnabled()) continue;  // re-queued when enabled
      c->started_ = true;
      refreshCallbacks(*c);
      c->start();
    }
  }
}

void World::refreshCallbacks(Component& c) {
  const unsigned want = c.started_ && c.isActiveAndEnabled() ? c.callbacks_ : 0;
  if (want == c.listed_) return;
  CallbackList* lists[3] = {&fixedUpdates_, &updates_, &lateUpdates_};
  const unsigned bits[3] = {detail::kFixedUpdateBit, detail::kUpdateBit, detail::kLateUpdateBit};
  auto byOrder = [](const Component* a, const Component* b) { return a->order_ < b->order_; };
  for (int k = 0; k < 3; ++k) {
    if (((want ^ c.listed_) & bits[k]) == 0) continue;
    auto& items = lists[k]->items;
    auto at = std::lower_bound(items.begin(), items.end(), &c, byOrder);
    if (want & bits[k]) items.insert(at, &c);
    else if (at != items.end() && *at == &c) items.erase(at);
    ++lists[k]->version;
  }
  c.listed_ = want;
}

void World::dispatch(void (Component::*fn)(), CallbackList& list) {
  // In creation order, each listed component once. A callback may take components off the list or put
  // them on (disable, destroy, enable, activate): after a change the pass finds its place again by
  // creation order, so a component put on behind the pass waits for the next one and one put on ahead
  // of it is called in this one, as its place in the order says. New components are not on any list
  // before their start.
  uint64_t last = 0, seen = list.version;
  size_t i = 0;
  for (;;) {
    if (list.version != seen) {
      seen = list.version;
      i = static_cast<size_t>(
          std::upper_bound(list.items.begin(), list.items.end(), last,
                           [](uint64_t order, const Component* c) { return order < c->order_; }) -
          list.items.begin());
    }
    if (i >= list.items.size()) break;
    Component* c = list.items[i++];
    last = c->order_;
    (c->*fn)();
  }
}

void World::runFrame(float unscaledDt) {
  // Time first: a long frame is clamped before it reaches the fixed-step clock.
  float dt = std::clamp(unscaledDt, 0.0f, time_.maximumDeltaTime);
  time_.realtime += std::max(0.0f, unscaledDt);
  time_.unscaledDeltaTime = dt;
  time_.unscaledTime += dt;
  time_.deltaTime = dt * time_.timeScale;
  time_.time += time_.deltaTime;
  ++time_.frameCount;

  // 1. Input is sampled once, before anything reads it.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->beginFrame(*this);
  runPendingStarts();

  // 2. Fixed steps on scaled time: none at time scale 0, at most a few per frame.
  time_.accumulator += time_.deltaTime;
  int steps = 0;
  const double fixed = time_.fixedDeltaTime;
  while (time_.accumulator + 1e-9 >= fixed && steps < time_.maxFixedStepsPerFrame) {
    time_.accumulator -= fixed;
    time_.fixedTime += fixed;
    time_.inFixedStep = true;
    dispatch(&Component::fixedUpdate, fixedUpdates_);
    // Physics steps after every fixedUpdate has pushed its forces, then delivers contact events.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixedStep(*this, time_.fixedDeltaTime);
    time_.inFixedStep = false;
    ++steps;
    runPendingStarts();
  }
  if (steps == time_.maxFixedStepsPerFrame && time_.accumulator > fixed) time_.accumulator = fixed;

  // 3. New behaviours start before their first update.
  runPendingStarts();
  // 4. Per-frame logic.
  dispatch(&Component::update, updates_);
  // 5. Timers due this frame see the state the updates left.
  runDelayedCalls();
  runRoutines();
  runTimedDestroys();
  // 6. Engine systems that follow behaviour logic (navigation agents, animators), then the IK pass.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->update(*this, time_.deltaTime);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->animatorIK(*this);
  // 7. Cameras and followers see final poses.
  dispatch(&Component::lateUpdate, lateUpdates_);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->lateUpdate(*this, time_.deltaTime);
  // 8. Destroy takes effect at the end of the frame, then the scene may change.
  flushDestroys();
  if (pendingScene_) {
    std::string name = *pendingScene_;
    pendingScene_.reset();
    changeScene(name);
  }
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->endFrame(*this);
}

void World::step(int frames, float dt) {
  for (int i = 0; i < frames; ++i) runFrame(dt);
}

void World::advance(float seconds, float dt) {
  double end = time_.unscaledTime + seconds - 1e-6;
  while (time_.unscaledTime < end) runFrame(dt);
}

// ---- Delayed calls ------------------------------------------------------------------------------------

bool World::scheduleInvoke(Component& c, const std::string& op, float delay, float every, bool repeating) {
  const OpInfo* info = c.type().findOp(op);
  if (!info) {
    Log::errorf("invoke: '{}' has no operation '{}'", c.type().name, op);
    return false;
  }
  if (info->arg != ArgKind::None) {
    Log::errorf("invoke: '{}.{}' takes an argument; delayed calls take none", c.type().name, op);
    return false;
  }
  auto call = std::make_shared<DelayedCall>();
  call->owner.assign(&c);
  call->ownerPtr = &c;
  call->op = op;
  call->info = info;
  call->due = time_.time + std::max(0.0f, delay);
  call->every = every;
  call->repeating = repeating;
  call->seq = ++callSeq_;
  calls_.push_back(call);
  std::push_heap(calls_.begin(), calls_.end(), laterCall);
  callsByOwner_.emplace(&c, call);
  return true;
}

void World::cancelInvokes(const Component& c, const std::string* op) {
  auto range = callsByOwner_.equal_range(&c);
  for (auto it = range.first; it != range.second;) {
    if (!op || it->second->op == *op) {
      it->second->cancelled = true;
      it = callsByOwner_.erase(it);
    } else {
      ++it;
    }
  }
}

bool World::hasInvoke(const Component& c, const std::string* op) const {
  auto range = callsByOwner_.equal_range(&c);
  for (auto it = range.first; it != range.second; ++it)
    if (!it->second->cancelled && (!op || it->second->op == *op)) return true;
  return false;
}

void World::runDelayedCalls() {
  const double now = time_.time + 1e-9;
  // Bounded, in case a call keeps re-arming itself with no delay.
  for (int budget = 1000000; budget > 0 && !calls_.empty(); --budget) {
    std::shared_ptr<DelayedCall> top = calls_.front();
    if (!top->cancelled && top->due > now) break;
    std::pop_heap(calls_.begin(), calls_.end(), laterCall);
    calls_.pop_back();
    if (top->cancelled) continue;
    auto* c = static_cast<Component*>(top->owner.object());
    if (!c || c->destroyRequested_) {
      cancelInvokes(*top->ownerPtr, &top->op);
      continue;
    }
    if (top->repeating) {
      // On time: the next call is due one period after this one was due, not after now.
      top->due += top->every > 0 ? top->every : 1e-6;
      top->seq = ++callSeq_;
      calls_.push_back(top);
      std::push_heap(calls_.begin(), calls_.end(), laterCall);
    } else {
      auto range = callsByOwner_.equal_range(top->ownerPtr);
      for (auto it = range.first; it != range.second; ++it)
        if (it->second == top) {
          callsByOwner_.erase(it);
          break;
        }
    }
    top->info->call(*c, std::monostate{});
  }
}

// ---- Routines -----------------------------------------------------------------------------------------

int World::addRoutine(Component& c, std::function<float()> step) {
  if (!c.gameObject().activeInHierarchy()) {
    Log::errorf("a routine of '{}' cannot start: '{}' is inactive", c.type().name, c.gameObject().path());
    return 0;
  }
  auto r = std::make_unique<Routine>();
  r->id = nextRoutineId_++;
  r->owner.assign(&c);
  r->object = &c.gameObject();
  r->step = std::move(step);
  Routine* raw = r.get();
  int id = raw->id;
  routines_.push_back(std::move(r));
  float wait = raw->step();  // the first step runs now
  if (raw->dead) return id;
  if (wait < 0) {
    raw->dead = true;
  } else if (wait == 0) {
    raw->waitFrame = true;
    raw->resumeFrame = time_.frameCount + 1;
  } else {
    raw->waitFrame = false;
    raw->resumeAt = time_.time + wait;
  }
  return id;
}

void World::removeRoutine(int id) {
  for (auto& r : routines_)
    if (r->id == id) r->dead = true;
}

void World::removeRoutines(const Component& c) {
  for (auto& r : routines_)
    if (r->owner.object() == &c) r->dead = true;
}

void World::removeRoutinesOfObject(const GameObject& o) {
  for (auto& r : routines_)
    if (r->object == &o) r->dead = true;
}

void World::runRoutines() {
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    Routine* r = routines_[i].get();
    if (r->dead) continue;
    auto* c = static_cast<Component*>(r->owner.object());
    if (!c || c->destroyRequested_ || !c->gameObject().activeInHierarchy()) {
      r->dead = true;
      continue;
    }
    bool due = r->waitFrame ? time_.frameCount >= r->resumeFrame : time_.time + 1e-9 >= r->resumeAt;
    if (!due) continue;
    float wait = r->step();
    if (r->dead) continue;
    if (wait < 0) {
      r->dead = true;
    } else if (wait == 0) {
      r->waitFrame = true;
      r->resumeFrame = time_.frameCount + 1;
    } else {
      r->waitFrame = false;
      r->resumeAt = time_.time + wait;
    }
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& r) { return r->dead; }),
                  routines_.end());
}

void World::runTimedDestroys() {
  if (timedDestroys_.empty()) return;
  std::vector<RefBase> due;
  auto it = std::remove_if(timedDestroys_.begin(), timedDestroys_.end(), [&](const TimedDestroy& d) {
    if (d.due > time_.time + 1e-9) return false;
    due.push_back(d.target);
    return true;
  });
  timedDestroys_.erase(it, timedDestroys_.end());
  for (auto& r : due)
    if (Object* o = r.object()) destroy(o, 0);
}

// ---- Scenes -------------------------------------------------------------------------------------------

void World::requestScene(const std::string& name) { pendingScene_ = name; }

void World::changeScene(const std::string& name) { loadSceneNow(name); }

bool World::loadSceneNow(const std::string& name) {
  // Prepared first: a scene that cannot be made leaves the current one running.
  std::string before = sceneName_;
  SceneBuild build;
  std::string error;
  if (!SceneManager::prepare(name, build, error)) {
    Log::errorf("scene '{}' cannot be loaded: {}; staying in '{}'", name, error, before);
    return false;
  }
  SceneManager::reportLoadProgress(0);
  clear();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->sceneUnloaded(*this);
  sceneName_ = name;
  beginConstruction();
  build(*this);
  endConstruction();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->sceneLoaded(*this);
  SceneManager::reportLoadProgress(1);
  return true;
}

}  // namespace sky
