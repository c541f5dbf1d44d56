// Ray casts, sphere casts and sphere overlaps against the Bullet world, and the Physics facade.
#include <algorithm>
#include <cmath>
#include <set>

#include "platform/physics/internal.h"

namespace sky {

using namespace physics_detail;

namespace physics_detail {

namespace {

// Rays longer than this are cut to it (the city is a few kilometres across; float precision suffers
// beyond).
constexpr float kMaxRayLength = 10000.0f;

struct RayHitRec {
  ColliderRec* collider;
  btVector3 point, normal;
  float fraction;
};

// Does the ray o + t d (t in 0..1, in the box's frame) enter the box of half extents h well clear of every
// doubt, before `before`? From well outside it, through a face well inside its edges, not grazing it and
// not at the ray's very end: a hit that Bullet's iterative cast cannot miss (near edges and corners it is
// known to go wrong, both ways).
bool entersBoxPlainly(const btVector3& o, const btVector3& d, const btVector3& h, float before) {
  constexpr float kClear = 0.02f;  // metres from every edge, from the box and from the ray's end
  const float len = d.length();
  if (!(len > kClear)) return false;
  bool outside = false;
  for (int i = 0; i < 3; ++i) outside = outside || std::abs(o[i]) > h[i] + kClear;
  if (!outside) return false;
  float enter = 0, exit = 1;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-12f) {
      if (std::abs(o[i]) > h[i]) return false;
      continue;
    }
    float t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > enter) {
      enter = t1;
      axis = i;
    }
    exit = std::min(exit, t2);
    if (enter > exit) return false;
  }
  if (axis < 0 || std::abs(d[axis]) < 0.02f * len) return false;
  if ((1 - enter) * len < kClear || !(enter < before - 0.01f)) return false;
  const btVector3 p = o + d * enter;
  for (int j = 0; j < 3; ++j)
    if (j != axis && std::abs(p[j]) > h[j] - kClear) return false;
  return true;
}

struct RayCallback : btCollisionWorld::RayResultCallback {
  const Impl* impl = nullptr;
  uint32_t mask = 0;
  bool triggers = false;
  bool all = false;
  btVector3 from, to;
  std::vector<RayHitRec> hits;  // all: nearest per collider; else the nearest

