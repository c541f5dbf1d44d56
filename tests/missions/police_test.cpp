// The police response: a police kill raises the stars and lets the spawner place one police car; the
// spawner places cars only on hidden road nodes 200 to 250 m from the camera, never beyond the limits
// until its counts are reset; a police car (the real template) chases the hero, stops within 10 m, lets
// out two armed officers and is gone 6 s later.
#include "enemies/EnemyAI.h"
#include "gameplay/AutoMoveAndRotate.h"
#include "gameplay/GamePlayManager.h"
#include "missions/PoliceCar.h"
#include "missions/PoliceSpawner.h"
#include "platform/kits/minimap/minimap.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/render_components.h"
#include "platform/scene/data/scene_data.h"
#include "state/GameConstants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sky::testing {
namespace {

// Tests the spawner and the police car in a flat world built by hand, with a hero, a camera and a
// parent object that holds the placed cars and officers. The spawner tests use bare named objects
// as cars and read how many appear under that parent. The car tests build a navigation mesh first,
// spawn the real chase car on it and step the world until the officers are out. The manager and
// the spawner meet in GameConstants, where star logic sets the car limits, so these globals are
// reset around each test.
class PoliceWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    // An old line in the log could satisfy Log::contains in a later case.
    Log::clear();
    Random::seed(5);
    GameConstants::resetToAppStart();
    GameConstants::activeMode = 1;
    scenedata::installProviders();
    GameObject* ground = w.createObject("Ground");
    ground->setTag("Ground");
    ground->transform().setPosition({0, -0.5f, 0});
    // The ground reaches 350 m each way from the origin, so the nodes about 250 m out still have
    // road below them.
    ground->addComponent<BoxCollider>()->size = {700, 1, 700};

    hero = w.createObject("Player");
    hero->setTag("Player");
    auto* c = hero->addComponent<CapsuleCollider>();
    c->radius = 0.3f;
    c->height = 1.8f;
    c->center = {0, 0.9f, 0};
    hero->addComponent<Rigidbody>()->isKinematic = true;

    system = w.createObject("PoliceVehicles");
    system->setTag("system");
    cam = w.createObject("MainCamera");
    cam->transform().setPosition({0, 3, 0});  // looking along +Z
    auto* camera = cam->addComponent<Camera>();
    // A far plane of 1200 m keeps the node 230 m ahead in view, so distance alone does not hide
    // it.
    camera->farClipPlane = 1200;
    GameObject* holder = w.createObject("GameController");
    holder->setActive(false);
    gpm = holder->addComponent<GamePlayManager>();
    gpm->player = hero;
    gpm->mainCam = cam;
    gpm->policeParentObj = system;
    for (int i = 0; i < 5; ++i) {
      GameObject* s = w.createObject("Star" + std::to_string(i + 1));
      // The stars start hidden, so a lit star in a test was lit by the star logic.
      s->setActive(false);
      gpm->stars.push_back(s);
    }
  }
  void TearDown() override {
    w.clear();
    GameConstants::resetToAppStart();
  }

  // A road node tagged "ways" (or not) floating half a metre above the road.
  GameObject* node(const Vec3& at, const char* tag = "ways") {
    GameObject* o = w.createObject("Node " + std::to_string(nodes_++));
    o->setTag(tag);
    o->transform().setPosition(at + Vec3(0, 0.5f, 0));
    o->addComponent<PathNode>();
    return o;
  }
  // Added by the test and not by SetUp, because the spawner starts its own timed rounds. The two
  // template names must be registered with registerTestCars before it places a car.
  PoliceSpawner* spawner() {
    auto* s = cam->addComponent<PoliceSpawner>();
    s->policeCar.name = "TestPolice";
    s->swatCar.name = "TestSwat";
    return s;
  }
  // Looks only at direct children of the police parent, so a car placed elsewhere would not count.
  std::vector<GameObject*> placed(const char* name) const {
    std::vector<GameObject*> out;
    for (Transform* t : system->transform().children())
      if (t->gameObject().name() == name) out.push_back(&t->gameObject());
    return out;
  }
  // A square of street reaching half metres each way from the origin, with its top at y = 0 like
  // the ground collider. Call it before spawning anything that has to find its way.
  void navMesh(float half) {
    NavMeshGeometry geo;
    geo.addBox({-half, -1, -half}, {half, 0, half}, NavArea::Street);
    NavMeshBuildSettings settings;
    settings.threads = 1;
    ASSERT_TRUE(w.system<NavigationSystem>().loadOrBuild(geo, settings, ""));
  }
  // A 100 m square of road, 10 m wide, around an 80 m yard of plain ground (sidewalk area) that would be
  // the short way across.
  void roadRingAroundYard() {
    // The north and south strips take the full 100 m and the side strips fill the 80 m between
    // them, so the boxes meet at their edges without overlapping. The yard shares those edges and
    // can be walked on, which makes a short cut possible.
    NavMeshGeometry geo;
    geo.addBox({-50, -1, 40}, {50, 0, 50}, NavArea::Street);
    geo.addBox({-50, -1, -50}, {50, 0, -40}, NavArea::Street);
    geo.addBox({-50, -1, -40}, {-40, 0, 40}, NavArea::Street);
    geo.addBox({40, -1, -40}, {50, 0, 40}, NavArea::Street);
    geo.addBox({-40, -1, -40}, {40, 0, 40}, NavArea::Sidewalk);
    NavMeshBuildSettings settings;
    settings.threads = 1;
    ASSERT_TRUE(w.system<NavigationSystem>().loadOrBuild(geo, settings, ""));
  }
  std::vector<EnemyAI*> officers() const {
    std::vector<EnemyAI*> out;
    for (Transform* t : system->transform().children())
      if (auto* e = t->gameObject().getComponent<EnemyAI>()) out.push_back(e);
    return out;
  }
  static void registerTestCars() {
    // The lambda copies the name pointer, as it runs long after the loop variable is gone. The
    // string literals it points to last for the whole run.
    for (const char* name : {"TestPolice", "TestSwat"})
      Templates::registerTemplate(name, [name](World& world) { return world.createObject(name); });
  }

  World w;
  GameObject *hero = nullptr, *system = nullptr, *cam = nullptr;
  GamePlayManager* gpm = nullptr;
  int nodes_ = 0;
};

