// Small worlds for the physics tests: a fresh World per test, one fixed step per frame, object makers and a
// behaviour that records every contact callback it gets.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/physics.h"

namespace sky::test {

// Records the contact callbacks of its object, with the other side's object name.
class ContactLog : public Behaviour {
  SKY_TYPE(ContactLog, Behaviour)
 public:
  int enters = 0, stays = 0, exits = 0, collisions = 0;
  std::vector<std::string> events;  // "enter:other", "stay:other", "exit:other", "collision:other"
  Collision lastCollision;
  std::function<void(Collider&)> whenEnter;
  std::function<void(Collider&)> whenExit;
  std::function<void(const Collision&)> whenCollide;

  void onTriggerEnter(Collider& o) override {
    ++enters;
    events.push_back("enter:" + o.gameObject().name());
    if (whenEnter) whenEnter(o);
  }
  void onTriggerStay(Collider& o) override {
    ++stays;
    events.push_back("stay:" + o.gameObject().name());
  }
  void onTriggerExit(Collider& o) override {
    ++exits;
    events.push_back("exit:" + o.gameObject().name());
    if (whenExit) whenExit(o);
  }
  void onCollisionEnter(const Collision& c) override {
    ++collisions;
    events.push_back("collision:" + (c.gameObject ? c.gameObject->name() : std::string("?")));
    lastCollision = c;
    if (whenCollide) whenCollide(c);
  }
};

// Moves its object by `velocity` every frame (per-frame motion by transform, as bolts and shots do).
class FrameMover : public Behaviour {
  SKY_TYPE(FrameMover, Behaviour)
 public:
  Vec3 velocity{0};
  void update() override { transform().translate(velocity * Time::deltaTime(), Space::World); }
};

class PhysicsWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
  }

  // Frames of exactly one fixed step each.
  void steps(int n) { w.step(n, 0.02f); }
  PhysicsSystem& physics() { return w.system<PhysicsSystem>(); }

  GameObject* make(const std::string& name, const Vec3& pos, int layer = 0) {
    GameObject* o = w.createObject(name);
    o->transform().setPosition(pos);
    o->setLayer(layer);
    return o;
  }
  template <class C>
  C* add(GameObject* o) {
    return o->addComponent<C>();
  }
  BoxCollider* box(GameObject* o, const Vec3& size, bool trigger = false) {
    auto* c = o->addComponent<BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    return c;
  }
  SphereCollider* sphere(GameObject* o, float radius, bool trigger = false) {
    auto* c = o->addComponent<SphereCollider>();
    c->radius = radius;
    c->isTrigger = trigger;
    return c;
  }
  CapsuleCollider* capsule(GameObject* o, float radius, float height, bool trigger = false) {
    auto* c = o->addComponent<CapsuleCollider>();
    c->radius = radius;
    c->height = height;
    c->isTrigger = trigger;
    return c;
  }
  Rigidbody* body(GameObject* o, float mass = 1, bool kinematic = false) {
    auto* rb = o->addComponent<Rigidbody>();
    rb->mass = mass;
    rb->isKinematic = kinematic;
    return rb;
  }
  // A 100 x 1 x 100 m static slab whose top is at y = 0.
  GameObject* ground(int layer = 0) {
    GameObject* g = make("ground", {0, -0.5f, 0}, layer);
    box(g, {100, 1, 100});
    return g;
  }

  World w;
};

}  // namespace sky::test