  bool needsCollision(btBroadphaseProxy* p) const override {
    const ProxyInfo* info = infoOf(static_cast<const btCollisionObject*>(p->m_clientObject));
    if (!info || !impl->queryAccepts(*info, mask, triggers)) return false;
    if (info->kind == ProxyKind::Group) {
      // The children the ray's box touches, each solved exactly like a collider of its own.
      const GroupRec& g = *info->group;
      struct Leaves : btDbvt::ICollide {
        const RayCallback* self;
        const GroupRec* group;
        void Process(const btDbvtNode* leaf) override {
          const int i = leaf->dataAsInt;
          if (i >= 0 && i < static_cast<int>(group->members.size())) self->tryExact(*group->members[i]);
        }
      } leaves;
      leaves.self = this;
      leaves.group = &g;
      if (g.compound && g.compound->getDynamicAabbTree())
        btDbvt::rayTest(g.compound->getDynamicAabbTree()->m_root, from, to, leaves);
      return false;
    }
    // A body whose every solid holds the origin (a car's ray from its own front bumper) cannot stop the
    // ray: addSingleResult would drop each hit on it. Bullet's cast from inside a solid is its costliest
    // (it runs to its iteration limit), so such a body is not cast at all.
    if (info->kind == ProxyKind::Body && info->body && holdsOrigin(*info->body)) return false;
    // A lone box the ray plainly enters: Bullet's cast would report it and addSingleResult would put the
    // exact hit in its place, so the exact hit is recorded at once.
    if (info->kind == ProxyKind::Body && info->body && plainBoxHit(*info->body)) return false;
    // A box, sphere or capsule of its own is solved exactly here. Bullet's ray test works on the shape's
    // outline within a tolerance that grows with its size: on the city's kilometre-wide ground slabs it
    // misses short rays that start just above them.
    if (info->kind != ProxyKind::Body && info->collider && info->collider->type != ShapeType::Mesh) {
      tryExact(*info->collider);
      return false;
    }
    return true;
  }
  // Every hit Bullet could report on the body would be dropped: each solid is left out by the mask or
  // holds the origin (the same tests as addSingleResult's).
  bool holdsOrigin(const BodyRec& b) const {
    if (b.solids.empty()) return false;
    for (const ColliderRec* s : b.solids)
      if (impl->colliderAccepts(*s, mask, triggers) && !impl->contains(*s, from)) return false;
    return true;
  }
  bool plainBoxHit(const BodyRec& b) const {
    if (b.solids.size() != 1) return false;
    ColliderRec& c = *b.solids[0];
    if (c.type != ShapeType::Box || !c.hasShape || !impl->colliderAccepts(c, mask, triggers)) return false;
    const btTransform pose = impl->colliderPose(c);
    if (!entersBoxPlainly(pose.invXform(from), pose.getBasis().transpose() * (to - from), c.halfExtents,
                          m_closestHitFraction))
      return false;
    float fraction = 1;
    btVector3 n(0, 0, 0);
    if (!impl->exactRayHit(c, from, to, fraction, n)) return false;
    const_cast<RayCallback*>(this)->record(c, fraction, n);
    return true;
  }
  void tryExact(ColliderRec& c) const {
    float fraction = 1;
    btVector3 n(0, 0, 0);
    if (impl->colliderAccepts(c, mask, triggers) && !impl->contains(c, from) &&
        impl->exactRayHit(c, from, to, fraction, n))
      const_cast<RayCallback*>(this)->record(c, fraction, n);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRec* c = impl->colliderOf(r.m_collisionObject, index);
    if (!c || !impl->colliderAccepts(*c, mask, triggers)) return m_closestHitFraction;
    // A collider around the origin does not stop the ray.
    if (impl->contains(*c, from)) return m_closestHitFraction;
    btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    float fraction = r.m_hitFraction;
    // Bullet's fast ray cast is a few millimetres off on boxes, spheres and capsules; those are solved
    // exactly.
    impl->exactRayHit(*c, from, to, fraction, n);
    record(*c, fraction, n);
    return m_closestHitFraction;
  }
  void record(ColliderRec& c, float fraction, btVector3 n) {
    RayHitRec h{&c, from.lerp(to, fraction), n.safeNormalize(), fraction};
    if (all) {
      for (RayHitRec& old : hits)
        if (old.collider == &c) {
          if (h.fraction < old.fraction) old = h;
          return;
        }
      hits.push_back(h);
      return;
    }
    if (hits.empty())
      hits.push_back(h);
    else if (h.fraction < hits[0].fraction)
      hits[0] = h;
    m_closestHitFraction = hits[0].fraction;
    m_collisionObject = c.object ? c.object.get() : m_collisionObject;
  }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  const Impl* impl = nullptr;
  const btCollisionObject* probe = nullptr;
  uint32_t mask = 0;
  bool triggers = false;
  std::vector<ColliderRec*> found;

  bool needsCollision(btBroadphaseProxy* p) const override {
    const ProxyInfo* info = infoOf(static_cast<const btCollisionObject*>(p->m_clientObject));
    return info && impl->queryAccepts(*info, mask, triggers);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    if (cp.getDistance() > 0) return 0;
    bool probeFirst = w0->getCollisionObject() == probe;
    const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    ColliderRec* c = impl->colliderOf(other, probeFirst ? i1 : i0);
    if (c && impl->colliderAccepts(*c, mask, triggers) &&
        std::find(found.begin(), found.end(), c) == found.end())
      found.push_back(c);
    return 0;
  }
};

struct SphereCastCallback : btCollisionWorld::ConvexResultCallback {
  const Impl* impl = nullptr;
  uint32_t mask = 0;
  bool triggers = false;
  const std::vector<ColliderRec*>* skip = nullptr;
  RayHitRec best{nullptr, {0, 0, 0}, {0, 0, 0}, 2.0f};