// Each case places one node, so the number of cars tells whether that node was accepted. The
// untagged node lies about 233 m away and behind the camera, so only its tag can rule it out.
// Height hardly matters: the camera is 2.5 m above a node, which adds about 1 cm at 249 m.
TEST_F(PoliceWorld, OnlyHiddenRoadNodesBetween200And250MetresGetCars) {
  registerTestCars();
  struct NodeCase {
    Vec3 at;
    const char* tag;
    bool getsCar;
  };
  // The camera stands at (0, 3, 0) looking along +Z.
  const NodeCase cases[] = {
      {{0, 0, -249}, "ways", true},      // behind, 249 m
      {{0, 0, -250.5f}, "ways", false},  // behind, 250 m and more
      {{0, 0, -199.5f}, "ways", false},  // behind, 200 m and less
      {{0, 0, 230}, "ways", false},      // in view
      {{249, 0, 0}, "ways", true},       // beside, out of the view's 60 degrees
      {{-230, 0, -40}, "Untagged", false},
  };
  for (const NodeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.x << "," << c.at.z);
    for (Transform* t : system->transform().children()) w.destroy(&t->gameObject());
    w.clear();
    // Run again by hand to give each case a fresh world and zeroed counts. It replaces hero,
    // system and cam, so the node and the spawner have to be made after it.
    SetUp();
    registerTestCars();
    node(c.at, c.tag);
    PoliceSpawner* s = spawner();
    // Five cars are allowed, so a count of zero comes from the node and not from the limit.
    GameConstants::policeCarMax = 5;
    w.step(2);
    // Called directly, well before the first timed round at 1 s, so the result comes from this
    // single round.
    s->placePolice();
    w.step(1);
    std::vector<GameObject*> cars = placed("TestPolice");
    ASSERT_EQ(cars.size(), c.getsCar ? 1u : 0u);
    EXPECT_EQ(s->policeAICount, c.getsCar ? 1 : 0);
    if (c.getsCar) {
      Vec3 p = cars[0]->transform().position();
      EXPECT_NEAR(p.x, c.at.x, 1e-3f);
      EXPECT_NEAR(p.z, c.at.z, 1e-3f);
      EXPECT_NEAR(p.y, 2, 1e-3f) << "2 m above the road under the node";
      EXPECT_TRUE(Log::contains("policeCar Instantiated"));
    }
    EXPECT_TRUE(placed("TestSwat").empty()) << "no SWAT car allowed";
  }
}

