// Street walkers: the real template wanders over the walkable mesh; a vehicle faster than 10 m/s knocks it
// over as a ragdoll of jointed parts (one at 10 m/s or slower does not), which stays down and is removed
// 10 s later; run down by the hero's car it counts as a killed civilian on the wanted level, by anyone
// else's not; with no walkable point near, it keeps trying without moving. Waypoint walkers go round their
// path in order, in reverse from the last, and stand still when told.
#include "enemies/MyWayPoint.h"
#include "enemies/My_AI_Controller.h"
#include "gameplay/GamePlayManager.h"
#include "platform/animation.h"
#include "platform/kits/character/ai_controller.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/scene/data/scene_data.h"
#include "state/GameConstants.h"
#include "support/car_world.h"

#include <gtest/gtest.h>

namespace sky::testing {
namespace {

class WalkerWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Random::seed(7);
    GameConstants::resetToAppStart();
    scenedata::installProviders();
    GameObject* ground = w.createObject("Ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = {120, 1, 120};
  }
  void TearDown() override {
    w.clear();
    GameConstants::resetToAppStart();
  }
  void navMesh(NavArea area) {
    NavMeshGeometry geo;
    geo.addBox({-50, -1, -50}, {50, 0, 50}, area);
    NavMeshBuildSettings settings;
    settings.threads = 1;
    ASSERT_TRUE(w.system<NavigationSystem>().loadOrBuild(geo, settings, ""));
  }
  GameObject* walker(const Vec3& at) {
    GameObject* o = Templates::spawn("StreetWalker", at, math::identity());
    EXPECT_NE(o, nullptr);
    return o;
  }
  // A car-sized box sliding along +Z at `speed`, its bottom 0.3 m above the ground.
  Rigidbody* car(float z, float speed) {
    GameObject* c = w.createObject("Car");
    c->setTag("Vehicle");
    c->transform().setPosition({0, 0.8f, z});
    c->addComponent<BoxCollider>()->size = {1.8f, 1.0f, 4.2f};
    auto* rb = c->addComponent<Rigidbody>();
    rb->mass = 1300;
    rb->useGravity = false;
    rb->setVelocity({0, 0, speed});
    return rb;
  }
  static int liveParts(GameObject& o) {
    int n = 0;
    for (Rigidbody* b : o.getComponentsInChildren<Rigidbody>(true))
      if (&b->gameObject() != &o && b->isActiveAndEnabled() && !b->isKinematic) ++n;
    return n;
  }

