// Static content (objects marked static) is held by Bullet as a few grouped objects. The grouping must
// not show: queries, contacts and trigger events come out as they do for the same colliders on their own,
// and static content costs Bullet no more objects as it grows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "physics_world.h"

namespace sky::test {
namespace {

// A street of walls, posts and a trigger; `asStatic` marks them static content.
struct Street {
  World w;
  std::vector<GameObject*> parts;
  ContactLog* crateLog = nullptr;
  ContactLog* ballLog = nullptr;
  Rigidbody* ball = nullptr;

  GameObject* make(const std::string& name, const Vec3& pos, int layer = 0) {
    GameObject* o = w.createObject(name);
    o->transform().setPosition(pos);
    o->setLayer(layer);
    parts.push_back(o);
    return o;
  }

  explicit Street(bool asStatic) {
    Log::setEcho(false);
    GameObject* ground = make("ground", {0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = {200, 1, 200};
    for (int i = 0; i < 30; ++i) {  // walls along x, both sides of the street, in two cells
      for (int side : {-1, 1}) {
        GameObject* o = make("wall " + std::to_string(i) + (side < 0 ? "L" : "R"),
                             {static_cast<float>(i) * 5.0f - 70.0f, 2, side * 6.0f});
        o->addComponent<BoxCollider>()->size = {4, 4, 1};
      }
    }
    for (int i = 0; i < 8; ++i) {  // posts, turned, on another layer
      GameObject* o = make("post " + std::to_string(i), {static_cast<float>(i) * 9.0f - 30.0f, 1, 3.5f},
                           Layers::fromName("Water"));
      o->transform().setRotation(math::euler(0, 20.0f * static_cast<float>(i), 0));
      auto* c = o->addComponent<CapsuleCollider>();
      c->radius = 0.3f;
      c->height = 2;
    }
    GameObject* zone = make("zone", {20, 1, 0});
    auto* z = zone->addComponent<BoxCollider>();
    z->size = {2, 2, 4};
    z->isTrigger = true;
    if (asStatic)
      for (GameObject* o : parts) o->setStatic(true);

    GameObject* crate = w.createObject("crate");
    crate->transform().setPosition({-45.0f, 6, 6});  // above wall 5R
    crate->addComponent<BoxCollider>()->size = {1, 1, 1};
    crate->addComponent<Rigidbody>();
    crateLog = crate->addComponent<ContactLog>();
    GameObject* b = w.createObject("ball");
    b->transform().setPosition({14, 1, 0});
    b->addComponent<SphereCollider>()->radius = 0.4f;
    ball = b->addComponent<Rigidbody>();
    ball->useGravity = false;
    ballLog = b->addComponent<ContactLog>();
  }

  // Every query of the table, as text.
  std::vector<std::string> queries() {
    std::vector<std::string> out;
    auto name = [](const RaycastHit& h) { return h.gameObject ? h.gameObject->name() : std::string("?"); };
    auto fmt = [&](const RaycastHit& h) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "%s %.3f %.3f %.3f n %.2f %.2f %.2f d %.3f", name(h).c_str(), h.point.x,
                    h.point.y, h.point.z, h.normal.x, h.normal.y, h.normal.z, h.distance);
      return std::string(buf);
    };
    struct Ray {
      Vec3 from, dir;
      float length;
      uint32_t mask;
    };
    const Ray rays[] = {
        {{-72, 1, 0}, {0, 0, 1}, 20, Physics::kDefaultRaycastLayers},    // into wall 0R
        {{-40, 1, 0}, {0, 0, -1}, 20, Physics::kDefaultRaycastLayers},   // into wall 6L
        {{-80, 1, 6}, {1, 0, 0}, 200, Physics::kDefaultRaycastLayers},   // along the right walls
        {{-30, 1, 0}, {0, 0, 1}, 20, Physics::kDefaultRaycastLayers},    // post 0 before wall 8R
        {{-30, 1, 0}, {0, 0, 1}, 20, 1u},                                // posts left out by the mask
        {{-43, 10, 6}, {0, -1, 0}, 30, Physics::kDefaultRaycastLayers},  // onto wall 5R's top
        {{-72, 1, 0}, {0, 0, 1}, 5, Physics::kDefaultRaycastLayers},     // too short
        {{20, 5, 0}, {0, -1, 0}, 10, Physics::kDefaultRaycastLayers},    // through the trigger to the ground
    };
    for (const Ray& r : rays) {
      RaycastHit h;
      out.push_back(Physics::raycast(r.from, r.dir, h, r.length, r.mask) ? fmt(h) : "miss");
      std::string all = "all:";
      for (const RaycastHit& a : Physics::raycastAll(r.from, r.dir, r.length, r.mask, QueryTriggers::Collide))
        all += " " + name(a);
      out.push_back(all);
      out.push_back(Physics::sphereCast(r.from, 0.25f, r.dir, h, r.length, r.mask) ? "sphere " + fmt(h)
                                                                                      : "sphere miss");
    }
    for (Vec3 c : {Vec3(-47.5f, 2, 6), Vec3(-30, 1, 3.5f), Vec3(20, 1, 0), Vec3(0, 10, 0)}) {
      std::string s = "overlap:";
      for (Collider* col : Physics::overlapSphere(c, 3.0f, ~0u, QueryTriggers::Collide))
        s += " " + col->gameObject().name();
      out.push_back(s);
    }
    return out;
  }