TEST_F(PoliceWorld, NeverMoreCarsThanTheLimitsUntilTheCountsAreReset) {
  registerTestCars();
  for (int i = 0; i < 6; ++i) {
    // The angles run from 108 to 252 degrees off the viewing direction, on a circle of 240 m. Each
    // of the six nodes is therefore behind the camera and within the allowed ring.
    float a = math::kPi * (0.6f + 0.16f * static_cast<float>(i));  // all behind the camera
    node({240 * std::sin(a), 0, 240 * std::cos(a)});
  }
  PoliceSpawner* s = spawner();
  GameConstants::policeCarMax = 2;
  GameConstants::swatCarMax = 1;
  w.advance(10);  // rounds at 1, 4, 7 and 10 s
  EXPECT_EQ(placed("TestPolice").size(), 2u);
  EXPECT_EQ(placed("TestSwat").size(), 1u);
  // Sent by name to the camera object, which carries the spawner. Only the counts go back to zero;
  // the cars already placed stay.
  cam->sendMessage("resetAICounts");  // as the star logic does
  EXPECT_EQ(s->policeAICount, 0);
  // Reaches the round at 13 s. The limits are still 2 and 1, and they are held against the counts
  // and not the cars standing there, so the totals grow to 4 and 2.
  w.advance(3.1f);
  EXPECT_EQ(placed("TestPolice").size(), 4u) << "a fresh batch after the reset";
  EXPECT_EQ(placed("TestSwat").size(), 2u);
  gpm->coolDown();
  w.step(1);
  EXPECT_TRUE(system->transform().children().empty()) << "the cool-down removes every placed car";
}

TEST_F(PoliceWorld, OnePoliceKillIsOneStarAndOnePoliceCar) {
  registerTestCars();
  navMesh(20);
  // The first three nodes are 240 to 248 m away and the last about 256 m, too far. That still
  // leaves more places than the one car allowed, so the limit is what holds the number at one.
  for (int i = 0; i < 4; ++i) node({-30.0f * static_cast<float>(i), 0, -240});
  PoliceSpawner* s = spawner();
  GameObject* officer = w.createObject("officer");
  officer->setTag("police");
  officer->transform().setPosition({0, 0, 10});
  auto* ai = officer->addComponent<EnemyAI>();
  ai->gpm = gpm;
  w.step(2);
  // One call runs the whole chain: the officer's death raises the kill count, the manager turns
  // that into a star, and the star sets the limit the spawner reads at its next round.
  ai->Damage(3);  // a gunman dies of any single hit of 3 or more
  EXPECT_EQ(GameConstants::policeDeadCount, 1);
  EXPECT_EQ(GameConstants::starCount, 1);
  EXPECT_EQ(GameConstants::policeCarMax, 1);
  EXPECT_EQ(GameConstants::swatCarMax, 0);
  EXPECT_TRUE(gpm->stars[0]->activeSelf());
  EXPECT_FALSE(gpm->stars[1]->activeSelf());
  // Covers the rounds at 1, 4 and 7 s, so a second car would have had its chance.
  w.advance(8);
  EXPECT_EQ(placed("TestPolice").size(), 1u);
  EXPECT_TRUE(placed("TestSwat").empty());
  EXPECT_EQ(s->policeAICount, 1);
}

