// Contacts: the sweeps of fast movers, pairing what touched in a step with what touched before, and the
// trigger and collision callbacks that follow.
#include <algorithm>

#include "platform/physics/internal.h"

namespace sky::physics_detail {

namespace {

// Triggers overlap once their shapes are this close. Solid pairs touch as soon as Bullet has a contact
// point for them (within its contact threshold of 2 cm), since that is when the solver starts to act.
constexpr float kTouchSlop = 0.001f;
// A move longer than this in one step is a teleport (a respawn, a level start), not swept.
constexpr float kTeleport = 20.0f;

struct SweepHit {
  const btCollisionObject* object;
  int index;
  btVector3 point, normal;
};

// Collects every collider a swept shape crosses, not only the first.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  const Impl* impl = nullptr;
  const ProxyInfo* mover = nullptr;
  const btCollisionObject* self = nullptr;
  std::vector<SweepHit>* hits = nullptr;

  bool needsCollision(btBroadphaseProxy* p) const override {
    auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    if (o == self) return false;
    const ProxyInfo* info = infoOf(o);
    return info && impl->canPair(*mover, *info);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    SweepHit h;
    h.object = r.m_hitCollisionObject;
    h.index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    h.normal =
        normalInWorld ? r.m_hitNormalLocal : h.object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    h.point = r.m_hitPointLocal;
    hits->push_back(h);
    return m_closestHitFraction;  // stays 1, so the sweep goes on past this hit
  }
};

bool dynamicSide(const ColliderRec& r) {
  return r.solid && r.body && !r.body->kinematic;
}

// Calls `fn` on every active, enabled component of the collider's object and of its rigid body's object.
template <class Fn>
void callSide(Collider& self, Rigidbody* rb, Fn fn) {
  auto callOn = [&](GameObject& o) {
    std::vector<Ref<Component>> list;  // a handler may add components
    list.reserve(o.components().size());
    for (auto& c : o.components()) list.emplace_back(c.get());
    for (auto& r : list)
      if (Component* c = r.get())
        if (c->isActiveAndEnabled()) fn(*c);
  };
  GameObject& own = self.gameObject();
  callOn(own);
  if (rb && &rb->gameObject() != &own) callOn(rb->gameObject());
}

}  // namespace

bool Impl::canPair(const ProxyInfo& a, const ProxyInfo& b) const {
  if (!a.body && !b.body) return false;          // two static colliders
  if (a.body && a.body == b.body) return false;  // parts of one body
  if (!(a.collidesWith & b.layerBits) || !(b.collidesWith & a.layerBits)) return false;
  if (!a.trigger && !b.trigger && !a.dynamic && !b.dynamic) return false;  // nothing would move or report
  return true;
}

ColliderRec* Impl::colliderOf(const btCollisionObject* o, int childIndex) const {
  const ProxyInfo* info = infoOf(o);
  if (!info) return nullptr;
  if (info->kind == ProxyKind::Group) {
    const GroupRec& g = *info->group;
    return childIndex >= 0 && childIndex < static_cast<int>(g.members.size()) ? g.members[childIndex] : nullptr;
  }
  if (info->kind != ProxyKind::Body) return info->collider;
  const BodyRec& b = *info->body;
  if (b.solids.size() == 1) return b.solids[0];
  if (childIndex >= 0 && childIndex < static_cast<int>(b.solids.size())) return b.solids[childIndex];
  return nullptr;
}

Vec3 Impl::velocityOf(const ColliderRec& r) const {
  if (!r.body || !r.body->inWorld) return Vec3(0);
  const BodyRec& b = *r.body;
  return b.kinematic ? vec(b.body->getLinearVelocity()) : vec(b.preStepVelocity);
}

// ---- Sweeps -------------------------------------------------------------------------------------------

