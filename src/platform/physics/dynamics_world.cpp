// The Bullet world whose per-step passes skip the fixed objects (see internal.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "platform/physics/internal.h"

namespace sky::physics_detail {

namespace {

// Island tags as Bullet's island manager gives them, over the world's objects that are not fixed. A fixed
// object is static, so the manager would give it the tag -1 and companion -2 in every step; it is given
// them once, when it enters the world.
class IslandManager : public btSimulationIslandManager {
 public:
  explicit IslandManager(DynamicsWorld& w) : world_(w) {}

  void updateActivationState(btCollisionWorld*, btDispatcher* dispatcher) override {
    int index = 0;
    for (btCollisionObject* o : world_.movable()) {
      if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
      o->setCompanionId(-1);
      o->setHitFraction(1);
    }
    initUnionFind(index);
    findUnions(dispatcher, &world_);
  }

  void storeIslandActivationState(btCollisionWorld*) override {
    int index = 0;
    for (btCollisionObject* o : world_.movable()) {
      if (!o->isStaticOrKinematicObject()) {
        o->setIslandTag(getUnionFind().find(index));
        getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
        o->setCompanionId(-1);
        ++index;
      } else {
        o->setIslandTag(-1);
        o->setCompanionId(-2);
      }
    }
  }

 private:
  DynamicsWorld& world_;
};

}  // namespace

DynamicsWorld::DynamicsWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
                             btCollisionConfiguration* c)
    : btDiscreteDynamicsWorld(d, b, s, c) {
  // The base made its own island manager; ours replaces it (the base frees it the same way).
  if (m_ownsIslandManager) {
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
  }
  m_islandManager = new (btAlignedAlloc(sizeof(IslandManager), 16)) IslandManager(*this);
  m_ownsIslandManager = true;
}

bool DynamicsWorld::fixed(const btCollisionObject* o) {
  const ProxyInfo* info = static_cast<const ProxyInfo*>(o->getUserPointer());
  return info && (info->kind == ProxyKind::Static || info->kind == ProxyKind::Group) && !btRigidBody::upcast(o);
}

void DynamicsWorld::addCollisionObject(btCollisionObject* o, int group, int mask) {
  btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
  if (fixed(o)) {
    // What the island manager's passes leave on a static object.
    o->setIslandTag(-1);
    o->setCompanionId(-2);
    o->setHitFraction(1);
  } else if (std::find(movable_.begin(), movable_.end(), o) == movable_.end()) {
    movable_.push_back(o);  // last in Bullet's order, as it is in Bullet's array
  }
}

void DynamicsWorld::forget(btCollisionObject* o) {
  auto it = std::find(movable_.begin(), movable_.end(), o);
  if (it != movable_.end()) movable_.erase(it);
  // Bullet fills the gap with its last object, so the order is read again from the objects.
  ordered_ = false;
}

void DynamicsWorld::removeCollisionObject(btCollisionObject* o) {
  forget(o);
  btDiscreteDynamicsWorld::removeCollisionObject(o);
}

void DynamicsWorld::removeRigidBody(btRigidBody* body) {
  forget(body);
  btDiscreteDynamicsWorld::removeRigidBody(body);
}

const std::vector<btCollisionObject*>& DynamicsWorld::movable() {
  if (!ordered_) {
    std::sort(movable_.begin(), movable_.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
      return a->getWorldArrayIndex() < b->getWorldArrayIndex();
    });
    ordered_ = true;
  }
  return movable_;
}

void DynamicsWorld::updateAabbs() {
  if (getForceUpdateAllAabbs()) {
    btDiscreteDynamicsWorld::updateAabbs();
    return;
  }
#ifndef NDEBUG
  if (!passesMatchBullet()) {
    std::fprintf(stderr, "physics: a fixed object is awake or moving, or the objects' order is lost\n");
    std::abort();
  }
#endif
  // A fixed object is asleep: Bullet would not refresh its box here either.
  for (btCollisionObject* o : movable())
    if (o->isActive()) updateSingleAabb(o);
}

void DynamicsWorld::saveKinematicState(btScalar timeStep) {
  // Only rigid bodies keep a kinematic state, and no fixed object is one.
  for (btCollisionObject* o : movable())
    if (btRigidBody* body = btRigidBody::upcast(o))
      if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
        body->saveKinematicState(timeStep);
}

bool DynamicsWorld::passesMatchBullet() {
  const std::vector<btCollisionObject*>& list = movable();
  size_t next = 0;
  for (int i = 0; i < m_collisionObjects.size(); ++i) {
    const btCollisionObject* o = m_collisionObjects[i];
    if (!fixed(o)) {
      if (next >= list.size() || list[next] != o) return false;
      ++next;
      continue;
    }
    if (o->isActive() || !o->isStaticObject() || o->getIslandTag() != -1 || o->getCompanionId() != -2 ||
        o->getHitFraction() != 1)
      return false;
  }
  return next == list.size();
}

}  // namespace sky::physics_detail
