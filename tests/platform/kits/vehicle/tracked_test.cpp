// The tracked drive: a heavy tank on six unsteered road wheels that turns by its tracks, climbs a kerb
// and pushes a car out of its way.
#include "support/car_world.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sky::testing {
namespace {

class TrackedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    groundBox(w);
  }
  void run(float seconds) { w.step(static_cast<int>(std::lround(seconds / 0.02f)), 0.02f); }

  VehicleController* makeTank(const Vec3& at) {
    w.beginConstruction();
    GameObject* t = w.createObject("Tank");
    t->transform().setPosition(at);
    t->addComponent<Rigidbody>();
    auto* hull = t->addComponent<BoxCollider>();
    hull->size = {3.4f, 1.6f, 6.6f};
    hull->center = {0, 1.2f, 0};
    auto* v = t->addComponent<VehicleController>();
    v->drive = VehicleController::DriveModel::Tracked;
    v->mass = 30000;
    v->maxEngineForce = 180000;
    v->maxBrakeForce = 60000;
    v->topSpeed = 12;
    v->wheelBase = 4.6f;
    v->track = 2.9f;
    v->wheelRadius = 0.45f;
    w.endConstruction();
    return v;
  }
  World w;
};

TEST_F(TrackedTest, StandsOnSixWheelsAndTurnsOnTheSpot) {
  VehicleController* tank = makeTank({0, 0.3f, 0});
  run(2);
  ASSERT_EQ(tank->wheels()->wheelCount(), 6);
  EXPECT_EQ(tank->wheels()->groundedWheels(), 6);
  float yaw0 = yawOf(tank->transform());
  tank->setInput(0, 1);
  run(2);
  float turned = math::deltaAngle(yaw0, yawOf(tank->transform()));
  EXPECT_GT(turned, 55);  // about 40 degrees a second, once it has got going
  EXPECT_LT(turned, 90);
  Vec3 p = tank->transform().position();
  EXPECT_LT(std::hypot(p.x, p.z), 0.8f);  // on the spot
  tank->setInput(0, 0);
  run(1);
  float settled = yawOf(tank->transform());
  run(1);
  EXPECT_NEAR(math::deltaAngle(settled, yawOf(tank->transform())), 0, 1.0f);  // stops turning
}

TEST_F(TrackedTest, DrivesAtItsTopSpeedAndTurnsSlowerWhenFast) {
  VehicleController* tank = makeTank({0, 0.3f, 0});
  run(1);
  tank->setInput(1, 0);
  run(8);
  EXPECT_NEAR(tank->speed(), 12, 1.5f);
  EXPECT_NEAR(yawOf(tank->transform()), 0, 2);
  float yaw0 = yawOf(tank->transform());
  tank->setInput(1, 1);
  run(1);
  float turned = math::deltaAngle(yaw0, yawOf(tank->transform()));
  EXPECT_GT(turned, 8);
  EXPECT_LT(turned, 30);
}

TEST_F(TrackedTest, ClimbsAKerbAndPushesACarAside) {
  building(w, {0, 0.075f, 85}, {40, 0.15f, 120}, "Kerb");  // a 15 cm step up onto a pavement at z 25
  VehicleController* car = makeCar(w, {0, 0.25f, 30}, 90);
  VehicleController* tank = makeTank({0, 0.3f, 0});
  run(1);
  Vec3 car0 = car->transform().position();
  tank->setInput(1, 0);
  run(8);
  EXPECT_GT(tank->transform().position().z, 40);   // over the kerb and past where the car stood
  EXPECT_GT(tank->transform().position().y, 0.1f);  // standing on the pavement
  EXPECT_GT(math::distance(car->transform().position(), car0), 2);
}

}  // namespace
}  // namespace sky::testing
