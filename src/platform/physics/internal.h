// The Bullet side of the physics module: what each collider and body becomes in the Bullet world, and the
// state the system keeps between steps. Only src/platform/physics/*.cpp (and its tests) include this.
#pragma once

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/physics.h"

namespace sky::physics_detail {

enum class ShapeType : uint8_t { Box, Sphere, Capsule, Mesh };

// What a Bullet object stands for; every Bullet object's user pointer is one of these.
enum class ProxyKind : uint8_t {
  Static,    // a collider with no rigid body: its own object, never moves by itself
  Attached,  // a trigger or mesh of a rigid body: its own object, following the body's transform
  Body,      // a rigid body: its convex solid colliders make its shape
  Group,     // static colliders of one patch of ground, one layer and one kind: children of one shape
};

struct ColliderRec;
struct BodyRec;
struct GroupRec;

struct ProxyInfo {
  ProxyKind kind = ProxyKind::Static;
  ColliderRec* collider = nullptr;  // Static / Attached
  BodyRec* body = nullptr;          // Attached / Body: the rigid body
  GroupRec* group = nullptr;        // Group
  uint32_t layerBits = 0;           // layers of the colliders in this object
  uint32_t collidesWith = 0;        // layers any of them collides with
  bool trigger = false;
  bool dynamic = false;  // a non-kinematic body, or attached to one
};

// The inputs a collider's shape was built from; a change in any of them rebuilds it.
struct ShapeKey {
  Vec3 size{0};
  float radius = 0, height = 0;
  int axis = 1;
  Vec3 scale{1};
  uint32_t meshRevision = 0;
  size_t meshVertices = 0, meshIndices = 0;
  bool operator==(const ShapeKey& o) const {
    return size == o.size && radius == o.radius && height == o.height && axis == o.axis && sameScale(scale, o.scale) &&
           meshRevision == o.meshRevision && meshVertices == o.meshVertices && meshIndices == o.meshIndices;
  }
  // The scale read back from a turning object's matrix wobbles in its last bits from step to step; only a
  // real change of scale is a new shape (or every moving collider would be rebuilt every step).
  static bool sameScale(const Vec3& a, const Vec3& b) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(a[i] - b[i]) > 1e-5f * std::max({1.0f, std::abs(a[i]), std::abs(b[i])})) return false;
    return true;
  }
  bool operator!=(const ShapeKey& o) const { return !(*this == o); }
};

struct ColliderRec {
  // What every step's sync reads for each collider it polls, kept together at the front so that a cold
  // step fetches one or two cache lines per collider rather than one for each field.
  Collider* collider = nullptr;
  BodyRec* body = nullptr;            // the rigid body it belongs to
  const Transform* parent = nullptr;  // the transform's parent when attachment was resolved
  uint64_t version = 0;               // transform version of the last pose read
  GroupRec* group = nullptr;          // the group whose shape it is a child of (static content)
  bool dead = false;
  bool needsAttach = true;  // resolve the body again at the next flush
  bool trigger = false;     // as built
  bool solid = false;       // part of the body's shape (convex, not a trigger, on a body)
  bool everyStep = false;   // on the list of colliders synced every step
  bool listed = false;      // on this step's list of colliders to sync
  bool inWorld = false;     // its own Bullet object is in the world
  bool hasShape = false;
  ShapeType type = ShapeType::Box;
  int layer = 0;
  Vec3 center{0};  // as built
  // Shape, in the collider's frame (its object's pose moved by the scaled centre).
  ShapeKey key;

  uint32_t serial = 0;
  int pairCount = 0;  // pairs this collider is in
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  btVector3 halfExtents{0, 0, 0};     // box
  float radius = 0, halfSegment = 0;  // sphere / capsule (half the distance between the cap centres)
  int axis = 1;
  float innerRadius = 0;  // size below which a step's motion needs a sweep

  // Own Bullet object (Static / Attached).
  std::unique_ptr<btCollisionObject> object;
  // Or a child of a group's shape: its pose in the world (its index there is childIndex).
  btTransform groupPose = btTransform::getIdentity();
  ProxyInfo info;