  bool needsCollision(btBroadphaseProxy* p) const override {
    const ProxyInfo* info = infoOf(static_cast<const btCollisionObject*>(p->m_clientObject));
    return info && impl->queryAccepts(*info, mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRec* c = impl->colliderOf(r.m_hitCollisionObject, index);
    if (!c || !impl->colliderAccepts(*c, mask, triggers)) return m_closestHitFraction;
    if (std::find(skip->begin(), skip->end(), c) != skip->end()) return m_closestHitFraction;
    if (r.m_hitFraction < best.fraction) {
      btVector3 n = normalInWorld
                        ? r.m_hitNormalLocal
                        : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      best = {c, r.m_hitPointLocal, n.safeNormalize(), r.m_hitFraction};
      m_closestHitFraction = r.m_hitFraction;
    }
    return m_closestHitFraction;
  }
};

bool prepareRay(const Vec3& direction, float maxDistance, Vec3& dir, float& len) {
  float l = math::length(direction);
  if (!(l > 1e-12f) || !(maxDistance > 0)) return false;
  dir = direction / l;
  len = std::min(maxDistance, kMaxRayLength);
  return true;
}

}  // namespace

namespace {

// Smallest t in [0, 1] where o + t d enters the sphere of `radius` about `c`.
bool raySphere(const btVector3& o, const btVector3& d, const btVector3& c, float radius, float& t) {
  btVector3 m = o - c;
  float a = d.dot(d), b = m.dot(d), k = m.dot(m) - radius * radius;
  float disc = b * b - a * k;
  if (a <= 0 || disc < 0) return false;
  float root = (-b - std::sqrt(disc)) / a;
  if (root < 0 || root > 1) return false;
  t = root;
  return true;
}

}  // namespace

bool Impl::exactRayHit(const ColliderRec& r, const btVector3& from, const btVector3& to, float& fraction,
                       btVector3& normal) const {
  if (!r.hasShape || r.type == ShapeType::Mesh) return false;
  btTransform pose = colliderPose(r);
  btVector3 o = pose.invXform(from);
  btVector3 d = pose.getBasis().transpose() * (to - from);
  float t = 2;
  btVector3 n(0, 0, 0);
  switch (r.type) {
    case ShapeType::Box: {
      float enter = 0, exit = 1;
      int axis = -1;
      float sign = 0;
      for (int i = 0; i < 3; ++i) {
        float h = r.halfExtents[i];
        if (std::abs(d[i]) < 1e-12f) {
          if (o[i] < -h || o[i] > h) return false;
          continue;
        }
        float t1 = (-h - o[i]) / d[i], t2 = (h - o[i]) / d[i];
        float s = -1;
        if (t1 > t2) {
          std::swap(t1, t2);
          s = 1;
        }
        if (t1 > enter) {
          enter = t1;
          axis = i;
          sign = s;
        }
        exit = std::min(exit, t2);
        if (enter > exit) return false;
      }
      if (axis < 0) return false;
      t = enter;
      n[axis] = sign;
      break;
    }
    case ShapeType::Sphere:
      if (!raySphere(o, d, btVector3(0, 0, 0), r.radius, t)) return false;
      n = o + d * t;
      break;
    case ShapeType::Capsule: {
      const int a = r.axis;
      const float h = r.halfSegment, rad = r.radius;
      // The side: a cylinder about the axis, between the cap centres.
      btVector3 o2 = o, d2 = d;
      o2[a] = 0;
      d2[a] = 0;
      float tc;
      if (raySphere(o2, d2, btVector3(0, 0, 0), rad, tc)) {
        float along = o[a] + d[a] * tc;
        if (along >= -h && along <= h) {
          t = tc;
          n = o2 + d2 * tc;
        }
      }
      for (float end : {-h, h}) {
        btVector3 c(0, 0, 0);
        c[a] = end;
        float ts;
        if (raySphere(o, d, c, rad, ts) && ts < t) {
          t = ts;
          n = o + d * ts - c;
        }
      }
      if (t > 1) return false;
      break;
    }
    case ShapeType::Mesh:
      return false;
  }
  fraction = t;
  normal = pose.getBasis() * n.safeNormalize();
  return true;
}

