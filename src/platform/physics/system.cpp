// The physics system: the Bullet world of one World, what colliders and bodies become in it, the pose
// exchange with transforms and the fixed step.
#include <algorithm>
#include <cmath>

#include "platform/physics/internal.h"

namespace sky {

using namespace physics_detail;

namespace physics_detail {

namespace {

// Decides which Bullet objects are tested against each other at all.
struct OverlapFilter : btOverlapFilterCallback {
  // Set by the Impl constructor before the filter is handed to Bullet. needBroadphaseCollision
  // uses it without a null check once both objects have an info.
  const Impl* impl = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    // An object for which infoOf gives null pairs with nothing, so whatever enters the Bullet
    // world needs its user pointer set to a ProxyInfo first.
    const ProxyInfo* a = infoOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const ProxyInfo* b = infoOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    return a && b && impl->canPair(*a, *b);
  }
};

// Wakes the sleeping dynamic bodies whose boxes a new or moved static collider touches.
struct WakeCallback : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (auto* body = btRigidBody::upcast(o))
      if (!body->isStaticOrKinematicObject() && body->getActivationState() == ISLAND_SLEEPING)
        body->activate(true);
    return true;
  }
};

// Static content is grouped by squares of this many metres; a collider wider than one stays on its own.
constexpr float kGroupCell = 64.0f;

// Counts the ancestors of a transform: a root gives 0, its grandchild 2. flush sorts the write
// order by this, so that a parent's pose is written before its children's.
int depthOf(const Transform& t) {
  int d = 0;
  for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
  return d;
}

// Whatever is not a sphere, capsule or mesh counts as a box, and currentKey then casts it to
// BoxCollider. A new collider class therefore needs its own test here.
ShapeType shapeTypeOf(const Collider& c) {
  if (dynamic_cast<const SphereCollider*>(&c)) return ShapeType::Sphere;
  if (dynamic_cast<const CapsuleCollider*>(&c)) return ShapeType::Capsule;
  if (dynamic_cast<const MeshCollider*>(&c)) return ShapeType::Mesh;
  return ShapeType::Box;
}

// Volume, used to weight the centre of mass of a body made of several colliders.
float volumeOf(const ColliderRec& r) {
  // 4.18879 is 4/3 of pi, so a sphere of radius 0.5 gives about 0.524. A capsule is that sphere
  // plus a cylinder between the cap centres. A mesh gives 0, which costs nothing: attach does not
  // let meshes into a body's shape.
  switch (r.type) {
    case ShapeType::Box:
      return 8.0f * r.halfExtents.x() * r.halfExtents.y() * r.halfExtents.z();
    case ShapeType::Sphere:
      return 4.18879f * r.radius * r.radius * r.radius;
    case ShapeType::Capsule:
      return 4.18879f * r.radius * r.radius * r.radius +
             math::kPi * r.radius * r.radius * 2.0f * r.halfSegment;
    case ShapeType::Mesh:
      return 0;
  }
  return 0;
}

bool sameTransform(const btTransform& a, const btTransform& b, float eps) {
  if ((a.getOrigin() - b.getOrigin()).length2() > eps * eps) return false;
  // A quaternion and its negative are the same rotation, hence the absolute value of the dot
  // product before it is compared with 1.
  btQuaternion qa = a.getRotation(), qb = b.getRotation();
  return std::abs(std::abs(qa.dot(qb)) - 1.0f) < eps;
}

}  // namespace

// The dynamics world holds plain pointers to the four parts made before it, so they are created
// first and have to outlive it.
Impl::Impl(World& w) : world(w) {
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  dynamics = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  dynamics->setGravity(btVector3(0, -9.81f, 0));
  // Static colliders keep their boxes; the ones we move are refreshed one by one.
  dynamics->setForceUpdateAllAabbs(false);
  // The pair cache keeps only the raw pointer. Moving the unique_ptr into the member afterwards
  // leaves the address as it is and keeps the callback alive with the Impl.
  auto f = std::make_unique<OverlapFilter>();
  f->impl = this;
  dynamics->getPairCache()->setOverlapFilterCallback(f.get());
  filter = std::move(f);
  // A copy of the layer matrix: setLayersCollide changes this one, so each World can differ from
  // the configured start.
  const LayerConfig& lc = Physics::layerConfig();
  std::copy(std::begin(lc.collides), std::end(lc.collides), collides);
}

Impl::~Impl() {
  // Constraints go before the bodies they hold.
  for (auto& j : joints) {
    releaseJoint(*j);
    j->joint->rec_ = nullptr;
    j->joint->system_ = nullptr;
  }
  joints.clear();
  for (auto& [key, g] : groups) removeGroupObject(*g);
  // Components still registered (a world torn down without clear) lose their link first.
  for (auto& r : colliders)
    if (!r->dead) {
      if (r->inWorld) dynamics->removeCollisionObject(r->object.get());
      r->collider->rec_ = nullptr;
      r->collider->system_ = nullptr;
    }
  for (auto& b : bodies)
    if (!b->dead) {
      if (b->inWorld) dynamics->removeRigidBody(b->body.get());
      b->rb->rec_ = nullptr;
      b->rb->system_ = nullptr;
    }
  // Destroyed by hand while the dispatcher, broadphase, solver and configuration it points to
  // still exist, whatever the order of the members.
  dynamics.reset();
}

// ---- Life cycle ----------------------------------------------------------------------------------------

void Impl::addCollider(Collider& c) {
  // Nothing is built here. The record is queued, and its shape and Bullet object come at the next
  // flush. A collider that already has a record is left alone.
  if (c.rec_) return;
  auto r = std::make_unique<ColliderRec>();
  r->collider = &c;
  r->type = shapeTypeOf(c);
  // Colliders and bodies draw from one counter, so a serial is unique. Sorting by it gives an
  // order that does not depend on when records were attached again.
  r->serial = nextSerial++;
  r->layer = c.gameObject().layer();
  c.rec_ = r.get();
  pendingAttach.push_back(r.get());
  colliders.push_back(std::move(r));
  structureDirty = true;
}

void Impl::requestAttach(ColliderRec& r) {
  // The flag keeps a record from being queued twice, however many changes ask for it before the
  // next flush.
  if (!r.needsAttach) pendingAttach.push_back(&r);
  r.needsAttach = true;
  structureDirty = true;
}

