// The city's motorbike and bicycle (the game's own templates) on the vehicle kit's bike drive, in a small
// world: they stand on their two wheels, ride straight upright, lean into their turns as far as the turn
// at that speed needs and no further than their limit, and the bicycle is the slower of the two.
#include "platform/animation/figure_rig.h"
#include "platform/kits/traffic/traffic_driver.h"
#include "platform/scene/data/scene_data.h"
#include "support/car_world.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sky::testing {
namespace {

class BikeTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    scenedata::installProviders();
    groundBox(w, 2000);
    GameObject* o = Templates::spawn(GetParam(), {0, 0, -400}, math::identity());
    ASSERT_NE(o, nullptr);
    bike = o->getComponent<VehicleController>();
    ASSERT_NE(bike, nullptr);
  }
  void run(float seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds / 0.02f)); i < n; ++i) {
      w.step(1, 0.02f);
      maxLean_ = std::max(maxLean_, std::abs(bike->lean()));
    }
  }
  World w;
  VehicleController* bike = nullptr;
  float maxLean_ = 0;
};

TEST_P(BikeTest, StandsAndRidesStraightUpright) {
  ASSERT_TRUE(bike->isBike());
  run(3);
  // On its wheels (as the cars stand, a little above the designed height), not on its body.
  EXPECT_GE(bike->wheels()->groundedWheels(), 2);
  EXPECT_NEAR(bike->transform().position().y, 0, 0.15f);
  EXPECT_LT(maxLean_, 3.0f);
  bike->setInput(1, 0);
  run(5);
  EXPECT_GT(bike->speed(), 6.0f);
  EXPECT_NEAR(bike->transform().position().x, 0, 2.0f);
  EXPECT_LT(maxLean_, 5.0f);
  EXPECT_GE(bike->wheels()->groundedWheels(), 2);
}

TEST_P(BikeTest, LeansIntoItsTurnsAsFarAsTheTurnNeeds) {
  bike->setInput(1, 0);
  run(5);
  for (float side : {1.0f, -1.0f}) {
    bike->setInput(0.6f, 0.6f * side);
    run(1.5f);
    // Over the next second: the mean lean against the mean lean that balances the turn.
    float lean = 0, balance = 0, yawRate = 0;
    const int n = 50;
    for (int i = 0; i < n; ++i) {
      run(0.02f);
      const float v = bike->speed(), rate = bike->rigidbody()->angularVelocity().y;
      ASSERT_GT(v, 3.0f);
      yawRate += rate / n;
      lean += bike->lean() * side / n;
      balance += std::min(std::atan(std::abs(v * rate) / 9.81f) * math::kRad2Deg, bike->maxLean) / n;
    }
    // Turning right is a positive yaw rate; the bike leans to the inside of the turn.
    EXPECT_GT(yawRate * side, 0.1f);
    EXPECT_GT(lean, 4.0f) << "side " << side;
    EXPECT_NEAR(lean, balance, 5.0f) << "side " << side;
    EXPECT_GE(bike->wheels()->groundedWheels(), 2) << "side " << side;
    // The chassis stays level; the drawn body, with the rider's seat, does the leaning.
    EXPECT_LT(std::abs(bike->roll()), 3.0f);
    GameObject* body = bike->leanBody.get();
    ASSERT_NE(body, nullptr);
    const Vec3 up = body->transform().up(), right = bike->transform().right();
    EXPECT_GT(math::dot(up, right) * side, 0.07f) << "side " << side;
    EXPECT_NEAR(math::dot(bike->seat->transform().up(), up), 1.0f, 1e-3f);
  }
  // Never past its limit, and upright again on the straight.
  EXPECT_LT(maxLean_, bike->maxLean + 3);
  bike->setInput(0.4f, 0);
  run(3);
  EXPECT_LT(std::abs(bike->lean()), 4.0f);
}

TEST_P(BikeTest, LeftStandingItFallsAsleepAndWakesWhenPushedOrRidden) {
  // Parked, nobody on it: it settles and sleeps (its wheel rays stop with it), upright.
  run(5);
  EXPECT_TRUE(bike->rigidbody()->isSleeping());
  EXPECT_LT(std::abs(bike->roll()), 3.0f);
  // A shove from the side wakes it; it rolls away and is held upright again.
  const Vec3 at = bike->transform().position();
  bike->rigidbody()->addForce(bike->transform().right() * (bike->rigidbody()->mass * 2.0f), ForceMode::Impulse);
  run(0.1f);
  EXPECT_FALSE(bike->rigidbody()->isSleeping());
  run(1);
  EXPECT_GT(math::distance(at, bike->transform().position()), 0.3f);
  EXPECT_LT(std::abs(bike->roll()), 5.0f);
  EXPECT_GE(bike->wheels()->groundedWheels(), 2);
  // Asleep again, then ridden off.
  run(6);
  ASSERT_TRUE(bike->rigidbody()->isSleeping());
  bike->setInput(1, 0);
  run(2);
  EXPECT_FALSE(bike->rigidbody()->isSleeping());
  EXPECT_GT(bike->speed(), 3.0f);
  EXPECT_LT(maxLean_, 5.0f);
}