  // As a solid of a body: the collider's frame in the rigid body's object frame and in the body frame.
  btTransform inObject = btTransform::getIdentity();
  btTransform inBody = btTransform::getIdentity();
  int childIndex = -1;  // in the body's compound shape

  // Pose used by the last collision detection, for sweeps.
  btTransform lastDetect = btTransform::getIdentity();
  bool hasLastDetect = false;
};

// Aligned to a cache line: the fields every step reads or writes for each awake body fill the first one.
struct alignas(64) BodyRec {
  Rigidbody* rb = nullptr;
  std::unique_ptr<btRigidBody> body;
  uint64_t version = 0;      // transform version after our last write or read
  uint64_t keptVersion = 0;  // the transform's version that write-back saw (see kinematicKept)
  bool dead = false;
  bool inWorld = false;
  bool dirty = true;          // rebuild the shape and mass at the next flush
  bool pendingWrite = false;  // a kinematic move whose pose goes to the transform after the step
  bool asleep = false;        // sleeping when the step began, and not moved: nothing to exchange
  bool previousKept = false;  // the component's previous pose is the written one (no write since)
  // Kinematic, and the last write-back found its transform where the one before did: while the
  // transform's version stays, write-back has nothing to change.
  bool kinematicKept = false;
  bool hasLastDetect = false;
  bool sweepsWhenStill = false;  // a solid whose size is not a number: even a body at rest is swept
  // Field values as applied to Bullet.
  bool kinematic = false, gravity = true;
  uint8_t freezeBits = 0;
  float mass = -1, drag = -1, angularDrag = -1;

  std::vector<ColliderRec*> solids;  // children of the shape, in index order
  btVector3 preStepVelocity{0, 0, 0};
  btTransform lastDetect = btTransform::getIdentity();
  btTransform com = btTransform::getIdentity();      // body frame in the object frame
  btTransform written = btTransform::getIdentity();  // last pose written to the transform

  uint32_t serial = 0;
  int depth = 0;                              // hierarchy depth of the object: poses are written parents first
  uint32_t builds = 0;                        // times the shape and mass were rebuilt (the body frame may have moved)
  std::unique_ptr<btCompoundShape> compound;  // only with more than one solid collider
  ProxyInfo info;
};

// A CharacterJoint and the Bullet constraint it stands for while it holds.
struct JointRec {
  CharacterJoint* joint = nullptr;
  BodyRec* a = nullptr;  // the bodies the constraint was made for
  BodyRec* b = nullptr;
  uint32_t buildsA = 0, buildsB = 0;
  std::unique_ptr<btTypedConstraint> constraint;  // in the world while set
};

// Static colliders that lie close together, on one layer and all triggers or all solid, made one Bullet
// object with a compound shape: Bullet's own loops over its objects then cost the same however much static
// content the world has. The object sits at the origin; each child's transform is its collider's pose.
struct GroupRec {
  uint64_t key = 0;
  std::vector<ColliderRec*> members;  // child i of the shape is members[i]
  std::unique_ptr<btCompoundShape> compound;
  btCollisionObject object;
  ProxyInfo info;
  bool inWorld = false;
  bool dirty = false;  // members changed: the shape is rebuilt at the next flush
};

// A collider pair that touched in the last step.
struct Pair {
  ColliderRec* a = nullptr;  // lower serial
  ColliderRec* b = nullptr;
  bool trigger = false;
  uint64_t lastStep = 0;  // step in which it last touched
};

// One contact or overlap found in a step, before it is matched against the pairs.
struct Touch {
  ColliderRec* a = nullptr;
  ColliderRec* b = nullptr;
  float minDistance = 0;
  std::vector<ContactPoint> points;  // seen from a: normals point from b toward a
};

struct Event {
  enum Type : uint8_t { Enter, Stay, Exit, CollisionEnter } type = Enter;
  uint64_t key = 0;
  Ref<Collider> a, b;
  Ref<Rigidbody> rbA, rbB;
  Vec3 velA{0}, velB{0};
  std::vector<ContactPoint> points;  // seen from a
};