void Impl::sweep() {
  sweepsLastStep = 0;
  sweptTouches.clear();
  struct Job {
    ColliderRec* r;
    const ProxyInfo* info;
    const btCollisionObject* self;
    btTransform from, to;
  };
  std::vector<Job> jobs;
  auto consider = [&](ColliderRec* r, const ProxyInfo* info, const btCollisionObject* self,
                      const btTransform& from, const btTransform& to) {
    if (r->type == ShapeType::Mesh || !r->hasShape) return;
    float d = (to.getOrigin() - from.getOrigin()).length();
    if (d <= 0.5f * r->innerRadius || d > kTeleport) return;
    jobs.push_back({r, info, self, from, to});
  };
  for (auto& m : moves)
    if (const btCollisionObject* self = m.r->dead ? nullptr : bulletObject(*m.r))
      consider(m.r, &m.r->info, self, m.from, m.to);
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (b.dead || !b.inWorld || b.solids.empty()) continue;
    const btTransform& now = b.body->getWorldTransform();
    // Where the last detection left it (a parked car): every solid would sweep no distance at all.
    if (b.hasLastDetect && !b.sweepsWhenStill && sameBits(now, b.lastDetect)) continue;
    if (b.hasLastDetect)
      for (ColliderRec* s : b.solids)
        consider(s, &b.info, b.body.get(), b.lastDetect * s->inBody, now * s->inBody);
    b.lastDetect = now;
    b.hasLastDetect = true;
  }
  if (jobs.empty()) return;
  // The boxes of bodies moved since the last step, so that the sweeps find them where they are.
  dynamics->updateAabbs();
  std::vector<SweepHit> hits;
  for (const Job& j : jobs) {
    ++sweepsLastStep;
    hits.clear();
    SweepCallback cb;
    cb.impl = this;
    cb.mover = j.info;
    cb.self = j.self;
    cb.hits = &hits;
    // Translation only: the shape keeps its final orientation along the path.
    btTransform start(j.to.getBasis(), j.from.getOrigin());
    dynamics->convexSweepTest(static_cast<const btConvexShape*>(j.r->shape.get()), start, j.to, cb, 0);
    for (const SweepHit& h : hits) {
      ColliderRec* other = colliderOf(h.object, h.index);
      if (!other || other == j.r) continue;
      Touch t;
      t.a = j.r;
      t.b = other;
      t.minDistance = -1;
      t.points.push_back({vec(h.point), vec(h.normal), 0});
      sweptTouches.push_back(std::move(t));
    }
  }
}

// ---- Pairs and events ---------------------------------------------------------------------------------

void Impl::gather(std::vector<Event>& out) {
  std::vector<Touch> touches;
  const int n = dispatcher->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const int nc = m->getNumContacts();
    if (nc == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    const ProxyInfo* i0 = infoOf(o0);
    const ProxyInfo* i1 = infoOf(o1);
    if (!i0 || !i1) continue;
    const bool multi0 = (i0->kind == ProxyKind::Body && i0->body->solids.size() > 1) || i0->kind == ProxyKind::Group;
    const bool multi1 = (i1->kind == ProxyKind::Body && i1->body->solids.size() > 1) || i1->kind == ProxyKind::Group;
    const size_t first = touches.size();
    for (int k = 0; k < nc; ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      ColliderRec* a = colliderOf(o0, multi0 ? p.m_index0 : -1);
      ColliderRec* b = colliderOf(o1, multi1 ? p.m_index1 : -1);
      if (!a || !b || a == b) continue;
      Touch* t = nullptr;
      for (size_t j = first; j < touches.size(); ++j)
        if (touches[j].a == a && touches[j].b == b) t = &touches[j];
      if (!t) {
        touches.push_back({a, b, p.getDistance(), {}});
        t = &touches.back();
      } else {
        t->minDistance = std::min(t->minDistance, p.getDistance());
      }
      if (!a->trigger && !b->trigger)
        t->points.push_back({vec(p.getPositionWorldOnB()), vec(p.m_normalWorldOnB), p.getDistance()});
    }
  }
  for (Touch& t : sweptTouches) touches.push_back(std::move(t));
  sweptTouches.clear();

  // Lower serial first, then merge what several manifolds or sweeps found for one pair.
  for (Touch& t : touches)
    if (t.a->serial > t.b->serial) {
      std::swap(t.a, t.b);
      for (ContactPoint& p : t.points) p.normal = -p.normal;
    }
  std::stable_sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) {
    return pairKey(x.a->serial, x.b->serial) < pairKey(y.a->serial, y.b->serial);
  });

  const uint64_t now = steps;
  for (size_t i = 0; i < touches.size();) {
    Touch& t = touches[i];
    const uint64_t key = pairKey(t.a->serial, t.b->serial);
    size_t j = i + 1;
    for (; j < touches.size() && pairKey(touches[j].a->serial, touches[j].b->serial) == key; ++j) {
      t.minDistance = std::min(t.minDistance, touches[j].minDistance);
      for (ContactPoint& p : touches[j].points) t.points.push_back(p);
    }
    i = j;
    ColliderRec& a = *t.a;
    ColliderRec& b = *t.b;
    if (!layersCollide(a.layer, b.layer)) continue;
    const bool trig = a.trigger || b.trigger;
    if (!trig && !dynamicSide(a) && !dynamicSide(b)) continue;
    if (trig && t.minDistance > kTouchSlop) continue;
    auto it = pairs.find(key);
    Event e;
    e.key = key;
    if (it == pairs.end()) {
      pairs.emplace(key, Pair{&a, &b, trig, now});
      ++a.pairCount;
      ++b.pairCount;
      e.type = trig ? Event::Enter : Event::CollisionEnter;
    } else {
      it->second.lastStep = now;
      it->second.trigger = trig;
      if (!trig) continue;
      e.type = Event::Stay;
    }
    e.a = a.collider;
    e.b = b.collider;
    e.rbA = a.body ? a.body->rb : nullptr;
    e.rbB = b.body ? b.body->rb : nullptr;
    if (e.type == Event::CollisionEnter) {
      e.velA = velocityOf(a);
      e.velB = velocityOf(b);
      e.points = std::move(t.points);
    }
    out.push_back(std::move(e));
  }

  // Pairs that touched before and not in this step have separated.
  std::vector<Event> exits;
  for (auto it = pairs.begin(); it != pairs.end();) {
    Pair& p = it->second;
    if (p.lastStep == now) {
      ++it;
      continue;
    }
    if (p.trigger) {
      Event e;
      e.type = Event::Exit;
      e.key = it->first;
      e.a = p.a->collider;
      e.b = p.b->collider;
      e.rbA = p.a->body ? p.a->body->rb : nullptr;
      e.rbB = p.b->body ? p.b->body->rb : nullptr;
      exits.push_back(std::move(e));
    }
    --p.a->pairCount;
    --p.b->pairCount;
    it = pairs.erase(it);
  }
  std::sort(exits.begin(), exits.end(), [](const Event& x, const Event& y) { return x.key < y.key; });
  for (Event& e : exits) out.push_back(std::move(e));
}