void Impl::setEveryStep(ColliderRec& r, bool on) {
  if (r.everyStep == on) return;
  r.everyStep = on;
  auto bySerial = [](const ColliderRec* a, const ColliderRec* b) { return a->serial < b->serial; };
  // everyStep stays sorted by serial, so a binary search finds both the place to insert and the
  // entry to erase. Appending instead would break the search and the order syncBeforeStep relies
  // on.
  auto it = std::lower_bound(everyStep.begin(), everyStep.end(), &r, bySerial);
  if (on)
    everyStep.insert(it, &r);
  else if (it != everyStep.end() && *it == &r)
    everyStep.erase(it);
}

void Impl::removeCollider(Collider& c) {
  ColliderRec* r = c.rec_;
  if (!r) return;
  dropPairsOf(*r, !world.clearing());
  // Detach comes before the shape is freed, since a body, a group or the collider's own Bullet
  // object may still point to it.
  detach(*r);
  setEveryStep(*r, false);
  r->body = nullptr;
  r->object.reset();
  r->shape.reset();
  r->meshArray.reset();
  r->hasShape = false;
  // The record itself stays in the list, marked dead, because pendingAttach may still hold its
  // address. compact frees it, and runs from flush after that queue has been emptied.
  r->dead = true;
  ++deadColliders;
  c.rec_ = nullptr;
  structureDirty = true;
}

void Impl::addBody(Rigidbody& rb) {
  if (rb.rec_) return;
  auto b = std::make_unique<BodyRec>();
  b->rb = &rb;
  b->serial = nextSerial++;
  b->depth = depthOf(rb.transform());
  // Mass, inertia and the empty shape are placeholders that rebuildBody replaces. The motion state
  // is null because poses are exchanged by hand in syncBeforeStep and writeBack.
  btRigidBody::btRigidBodyConstructionInfo ci(1.0f, nullptr, &emptyShape, btVector3(0.1f, 0.1f, 0.1f));
  ci.m_startWorldTransform = objectWorld(rb.transform());
  b->body = std::make_unique<btRigidBody>(ci);
  // removeBody stores the velocities in the component, so a body that is removed and added again
  // goes on moving as before.
  b->body->setLinearVelocity(bt(rb.velocity_));
  b->body->setAngularVelocity(bt(rb.angularVelocity_));
  b->info.kind = ProxyKind::Body;
  b->info.body = b.get();
  b->body->setUserPointer(&b->info);
  b->kinematic = rb.isKinematic;
  b->gravity = !rb.useGravity;  // forces the first applyBodyFields to set it
  rb.rec_ = b.get();
  // The previous pose starts at the present one, so drawing between steps has no older pose to
  // blend from.
  rb.prevPosition_ = rb.transform().position();
  rb.prevRotation_ = rb.transform().rotation();
  applyBodyFields(*b);
  // The body is not in the Bullet world yet; being dirty makes the next flush call rebuildBody,
  // which adds it.
  b->dirty = true;
  bodies.push_back(std::move(b));
  // Colliders below may now belong to this body.
  for (Collider* c : rb.gameObject().getComponentsInChildren<Collider>(true))
    if (c->rec_) requestAttach(*c->rec_);
  structureDirty = true;
  writeOrderDirty = true;
}

void Impl::removeBody(Rigidbody& rb) {
  BodyRec* b = rb.rec_;
  if (!b) return;
  // Read before the Bullet body is destroyed; addBody hands them back if the component is
  // registered again.
  rb.velocity_ = vec(b->body->getLinearVelocity());
  rb.angularVelocity_ = vec(b->body->getAngularVelocity());
  releaseJointsOf(*b);
  if (b->inWorld) dynamics->removeRigidBody(b->body.get());
  b->inWorld = false;
  // A collider of a body is synced every step, so the every-step list (in serial order, as the full list
  // is) holds all of them: the city's thousands of static records are not walked for one body.
  std::vector<ColliderRec*> own;
  for (ColliderRec* r : everyStep)
    if (!r->dead && r->body == b) own.push_back(r);
  // Each collider loses its link to this body now, so that the detach inside the later attach does
  // not reach into a destroyed one. The next flush gives it to a body further up or makes it a
  // collider without a body.
  for (ColliderRec* r : own) {
    if (r->inWorld) removeOwnObject(*r);
    r->body = nullptr;
    r->solid = false;
    r->childIndex = -1;
    requestAttach(*r);
  }
  b->solids.clear();
  b->compound.reset();
  b->body.reset();
  b->dead = true;
  ++deadBodies;
  rb.rec_ = nullptr;
  structureDirty = true;
  writeOrderDirty = true;
}

// Walks upward from the collider's own object and returns the nearest Rigidbody that has a record,
// so unregistered ones are passed over. Null means the collider belongs to no body.
Rigidbody* Impl::resolveBody(const Collider& c) const {
  for (const Transform* t = &c.transform(); t; t = t->parent())
    for (auto& comp : t->gameObject().components())
      if (auto* rb = detail::componentAs<Rigidbody>(comp.get()))
        if (rb->rec_) return rb;
  return nullptr;
}

// ---- Structure -----------------------------------------------------------------------------------------

void Impl::compact() {
  // Records of removed colliders go when they are a good part of the list (the list is as long as the
  // city's static content, and a dead record costs nothing where it is).
  if (deadColliders > 64 && deadColliders * 4 > colliders.size()) {
    // Both limits must be passed: 100 dead among 300 records are erased (400 > 300), 100 among
    // 1000 are not. The size includes the dead ones.
    colliders.erase(std::remove_if(colliders.begin(), colliders.end(), [](auto& r) { return r->dead; }),
                    colliders.end());
    deadColliders = 0;
  }
  if (deadBodies) {
    // Dead bodies go at once. writeOrder holds raw pointers into this list, so it has to be built
    // anew before the next write-back.
    bodies.erase(std::remove_if(bodies.begin(), bodies.end(), [](auto& b) { return b->dead; }), bodies.end());
    deadBodies = 0;
    writeOrderDirty = true;
  }
}