// The Bullet world. Bullet's own passes over every object in each step (the kinematic poses kept for
// velocities, the boxes of active objects, the tags of simulation islands) visit only the objects that
// are not fixed: a fixed object (a group of static content, a lone static collider: ProxyKind Static or
// Group) is asleep and static for all its time in the world, so those passes would leave it as it is.
// The rest are visited in Bullet's own object order, so a step does exactly what Bullet's passes do; it
// only no longer walks the thousands of fixed objects of a city. Debug builds check that claim each step.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  DynamicsWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c);
  void addCollisionObject(btCollisionObject* o, int group, int mask) override;
  void removeCollisionObject(btCollisionObject* o) override;
  void removeRigidBody(btRigidBody* body) override;
  void updateAabbs() override;
  // The objects that are not fixed, in Bullet's object order.
  const std::vector<btCollisionObject*>& movable();
  // Whether each object's place in the passes is what Bullet's own passes would give it (for checks).
  bool passesMatchBullet();

 protected:
  void saveKinematicState(btScalar timeStep) override;

 private:
  static bool fixed(const btCollisionObject* o);
  void forget(btCollisionObject* o);
  std::vector<btCollisionObject*> movable_;
  bool ordered_ = true;
};

inline uint64_t pairKey(uint32_t s1, uint32_t s2) {
  if (s1 > s2) std::swap(s1, s2);
  return (static_cast<uint64_t>(s1) << 32) | s2;
}

// The same numbers to the bit (a sign of zero, a NaN's payload), in the basis and the origin.
inline bool sameBits(const btTransform& a, const btTransform& b) {
  for (int r = 0; r < 3; ++r)
    if (std::memcmp(a.getBasis()[r].m_floats, b.getBasis()[r].m_floats, 3 * sizeof(btScalar)) != 0) return false;
  return std::memcmp(a.getOrigin().m_floats, b.getOrigin().m_floats, 3 * sizeof(btScalar)) == 0;
}

