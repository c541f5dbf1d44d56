// The waypoint mover: following its path at its speed, the three ends of a path, stop / pause / resume,
// and a kinematic body carried along so that triggers see it where it is.
#include "platform/kits/waypoint/waypoint_mover.h"
#include "platform/physics.h"

#include <gtest/gtest.h>

namespace sky::testing {
namespace {

class WaypointMoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Time::setTimeScale(1);
  }
  void TearDown() override { Time::setTimeScale(1); }
  // A square path of 10 m sides at y 0 and a mover on it at 5 m/s.
  WaypointMover* mover(WaypointMover::LoopType loop) {
    GameObject* path = w.createObject("Path");
    for (Vec3 p : {Vec3(0, 0, 0), Vec3(0, 0, 10), Vec3(10, 0, 10), Vec3(10, 0, 0)})
      w.createObject("Point", &path->transform())->transform().setPosition(p);
    GameObject* o = w.createObject("Mover");
    auto* m = o->addComponent<WaypointMover>();
    m->path = path;
    m->speed = 5;
    m->loopType = loop;
    return m;
  }
  Vec3 at(WaypointMover* m) { return m->transform().position(); }
  World w;
};

void expectNear(const Vec3& a, const Vec3& b) { EXPECT_LT(math::distance(a, b), 0.05f) << a.x << " " << a.y << " " << a.z; }

TEST_F(WaypointMoverTest, FollowsThePathAtItsSpeedFacingItsWay) {
  WaypointMover* m = mover(WaypointMover::LoopType::Loop);
  w.step(1, 0.001f);  // start: placed at the first point
  expectNear(at(m), {0, 0, 0});
  w.advance(1);
  expectNear(at(m), {0, 0, 5});
  EXPECT_LT(math::distance(m->transform().forward(), Vec3(0, 0, 1)), 0.01f);
  w.advance(2);  // round the corner: 10 m up, 5 m along
  expectNear(at(m), {5, 0, 10});
  EXPECT_LT(math::distance(m->transform().forward(), Vec3(1, 0, 0)), 0.01f);
  EXPECT_EQ(m->targetPoint(), 2);
}

TEST_F(WaypointMoverTest, EachLoopTypeEndsThePathItsOwnWay) {
  const struct {
    WaypointMover::LoopType loop;
    Vec3 after9s;  // 45 m along a 30 m path (40 m for the full loop)
    bool moving;
  } cases[] = {{WaypointMover::LoopType::Once, {10, 0, 0}, false},
               {WaypointMover::LoopType::Loop, {0, 0, 5}, true},      // 30 m, 10 m back to the start, 5 m on
               {WaypointMover::LoopType::PingPong, {5, 0, 10}, true}};  // 30 m out, 15 m back
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.loop));
    w.clear();
    WaypointMover* m = mover(c.loop);
    w.step(1, 0.001f);
    w.advance(9);
    expectNear(at(m), c.after9s);
    EXPECT_EQ(m->isMoving(), c.moving);
  }
}

TEST_F(WaypointMoverTest, PauseHoldsResumeGoesOnStopForgets) {
  WaypointMover* m = mover(WaypointMover::LoopType::Loop);
  w.step(1, 0.001f);
  w.advance(1);
  m->pause();
  EXPECT_TRUE(m->isPaused());
  EXPECT_FALSE(m->isMoving());
  w.advance(2);
  expectNear(at(m), {0, 0, 5});
  m->resume();
  w.advance(1);
  expectNear(at(m), {0, 0, 10});
  m->stop();
  EXPECT_EQ(m->targetPoint(), -1);
  w.advance(2);
  expectNear(at(m), {0, 0, 10});
  m->resume();  // nothing to resume after a stop
  w.advance(1);
  expectNear(at(m), {0, 0, 10});
  m->startMove();  // again from the first point
  w.advance(1);
  expectNear(at(m), {0, 0, 5});
  m->setEnabled(false);
  w.advance(1);
  expectNear(at(m), {0, 0, 5});
  Time::setTimeScale(0);  // game time: a paused game holds it too
  m->setEnabled(true);
  w.advance(1);
  expectNear(at(m), {0, 0, 5});
}

TEST_F(WaypointMoverTest, AKinematicBodyIsCarriedIntoATrigger) {
  struct Counter : Behaviour {
    int entered = 0;
    void onTriggerEnter(Collider&) override { ++entered; }
  };
  GameObject* zone = w.createObject("Zone");
  zone->transform().setPosition({0, 0, 8});
  auto* s = zone->addComponent<SphereCollider>();
  s->isTrigger = true;
  s->radius = 1;
  auto* counter = zone->addComponent<Counter>();
  WaypointMover* m = mover(WaypointMover::LoopType::Once);
  m->gameObject().addComponent<SphereCollider>()->radius = 0.3f;
  m->gameObject().addComponent<Rigidbody>()->isKinematic = true;
  w.step(1, 0.001f);
  w.advance(1);
  EXPECT_EQ(counter->entered, 0);
  w.advance(1);
  EXPECT_EQ(counter->entered, 1);
}

}  // namespace
}  // namespace sky::testing