void Impl::flush() {
  // Turns queued changes into Bullet objects in a fixed order: colliders first, since attaching
  // marks bodies and groups dirty, then bodies, then groups. Compacting follows, when the queue no
  // longer names dead records, and the write order comes last.
  if (!structureDirty) return;
  // Cleared before the work because attach sets it again while it runs; the true state is worked
  // out from the queues further down.
  structureDirty = false;
  // Only what asked for it: the walk over every collider would cost as much as the static content is big.
  std::vector<ColliderRec*> attachNow;
  // Swapped out so that the member list is empty and ready for new requests while this one is
  // walked.
  attachNow.swap(pendingAttach);
  for (ColliderRec* r : attachNow)
    if (!r->dead && r->needsAttach) attach(*r), ++rebuilds;
  for (auto& b : bodies)
    if (!b->dead && b->dirty) rebuildBody(*b), ++rebuilds;
  std::vector<GroupRec*> groupsNow;
  groupsNow.swap(dirtyGroups);
  for (GroupRec* g : groupsNow) rebuildGroup(*g);
  structureDirty = !pendingAttach.empty() || !dirtyGroups.empty();
  if (deadBodies || (deadColliders > 64 && deadColliders * 4 > colliders.size())) compact();
  if (writeOrderDirty) {
    writeOrder.clear();
    for (auto& b : bodies)
      if (!b->dead) writeOrder.push_back(b.get());
    // A stable sort keeps bodies of equal depth in the order they were added, so the write-back
    // order is repeatable.
    std::stable_sort(writeOrder.begin(), writeOrder.end(),
                     [](const BodyRec* x, const BodyRec* y) { return x->depth < y->depth; });
    writeOrderDirty = false;
  }
}

ShapeKey Impl::currentKey(const ColliderRec& r) const {
  ShapeKey k;
  const Collider& c = *r.collider;
  // The scale is taken from the last build, not from the transform. buildShape always overwrites
  // it and syncCollider does so when the transform's version changed, which spares unmoved
  // colliders the lossyScale call.
  k.scale = r.key.scale;
  switch (r.type) {
    case ShapeType::Box:
      k.size = static_cast<const BoxCollider&>(c).size;
      break;
    case ShapeType::Sphere:
      k.radius = static_cast<const SphereCollider&>(c).radius;
      break;
    case ShapeType::Capsule: {
      auto& cap = static_cast<const CapsuleCollider&>(c);
      k.radius = cap.radius;
      k.height = cap.height;
      k.axis = static_cast<int>(cap.axis);
      break;
    }
    case ShapeType::Mesh: {
      auto& m = static_cast<const MeshCollider&>(c);
      // A mesh is compared by its revision and two counts, not by content. Moving a vertex in a
      // way that leaves all three alone does not cause a rebuild.
      k.meshRevision = m.meshRevision();
      k.meshVertices = m.vertices.size();
      k.meshIndices = m.triangles.size();
      break;
    }
  }
  return k;
}

bool Impl::buildShape(ColliderRec& r) {
  const Collider& c = *r.collider;
  ShapeKey k = currentKey(r);
  k.scale = c.transform().lossyScale();
  // Stored even if the build fails below, so a rejected mesh is not tried and logged again at each
  // sync, but only when its key changes or something else asks for an attach.
  r.key = k;
  // The shape goes before the array it reads from. attach calls detach first, so no Bullet object
  // uses the old shape by now.
  r.shape.reset();
  r.meshArray.reset();
  r.hasShape = false;
  Vec3 s = glm::abs(k.scale);
  switch (r.type) {
    case ShapeType::Box: {
      // Size and scale count without their sign, and each half is at least 1e-4: size 2 at scale
      // -1.5 gives a half extent of 1.5, size 0 still gives a thin box.
      Vec3 h = glm::max(glm::abs(k.size) * s * 0.5f, Vec3(1e-4f));
      auto box = std::make_unique<btBoxShape>(bt(h));
      float minHalf = std::min({h.x, h.y, h.z});
      // Bullet keeps its margin inside the box; thin boxes need a thinner one.
      box->setMargin(std::min(0.04f, 0.2f * minHalf));
      r.halfExtents = bt(h);
      r.innerRadius = minHalf;
      r.shape = std::move(box);
      break;
    }
    case ShapeType::Sphere: {
      // A sphere cannot be stretched, so the largest axis scale counts: radius 0.5 at scale (1, 2,
      // 3) becomes 1.5.
      float rad = std::max(std::abs(k.radius) * std::max({s.x, s.y, s.z}), 1e-4f);
      r.shape = std::make_unique<btSphereShape>(rad);
      r.radius = rad;
      r.innerRadius = rad;
      break;
    }
    case ShapeType::Capsule: {
      int ax = math::clamp(k.axis, 0, 2);
      // The two axes across the capsule: for axis 1 (y) these are 2 and 0, z and x. The larger
      // scale sets the radius, so the capsule stays round.
      float across = std::max(s[(ax + 1) % 3], s[(ax + 2) % 3]);
      float rad = std::max(std::abs(k.radius) * across, 1e-4f);
      // The collider's height includes both caps, while Bullet wants the distance between the cap
      // centres. Height 2 with radius 0.5 gives 1; a height below the diameter gives 0, which is a
      // sphere.
      float seg = std::max(0.0f, std::abs(k.height) * s[ax] - 2.0f * rad);
      if (ax == 0)
        r.shape = std::make_unique<btCapsuleShapeX>(rad, seg);
      else if (ax == 1)
        r.shape = std::make_unique<btCapsuleShape>(rad, seg);
      else
        r.shape = std::make_unique<btCapsuleShapeZ>(rad, seg);
      r.radius = rad;
      r.halfSegment = seg * 0.5f;
      r.axis = ax;
      r.innerRadius = rad;
      break;
    }
    case ShapeType::Mesh: {
      auto& m = static_cast<const MeshCollider&>(c);
      // The first problem found is the one reported. The indices have to be checked here because
      // Bullet reads the vertices through them without a range check of its own.
      const char* problem = nullptr;
      if (m.triangles.empty())
        problem = "it has no triangles";
      else if (m.triangles.size() % 3 != 0)
        problem = "its triangle list is not a multiple of 3 long";
      for (int i : m.triangles)
        if (!problem && (i < 0 || static_cast<size_t>(i) >= m.vertices.size()))
          problem = "a triangle names a vertex it does not have";
      if (problem) {
        Log::errorf("MeshCollider on '{}' is ignored: {}", c.gameObject().path(), problem);
        return false;
      }
      r.meshVertices.clear();
      r.meshVertices.reserve(m.vertices.size() * 3);
      for (const Vec3& v : m.vertices) {
        // The signed scale is used, unlike for the other shapes, so a mirrored object gets a
        // mirrored mesh.
        Vec3 sv = v * k.scale;
        r.meshVertices.insert(r.meshVertices.end(), {sv.x, sv.y, sv.z});
      }
      // btTriangleIndexVertexArray refers to these arrays and does not copy them. The record
      // therefore keeps its own, and they must not change or grow while the shape lives.
      r.meshIndices = m.triangles;
      r.meshArray = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(r.meshIndices.size() / 3), r.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
          static_cast<int>(m.vertices.size()), r.meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
      r.shape = std::make_unique<btBvhTriangleMeshShape>(r.meshArray.get(), true);
      r.innerRadius = 0;
      break;
    }
  }
  r.hasShape = true;
  return true;
}