inline btVector3 bt(const Vec3& v) {
  return btVector3(v.x, v.y, v.z);
}
inline Vec3 vec(const btVector3& v) {
  return Vec3(v.x(), v.y(), v.z());
}
inline btQuaternion bt(const Quat& q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quat quat(const btQuaternion& q) {
  return Quat(q.w(), q.x(), q.y(), q.z());
}

// The whole state of one world's physics.
struct Impl {
  explicit Impl(World& w);
  ~Impl();

  World& world;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btBroadphaseInterface> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<DynamicsWorld> dynamics;
  std::unique_ptr<btOverlapFilterCallback> filter;
  btEmptyShape emptyShape;

  uint32_t collides[32];                                // collision matrix
  std::vector<std::unique_ptr<ColliderRec>> colliders;  // serial order
  std::vector<std::unique_ptr<BodyRec>> bodies;         // serial order
  std::vector<std::unique_ptr<JointRec>> joints;
  std::vector<BodyRec*> writeOrder;                     // bodies, parents first
  // Colliders synced every step (those of bodies, and those not on static content), serial order; rebuilt
  // by flush. The others are synced when the world reports that their object moved.
  std::vector<ColliderRec*> everyStep;
  std::vector<ColliderRec*> pendingAttach;  // colliders whose attachment is resolved at the next flush
  std::unordered_map<uint64_t, std::unique_ptr<GroupRec>> groups;
  std::vector<GroupRec*> dirtyGroups;
  std::vector<ColliderRec*> toSync;    // this step's colliders to sync
  std::vector<GameObject*> movedObjects;
  int syncedColliderCount = 0, syncedBodyCount = 0;
  uint64_t rebuilds = 0;  // colliders attached and bodies rebuilt, since the start
  bool writeOrderDirty = true;
  bool structureDirty = false;  // something to attach, detach or rebuild
  size_t deadColliders = 0, deadBodies = 0;
  uint32_t nextSerial = 1;
  uint64_t steps = 0;
  int sweepsLastStep = 0;
  float lastDt = 0.02f;

  // Own objects moved this step (from the pose of the last step to the new one), for sweeps.
  struct Move {
    ColliderRec* r;
    btTransform from, to;
  };
  std::vector<Move> moves;
  std::vector<BodyRec*> written;  // bodies whose pose went to their transform in this step

  std::unordered_map<uint64_t, Pair> pairs;
  std::vector<Touch> sweptTouches;  // found by the sweeps of this step

  // Life cycle (components call these).
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void addBody(Rigidbody& rb);
  void removeBody(Rigidbody& rb);
  void addJoint(CharacterJoint& j);
  void removeJoint(CharacterJoint& j);
  // Joints take hold, let go or are made again for rebuilt bodies; before every step.
  void updateJoints();
  void releaseJoint(JointRec& r);
  void releaseJointsOf(const BodyRec& b);

  // Structure: attaches new colliders, rebuilds bodies. Safe to call at any time outside Bullet callbacks.
  void flush();
  void compact();
  void attach(ColliderRec& r);
  void detach(ColliderRec& r);
  void rebuildBody(BodyRec& b);
  void applyBodyFields(BodyRec& b);
  // The Bullet body with every pending field and structure edit applied; nullptr while kinematic.
  btRigidBody* dynamicBody(BodyRec& b);
  bool buildShape(ColliderRec& r);
  ShapeKey currentKey(const ColliderRec& r) const;
  void addOwnObject(ColliderRec& r);
  void removeOwnObject(ColliderRec& r);
  void refreshInfo(ColliderRec& r);
  void wakeBodiesNear(const btCollisionShape& shape, const btTransform& pose);
  void requestAttach(ColliderRec& r);
  void setEveryStep(ColliderRec& r, bool on);
  // Groups of static content.
  bool groupable(const ColliderRec& r) const;
  void addToGroup(ColliderRec& r);
  void removeFromGroup(ColliderRec& r);
  void rebuildGroup(GroupRec& g);
  void addGroupObject(GroupRec& g);
  void removeGroupObject(GroupRec& g);
  // The Bullet object a collider's shape is in (its own, its body's or its group's), or nullptr.
  const btCollisionObject* bulletObject(const ColliderRec& r) const;
  Rigidbody* resolveBody(const Collider& c) const;

  // Poses.
  btTransform colliderWorld(const Collider& c) const;  // from its transform now
  btTransform objectWorld(const Transform& t) const;
  btTransform colliderPose(const ColliderRec& r) const;  // as Bullet has it
  void syncBeforeStep();
  void syncCollider(ColliderRec& r);
  void writeBack();
  void step(float dt);

  // Contacts.
  void sweep();
  void gather(std::vector<Event>& out);
  void deliver(std::vector<Event>& events);
  void dropPairsOf(ColliderRec& r, bool notify);
  void sendExit(Collider& a, Collider& b, Rigidbody* rbA, Rigidbody* rbB);
  ColliderRec* colliderOf(const btCollisionObject* o, int childIndex) const;
  bool canPair(const ProxyInfo& a, const ProxyInfo& b) const;
  bool layersCollide(int a, int b) const { return (collides[a] >> b) & 1u; }
  Vec3 velocityOf(const ColliderRec& r) const;

  // Queries.
  bool queryAccepts(const ProxyInfo& info, uint32_t mask, bool triggers) const;
  bool colliderAccepts(const ColliderRec& r, uint32_t mask, bool triggers) const;
  bool contains(const ColliderRec& r, const btVector3& worldPoint) const;
  // Refines a ray hit on a box, sphere or capsule to its exact fraction of from..to and normal.
  bool exactRayHit(const ColliderRec& r, const btVector3& from, const btVector3& to, float& fraction,
                   btVector3& normal) const;
  RaycastHit makeHit(const ColliderRec& r, const btVector3& point, const btVector3& normal,
                     float distance) const;
};

inline const ProxyInfo* infoOf(const btCollisionObject* o) {
  return o ? static_cast<const ProxyInfo*>(o->getUserPointer()) : nullptr;
}

}  // namespace sky::physics_detail
