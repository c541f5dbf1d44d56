// Traffic in a small world: the braking rule for the player, a car following its lane round a block and
// stopping behind a stopped car, and the spawner keeping cars around the player out of sight.
#include "platform/kits/traffic/traffic_member.h"
#include "platform/kits/traffic/traffic_spawner.h"
#include "platform/render_components.h"
#include "support/car_world.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sky::testing {
namespace {

class TrafficTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Random::seed(3);
    groundBox(w);
  }
  void run(float seconds) { w.step(static_cast<int>(std::lround(seconds / 0.02f)), 0.02f); }
  World w;
};

// Distance from p to the loop's lane (the square's outline), horizontally.
float offLane(const Vec3& p, float half) {
  float dx = std::abs(p.x), dz = std::abs(p.z);
  if (dx <= half && dz <= half) return std::min(half - dx, half - dz);
  float ox = std::max(0.0f, dx - half), oz = std::max(0.0f, dz - half);
  return std::sqrt(ox * ox + oz * oz);
}

struct BrakeCase {
  float distance;
  bool brakes;
};

TEST_F(TrafficTest, BrakesForThePlayerUnderFiveMetresAndNotAtFive) {
  loopRoad(w, 60);
  for (BrakeCase c : {BrakeCase{4.99f, true}, BrakeCase{3.0f, true}, BrakeCase{5.0f, false}, BrakeCase{7.0f, false}}) {
    TrafficDriver* d = makeTrafficCar(w, {-30, 0.05f, -60}, 90);
    GameObject* player = w.createObject("Player");
    d->player = player;
    run(1);  // under way along the first side
    ASSERT_GT(d->car()->speed(), 2.0f);
    // The player stands beside the road (out of the rays' way), `distance` from the ray origin.
    const Vec3 origin = d->rayOrigin->transform().position();
    // (Placed so that the distance, as floats give it, is not short of the case's: -60 - 5 rounds.)
    Vec3 at = origin + Vec3(0, 0, -c.distance);
    while (math::distance(origin, at) < c.distance) at.z = std::nextafter(at.z, -1e9f);
    player->transform().setPosition(at);
    run(0.02f);
    EXPECT_EQ(d->brakingForPlayer(), c.brakes) << c.distance;
    if (c.brakes) {
      EXPECT_LT(d->car()->throttleInput(), 0.0f) << c.distance;  // full brake
    } else {
      EXPECT_GE(d->car()->throttleInput(), 0.0f) << c.distance;
    }
    w.destroy(&d->gameObject());
    w.destroy(player);
    run(0.02f);
  }
}

TEST_F(TrafficTest, FollowsItsLaneRoundABlockAndStopsBehindAStoppedCar) {
  const float half = 40;
  loopRoad(w, half);
  TrafficDriver* d = makeTrafficCar(w, {-half + 5, 0.05f, -half}, 90);
  Vec3 lo(1e9f), hi(-1e9f);
  float worst = 0;
  for (int i = 0; i < 2000; ++i) {  // 40 s: more than one lap at 11 m/s
    run(0.02f);
    Vec3 p = d->transform().position();
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
    if (i > 50) worst = std::max(worst, offLane(p, half));
  }
  // Round all four sides, never far from the lane.
  EXPECT_GT(hi.x, half - 3);
  EXPECT_LT(lo.x, -half + 3);
  EXPECT_GT(hi.z, half - 3);
  EXPECT_LT(lo.z, -half + 3);
  EXPECT_LT(worst, 3.0f);
  EXPECT_GT(d->car()->speed(), 5.0f);

  // A car stands still in the lane ahead: the traffic car stops behind it without touching it.
  for (int i = 0; i < 2000; ++i) {
    Vec3 p = d->transform().position();
    if (std::abs(p.z + half) < 2.5f && p.x > -half + 5 && p.x < -half + 20) break;
    run(0.02f);
  }
  ASSERT_LT(std::abs(d->transform().position().z + half), 2.5f);
  VehicleController* blocker = makeCar(w, {d->transform().position().x + 40, 0.05f, -half}, 90,
                                       VehicleController::CarType::none, "Stopped");
  blocker->stop();
  run(8);
  float gap = math::distance(d->transform().position(), blocker->transform().position());
  EXPECT_LT(d->car()->speed(), 0.3f);
  EXPECT_GT(gap, 4.3f);   // bumper to bumper more than 0
  EXPECT_LT(gap, 12.0f);  // and close behind it
  EXPECT_LT(math::length(blocker->rigidbody()->velocity()), 0.2f);
  EXPECT_TRUE(d->braking());
}