bool Impl::queryAccepts(const ProxyInfo& info, uint32_t mask, bool triggers) const {
  if (info.kind == ProxyKind::Body) return (info.layerBits & mask) != 0;
  if (info.kind == ProxyKind::Group) return (triggers || !info.trigger) && (info.layerBits & mask) != 0;
  return (triggers || !info.trigger) && ((mask >> info.collider->layer) & 1u);
}

bool Impl::colliderAccepts(const ColliderRec& r, uint32_t mask, bool triggers) const {
  return (triggers || !r.trigger) && ((mask >> r.layer) & 1u);
}

bool Impl::contains(const ColliderRec& r, const btVector3& worldPoint) const {
  if (!r.hasShape) return false;
  btVector3 p = colliderPose(r).invXform(worldPoint);
  constexpr float eps = 1e-5f;
  switch (r.type) {
    case ShapeType::Box:
      return std::abs(p.x()) < r.halfExtents.x() - eps && std::abs(p.y()) < r.halfExtents.y() - eps &&
             std::abs(p.z()) < r.halfExtents.z() - eps;
    case ShapeType::Sphere:
      return p.length() < r.radius - eps;
    case ShapeType::Capsule: {
      btVector3 onAxis(0, 0, 0);
      onAxis[r.axis] = math::clamp(p[r.axis], -r.halfSegment, r.halfSegment);
      return (p - onAxis).length() < r.radius - eps;
    }
    case ShapeType::Mesh:
      return false;
  }
  return false;
}

RaycastHit Impl::makeHit(const ColliderRec& r, const btVector3& point, const btVector3& normal,
                         float distance) const {
  RaycastHit h;
  h.point = vec(point);
  h.normal = vec(normal);
  h.distance = distance;
  h.collider = r.collider;
  h.rigidbody = r.body ? r.body->rb : nullptr;
  h.gameObject = &r.collider->gameObject();
  return h;
}

}  // namespace physics_detail

// ---- PhysicsSystem queries ------------------------------------------------------------------------------

namespace {
// Casts a ray through the world into `cb` (every collider's nearest hit with `all`, else the nearest
// hit); false when the direction or distance make no ray. `len` is the ray's length.
bool castRay(physics_detail::Impl& im, const Vec3& origin, const Vec3& direction, float maxDistance,
             uint32_t layerMask, QueryTriggers triggers, bool all, physics_detail::RayCallback& cb,
             float& len) {
  Vec3 dir;
  if (!physics_detail::prepareRay(direction, maxDistance, dir, len)) return false;
  if (!Physics::Look::open()) im.flush();
  cb.impl = &im;
  cb.mask = layerMask;
  cb.triggers = triggers == QueryTriggers::Collide;
  cb.all = all;
  cb.from = bt(origin);
  cb.to = bt(origin + dir * len);
  im.dynamics->rayTest(cb.from, cb.to, cb);
  return true;
}
}  // namespace

bool PhysicsSystem::raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit, float maxDistance,
                            uint32_t layerMask, QueryTriggers triggers) {
  Impl& im = *impl_;
  RayCallback cb;
  float len;
  if (!castRay(im, origin, direction, maxDistance, layerMask, triggers, false, cb, len)) return false;
  if (cb.hits.empty()) return false;
  if (hit) {
    const RayHitRec& h = cb.hits[0];
    *hit = im.makeHit(*h.collider, h.point, h.normal, h.fraction * len);
  }
  return true;
}

std::vector<RaycastHit> PhysicsSystem::raycastAll(const Vec3& origin, const Vec3& direction,
                                                  float maxDistance, uint32_t layerMask,
                                                  QueryTriggers triggers) {
  std::vector<RaycastHit> out;
  Impl& im = *impl_;
  RayCallback cb;
  float len;
  if (!castRay(im, origin, direction, maxDistance, layerMask, triggers, true, cb, len)) return out;
  std::sort(cb.hits.begin(), cb.hits.end(), [](const RayHitRec& a, const RayHitRec& b) {
    if (a.fraction != b.fraction) return a.fraction < b.fraction;
    return a.collider->serial < b.collider->serial;
  });
  for (const RayHitRec& h : cb.hits)
    out.push_back(im.makeHit(*h.collider, h.point, h.normal, h.fraction * len));
  return out;
}

