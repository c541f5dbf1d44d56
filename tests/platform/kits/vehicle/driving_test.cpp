// Cars on Bullet's raycast vehicle in a small world: they stand on their wheels, accelerate, steer, brake
// to a stop within the distance their speed allows and never pass through a building.
#include "support/car_world.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sky::testing {
namespace {

using CarType = VehicleController::CarType;

class DrivingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    groundBox(w);
  }
  // Physics steps of 0.02 s, one per frame.
  void run(float seconds) { w.step(static_cast<int>(std::lround(seconds / 0.02f)), 0.02f); }
  World w;
};

TEST_F(DrivingTest, StandsOnItsWheelsAtItsDesignedHeight) {
  VehicleController* car = makeCar(w, {0, 0.3f, 0});
  run(2);
  EXPECT_EQ(car->wheels()->groundedWheels(), 4);
  // The springs carry the car with its origin near the ground, level and at rest.
  EXPECT_NEAR(car->transform().position().y, 0, 0.08f);
  EXPECT_LT(math::angle(car->transform().up(), Vec3(0, 1, 0)), 2.0f);
  EXPECT_LT(std::abs(car->speed()), 0.05f);
}

TEST_F(DrivingTest, AcceleratesTurnsAndBrakesToAStopInTheDistanceItsSpeedAllows) {
  VehicleController* car = makeCar(w, {0, 0.05f, -200});
  run(0.5f);
  car->setInput(1, 0);
  run(5);
  const float v = car->speed();
  EXPECT_GT(v, 14.0f);  // about 4 m/s^2 for an ordinary car
  EXPECT_LT(v, car->effectiveTopSpeed() + 0.5f);
  EXPECT_NEAR(car->transform().position().x, 0, 0.5f);  // straight on

  // Right turn at speed: the heading swings towards +X.
  car->setInput(0.3f, 1);
  run(2);
  EXPECT_GT(yawOf(car->transform()), 20.0f);
  EXPECT_GT(car->transform().position().x, 1.0f);

  car->setInput(0, 0);
  run(0.5f);
  const float before = car->speed();
  const Vec3 at = car->transform().position();
  car->setInput(-1, 0);
  float t = 0;
  while (car->speed() > 0.1f && t < 10) {
    run(0.02f);
    t += 0.02f;
  }
  EXPECT_LT(t, 10);
  const float stopped = math::distance(at, car->transform().position());
  // Full brake is about 8 m/s^2: the stop takes between v^2/(2*12) and v^2/(2*5).
  EXPECT_GT(stopped, before * before / 24);
  EXPECT_LT(stopped, before * before / 10);
  // Held still, throttle back reverses it.
  car->setInput(-1, 0);
  run(2);
  EXPECT_LT(car->speed(), -1.0f);
}

TEST_F(DrivingTest, DoesNotPassThroughABuildingAtFullSpeed) {
  building(w, {0, 10, 60}, {30, 20, 1});
  VehicleController* car = makeCar(w, {0, 0.05f, -150});
  car->topSpeed = 40;
  car->setInput(1, 0);
  float maxSpeed = 0;
  for (int i = 0; i < 800; ++i) {
    run(0.02f);
    maxSpeed = std::max(maxSpeed, car->speed());
    ASSERT_LT(car->transform().position().z + 2.1f, 59.5f + 0.3f) << "at step " << i;
  }
  EXPECT_GT(maxSpeed, 25.0f);
  EXPECT_LT(car->speed(), 5.0f);  // it stands against the wall
}

struct SteerCase {
  float speed, limit;
};

TEST(SteeringTest, EasesWithSpeed) {
  VehicleController v;
  for (SteerCase c : {SteerCase{0, 32}, SteerCase{11, 19.5f}, SteerCase{22, 7}, SteerCase{40, 7}, SteerCase{-11, 19.5f}})
    EXPECT_NEAR(v.steerLimit(c.speed), c.limit, 1e-4f) << c.speed;
}

struct MassCase {
  CarType type;
  float mass;
};

TEST_F(DrivingTest, MassFollowsTheCarType) {
  for (MassCase c : {MassCase{CarType::Taxi, 1400}, MassCase{CarType::Bus, 11000}, MassCase{CarType::Ambulance, 3500},
                     MassCase{CarType::GarbageTruck, 12000}, MassCase{CarType::Police, 1600},
                     MassCase{CarType::Hover, 1200}, MassCase{CarType::none, 1300}}) {
    VehicleController* car = makeCar(w, {0, 0.05f, 0}, 0, c.type);
    EXPECT_FLOAT_EQ(car->rigidbody()->mass, c.mass);
    w.destroy(&car->gameObject());
    w.step(1, 0.02f);
  }
}

TEST_F(DrivingTest, HoverCarFloatsAboveTheGround) {
  VehicleController* car = makeCar(w, {0, 0.5f, 0}, 0, CarType::Hover);
  run(3);
  EXPECT_GT(car->transform().position().y, 0.4f);
  EXPECT_TRUE(car->isHover());
}

}  // namespace
}  // namespace sky::testing
