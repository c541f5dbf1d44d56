// Our Bullet world leaves the fixed objects (static content) out of Bullet's per-step passes. It must step
// exactly as Bullet's own world does with the same objects, bit for bit, while objects come and go (Bullet
// fills a removed object's slot with its last one, so the order of the rest changes).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/internal.h"

namespace sky::test {
namespace {

using physics_detail::DynamicsWorld;
using physics_detail::ProxyInfo;
using physics_detail::ProxyKind;

ProxyInfo infoOfKind(ProxyKind k) {
  ProxyInfo i;
  i.kind = k;
  return i;
}

// One Bullet world and the objects in it; built the same way on our world and on Bullet's own.
struct Scene {
  ProxyInfo fixedInfo = infoOfKind(ProxyKind::Static), groupInfo = infoOfKind(ProxyKind::Group),
            bodyInfo = infoOfKind(ProxyKind::Body), attachedInfo = infoOfKind(ProxyKind::Attached);
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  DynamicsWorld* ours = nullptr;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;  // in the order they were made
  btRigidBody* pusher = nullptr;                            // kinematic, moved every step
  btCollisionObject* follower = nullptr;                    // a trigger that follows the pusher

  explicit Scene(bool oursWorld) {
    if (oursWorld) {
      auto w = std::make_unique<DynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
      ours = w.get();
      world = std::move(w);
    } else {
      world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    }
    world->setGravity(btVector3(0, -9.81f, 0));
    world->setForceUpdateAllAabbs(false);
  }
  ~Scene() {
    for (int i = world->getNumCollisionObjects() - 1; i >= 0; --i)
      world->removeCollisionObject(world->getCollisionObjectArray()[i]);
  }

  btBoxShape* boxShape(const btVector3& half) {
    shapes.push_back(std::make_unique<btBoxShape>(half));
    return static_cast<btBoxShape*>(shapes.back().get());
  }
  // Static content as the physics system adds it: its own object, or a group of boxes in one shape.
  btCollisionObject* fixedBox(const btVector3& at, const btVector3& half) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(boxShape(half));
    o->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f), at));
    return addStatic(std::move(o), &fixedInfo);
  }
  btCollisionObject* group(const btVector3& at) {
    auto c = std::make_unique<btCompoundShape>(true, 3);
    for (int i = 0; i < 3; ++i)
      c->addChildShape(btTransform(btQuaternion::getIdentity(), at + btVector3(2.5f * static_cast<float>(i), 0.5f, 0)),
                       boxShape(btVector3(1, 0.5f, 1)));
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(c.get());
    shapes.push_back(std::move(c));
    return addStatic(std::move(o), &groupInfo);
  }
  btCollisionObject* addStatic(std::unique_ptr<btCollisionObject> o, ProxyInfo* info) {
    o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    o->setUserPointer(info);
    world->addCollisionObject(o.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    o->forceActivationState(ISLAND_SLEEPING);
    objects.push_back(std::move(o));
    return objects.back().get();
  }
  btRigidBody* crate(const btVector3& at) {
    btBoxShape* s = boxShape(btVector3(0.5f, 0.5f, 0.5f));
    btVector3 inertia;
    s->calculateLocalInertia(1, inertia);
    auto b = std::make_unique<btRigidBody>(1, nullptr, s, inertia);
    b->setWorldTransform(btTransform(btQuaternion(btVector3(1, 0, 0), 0.1f), at));
    b->setUserPointer(&bodyInfo);
    world->addRigidBody(b.get());
    objects.push_back(std::move(b));
    return static_cast<btRigidBody*>(objects.back().get());
  }
  // A kinematic body as the physics system makes one: added, then switched to kinematic.
  btRigidBody* kinematic(const btVector3& at) {
    auto b = std::make_unique<btRigidBody>(0, nullptr, boxShape(btVector3(1, 1, 1)));
    b->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    b->setUserPointer(&bodyInfo);
    b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    world->addRigidBody(b.get());
    b->forceActivationState(DISABLE_DEACTIVATION);
    objects.push_back(std::move(b));
    return static_cast<btRigidBody*>(objects.back().get());
  }
  btCollisionObject* trigger(const btVector3& at) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(boxShape(btVector3(0.5f, 0.5f, 0.5f)));
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    o->setUserPointer(&attachedInfo);
    world->addCollisionObject(o.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    o->forceActivationState(DISABLE_DEACTIVATION);
    objects.push_back(std::move(o));
    return objects.back().get();
  }
  void remove(btCollisionObject* o) { world->removeCollisionObject(o); }

  void step(int n) {
    const float x = -6.0f + 0.05f * static_cast<float>(n);
    pusher->setWorldTransform(
        btTransform(btQuaternion(btVector3(0, 1, 0), 0.01f * static_cast<float>(n)), btVector3(x, 1, 0)));
    follower->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(x, 2.5f, 0)));
    world->updateSingleAabb(follower);
    world->stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f);
  }

  // Everything a step leaves on the objects, as bytes, in Bullet's order of objects.
  std::string state() const {
    std::string s;
    auto put = [&](const void* p, size_t n) { s.append(static_cast<const char*>(p), n); };
    const btCollisionObjectArray& a = world->getCollisionObjectArray();
    for (int i = 0; i < a.size(); ++i) {
      const btCollisionObject* o = a[i];
      put(&o->getWorldTransform(), sizeof(btTransform));
      put(&o->getInterpolationWorldTransform(), sizeof(btTransform));
      const int ints[] = {o->getActivationState(), o->getIslandTag(), o->getCompanionId(), o->getWorldArrayIndex()};
      put(ints, sizeof ints);
      const float f[] = {o->getHitFraction(), o->getDeactivationTime()};
      put(f, sizeof f);
      if (const btRigidBody* b = btRigidBody::upcast(o)) {
        put(&b->getLinearVelocity(), sizeof(btVector3));
        put(&b->getAngularVelocity(), sizeof(btVector3));
      }
      put(&o->getBroadphaseHandle()->m_aabbMin, sizeof(btVector3));
      put(&o->getBroadphaseHandle()->m_aabbMax, sizeof(btVector3));
    }
    const int counts[] = {dispatcher.getNumManifolds(), world->getPairCache()->getNumOverlappingPairs()};
    put(counts, sizeof counts);
    return s;
  }
};