INSTANTIATE_TEST_SUITE_P(CityBikes, BikeTest, ::testing::Values("Bike", "Bicycle"));

// The traffic's motorbikes and bicycles: ridden by the traffic kit's driver round a city block, with their
// rider on the seat.
class TrafficBikeTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TrafficBikeTest, RidesItsLaneRoundABlockLeaningWithItsRiderOnTheSeat) {
  Log::setEcho(false);
  scenedata::installProviders();
  Random::seed(5);
  World w;
  groundBox(w, 600);
  std::vector<GameObject*> nodes = blockLoop(w, 40);
  GameObject* o = Templates::spawn(GetParam(), nodes[1]->transform().position() - Vec3(0, 0.45f, 0), math::euler(0, 90, 0));
  ASSERT_NE(o, nullptr);
  auto* bike = o->getComponent<VehicleController>();
  auto* driver = o->getComponent<TrafficDriver>();
  ASSERT_TRUE(bike && driver && bike->isBike());
  float worst = 0, leanRight = 0, leanLeft = 0, worstRoll = 0;
  int corners = 0;
  bool inCorner = false;
  for (int i = 0; i < 2500; ++i) {  // 50 s: a lap and more
    w.step(1, 0.02f);
    const Vec3 p = o->transform().position();
    if (i > 25) worst = std::max(worst, offLoop(nodes, p));
    leanRight = std::max(leanRight, bike->lean());
    leanLeft = std::min(leanLeft, bike->lean());
    worstRoll = std::max(worstRoll, std::abs(bike->roll()));
    const bool corner = std::abs(std::abs(p.x) - 40) < 8 && std::abs(std::abs(p.z) - 40) < 8;
    corners += corner && !inCorner ? 1 : 0;
    inCorner = corner;
  }
  EXPECT_GE(corners, 4);     // round every corner of the block
  // Near its lane all the way (a bike's yaw follows its steering a little late, so it runs up to a metre
  // and a half wide of the city's corner chords; a car keeps within one: see the traffic kit's tests).
  EXPECT_LT(worst, 1.5f);
  EXPECT_LT(worstRoll, 5.0f);  // the chassis upright; the drawn bike leans into the corners (all one way)
  EXPECT_GT(std::max(leanRight, -leanLeft), 8.0f);
  EXPECT_GE(bike->wheels()->groundedWheels(), 2);
  // The rider sits on the seat, posed seated, and leans with the bike.
  GameObject* rider = driver->rider.get();
  ASSERT_NE(rider, nullptr);
  ASSERT_NE(bike->seat.get(), nullptr);
  EXPECT_EQ(rider->transform().parent(), &bike->seat->transform());
  EXPECT_LT(math::distance(rider->transform().position(), bike->seat->transform().position()), 1e-3f);
  auto* rig = rider->getComponent<FigureRig>();
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->basePose(), "sit");
  EXPECT_TRUE(rider->activeInHierarchy());
  // Someone takes the bike: the driver stops for good and the rider goes.
  driver->leave();
  EXPECT_FALSE(driver->enabled());
  EXPECT_FALSE(rider->activeInHierarchy());
}

INSTANTIATE_TEST_SUITE_P(CityTraffic, TrafficBikeTest, ::testing::Values("TrafficBike", "TrafficBicycle"));

TEST(BikeKinds, TheBicycleIsPedalledAndSlowerThanTheMotorbike) {
  Log::setEcho(false);
  scenedata::installProviders();
  World w;
  groundBox(w, 2000);
  VehicleController* motorbike =
      Templates::spawn("Bike", {-20, 0, -500}, math::identity())->getComponent<VehicleController>();
  VehicleController* bicycle =
      Templates::spawn("Bicycle", {20, 0, -500}, math::identity())->getComponent<VehicleController>();
  EXPECT_FALSE(motorbike->isCycle);
  EXPECT_TRUE(bicycle->isCycle);
  EXPECT_LT(bicycle->rigidbody()->mass, motorbike->rigidbody()->mass);
  w.step(50, 0.02f);
  motorbike->setInput(1, 0);
  bicycle->setInput(1, 0);
  w.step(500, 0.02f);
  EXPECT_GT(motorbike->speed(), 20.0f);
  EXPECT_GT(bicycle->speed(), 6.0f);
  EXPECT_LT(bicycle->speed(), 9.5f);
}

}  // namespace
}  // namespace sky::testing
