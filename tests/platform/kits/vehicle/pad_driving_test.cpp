// A car driven with a game controller alone, the way the driving controls bind it: the right trigger is
// the gas, the left trigger the brake (and reverse from a standstill), the left stick steers through the
// on-screen steering stick.
#include "platform/input.h"
#include "platform/ui.h"
#include "support/car_world.h"

#include <gtest/gtest.h>

namespace sky::testing {
namespace {

class PadDrivingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::reset();
    UI::setScreenSize(1280, 720);
    Log::setEcho(false);
    groundBox(w);
    // The driving controls' stick: "Steer" across, "Throttle" along, from the controller's left stick.
    GameObject* canvas = w.createObject("Canvas");
    canvas->addComponent<Canvas>();
    GameObject* stick = w.createObject("SteerStick", &canvas->transform());
    stick->addComponent<UIRect>()->anchorAt({0.15f, 0.2f}, {0, 0}, {200, 200});
    auto* j = stick->addComponent<Joystick>();
    j->horizontalAxis = "Steer";
    j->verticalAxis = "Throttle";
    j->padStick = "Left";
    car = makeCar(w, {0, 0.05f, -200});
    car->controllable = true;
    run(0.5f);
  }
  void TearDown() override { Input::reset(); }
  void run(float seconds) { w.step(static_cast<int>(std::lround(seconds / 0.02f)), 0.02f); }

  World w;
  VehicleController* car = nullptr;
};

TEST_F(PadDrivingTest, TriggersDriveAndBrakeAndTheLeftStickSteers) {
  // A trigger resting a hair above zero moves nothing.
  Input::setRawAxis("Pad righttrigger", 0.03f);
  run(1);
  EXPECT_LT(std::abs(car->speed()), 0.1f);

  Input::setRawAxis("Pad righttrigger", 1);
  run(4);
  EXPECT_GT(car->speed(), 12.0f);
  EXPECT_NEAR(car->transform().position().x, 0, 0.5f);

  // Stick to the right (SDL's x grows to the right): the car turns right, towards +X.
  Input::setRawAxis("Pad leftx", 0.9f);
  run(1.5f);
  EXPECT_GT(car->steerInput(), 0.8f);
  EXPECT_GT(yawOf(car->transform()), 15.0f);
  Input::setRawAxis("Pad leftx", 0);

  // Off the gas, full left trigger: it brakes to a stop, then backs up.
  Input::setRawAxis("Pad righttrigger", 0);
  Input::setRawAxis("Pad lefttrigger", 1);
  float t = 0;
  while (car->speed() > 0.1f && t < 8) {
    run(0.02f);
    t += 0.02f;
  }
  EXPECT_LT(t, 4.0f);
  run(2);
  EXPECT_LT(car->speed(), -1.0f);
}

TEST_F(PadDrivingTest, TheLeftStickAloneDrivesForwardAndBack) {
  // Pushed up (SDL's y is negative upward): the stick's "Throttle" is the gas.
  Input::setRawAxis("Pad lefty", -1);
  run(3);
  EXPECT_GT(car->speed(), 6.0f);
  Input::setRawAxis("Pad lefty", 1);
  run(5);
  EXPECT_LT(car->speed(), -0.5f);
}

}  // namespace
}  // namespace sky::testing