void Impl::deliver(std::vector<Event>& events) {
  for (Event& e : events) {
    // A handler earlier in the list may have disabled one side; its exit has then been sent already.
    auto live = [&] { return e.type == Event::Exit || pairs.count(e.key) != 0; };
    if (!live()) continue;
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    if (!a || !b) continue;
    switch (e.type) {
      case Event::Enter:
        callSide(*a, e.rbA.get(), [&](Component& c) { c.onTriggerEnter(*b); });
        if (live()) callSide(*b, e.rbB.get(), [&](Component& c) { c.onTriggerEnter(*a); });
        break;
      case Event::Stay:
        callSide(*a, e.rbA.get(), [&](Component& c) { c.onTriggerStay(*b); });
        if (live()) callSide(*b, e.rbB.get(), [&](Component& c) { c.onTriggerStay(*a); });
        break;
      case Event::Exit:
        sendExit(*a, *b, e.rbA.get(), e.rbB.get());
        break;
      case Event::CollisionEnter: {
        Collision ca;
        ca.collider = b;
        ca.rigidbody = e.rbB;
        ca.gameObject = &b->gameObject();
        ca.thisCollider = a;
        ca.relativeVelocity = e.velB - e.velA;
        ca.contacts = e.points;
        Collision cb;
        cb.collider = a;
        cb.rigidbody = e.rbA;
        cb.gameObject = &a->gameObject();
        cb.thisCollider = b;
        cb.relativeVelocity = e.velA - e.velB;
        cb.contacts = e.points;
        for (ContactPoint& p : cb.contacts) p.normal = -p.normal;
        callSide(*a, e.rbA.get(), [&](Component& c) { c.onCollisionEnter(ca); });
        if (live()) callSide(*b, e.rbB.get(), [&](Component& c) { c.onCollisionEnter(cb); });
        break;
      }
    }
  }
}

void Impl::sendExit(Collider& a, Collider& b, Rigidbody* rbA, Rigidbody* rbB) {
  callSide(a, rbA, [&](Component& c) { c.onTriggerExit(b); });
  callSide(b, rbB, [&](Component& c) { c.onTriggerExit(a); });
}

void Impl::dropPairsOf(ColliderRec& r, bool notify) {
  if (r.pairCount == 0) return;
  std::vector<std::pair<uint64_t, Pair>> gone;
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->second.a == &r || it->second.b == &r) {
      gone.emplace_back(it->first, it->second);
      --it->second.a->pairCount;
      --it->second.b->pairCount;
      it = pairs.erase(it);
    } else {
      ++it;
    }
  }
  if (!notify) return;
  std::sort(gone.begin(), gone.end(), [](auto& x, auto& y) { return x.first < y.first; });
  // Handles, since an exit handler may disable (and so unregister) more colliders.
  struct Exit {
    Ref<Collider> a, b;
    Ref<Rigidbody> rbA, rbB;
  };
  std::vector<Exit> exits;
  for (auto& [key, p] : gone)
    if (p.trigger)
      exits.push_back({p.a->collider, p.b->collider, p.a->body ? p.a->body->rb : nullptr,
                       p.b->body ? p.b->body->rb : nullptr});
  for (Exit& e : exits)
    if (e.a && e.b) sendExit(*e.a, *e.b, e.rbA.get(), e.rbB.get());
}

}  // namespace sky::physics_detail