TEST_F(PoliceWorld, ThePoliceCarChasesStopsWithinTenMetresDropsTwoOfficersAndGoes) {
  navMesh(60);
  hero->transform().setPosition({0, 0, 40});
  GameObject* car = Templates::spawn("PoliceChaseCar", {0, 2, -40}, math::identity(), &system->transform());
  ASSERT_NE(car, nullptr);
  auto* pc = car->getComponent<PoliceCar>();
  ASSERT_NE(pc, nullptr);
  ASSERT_NE(car->getComponent<MinimapMarker>(), nullptr);
  EXPECT_EQ(car->getComponent<MinimapMarker>()->icon, "police") << "on the maps";
  // The car destroys itself during the test. The Ref turns false then, while the plain pointer
  // must no longer be used.
  Ref<GameObject> carRef(car);
  float stoppedAt = -1, distanceAtStop = 0;
  // Steps one frame at a time to catch the car's position in the very frame the officers get out.
  // The car starts 80 m away and has 30 s to arrive.
  for (float t = 0; t < 30 && stoppedAt < 0; t += 1.0f / 30) {
    w.step(1);
    if (pc->officersOut()) {
      stoppedAt = t;
      distanceAtStop = math::distance(car->transform().position(), hero->transform().position());
    }
  }
  ASSERT_GE(stoppedAt, 0) << "the car never reached the hero";
  // The extra centimetre allows for rounding.
  EXPECT_LE(distanceAtStop, 10.01f);
  EXPECT_GE(distanceAtStop, 3.0f) << "brakes before it reaches him";
  int officers = 0;
  for (Transform* t : system->transform().children())
    if (t->gameObject().compareTag("police") && t->gameObject().getComponent<EnemyAI>()) {
      ++officers;
      auto* marker = t->gameObject().getComponent<MinimapMarker>();
      EXPECT_TRUE(marker && marker->icon == "police") << "officers show on the maps";
    }
  EXPECT_EQ(officers, 2);
  for (AutoMoveAndRotate* m : car->getComponentsInChildren<AutoMoveAndRotate>(true)) EXPECT_FALSE(m->enabled());
  Vec3 where = car->transform().position();
  w.advance(2.5f);
  EXPECT_LT(math::distance(car->transform().position(), where), 0.3f) << "the stopped car stays";
  // With the 2.5 s above this makes 5.8 s since the stop, and the next 0.4 s makes 6.2 s, on
  // either side of the 6 s limit.
  w.advance(3.3f);
  EXPECT_TRUE(carRef) << "still there before 6 s";
  w.advance(0.4f);
  EXPECT_FALSE(carRef) << "gone 6 s after the officers got out";
  officers = 0;
  for (Transform* t : system->transform().children()) officers += t->gameObject().compareTag("police") ? 1 : 0;
  EXPECT_EQ(officers, 2) << "the officers stay and fight";
}

// The car starts in the corner opposite the hero's side of the ring, and the straight line to him
// crosses the yard. The second hero stands 6 m inside the yard, within the 10 m at which the car
// stops, so it can reach him without leaving the road.
TEST_F(PoliceWorld, ThePoliceCarKeepsToTheRoadsAroundAYardAndStillReachesAHeroInIt) {
  roadRingAroundYard();
  struct HeroCase {
    const char* where;
    Vec3 hero;
  };
  const HeroCase cases[] = {
      {"on the road at the far corner", {45, 0, 45}},
      {"in the yard, 6 m from the road", {20, 0, 34}},
  };
  for (const HeroCase& c : cases) {
    SCOPED_TRACE(c.where);
    hero->transform().setPosition(c.hero);
    GameObject* car = Templates::spawn("PoliceChaseCar", {-45, 2, -45}, math::identity(), &system->transform());
    ASSERT_NE(car, nullptr);
    auto* pc = car->getComponent<PoliceCar>();
    Ref<GameObject> carRef(car);
    float offRoad = 0;
    Vec3 worst{0};
    // At most 40 s of game time, at 30 frames a second.
    for (int frame = 0; frame < 30 * 40 && !pc->officersOut(); ++frame) {
      w.step(1);
      Vec3 p = car->transform().position();
      NavMeshHit road;
      // Measures each frame how far the car is from the nearest street point, flat on the ground
      // because its height says nothing about leaving the road. If no street lies within 20 m the
      // distance becomes 1e9, which fails the check below.
      float d = NavMesh::samplePosition(p, road, 20, navAreaMask(NavArea::Street))
                    ? math::distance(Vec3(p.x, 0, p.z), Vec3(road.position.x, 0, road.position.z))
                    : 1e9f;
      if (d > offRoad) {
        offRoad = d;
        worst = p;
      }
    }
    ASSERT_TRUE(pc->officersOut()) << "the car never reached the hero";
    EXPECT_LE(math::distance(car->transform().position(), c.hero), 10.01f);
    EXPECT_LT(offRoad, 0.05f) << "left the road at " << worst.x << "," << worst.z;
    // The car and its officers must go before the next case, which uses the same parent and the
    // same mesh.
    for (Transform* t : system->transform().children()) w.destroy(&t->gameObject());
    w.step(1);
    ASSERT_FALSE(carRef);
  }
}