  World w;
};

TEST_F(WalkerWorld, AFastVehicleKnocksItOverAsARagdollASlowOneDoesNot) {
  struct SpeedCase {
    float speed;
    bool falls;
  };
  for (SpeedCase c : {SpeedCase{6, false}, SpeedCase{10, false}, SpeedCase{14, true}}) {
    SCOPED_TRACE(c.speed);
    w.clear();
    SetUp();
    navMesh(NavArea::Sidewalk);
    GameObject* p = walker({0, 0, 0});
    auto* ai = p->getComponent<My_AI_Controller>();
    ASSERT_NE(ai, nullptr);
    w.step(3);
    ai->agent->isStopped = true;  // standing in the road
    Rigidbody* hit = car(-8, c.speed);
    Ref<GameObject> ref(p);
    float sinceFall = 0;
    for (float t = 0; t < 1.5f; t += 0.02f) {
      w.step(1, 0.02f);
      if (ai->fallen()) sinceFall += 0.02f;
    }
    ASSERT_TRUE(ref);
    EXPECT_EQ(ai->fallen(), c.falls);
    if (!c.falls) {
      EXPECT_EQ(liveParts(*p), 0) << "no ragdoll";
      EXPECT_TRUE(p->getComponent<Animator>()->enabled());
      continue;
    }
    EXPECT_EQ(liveParts(*p), 11) << "hips, spine, head, four arm and four leg parts";
    int holding = 0;
    for (CharacterJoint* j : p->getComponentsInChildren<CharacterJoint>(true)) holding += j->holding() ? 1 : 0;
    EXPECT_EQ(holding, 10);
    EXPECT_EQ(p->getComponentInChildren<NavMeshAgent>(true), nullptr) << "the agent is gone";
    EXPECT_FALSE(p->getComponent<AIController>()->enabled());
    EXPECT_FALSE(p->getComponent<Animator>()->enabled());
    EXPECT_TRUE(p->getComponent<CapsuleCollider>()->isTrigger);
    EXPECT_GT(hit->velocity().z, c.speed * 0.8f) << "the car goes on";
    auto* rig = p->getComponentInChildren<FigureRig>(true);
    w.advance(3, 0.02f);
    sinceFall += 3;
    const Vec3 head = rig->part(FigureJoint::Head)->position();
    const Vec3 hips = rig->part(FigureJoint::Hips)->position();
    EXPECT_LT(head.y, 0.6f) << "lying on the ground";
    EXPECT_GT(head.y, -0.2f) << "not through it";
    EXPECT_LT(math::distance(head, rig->part(FigureJoint::Spine)->position()), 0.8f) << "in one piece";
    EXPECT_LT(math::distance(rig->part(FigureJoint::ShinL)->position(), hips), 1.2f);
    EXPECT_GT(math::distance(hips, Vec3(0, 0, 0)), 1.0f) << "thrown along by the car";
    w.advance(9.8f - sinceFall, 0.02f);
    EXPECT_TRUE(ref) << "still there 9.8 s after the fall";
    w.advance(0.4f, 0.02f);
    EXPECT_FALSE(ref) << "removed 10 s after the fall";
  }
}

TEST_F(WalkerWorld, RunDownByTheHerosCarItCountsAsAKilledCivilianAndByAnyoneElsesNot) {
  struct DriverCase {
    const char* name;
    bool hero;    // the hero at the wheel: the car wears his tag
    float speed;  // m/s, held until just before the walker
    bool falls;
    int counted;  // civilian deaths
  };
  const DriverCase cases[] = {
      {"the hero, fast", true, 16, true, 1},
      {"the hero, slowly", true, 7, false, 0},
      {"the traffic, fast", false, 16, true, 0},
  };
  for (const DriverCase& c : cases) {
    SCOPED_TRACE(c.name);
    w.clear();
    SetUp();
    navMesh(NavArea::Sidewalk);
    GameObject* holder = w.createObject("GameController");
    holder->setActive(false);  // its rules only, not its scene start
    auto* gpm = holder->addComponent<GamePlayManager>();
    for (int i = 0; i < 5; ++i) {
      GameObject* star = w.createObject("Star" + std::to_string(i + 1));
      star->setActive(false);
      gpm->stars.push_back(star);
    }
    // Two walkers side by side in the road, so that one run counts twice as many deaths.
    GameObject* people[2] = {walker({-0.45f, 0, 0}), walker({0.45f, 0, 0})};
    w.step(3);
    for (GameObject* p : people) p->getComponent<My_AI_Controller>()->agent->isStopped = true;
    VehicleController* car = makeCar(w, {0, 0, -12});
    if (c.hero) car->gameObject().setTag("Player");
    Rigidbody* body = car->gameObject().getComponent<Rigidbody>();
    for (float t = 0; t < 2.5f; t += 0.02f) {
      if (car->transform().position().z + 2.1f < -1.2f) body->setVelocity({0, 0, c.speed});
      w.step(1, 0.02f);
    }
    for (GameObject* p : people) EXPECT_EQ(p->getComponent<My_AI_Controller>()->fallen(), c.falls);
    EXPECT_EQ(GameConstants::civilianDeadCount, 2 * c.counted);
    // Two killed civilians are the first star.
    EXPECT_EQ(GameConstants::starCount, c.counted > 0 ? 1 : 0);
    EXPECT_EQ(gpm->stars[0]->activeSelf(), c.counted > 0);
    // Each counts once however long it lies under the car; its body still goes 10 s after the fall.
    w.advance(3, 0.02f);
    EXPECT_EQ(GameConstants::civilianDeadCount, 2 * c.counted);
  }
}

TEST_F(WalkerWorld, ItWandersToRandomWalkablePointsOneAfterAnother) {
  navMesh(NavArea::Sidewalk);
  GameObject* p = walker({0, 0, 0});
  auto* ai = p->getComponent<My_AI_Controller>();
  w.step(3);
  ASSERT_NE(ai->agent.get(), nullptr);
  EXPECT_GT(ai->boundsSize, 100) << "the mesh's diagonal";
  std::vector<Vec3> destinations{ai->agent->destination()};
  float farthest = 0;
  for (int i = 0; i < 120 * 30; ++i) {
    w.step(1);
    Vec3 d = ai->agent->destination();
    if (math::distance(d, destinations.back()) > 0.5f) destinations.push_back(d);
    farthest = std::max(farthest, math::distance(p->transform().position(), Vec3(0)));
  }
  EXPECT_GT(farthest, 10) << "it walks";
  EXPECT_GE(destinations.size(), 3u) << "one point after another";
  EXPECT_LE(destinations.size(), 12u) << "but not a new one every frame";
  for (const Vec3& d : destinations) {
    EXPECT_LE(std::abs(d.x), 50.5f);
    EXPECT_LE(std::abs(d.z), 50.5f);
  }
}

TEST_F(WalkerWorld, WithNoWalkablePointNearItKeepsTryingWithoutMoving) {
  navMesh(NavArea::Street);  // drivable only: nothing of area mask 1
  GameObject* p = walker({0, 0, 0});
  w.advance(5);
  EXPECT_LT(math::distance(p->transform().position(), Vec3(0)), 0.6f);
  EXPECT_FALSE(p->getComponent<My_AI_Controller>()->fallen());
}

struct WayCase {
  bool reverse, go;
  std::vector<int> visits;  // waypoints reached, in order
};

class WayPointTest : public WalkerWorld, public ::testing::WithParamInterface<WayCase> {};

TEST_P(WayPointTest, GoesRoundItsPath) {
  const WayCase& c = GetParam();
  GameObject* path = w.createObject("Path");
  const Vec3 spots[] = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
  for (int i = 0; i < 4; ++i)
    w.createObject("P" + std::to_string(i), &path->transform())->transform().setPosition(spots[i]);
  GameObject* o = w.createObject("Walker");
  o->transform().setPosition(c.reverse ? spots[3] : spots[0]);
  auto* m = o->addComponent<MyWayPoint>();
  m->path = path;
  m->speed = 5;
  m->minDistance = 0.3f;
  m->reverse = c.reverse;
  m->go = c.go;
  w.step(1);
  std::vector<int> visits;
  int last = -1;
  for (int i = 0; i < 12 * 30; ++i) {
    w.step(1);
    for (int k = 0; k < 4; ++k)
      if (math::distance(o->transform().position(), spots[k]) < 0.35f && k != last) {
        visits.push_back(k);
        last = k;
      }
  }
  visits.resize(std::min(visits.size(), c.visits.size()));
  EXPECT_EQ(visits, c.visits);
}

INSTANTIATE_TEST_SUITE_P(Orders, WayPointTest,
                         ::testing::Values(WayCase{false, true, {0, 1, 2, 3, 0, 1}},
                                           WayCase{true, true, {3, 2, 1, 0, 3, 2}}, WayCase{false, false, {0}}));

}  // namespace
}  // namespace sky::testing