std::vector<Collider*> PhysicsSystem::overlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                                    QueryTriggers triggers) {
  Impl& im = *impl_;
  if (!Physics::Look::open()) im.flush();
  btSphereShape sphere(std::max(radius, 1e-4f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(center)));
  OverlapCallback cb;
  cb.impl = &im;
  cb.probe = &probe;
  cb.mask = layerMask;
  cb.triggers = triggers == QueryTriggers::Collide;
  im.dynamics->contactTest(&probe, cb);
  std::sort(cb.found.begin(), cb.found.end(),
            [](const ColliderRec* a, const ColliderRec* b) { return a->serial < b->serial; });
  std::vector<Collider*> out;
  out.reserve(cb.found.size());
  for (ColliderRec* r : cb.found) out.push_back(r->collider);
  return out;
}

bool PhysicsSystem::sphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit* hit,
                               float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
  Vec3 dir;
  float len;
  if (!prepareRay(direction, maxDistance, dir, len)) return false;
  Impl& im = *impl_;
  std::vector<Collider*> start = overlapSphere(origin, radius, layerMask, triggers);
  std::vector<ColliderRec*> skip;
  for (Collider* c : start) skip.push_back(c->rec_);
  btSphereShape sphere(std::max(radius, 1e-4f));
  SphereCastCallback cb;
  cb.impl = &im;
  cb.mask = layerMask;
  cb.triggers = triggers == QueryTriggers::Collide;
  cb.skip = &skip;
  btTransform from(btQuaternion::getIdentity(), bt(origin));
  btTransform to(btQuaternion::getIdentity(), bt(origin + dir * len));
  im.dynamics->convexSweepTest(&sphere, from, to, cb, 0);
  if (!cb.best.collider) return false;
  if (hit) *hit = im.makeHit(*cb.best.collider, cb.best.point, cb.best.normal, cb.best.fraction * len);
  return true;
}

// ---- Physics facade ------------------------------------------------------------------------------------

namespace {
int g_openLooks = 0;
}  // namespace

Physics::Look::Look() { ++g_openLooks; }
Physics::Look::~Look() { --g_openLooks; }
bool Physics::Look::open() { return g_openLooks > 0; }

static PhysicsSystem& sys() {
  return World::current().system<PhysicsSystem>();
}

bool Physics::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                      uint32_t layerMask, QueryTriggers triggers) {
  return sys().raycast(origin, direction, &hit, maxDistance, layerMask, triggers);
}
bool Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                      QueryTriggers triggers) {
  return sys().raycast(origin, direction, nullptr, maxDistance, layerMask, triggers);
}
std::vector<RaycastHit> Physics::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            uint32_t layerMask, QueryTriggers triggers) {
  return sys().raycastAll(origin, direction, maxDistance, layerMask, triggers);
}
bool Physics::sphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                         float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
  return sys().sphereCast(origin, radius, direction, &hit, maxDistance, layerMask, triggers);
}
std::vector<Collider*> Physics::overlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                              QueryTriggers triggers) {
  return sys().overlapSphere(center, radius, layerMask, triggers);
}
bool Physics::checkSphere(const Vec3& center, float radius, uint32_t layerMask, QueryTriggers triggers) {
  return !sys().overlapSphere(center, radius, layerMask, triggers).empty();
}
Vec3 Physics::gravity() {
  return sys().gravity();
}
void Physics::setGravity(const Vec3& g) {
  sys().setGravity(g);
}
void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
  sys().setLayersCollide(a, b, !ignore);
}
bool Physics::getIgnoreLayerCollision(int a, int b) {
  return !sys().layersCollide(a, b);
}

}  // namespace sky