// Caches the layer's row of the matrix, so it has to run again when the layer, the trigger flag,
// the body or the matrix changes. The layer must be within 0..31, as it is used as a shift and an
// index.
void Impl::refreshInfo(ColliderRec& r) {
  r.info.kind = r.body ? ProxyKind::Attached : ProxyKind::Static;
  r.info.collider = &r;
  r.info.body = r.body;
  r.info.layerBits = 1u << r.layer;
  r.info.collidesWith = collides[r.layer];
  r.info.trigger = r.trigger;
  r.info.dynamic = false;
}

bool Impl::groupable(const ColliderRec& r) const {
  // Needs the shape, so it is asked after buildShape. Meshes and colliders of a body or of a
  // non-static object stay out of groups.
  if (r.body || !r.hasShape || r.type == ShapeType::Mesh || !r.collider->gameObject().isStatic()) return false;
  btVector3 lo, hi;
  r.shape->getAabb(colliderWorld(*r.collider), lo, hi);
  const btVector3 size = hi - lo;
  // The height is not limited because the grid lies in the x-z plane. A box exactly 64 m wide
  // already stays on its own.
  return size.x() < kGroupCell && size.z() < kGroupCell;
}

void Impl::addToGroup(ColliderRec& r) {
  refreshInfo(r);
  r.groupPose = colliderWorld(*r.collider);
  r.version = r.collider->transform().version();
  const btVector3& p = r.groupPose.getOrigin();
  // floor keeps the cells on both sides of zero apart: x = 130 gives cell 2, x = -10 gives cell
  // -1, stored as 65535.
  const auto cx = static_cast<uint16_t>(static_cast<int>(std::floor(p.x() / kGroupCell)));
  const auto cz = static_cast<uint16_t>(static_cast<int>(std::floor(p.z() / kGroupCell)));
  // Cell x sits in bits 48 to 63, cell z in bits 32 to 47, the layer from bit 1 and the trigger
  // flag in bit 0. Layer and trigger are part of the key because a group is one Bullet object with
  // one set of flags and one filter row.
  const uint64_t key = (static_cast<uint64_t>(cx) << 48) | (static_cast<uint64_t>(cz) << 32) |
                       (static_cast<uint64_t>(r.layer) << 1) | (r.trigger ? 1u : 0u);
  auto& slot = groups[key];
  if (!slot) {
    slot = std::make_unique<GroupRec>();
    slot->key = key;
    slot->info.kind = ProxyKind::Group;
    slot->info.group = slot.get();
    slot->info.layerBits = 1u << r.layer;
    slot->info.collidesWith = collides[r.layer];
    slot->info.trigger = r.trigger;
    slot->object.setUserPointer(&slot->info);
  }
  GroupRec& g = *slot;
  r.group = &g;
  // No child of the compound yet: until flush rebuilds the group, the index stays -1 and
  // syncCollider leaves the compound alone.
  r.childIndex = -1;
  g.members.push_back(&r);
  if (!g.dirty) dirtyGroups.push_back(&g);
  g.dirty = true;
  structureDirty = true;
  r.hasLastDetect = false;
  // Before the first step the simulation has put no body to sleep, so loading a scene saves the
  // broadphase query.
  if (steps > 0) wakeBodiesNear(*r.shape, r.groupPose);
}

void Impl::removeFromGroup(ColliderRec& r) {
  GroupRec* g = r.group;
  if (!g) return;
  // Out of the world at once: the shape about to go may be one of its children.
  removeGroupObject(*g);
  g->members.erase(std::remove(g->members.begin(), g->members.end(), &r), g->members.end());
  // The other members are out of the world as well until the next flush rebuilds the group, and
  // bulletObject returns null for them during that time.
  if (!g->dirty) dirtyGroups.push_back(g);
  g->dirty = true;
  structureDirty = true;
  r.group = nullptr;
  r.childIndex = -1;
}

void Impl::rebuildGroup(GroupRec& g) {
  g.dirty = false;
  removeGroupObject(g);
  g.compound.reset();
  // An emptied group keeps its record in the map but has no compound and no place in the world; a
  // later collider with the same key uses it again.
  if (g.members.empty()) return;
  std::sort(g.members.begin(), g.members.end(),
            [](const ColliderRec* a, const ColliderRec* b) { return a->serial < b->serial; });
  g.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(g.members.size()));
  int i = 0;
  for (ColliderRec* m : g.members) {
    // The index must match the order in which the children are added, since updateChildTransform
    // addresses them by it.
    m->childIndex = i++;
    g.compound->addChildShape(m->groupPose, m->shape.get());
  }
  addGroupObject(g);
}