TEST_F(PoliceWorld, AHeroFarFromEveryRoadIsMetAtTheNearestRoadPointAndTheOfficersGoOnFoot) {
  roadRingAroundYard();
  struct HeroCase {
    const char* where;
    Vec3 hero;
    Vec3 kerb;  // the road point nearest him
  };
  // Each hero is more than 10 m from the road, so the usual stopping distance cannot be met from
  // it. For the hero at (4, 0, 0) the east road is 36 m away, the north and south roads 40 m and
  // the west road 44 m, which makes (40, 0, 0) the nearest point.
  const HeroCase cases[] = {
      {"in the yard, 12 m from the road", {10, 0, 28}, {10, 0, 40}},
      {"in the yard, 20 m from the road", {-10, 0, -20}, {-10, 0, -40}},
      {"in the middle of the yard, 36 m from every road but one", {4, 0, 0}, {40, 0, 0}},
  };
  for (const HeroCase& c : cases) {
    SCOPED_TRACE(c.where);
    hero->transform().setPosition(c.hero);
    GameObject* car = Templates::spawn("PoliceChaseCar", {-45, 2, 45}, math::identity(), &system->transform());
    ASSERT_NE(car, nullptr);
    auto* pc = car->getComponent<PoliceCar>();
    Ref<GameObject> carRef(car);
    float waited = 0;
    for (; waited < 40 && !pc->officersOut(); waited += 1.0f / 30) w.step(1);
    ASSERT_TRUE(pc->officersOut()) << "the car waited at the kerb for ever";
    const Vec3 p = car->transform().position();
    EXPECT_LT(math::distance(Vec3(p.x, 0, p.z), c.kerb), PoliceCar::kAtRoadPoint + 0.5f)
        << "it stopped at " << p.x << "," << p.z;
    // Shows that the car stopped because it had reached the road point and not because it had come
    // close enough to the hero.
    EXPECT_GT(math::distance(p, c.hero), PoliceCar::kArriveDistance) << "the hero is beyond the 10 m rule";
    std::vector<EnemyAI*> out = officers();
    ASSERT_EQ(out.size(), 2u);
    // On foot they come on until they fire at him.
    float nearest = 1e9f;
    // Twelve seconds on foot. The smallest distance of either officer is kept, so one of them
    // coming into range is enough, and the 6 s after which the car goes have passed as well.
    for (int frame = 0; frame < 30 * 12; ++frame) {
      w.step(1);
      for (EnemyAI* e : out) nearest = std::min(nearest, math::distance(e->transform().position(), c.hero));
    }
    EXPECT_LT(nearest, out[0]->stopDistance) << "the officers never came within range";
    EXPECT_FALSE(carRef) << "the car is gone 6 s after the officers got out";
    // Clears the officers too, since the next case expects exactly two under this parent.
    for (Transform* t : system->transform().children()) w.destroy(&t->gameObject());
    w.step(1);
  }
}

TEST_F(PoliceWorld, ACarCreatedNearTheHeroDropsItsOfficersAtTheFirstCheck) {
  navMesh(30);
  hero->transform().setPosition({0, 0, 6});
  GameObject* car = Templates::spawn("PoliceChaseCar", {0, 2, 0}, math::identity(), &system->transform());
  ASSERT_NE(car, nullptr);
  auto* pc = car->getComponent<PoliceCar>();
  // The hero is only 6 m away from the start, yet nothing happens in the first 0.4 s. The car
  // looks at the distance at intervals, and its first look falls between 0.4 and 0.6 s.
  w.advance(0.4f);
  EXPECT_FALSE(pc->officersOut());
  w.advance(0.2f);
  EXPECT_TRUE(pc->officersOut());
}

}  // namespace
}  // namespace sky::testing
