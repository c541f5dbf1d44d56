// Wrecking cars: three light hits or one heavy hit wreck a car exactly once, with its explosion, its fire,
// its removal and its count; and the traffic kit's despawn with its counts.
#include "platform/kits/traffic/traffic_spawner.h"
#include "weapon_world.h"

namespace sky::test {
namespace {

class CarTest : public WeaponWorld {};

TEST_F(CarTest, ThreeLightHitsOrOneHeavyHitWreckACarExactlyOnce) {
  struct Case {
    const char* hits;  // L a light hit, H a heavy hit
    bool wrecked;
  } cases[] = {{"L", false}, {"LL", false}, {"LLL", true}, {"H", true},      {"LLH", true},
               {"LLHL", true}, {"HH", true}, {"HLLL", true}, {"LLLLLL", true}, {"LLLH", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hits);
    w.clear();
    Log::clear();
    GameConstants::resetToAppStart();
    manager();
    DestructibleVehicle* v = car({0, 0, 0});
    steps(1);  // the controller's start resets the play's counters
    GameConstants::civilianDeadCount = 1;  // one more makes the first star
    for (const char* h = c.hits; *h; ++h) {
      if (*h == 'L') v->explode();
      else v->explodeMissile();
    }
    EXPECT_EQ(v->wrecked(), c.wrecked);
    EXPECT_EQ(GameConstants::carDestructionCount, c.wrecked ? 1 : 0);
    EXPECT_EQ(GameConstants::civilianDeadCount, c.wrecked ? 2 : 1);
    EXPECT_EQ(logCount("1 star"), c.wrecked ? 1 : 0) << "one star recomputation per wreck";
    EXPECT_EQ(v->gameObject().transform().find("Fire")->gameObject().activeSelf(), c.wrecked);
    EXPECT_EQ(w.find("Explosion") != nullptr, c.wrecked);
  }
}

TEST_F(CarTest, AWreckIsThrownBurnsAndGoesAfterThreeSeconds) {
  manager();
  DestructibleVehicle* v = car({0, 0, 0});
  Ref<GameObject> ref = &v->gameObject();
  auto* body = v->gameObject().getComponent<Rigidbody>();
  steps(1);
  v->explodeMissile();
  EXPECT_FALSE(body->isKinematic);
  EXPECT_NE(v->myBody->tint, Color::white()) << "burnt";
  steps(3);
  EXPECT_GT(body->velocity().y, 0) << "the blast lifts it";
  GameObject* blast = w.find("Explosion");
  ASSERT_NE(blast, nullptr);
  EXPECT_TRUE(blast->getComponent<AudioSource>()->isPlaying());
  EXPECT_GT(w.find("ParkedCar/Fire/Flames")->getComponent<ParticleSystem>()->particleCount(), 0);
  seconds(2.8f);
  EXPECT_NE(ref, nullptr);
  seconds(0.3f);
  EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(w.find("Explosion"), nullptr);
}

// With the traffic kit's spawner in the scene a car is one of its members: removed when far and unseen,
// and counted while it exists, so a wreck cleared away lowers the count of live cars by one.
TEST_F(CarTest, TheTrafficKitRemovesFarUnseenCarsAndCountsEveryRemoval) {
  GameObject* player = make("Player", {0, 0, 0}, "Player");
  auto* spawner = make("Traffic", {0, 0, 0})->addComponent<TrafficSpawner>();
  spawner->player = player;
  spawner->minCars = spawner->maxCars = spawner->pedestrians = 0;
  GameObject* camObj = make("Camera", {0, 2, 0});
  camObj->addComponent<Camera>();
  struct Case {
    Vec3 at;
    bool human;
    bool removed;
  } cases[] = {
      {{0, 0, 100}, false, false},   // near
      {{0, 0, 300}, false, false},   // far but in front of the camera
      {{0, 0, -300}, false, true},   // far and behind it
      {{0, 0, -300}, true, true},    // a pedestrian
      {{0, 0, -120}, false, false},  // behind, but near
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.z);
    DestructibleVehicle* v = car(c.at);
    v->human = c.human;
    v->vehicle = !c.human;
    v->clearDistance = 150;  // as the traffic's cars and pedestrians have it (a parked car is never cleared)
    Ref<GameObject> ref = &v->gameObject();
    steps(2);
    EXPECT_EQ(ref == nullptr, c.removed);
    EXPECT_EQ(spawner->liveCars(), !c.human && !c.removed ? 1 : 0);
    EXPECT_EQ(spawner->livePedestrians(), c.human && !c.removed ? 1 : 0);
    if (ref) w.destroy(ref.get());
    steps(1);
  }
}

TEST_F(CarTest, AWreckedTrafficCarLowersTheCarCountWhenItGoes) {
  auto* spawner = make("Traffic", {0, 0, 0})->addComponent<TrafficSpawner>();
  spawner->player = make("Player", {0, 0, 0}, "Player");
  spawner->minCars = spawner->maxCars = spawner->pedestrians = 0;
  DestructibleVehicle* v = car({0, 0, 5});
  v->vehicle = true;
  steps(1);
  EXPECT_EQ(spawner->liveCars(), 1);
  v->explode();
  v->explode();
  v->explode();
  seconds(2.9f);
  EXPECT_EQ(spawner->liveCars(), 1);
  seconds(0.2f);
  EXPECT_EQ(spawner->liveCars(), 0);
  seconds(3);
  EXPECT_EQ(spawner->liveCars(), 0);
}

TEST_F(CarTest, ParkedCarsWithoutTheTrafficKitStay) {
  DestructibleVehicle* v = car({0, 0, -5000});
  Ref<GameObject> ref = &v->gameObject();
  seconds(1);
  EXPECT_NE(ref, nullptr);
}

}  // namespace
}  // namespace sky::test