// What happens during the run: which object leaves at step 40, what is added at step 70 (last in Bullet's
// order) and which object leaves at step 100 (Bullet's last object, perhaps the one added, takes its slot).
struct Case {
  const char* name;
  int removeAt40;  // index into the made objects, or -1
  bool addStaticAt70, addCrateAt70;
  int removeAt100;
};

TEST(PhysicsDynamicsWorld, StepsBitForBitAsBulletsOwnWorldWhileObjectsComeAndGo) {
  const Case cases[] = {
      {"nothing leaves", -1, false, false, -1},
      {"the ground's neighbour leaves", 1, true, false, -1},
      {"a resting crate leaves", 4, false, true, -1},
      {"a group leaves, content and a crate come", 2, true, true, -1},
      {"the first crate leaves", 3, true, true, -1},
      {"a crate comes, then the block leaves", -1, false, true, 1},
      {"a crate comes, then the first crate leaves", -1, false, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene a(false), b(true);
    for (Scene* s : {&a, &b}) {
      s->fixedBox(btVector3(0, -0.5f, 0), btVector3(40, 0.5f, 40));  // 0: ground
      s->fixedBox(btVector3(8, 1, 3), btVector3(1, 1, 1));           // 1: a block
      s->group(btVector3(-3, 0, 4));                                 // 2: a group of low walls
      for (int i = 0; i < 4; ++i)                                    // 3..6: crates, two stacked
        s->crate(btVector3(i < 2 ? 0.0f : 2.5f * static_cast<float>(i), 0.5f + 1.1f * static_cast<float>(i % 2), 0));
      s->crate(btVector3(-2, 3, 4.2f));                  // 7: falls on the group
      s->pusher = s->kinematic(btVector3(-6, 1, 0));     // 8
      s->follower = s->trigger(btVector3(-6, 2.5f, 0));  // 9
      for (int i = 0; i < 30; ++i)
        s->fixedBox(btVector3(-30.0f + 2.0f * static_cast<float>(i), 0.5f, -20), btVector3(0.5f, 0.5f, 0.5f));
    }
    for (int n = 0; n < 240; ++n) {
      for (Scene* s : {&a, &b}) {
        if (n == 40 && c.removeAt40 >= 0) s->remove(s->objects[c.removeAt40].get());
        if (n == 70 && c.addStaticAt70) s->fixedBox(btVector3(3, 0.5f, -2), btVector3(0.5f, 0.5f, 0.5f));
        if (n == 70 && c.addCrateAt70) s->crate(btVector3(3, 4, -2));
        if (n == 100 && c.removeAt100 >= 0) s->remove(s->objects[c.removeAt100].get());
        s->step(n);
      }
      ASSERT_TRUE(b.ours->passesMatchBullet()) << "step " << n;
      ASSERT_EQ(a.state(), b.state()) << "step " << n;
    }
    // The run did what it is for: the pusher moved crates, and some came to rest and slept.
    int sleeping = 0;
    for (int i = 0; i < a.world->getNumCollisionObjects(); ++i)
      if (a.world->getCollisionObjectArray()[i]->getActivationState() == ISLAND_SLEEPING &&
          btRigidBody::upcast(a.world->getCollisionObjectArray()[i]) &&
          !a.world->getCollisionObjectArray()[i]->isStaticOrKinematicObject())
        ++sleeping;
    EXPECT_GT(sleeping, 0);
    const btCollisionObject* pushed = a.objects[c.removeAt40 == 3 || c.removeAt100 == 3 ? 5 : 3].get();
    EXPECT_GT(pushed->getWorldTransform().getOrigin().x(), 0.5f);
    EXPECT_LT(b.ours->movable().size(), static_cast<size_t>(b.world->getNumCollisionObjects()) / 2)
        << "the fixed objects are out of the passes";
  }
}

}  // namespace
}  // namespace sky::test