  // The crate falls onto a wall; the ball rolls through the zone.
  std::vector<std::string> play() {
    ball->setVelocity({4, 0, 0});
    for (int i = 0; i < 120; ++i) {
      size_t before = ballLog->events.size();
      w.step(1, 0.02f);
      for (size_t k = before; k < ballLog->events.size(); ++k) ballLog->events[k] += " @" + std::to_string(i);
    }
    std::vector<std::string> out = crateLog->events;
    out.insert(out.end(), ballLog->events.begin(), ballLog->events.end());
    char buf[64];
    std::snprintf(buf, sizeof buf, "crate at %.2f", crateLog->transform().position().y);
    out.push_back(buf);
    return out;
  }
};

// Each street in its own scope: queries go to the world made last.
std::vector<std::string> queriesOf(bool asStatic, int* bulletObjects) {
  Street s(asStatic);
  s.w.step(1, 0.02f);
  *bulletObjects = s.w.system<PhysicsSystem>().bulletObjects();
  return s.queries();
}
std::vector<std::string> playOf(bool asStatic) {
  Street s(asStatic);
  return s.play();
}

TEST(StaticGroups, QueriesFindWhatTheyFindWithoutGrouping) {
  int plainObjects = 0, groupedObjects = 0;
  const auto expected = queriesOf(false, &plainObjects);
  const auto got = queriesOf(true, &groupedObjects);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "query " << i;
  EXPECT_EQ(expected[0].rfind("wall 0R", 0), 0u) << expected[0];
  EXPECT_LT(groupedObjects, plainObjects / 4);
}

TEST(StaticGroups, ContactsAndTriggersComeAsWithoutGrouping) {
  const auto expected = playOf(false);
  const auto got = playOf(true);
  EXPECT_EQ(::testing::PrintToString(got), ::testing::PrintToString(expected));
  auto has = [&](const std::string& e) {
    return std::find_if(got.begin(), got.end(), [&](const std::string& g) { return g.rfind(e, 0) == 0; }) != got.end();
  };
  EXPECT_TRUE(has("collision:wall 5R")) << ::testing::PrintToString(got);
  EXPECT_TRUE(has("enter:zone"));
  EXPECT_TRUE(has("exit:zone"));
  EXPECT_EQ(got.back(), "crate at 4.50");
}

// Changes to one grouped collider: removed, disabled, moved, put on another layer. (Its fields are static
// content's: read again when it moves.)
TEST(StaticGroups, OneGroupedColliderChangesAndItsNeighboursStay) {
  struct Case {
    const char* change;
    bool hitAfter;       // the ray into wall 3R after the change
    bool movedHitAfter;  // a ray where the moved wall went
  };
  const Case cases[] = {
      {"destroy", false, false}, {"disable", false, false}, {"move", false, true},
      {"layer", false, false},   {"none", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    Street s(true);
    s.w.step(1, 0.02f);
    GameObject* wall = s.w.find("wall 3R");
    ASSERT_NE(wall, nullptr);
    auto rayInto = [](float x) {
      RaycastHit h;
      return Physics::raycast({x, 1, 0}, {0, 0, 1}, h, 20) ? h.gameObject->name() : std::string("miss");
    };
    ASSERT_EQ(rayInto(-55), "wall 3R");
    const std::string change = c.change;
    if (change == "destroy") s.w.destroy(wall);
    if (change == "disable") wall->getComponent<BoxCollider>()->setEnabled(false);
    if (change == "move") wall->transform().setPosition({-55, 2, 40});
    if (change == "layer") wall->setLayer(Layers::fromName("Ignore Raycast"));
    s.w.step(1, 0.02f);
    EXPECT_EQ(rayInto(-55) == "wall 3R", c.hitAfter) << rayInto(-55);
    RaycastHit h;
    EXPECT_EQ(Physics::raycast({-55, 1, 30}, {0, 0, 1}, h, 20) && h.gameObject == wall, c.movedHitAfter);
    // The neighbours in the same group are where they were.
    EXPECT_EQ(rayInto(-60), "wall 2R");
    EXPECT_EQ(rayInto(-50), "wall 4R");
  }
}

TEST(StaticGroups, MoreStaticContentCostsBulletNoMoreObjects) {
  auto objects = [](int copies) {
    World w;
    for (int k = 0; k < copies; ++k)
      for (int i = 0; i < 200; ++i) {
        GameObject* o = w.createObject("block");
        o->transform().setPosition({static_cast<float>(i % 20) * 6.0f, 1, static_cast<float>(i / 20) * 6.0f});
        o->addComponent<BoxCollider>()->size = {3, 2, 3};
        o->setStatic(true);
      }
    return w.system<PhysicsSystem>().bulletObjects();
  };
  const int once = objects(1);
  EXPECT_GT(once, 0);
  EXPECT_LE(once, 8);
  EXPECT_EQ(objects(3), once);
}

}  // namespace
}  // namespace sky::test