void Impl::addGroupObject(GroupRec& g) {
  if (g.inWorld || !g.compound) return;
  btCollisionObject& o = g.object;
  o.setCollisionShape(g.compound.get());
  // The group object sits at the origin, so the children's poses in the compound are simply their
  // world poses.
  o.setWorldTransform(btTransform::getIdentity());
  o.setInterpolationWorldTransform(o.getWorldTransform());
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (g.info.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o.setCollisionFlags(flags);
  // Worked out anew at each add, which is why setLayersCollide only has to remove a group and add
  // it again.
  g.info.collidesWith = 0;
  for (int l = 0; l < 32; ++l)
    if (g.info.layerBits >> l & 1u) g.info.collidesWith |= collides[l];
  // The masks let everything through; OverlapFilter makes the choice from the ProxyInfo.
  dynamics->addCollisionObject(&o, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  o.forceActivationState(ISLAND_SLEEPING);
  g.inWorld = true;
}

void Impl::removeGroupObject(GroupRec& g) {
  if (!g.inWorld) return;
  dynamics->removeCollisionObject(&g.object);
  g.inWorld = false;
}

const btCollisionObject* Impl::bulletObject(const ColliderRec& r) const {
  // A collider is found in one of three places: its group, its body's shape, or an object of its
  // own. Null means it is not in the Bullet world at the moment.
  if (r.group) return r.group->inWorld ? &r.group->object : nullptr;
  if (r.solid) return r.body && r.body->inWorld ? r.body->body.get() : nullptr;
  return r.inWorld ? r.object.get() : nullptr;
}

void Impl::addOwnObject(ColliderRec& r) {
  if (!r.object) r.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *r.object;
  refreshInfo(r);
  o.setCollisionShape(r.shape.get());
  o.setUserPointer(&r.info);
  // Triggers and meshes that follow a body are kinematic: they are placed from their transform at
  // each sync, not moved by the solver.
  int flags = r.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o.setCollisionFlags(flags);
  o.setWorldTransform(colliderWorld(*r.collider));
  o.setInterpolationWorldTransform(o.getWorldTransform());
  r.version = r.collider->transform().version();
  dynamics->addCollisionObject(&o, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  // Static objects never wake; objects that follow a body are tested every step.
  o.forceActivationState(r.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  r.inWorld = true;
  r.hasLastDetect = false;
  if (!r.body && steps > 0) wakeBodiesNear(*o.getCollisionShape(), o.getWorldTransform());
}

void Impl::removeOwnObject(ColliderRec& r) {
  if (!r.inWorld) return;
  dynamics->removeCollisionObject(r.object.get());
  r.inWorld = false;
}

void Impl::wakeBodiesNear(const btCollisionShape& shape, const btTransform& pose) {
  btVector3 lo, hi;
  shape.getAabb(pose, lo, hi);
  WakeCallback cb;
  broadphase->aabbTest(lo, hi, cb);
}

void Impl::detach(ColliderRec& r) {
  // Works from any state a record can be in and does nothing for the parts that do not apply. It
  // reads the old body link, so callers change r.body afterwards.
  if (r.solid && r.body) {
    BodyRec& b = *r.body;
    b.solids.erase(std::remove(b.solids.begin(), b.solids.end(), &r), b.solids.end());
    // The body must not keep a shape that is about to go; it is rebuilt at the next flush.
    if (b.inWorld) {
      dynamics->removeRigidBody(b.body.get());
      b.inWorld = false;
    }
    b.body->setCollisionShape(&emptyShape);
    b.compound.reset();
    b.dirty = true;
    structureDirty = true;
  }
  removeFromGroup(r);
  r.solid = false;
  r.childIndex = -1;
  removeOwnObject(r);
}

void Impl::attach(ColliderRec& r) {
  r.needsAttach = false;
  Collider& c = *r.collider;
  world.watchMoves(c.gameObject());  // static content, or a sleeping body's, is synced when it moves
  Rigidbody* rb = resolveBody(c);
  BodyRec* nb = rb ? rb->rec_ : nullptr;
  bool trig = c.isTrigger;
  // Only these become part of the body's own shape. A trigger or mesh below a body gets a separate
  // Bullet object that follows it.
  bool solid = nb && !trig && r.type != ShapeType::Mesh;
  if (r.type == ShapeType::Mesh && nb && !nb->rb->isKinematic)
    Log::warningf("MeshCollider on '{}' follows its dynamic body but does not push it",
                  c.gameObject().path());
  detach(r);
  r.parent = c.transform().parent();
  r.layer = c.gameObject().layer();
  r.center = c.center;
  r.body = nb;
  r.trigger = trig;
  setEveryStep(r, nb || !c.gameObject().isStatic());
  // When no shape can be built, the record stays registered without any presence in Bullet, and
  // syncCollider attaches it again once its fields change.
  if (!buildShape(r)) return;
  r.solid = solid;
  if (solid) {
    nb->solids.push_back(&r);
    nb->dirty = true;
    structureDirty = true;
  } else if (groupable(r)) {
    addToGroup(r);
  } else {
    addOwnObject(r);
  }
}

void Impl::rebuildBody(BodyRec& b) {
  b.dirty = false;
  ++b.builds;
  btRigidBody& body = *b.body;
  Rigidbody& rb = *b.rb;
  if (b.inWorld) {
    // Taken out while its shape, mass and flags change, because Bullet decides its lists, filter
    // and gravity when a body is added.
    dynamics->removeRigidBody(&body);
    b.inWorld = false;
  }
  bool wasKinematic = body.isKinematicObject();
  b.kinematic = rb.isKinematic;
  // Kept above zero, since Bullet treats a body of mass 0 as one that forces cannot move.
  b.mass = std::max(rb.mass, 1e-4f);
  std::sort(b.solids.begin(), b.solids.end(),
            [](const ColliderRec* x, const ColliderRec* y) { return x->serial < y->serial; });
  btTransform obj = objectWorld(rb.transform());
  btTransform objInv = obj.inverse();
  // Where each collider sits relative to the object. syncCollider later compares against this to
  // tell a reshaped body from one that moved as a whole.
  for (ColliderRec* s : b.solids) s->inObject = objInv * colliderWorld(*s->collider);

  b.compound.reset();
  btCollisionShape* shape = &emptyShape;
  b.info.layerBits = 0;
  b.info.collidesWith = 0;
  float minInner = 1e30f;
  if (b.solids.size() == 1) {
    // One collider: the body frame is the collider's own frame.
    ColliderRec& s = *b.solids[0];
    // com leads from the object's frame to the Bullet body's frame. With the collider's centre at
    // (0, 1, 0) and the unrotated object at height 5, the Bullet body is at 6, and writeBack
    // applies the inverse to get 5 again.
    b.com = s.inObject;
    s.inBody = btTransform::getIdentity();
    s.childIndex = 0;
    shape = s.shape.get();
  } else if (b.solids.size() > 1) {
    btVector3 centre(0, 0, 0);
    float total = 0;
    for (ColliderRec* s : b.solids) {
      // The small minimum keeps the total above zero for the division. Volumes 1 and 3 at x = 0
      // and x = 4 put the centre at 12 / 4 = 3.
      float v = std::max(volumeOf(*s), 1e-9f);
      centre += s->inObject.getOrigin() * v;
      total += v;
    }
    b.com = btTransform(btQuaternion::getIdentity(), centre / total);
    btTransform comInv = b.com.inverse();
    // The flag asks for a bounding tree over the children, used here from nine colliders on.
    b.compound = std::make_unique<btCompoundShape>(b.solids.size() > 8);
    int i = 0;
    for (ColliderRec* s : b.solids) {
      s->inBody = comInv * s->inObject;
      s->childIndex = i++;
      b.compound->addChildShape(s->inBody, s->shape.get());
    }
    shape = b.compound.get();
  } else {
    b.com = btTransform::getIdentity();
  }
  // The test in the loop is negated so that a NaN radius counts too: every comparison with NaN is
  // false, and std::max in buildShape lets a NaN first argument through.
  b.sweepsWhenStill = false;
  for (ColliderRec* s : b.solids) {
    b.info.layerBits |= 1u << s->layer;
    b.info.collidesWith |= collides[s->layer];
    minInner = std::min(minInner, s->innerRadius);
    // A sweep of no length is left out only because no distance exceeds half of a real radius.
    if (!(0.0f <= 0.5f * s->innerRadius) && s->type != ShapeType::Mesh && s->hasShape) b.sweepsWhenStill = true;
  }
  body.setCollisionShape(shape);

  int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (b.kinematic) {
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setCcdMotionThreshold(0);
  } else {
    body.setCollisionFlags(flags);
    btVector3 inertia(0.1f * b.mass, 0.1f * b.mass, 0.1f * b.mass);
    if (!b.solids.empty()) shape->calculateLocalInertia(b.mass, inertia);
    body.setMassProps(b.mass, inertia);
    // Bullet's own sweep keeps fast bodies from tunnelling through solid colliders.
    if (!b.solids.empty()) {
      // With a smallest inner radius of 0.1, the sweep starts when a body moves more than 0.05 in
      // one step, which is 2.5 per second at a step of 0.02.
      body.setCcdMotionThreshold(0.5f * minInner);
      body.setCcdSweptSphereRadius(0.5f * minInner);
    }
  }
  body.updateInertiaTensor();
  if (b.gravity && !b.kinematic) {
    body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
  } else if (!b.gravity) {
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  }
  btTransform pose = obj * b.com;
  body.setWorldTransform(pose);
  body.setInterpolationWorldTransform(pose);
  body.setInterpolationLinearVelocity(body.getLinearVelocity());
  body.setInterpolationAngularVelocity(body.getAngularVelocity());
  // Pose and versions are noted as already exchanged, so the next sync does not mistake them for
  // an edit.
  b.written = obj;
  b.kinematicKept = false;
  b.version = rb.transform().version();
  for (ColliderRec* s : b.solids) s->version = s->collider->transform().version();
  b.info.dynamic = !b.kinematic;
  b.info.trigger = false;
  dynamics->addRigidBody(&body);
  // addRigidBody gives world gravity only to dynamic bodies that do not refuse it, so the others
  // are set to zero by hand.
  if (!b.gravity || b.kinematic) body.setGravity(btVector3(0, 0, 0));
  if (b.kinematic) {
    body.forceActivationState(DISABLE_DEACTIVATION);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    if (wasKinematic) {
      // Released from kinematic control, a body starts from rest.
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
    }
    body.forceActivationState(ACTIVE_TAG);
    body.setDeactivationTime(0);
  }
  b.inWorld = true;
  b.hasLastDetect = false;
}

// ---- Poses ---------------------------------------------------------------------------------------------

btTransform Impl::objectWorld(const Transform& t) const {
  // Scale is left out on purpose of the pose: Bullet transforms carry none, and buildShape has
  // already put it into the shape.
  return btTransform(bt(t.rotation()), bt(t.position()));
}

btTransform Impl::colliderWorld(const Collider& c) const {
  const Transform& t = c.transform();
  Quat q = t.rotation();
  Vec3 p = t.position();
  // The centre is scaled first, then turned: centre (0, 1, 0) at scale 2 lies 2 units along the
  // object's own up axis.
  if (c.center != Vec3(0)) p += q * (c.center * t.lossyScale());
  return btTransform(bt(q), bt(p));
}

btTransform Impl::colliderPose(const ColliderRec& r) const {
  // Gives the pose Bullet is using, which may differ from the transform between syncs. The
  // transform is read only when the collider has no place in Bullet.
  if (r.solid && r.body && r.body->inWorld) return r.body->body->getWorldTransform() * r.inBody;
  if (r.group) return r.groupPose;
  if (r.object && r.inWorld) return r.object->getWorldTransform();
  return colliderWorld(*r.collider);
}

void Impl::syncCollider(ColliderRec& r) {
  if (r.dead || r.needsAttach) return;
  ++syncedColliderCount;
  Collider& c = *r.collider;
  const Transform& t = c.transform();
  // Made static content after it was attached: it joins a group and leaves the every-step list.
  if (c.isTrigger != r.trigger || t.parent() != r.parent || (r.everyStep && !r.body && c.gameObject().isStatic())) {
    requestAttach(r);
    return;
  }
  // An equal version means the transform was not touched, so the costly pose and scale work can be
  // left out.
  uint64_t v = t.version();
  bool moved = v != r.version;
  ShapeKey k = currentKey(r);
  if (moved) k.scale = t.lossyScale();
  if (k != r.key) {
    requestAttach(r);
    return;
  }
  if (c.center != r.center) {
    r.center = c.center;
    moved = true;
  }
  int layer = c.gameObject().layer();
  if (layer != r.layer) {
    r.layer = layer;
    // The body holds the layer bits of all its solids, so it has to be rebuilt as a whole.
    if (r.solid) {
      r.body->dirty = true;
      structureDirty = true;
    } else if (r.inWorld) {
      // Adding the object again refreshes its cached row and drops old pairs. addOwnObject also
      // takes the current pose and version, so nothing is left to do after it.
      removeOwnObject(r);
      addOwnObject(r);
      return;
    } else if (r.group) {
      requestAttach(r);  // into the group of its new layer
      return;
    }
  }
  if (!moved) return;
  r.version = v;
  if (r.solid) {
    // A collider moved relative to its body reshapes it.
    btTransform inObject = objectWorld(r.body->rb->transform()).inverse() * colliderWorld(c);
    if (!sameTransform(inObject, r.inObject, 1e-5f)) {
      r.body->dirty = true;
      structureDirty = true;
    }
  } else if (r.group) {
    btTransform from = r.groupPose;
    r.groupPose = colliderWorld(c);
    GroupRec& g = *r.group;
    // While the group waits for its rebuild, storing groupPose is enough: rebuildGroup reads it.
    if (g.inWorld && r.childIndex >= 0) {
      g.compound->updateChildTransform(r.childIndex, r.groupPose, true);
      dynamics->updateSingleAabb(&g.object);
    }
    wakeBodiesNear(*r.shape, r.groupPose);
    moves.push_back({&r, from, r.groupPose});
  } else if (r.inWorld) {
    btCollisionObject& o = *r.object;
    btTransform from = o.getWorldTransform();
    btTransform to = colliderWorld(c);
    o.setWorldTransform(to);
    if (!r.body) {
      // With the forced box update switched off, Bullet refreshes only active objects. This one is
      // kept asleep, so its box must be updated by hand or contacts would be looked for at the old
      // place.
      dynamics->updateSingleAabb(&o);
      wakeBodiesNear(*o.getCollisionShape(), o.getWorldTransform());
    }
    moves.push_back({&r, from, to});
  }
}

void Impl::syncBeforeStep() {
  // This flush gives new records their shapes before they are synced. The second one, further
  // down, carries out what the sync asked for, so that body poses are set on finished bodies.
  flush();
  moves.clear();
  syncedColliderCount = syncedBodyCount = 0;
  // Colliders: edits of their fields, layer, parent and pose. Every step for those of awake bodies and of
  // objects that are not static content; the others (the city's thousands of walls, a sleeping body's
  // shape) only when their object moved or changed layer, so they cost nothing while they stay put. In
  // serial order, as the sweeps and events expect.
  // A sleeping body that nothing moved is skipped with its colliders.
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (b.dead || !b.inWorld) continue;
    const Rigidbody& rb = *b.rb;
    // Asleep means that Bullet has put the body to rest and nobody has moved it since: no pending
    // movePosition or rotation, and the transform still at the version last exchanged.
    b.asleep = !b.kinematic && !rb.hasMove_ && !rb.hasTurn_ && rb.transform().version() == b.version &&
               b.body->getActivationState() == ISLAND_SLEEPING;
  }
  toSync.clear();
  for (ColliderRec* r : everyStep)
    if (!r->dead && !(r->body && r->body->asleep)) {
      // The mark keeps a collider that is in everyStep and also on a moved object from being
      // synced twice; it is cleared in the loop that syncs.
      r->listed = true;
      toSync.push_back(r);
    }
  const size_t regular = toSync.size();
  world.takeMoved(movedObjects);
  for (GameObject* o : movedObjects)
    for (auto& comp : o->components())
      if (auto* c = detail::componentAs<Collider>(comp.get()))
        if (ColliderRec* r = c->rec_; r && !r->listed) {
          r->listed = true;
          toSync.push_back(r);
        }
  // everyStep is already in serial order, so sorting is needed only when moved objects added
  // entries behind it.
  if (toSync.size() > regular)
    std::sort(toSync.begin(), toSync.end(), [](const ColliderRec* a, const ColliderRec* b) { return a->serial < b->serial; });
  for (ColliderRec* r : toSync) {
    r->listed = false;
    syncCollider(*r);
  }
  // Bodies: edits of their fields.
  for (auto& bp : bodies)
    if (!bp->dead && !bp->asleep) applyBodyFields(*bp);
  flush();
  // Bodies: poses set through the transform or movePosition.
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (b.dead || !b.inWorld) continue;
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    const Transform& t = rb.transform();
    uint64_t v = t.version();
    // A sleeping body that nothing moved has nothing to exchange with its transform, now or after the step.
    b.asleep = b.asleep && !b.dirty && body.getActivationState() == ISLAND_SLEEPING;
    if (b.asleep) continue;
    ++syncedBodyCount;
    if (rb.hasMove_ || rb.hasTurn_) {
      // A part that was not requested comes from the transform, so a pure move keeps the rotation
      // and a pure turn keeps the position.
      btTransform target(bt(rb.hasTurn_ ? rb.moveRotation_ : t.rotation()),
                         bt(rb.hasMove_ ? rb.movePosition_ : t.position()));
      body.setWorldTransform(target * b.com);
      if (b.kinematic) {
        // Bullet turns the difference from the last pose into the body's velocity.
        b.pendingWrite = true;
      } else {
        // For a dynamic body the move is a jump: old and new pose are made equal. A kinematic body
        // keeps its request flags until writeBack has written the pose.
        body.setInterpolationWorldTransform(body.getWorldTransform());
        body.activate(true);
        rb.hasMove_ = rb.hasTurn_ = false;
      }
    } else if (v != b.version) {
      btTransform pose = objectWorld(t) * b.com;
      body.setWorldTransform(pose);
      // Setting both poses makes an edit of the transform a jump, without a velocity derived from
      // the distance.
      body.setInterpolationWorldTransform(pose);
      if (!b.kinematic) body.activate(true);
      b.version = v;
    }
    b.preStepVelocity = body.getLinearVelocity();
  }
}

void Impl::writeBack() {
  written.clear();
  // Parents come first. Writing a parent moves its children, so a child body's own pose has to be
  // set after it to hold.
  for (BodyRec* bp : writeOrder) {
    BodyRec& b = *bp;
    if (b.dead || !b.inWorld) continue;
    Rigidbody& rb = *b.rb;
    // Asleep through the whole step: its pose is the one written before.
    if (b.asleep && b.body->getActivationState() == ISLAND_SLEEPING && b.previousKept) continue;
    Transform& t = rb.transform();
    // Kinematic and not moved since the last write-back, which changed nothing: nothing to do again.
    if (b.kinematic && b.kinematicKept && !b.pendingWrite && t.version() == b.keptVersion) {
      b.previousKept = false;
      continue;
    }
    b.kinematicKept = false;
    // The pose of the last step, for drawing between steps.
    rb.prevPosition_ = vec(b.written.getOrigin());
    rb.prevRotation_ = quat(b.written.getRotation());
    b.previousKept = false;
    // Undoes the com offset applied when the pose was set, which leads from the Bullet body back
    // to the object.
    btTransform pose = b.body->getWorldTransform() * b.com.inverse();
    if (b.kinematic) {
      if (!b.pendingWrite) {
        const btTransform now = objectWorld(t);  // the transform leads a kinematic body
        b.kinematicKept = sameBits(now, b.written);
        b.keptVersion = t.version();
        b.written = now;
        continue;
      }
      b.pendingWrite = false;
      // The requested move has now reached the transform, so the request ends here and not in
      // syncBeforeStep.
      rb.hasMove_ = rb.hasTurn_ = false;
    } else if (b.written == pose) {
      b.previousKept = true;
      continue;
    }
    t.setPositionAndRotation(vec(pose.getOrigin()), quat(pose.getRotation()));
    b.written = pose;
    written.push_back(&b);
  }
  // Versions after every write, since a parent's write moves its children's transforms.
  for (BodyRec* bp : written) {
    // Without this the next sync would take the system's own write for a user's edit, set the pose
    // again and wake the body.
    bp->version = bp->rb->transform().version();
    for (ColliderRec* s : bp->solids) s->version = s->collider->transform().version();
  }
}

void Impl::step(float dt) {
  lastDt = dt;
  // Joints and sweeps work on poses that are already synced. Events come after the write-back, so
  // their receivers see transforms as the step left them.
  syncBeforeStep();
  updateJoints();
  sweep();
  // With 0 substeps Bullet advances once by exactly dt and keeps no time over for the next call.
  dynamics->stepSimulation(dt, 0, dt);
  ++steps;
  writeBack();
  std::vector<Event> events;
  gather(events);
  deliver(events);
}

}  // namespace physics_detail

// ---- PhysicsSystem ---------------------------------------------------------------------------------------

static const DefaultSystem<PhysicsSystem> g_physicsInEveryWorld;

PhysicsSystem::PhysicsSystem(World& w) : impl_(std::make_unique<Impl>(w)) {}
PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::fixedStep(World&, float dt) {
  impl_->step(dt);
}

void PhysicsSystem::sceneUnloaded(World&) {
  // Pairs of the old scene are forgotten here without any event being delivered. The flush then
  // settles what the removed objects left queued.
  impl_->pairs.clear();
  impl_->flush();
}

// The new scene's colliders go into the Bullet world while it loads, not in its first frame of play.
void PhysicsSystem::sceneLoaded(World&) {
  impl_->flush();
}

Vec3 PhysicsSystem::gravity() const {
  return vec(impl_->dynamics->getGravity());
}

void PhysicsSystem::setGravity(const Vec3& g) {
  impl_->dynamics->setGravity(bt(g));
  for (auto& b : impl_->bodies)
    if (!b->dead && b->inWorld) {
      // The world's setGravity may just have reached kinematic bodies too, so those and the ones
      // without gravity are put back to zero.
      if (!b->gravity || b->kinematic) b->body->setGravity(btVector3(0, 0, 0));
      b->body->activate(true);
    }
}

bool PhysicsSystem::layersCollide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return impl_->layersCollide(a, b);
}

