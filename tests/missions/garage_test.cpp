// The city's garages: a random vehicle parked inside at the start with the garage's spring stiffness, a
// new one 3 s after a drivable vehicle is driven out (none for anything else), the door opening for the
// hero and closing behind him, and the cooling ring clearing a wanted hero's stars after 10 s, once.
#include "gameplay/GamePlayManager.h"
#include "missions/GarageGate.h"
#include "missions/GarageShop.h"
#include "platform/animation.h"
#include "platform/kits/minimap/minimap.h"
#include "platform/kits/vehicle/vehicle_controller.h"
#include "platform/physics.h"
#include "platform/scene/data/scene_data.h"
#include "platform/ui.h"
#include "state/GameConstants.h"

#include <gtest/gtest.h>

namespace sky::testing {
namespace {

// Builds a small world with flat ground, a hero, a manager with its stars, ring and fill, and one
// garage spawned from the city's template. The tests move objects in and out by setting their
// positions, let time run, and then read the shop's state, the vehicles in the world and the star
// count. Kills and stars live in the global GameConstants, which outlasts a world, so it is reset
// both before and after each test. The garage gets its manager by hand after the spawn and before
// the world is first stepped.
class GarageWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Random::seed(3);
    GameConstants::resetToAppStart();
    GameConstants::activeMode = 1;
    scenedata::installProviders();
    GameObject* ground = w.createObject("Ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = {200, 1, 200};

    hero = w.createObject("Player");
    hero->setTag("Player");
    auto* c = hero->addComponent<CapsuleCollider>();
    c->radius = 0.3f;
    c->height = 1.8f;
    c->center = {0, 0.9f, 0};
    // Kinematic, so the hero stays exactly where a test puts him.
    hero->addComponent<Rigidbody>()->isKinematic = true;
    outside(hero);

    GameObject* holder = w.createObject("GameController");
    holder->setActive(false);
    gpm = holder->addComponent<GamePlayManager>();
    gpm->player = hero;
    gpm->policeParentObj = w.createObject("PoliceVehicles");
    ring = w.createObject("CoolingRing");
    ring->setActive(false);
    fill = w.createObject("Fill", &ring->transform())->addComponent<Image>();
    fill->fillAmount = 0;
    gpm->coolingProgressBar = ring;
    gpm->coolingLoadingBar = fill;
    // The manager's fields are filled by hand, as nothing else in this bare world would supply the
    // stars or the ring.
    for (int i = 0; i < 5; ++i) gpm->stars.push_back(w.createObject("Star" + std::to_string(i)));

    // The garage of the city, as its template builds it (door to +Z).
    garage = Templates::spawn("CityGarage", {0, 0, 0}, math::identity());
    ASSERT_NE(garage, nullptr);
    shop = garage->getComponent<GarageShop>();
    ASSERT_NE(shop, nullptr);
    shop->gpm = gpm;
    w.step(2);
  }
  void TearDown() override {
    w.clear();
    GameConstants::resetToAppStart();
  }
  static void outside(GameObject* o) { o->transform().setPosition({0, 0, 40}); }
  // This spot is about 4.6 m from the parked place at (0, 0, -1.5), so the hero can stand inside
  // beside the vehicle.
  static void inside(GameObject* o) { o->transform().setPosition({3, 0, 2}); }
  // Counts by distance from the parked place, so a vehicle that was driven out is left out
  // although it still exists.
  int vehiclesNearThePlace() const {
    int n = 0;
    for (VehicleController* v : w.findObjectsOfType<VehicleController>())
      if (math::distance(v->transform().position(), Vec3(0, 0, -1.5f)) < 2) ++n;
    return n;
  }
  // Sets the kill count and runs the star logic directly. The tests below expect both 5 and 6
  // kills to give 3 stars.
  void wanted(int policeKills) {
    GameConstants::policeDeadCount = policeKills;
    gpm->isSet = false;
    gpm->handleStars();
  }

  World w;
  GameObject *hero = nullptr, *garage = nullptr, *ring = nullptr;
  Image* fill = nullptr;
  GamePlayManager* gpm = nullptr;
  GarageShop* shop = nullptr;
};

TEST_F(GarageWorld, AVehicleStandsInsideFromTheStartWithTheGaragesStiffness) {
  ASSERT_NE(shop->parkedVehicle(), nullptr);
  EXPECT_EQ(vehiclesNearThePlace(), 1);
  auto* car = shop->parkedVehicle()->getComponent<VehicleController>();
  ASSERT_NE(car, nullptr);
  ASSERT_NE(car->wheels(), nullptr);
  EXPECT_FLOAT_EQ(car->wheels()->suspensionStiffness, GarageShop::kStiffness);
  EXPECT_TRUE(shop->vehiclePlaced());
  auto* marker = garage->getComponent<MinimapMarker>();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->icon, "garage") << "on the maps";
}