TEST_F(TrafficTest, KeepsToItsLaneRoundTheCornersOfACityBlock) {
  // The city's corners: a lane's last node stops short of the junction and a chord leads round it.
  std::vector<GameObject*> nodes = blockLoop(w, 40);
  TrafficDriver* d = makeTrafficCar(w, nodes[1]->transform().position() + Vec3(0, -0.45f, 0), 90);
  float worst = 0, fastest = 0;
  int corners = 0;
  bool inCorner = false;
  for (int i = 0; i < 2500; ++i) {  // 50 s: a lap and more
    run(0.02f);
    const Vec3 p = d->transform().position();
    if (i > 25) worst = std::max(worst, offLoop(nodes, p));
    fastest = std::max(fastest, d->car()->speed());
    const bool corner = std::abs(std::abs(p.x) - 40) < 8 && std::abs(std::abs(p.z) - 40) < 8;
    corners += corner && !inCorner ? 1 : 0;
    inCorner = corner;
  }
  EXPECT_GE(corners, 5);       // round every corner and on
  EXPECT_LT(worst, 1.0f);      // never more than a metre off the lane's line
  EXPECT_GT(fastest, 10.0f);   // at cruising speed on the straights
}

TEST_F(TrafficTest, AParkedCarStaysWhenThePlayerIsFarAndATrafficCarGoes) {
  GameObject* player = w.createObject("Player");
  auto* s = w.createObject("TrafficManager")->addComponent<TrafficSpawner>();
  s->player = player;
  struct Case {
    float clearDistance;  // 0: never cleared for being far (a parked car)
    bool stays;
  };
  const Case cases[] = {{0, true}, {150, false}, {100000, true}};
  std::vector<Ref<GameObject>> cars;
  for (const Case& c : cases) {
    VehicleController* car = makeCar(w, {static_cast<float>(cars.size()) * 6, 0.05f, 0});
    car->gameObject().addComponent<TrafficMember>()->clearDistance = c.clearDistance;
    cars.emplace_back(&car->gameObject());
  }
  run(0.5f);
  for (const Ref<GameObject>& c : cars) EXPECT_TRUE(c) << "cleared while the player was near";
  // He goes 1 km away, where no camera sees the cars.
  player->transform().setPosition({1000, 0, 1000});
  run(0.5f);
  for (size_t i = 0; i < cars.size(); ++i)
    EXPECT_EQ(static_cast<bool>(cars[i]), cases[i].stays) << "clearDistance " << cases[i].clearDistance;
}

// A traffic car template for the spawner: car, driver, member.
void registerTrafficCar() {
  Templates::registerTemplate("TestTrafficCar", [](World& w) -> GameObject* {
    TrafficDriver* d = makeTrafficCar(w, Vec3(0), 0, "TrafficCar");
    auto* m = d->gameObject().addComponent<TrafficMember>();
    m->vehicle = true;
    m->clearDistance = 120;
    return &d->gameObject();
  });
}

TEST_F(TrafficTest, SpawnerKeepsCarsAroundThePlayerOutOfSight) {
  Templates::clearRegistry();
  registerTrafficCar();
  // A grid of loops, so there is road in every direction.
  loopRoad(w, 150, 10);
  GameObject* player = w.createObject("Player");
  player->transform().setPosition({0, 0, -150});
  GameObject* cam = w.createObject("Camera");
  cam->addComponent<Camera>();
  cam->transform().setPositionAndRotation({0, 2, -150}, math::euler(0, 90, 0));  // looking along +X
  GameObject* mgr = w.createObject("TrafficManager");
  auto* s = mgr->addComponent<TrafficSpawner>();
  s->player = player;
  s->carTemplates = {TemplateRef{"TestTrafficCar"}};
  s->minCars = 4;
  s->maxCars = 8;
  s->viewRange = 130;
  s->spawnMinDistance = 30;
  w.step(1, 0.02f);
  // Every new car appears out of the camera's view and not too near the player.
  for (int i = 0; i < 60; ++i) {
    std::vector<GameObject*> before = s->cars();
    w.step(1, 0.02f);
    for (GameObject* c : s->cars())
      if (std::find(before.begin(), before.end(), c) == before.end()) {
        EXPECT_GE(math::distance(c->transform().position(), player->transform().position()), 30.0f);
        Vec3 rel = c->transform().position() - cam->transform().position();
        bool inFront = rel.x > 0 && std::abs(rel.z) < rel.x * 0.9f && std::abs(rel.y) < rel.x;
        EXPECT_FALSE(inFront) << "spawned in view at " << c->transform().position().x << ", " << c->transform().position().z;
      }
  }
  EXPECT_GE(s->carsInView(), 4);
  EXPECT_LE(s->liveCars(), 8);
  // The player goes far away: the cars left behind go, out of sight, and new ones come round him.
  player->transform().setPosition({2000, 0, 2000});
  cam->transform().setPosition({2000, 2, 2000});
  run(0.5f);
  EXPECT_EQ(s->carsInView(), 0);  // no road there
  EXPECT_EQ(s->liveCars(), 0);
}

}  // namespace
}  // namespace sky::testing