void PhysicsSystem::setLayersCollide(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::errorf("layer pair ({}, {}) is outside 0..31", a, b);
    return;
  }
  // Without a change nothing is added again, which spares the affected objects the loss of their
  // current pairs.
  if (impl_->layersCollide(a, b) == collide) return;
  if (collide) {
    // Both rows are written to keep the matrix symmetric: for layers 2 and 5, row 2 gets bit 5 and
    // row 5 gets bit 2. For equal layers it is the same bit twice.
    impl_->collides[a] |= 1u << b;
    impl_->collides[b] |= 1u << a;
  } else {
    impl_->collides[a] &= ~(1u << b);
    impl_->collides[b] &= ~(1u << a);
  }
  // Objects on the two layers cache their rows; re-adding them also drops pairs the matrix no longer allows.
  Impl& im = *impl_;
  const uint32_t touched = (1u << a) | (1u << b);
  // Only colliders with an object of their own have inWorld set; those in groups or in a body's
  // shape are reached by the two loops that follow.
  for (auto& r : im.colliders)
    if (!r->dead && r->inWorld && (touched >> r->layer & 1u)) {
      im.removeOwnObject(*r);
      im.addOwnObject(*r);
    }
  for (auto& [key, g] : im.groups)
    if (g->inWorld && (g->info.layerBits & touched)) {
      im.removeGroupObject(*g);
      im.addGroupObject(*g);
    }
  for (auto& body : im.bodies)
    if (!body->dead && (body->info.layerBits & touched)) {
      // Bodies wait for the next flush, where rebuildBody collects their rows from the changed
      // matrix.
      body->dirty = true;
      im.structureDirty = true;
    }
}

uint64_t PhysicsSystem::stepCount() const {
  return impl_->steps;
}
int PhysicsSystem::bodyCount() const {
  // Dead records stay in the lists until compact runs, so the size of the list would count too
  // many.
  int n = 0;
  for (auto& b : impl_->bodies) n += b->dead ? 0 : 1;
  return n;
}
int PhysicsSystem::colliderCount() const {
  int n = 0;
  for (auto& r : impl_->colliders) n += r->dead ? 0 : 1;
  return n;
}
int PhysicsSystem::sweepCount() const {
  return impl_->sweepsLastStep;
}
int PhysicsSystem::syncedColliders() const {
  return impl_->syncedColliderCount;
}
int PhysicsSystem::syncedBodies() const {
  return impl_->syncedBodyCount;
}
uint64_t PhysicsSystem::rebuildCount() const {
  // Counts collider attaches and body rebuilds done by flush; group rebuilds are not included.
  return impl_->rebuilds;
}
int PhysicsSystem::bulletObjects() const {
  // Pending changes are carried out first so that they are counted. A whole group is one object
  // here, so the number can be far below colliderCount.
  impl_->flush();
  return impl_->dynamics->getNumCollisionObjects();
}

}  // namespace sky