TEST_F(GarageWorld, TheDoorOpensForTheHeroAndClosesBehindHim) {
  auto* door = garage->getComponentInChildren<GarageGate>();
  ASSERT_NE(door, nullptr);
  EXPECT_FALSE(shop->gateOpen());
  inside(hero);
  w.advance(1.5f);
  EXPECT_TRUE(shop->gateOpen());
  EXPECT_TRUE(shop->gate->getBool("open"));
  EXPECT_FLOAT_EQ(door->openness(), 1);
  EXPECT_LT(door->transform().localScale().y, 1) << "rolled up";
  outside(hero);
  w.advance(1.5f);
  EXPECT_FALSE(shop->gateOpen());
  EXPECT_TRUE(shop->gate->getBool("close"));
  EXPECT_FLOAT_EQ(door->openness(), 0);
  // Four seconds is more than the 3 s delay, so a replacement started by mistake would have
  // arrived by now.
  w.advance(4);
  EXPECT_EQ(vehiclesNearThePlace(), 1) << "the hero on foot brings no new vehicle";
}

TEST_F(GarageWorld, ANewVehicleThreeSecondsAfterOneIsDrivenOut) {
  GameObject* car = shop->parkedVehicle();
  ASSERT_NE(car, nullptr);
  inside(hero);
  w.advance(0.5f);
  // The hero sits down in it: the car is the hero now, and drives out.
  outside(hero);
  car->setTag("Player");
  w.advance(0.5f);
  EXPECT_TRUE(shop->gateOpen()) << "the door stays open for the hero in the car";
  // The clock for the next vehicle starts about here. The checks fall at most 2.8 s and 3.2 s
  // after this jump, on either side of the 3 s delay.
  car->transform().setPosition({0, 0.5f, 30});
  w.advance(0.3f);
  EXPECT_FALSE(shop->gateOpen());
  EXPECT_FALSE(shop->vehiclePlaced());
  w.advance(2.5f);
  EXPECT_EQ(vehiclesNearThePlace(), 0) << "not yet";
  w.advance(0.4f);
  EXPECT_EQ(vehiclesNearThePlace(), 1) << "3 s after it left";
  EXPECT_NE(shop->parkedVehicle(), car);
}

TEST_F(GarageWorld, SomethingElseLeavingClosesTheDoorButBringsNoVehicle) {
  // The cart carries the vehicle tag and a body but no VehicleController, so the tag alone must
  // not bring a replacement.
  GameObject* cart = w.createObject("Cart");
  cart->setTag("Vehicle");
  cart->addComponent<Rigidbody>()->isKinematic = true;
  cart->addComponent<BoxCollider>()->size = {1, 1, 1};
  inside(cart);
  inside(hero);
  w.advance(0.5f);
  ASSERT_TRUE(shop->gateOpen());
  outside(cart);
  w.advance(0.5f);
  // The hero is still inside at this point; the cart's leaving is what closes the door.
  EXPECT_FALSE(shop->gateOpen());
  EXPECT_TRUE(shop->vehiclePlaced());
  w.advance(4);
  int parked = 0;
  // Counts over the whole world, so an extra vehicle is noticed wherever it was put.
  for (VehicleController* v : w.findObjectsOfType<VehicleController>()) parked += v ? 1 : 0;
  EXPECT_EQ(parked, 1);
}

TEST_F(GarageWorld, TenSecondsInsideClearTheStarsOnceAndNeverAgain) {
  inside(hero);
  w.advance(3);
  EXPECT_FALSE(ring->activeSelf()) << "no stars, no ring";
  EXPECT_FLOAT_EQ(fill->fillAmount, 0);
  wanted(5);
  ASSERT_EQ(GameConstants::starCount, 3);
  // Four of the ten seconds give a fill of 0.4. The first 3 s inside, without stars, add nothing.
  w.advance(4, 0.02f);
  EXPECT_TRUE(ring->activeSelf());
  EXPECT_NEAR(fill->fillAmount, 0.4f, 0.02f);
  outside(hero);
  w.advance(2);
  EXPECT_NEAR(fill->fillAmount, 0.4f, 0.02f) << "leaving keeps the fill";
  inside(hero);
  // The stay adds up over visits: 4 s before and 5.8 s now make 9.8 s, and the next 0.4 s passes
  // ten.
  w.advance(5.8f, 0.02f);
  EXPECT_EQ(GameConstants::starCount, 3) << "9.8 s of stay";
  w.advance(0.4f, 0.02f);
  EXPECT_EQ(GameConstants::starCount, 0);
  EXPECT_TRUE(shop->cooled());
  EXPECT_FALSE(ring->activeSelf());
  EXPECT_FLOAT_EQ(fill->fillAmount, 0);
  for (auto& s : gpm->stars) EXPECT_FALSE(s->activeSelf());
  // Wanted again: this garage's cooling is spent.
  wanted(6);
  ASSERT_EQ(GameConstants::starCount, 3);
  // Longer than a full cooling, so a second one would show.
  w.advance(12, 0.02f);
  EXPECT_EQ(GameConstants::starCount, 3);
  EXPECT_FALSE(ring->activeSelf());
}

}  // namespace
}  // namespace sky::testing
