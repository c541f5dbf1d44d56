// The orbit camera: circling the target by drags with decaying velocity, the pitch limits, ClampAngle,
// nothing without a target, and the vehicle turning towards the camera's heading.
#include "hero/OrbitCam.h"
#include "platform/input.h"
#include "platform/math.h"

#include <gtest/gtest.h>

namespace sky::test {
namespace {

class OrbitWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Input::reset();
    target = w.createObject("target");
    target->transform().setPosition({10, 2, 5});
    heli = w.createObject("heli");
    cam = w.createObject("cam");
    cam->transform().setPosition({10, 2, 0});
    orbit = cam->addComponent<OrbitCam>();
    orbit->target = target;
    orbit->heli = heli;
  }
  void TearDown() override { Input::reset(); }
  void drag(float x, float y) {
    Input::setButton(Input::Source::Script, "Pointer", true);
    Input::setAxis(Input::Source::Script, "Mouse X", x);
    Input::setAxis(Input::Source::Script, "Mouse Y", y);
  }
  void letGo() {
    Input::setButton(Input::Source::Script, "Pointer", false);
    Input::setAxis(Input::Source::Script, "Mouse X", 0);
    Input::setAxis(Input::Source::Script, "Mouse Y", 0);
  }

  World w;
  GameObject *target = nullptr, *heli = nullptr, *cam = nullptr;
  OrbitCam* orbit = nullptr;
};

TEST(OrbitClampAngle, WrapsOnceThenClamps) {
  EXPECT_FLOAT_EQ(OrbitCam::ClampAngle(-400, -20, 80), -20);  // -400 -> -40 -> -20
  EXPECT_FLOAT_EQ(OrbitCam::ClampAngle(-400, -90, 80), -40);
  EXPECT_FLOAT_EQ(OrbitCam::ClampAngle(400, -90, 90), 40);
  EXPECT_FLOAT_EQ(OrbitCam::ClampAngle(30, -20, 80), 30);
  EXPECT_FLOAT_EQ(OrbitCam::ClampAngle(100, -20, 80), 80);
  EXPECT_FLOAT_EQ(OrbitCam::ClampAngle(-800, -1000, 1000), -440);  // only one wrap
}

TEST_F(OrbitWorld, CirclesTheTargetAtItsDistance) {
  w.step(1);
  EXPECT_NEAR(math::distance(cam->transform().position(), target->transform().position()), 5, 1e-4f);
  // Looking at the target from behind it (the camera started facing +z with no pitch).
  EXPECT_GT(math::dot(cam->transform().forward(), math::normalize(target->transform().position() -
                                                                  cam->transform().position())),
            0.9999f);
  drag(0.1f, 0);
  w.step(1);
  EXPECT_NEAR(orbit->yaw(), 12, 1e-3f);  // 120 x 0.1, not scaled by the frame time
  EXPECT_NEAR(math::distance(cam->transform().position(), target->transform().position()), 5, 1e-4f);
}

TEST_F(OrbitWorld, PitchStaysWithinTheLimits) {
  drag(0, -1);  // velocityY -120 per frame: pitch goes up fast
  for (int i = 0; i < 30; ++i) {
    w.step(1);
    EXPECT_LE(orbit->pitch(), 80 + 1e-4f);
    EXPECT_GE(orbit->pitch(), -20 - 1e-4f);
  }
  EXPECT_FLOAT_EQ(orbit->pitch(), 80);
  drag(0, 1);
  for (int i = 0; i < 30; ++i) w.step(1);
  EXPECT_FLOAT_EQ(orbit->pitch(), -20);
}

TEST_F(OrbitWorld, ReleasedDragDriftsWithDecayingVelocity) {
  drag(0.1f, 0);
  w.step(1);
  letGo();
  float v0 = orbit->yawVelocity();
  float y0 = orbit->yaw();
  w.step(1, 1.0f / 30);
  EXPECT_GT(orbit->yaw(), y0);  // still turning
  // A fifteenth of the remaining velocity goes each 1/30 s frame.
  EXPECT_NEAR(orbit->yawVelocity(), v0 * (1 - 2.0f / 30), 1e-3f);
  for (int i = 0; i < 300; ++i) w.step(1, 1.0f / 30);
  EXPECT_NEAR(orbit->yawVelocity(), 0, 1e-3f);
}

TEST_F(OrbitWorld, HeliTurnsTowardsTheCameraHeading) {
  drag(0.5f, 0);
  w.step(1);
  letGo();
  float before = math::angle(heli->transform().rotation(), cam->transform().rotation());
  for (int i = 0; i < 120; ++i) w.step(1);
  EXPECT_LT(math::angle(heli->transform().rotation(), cam->transform().rotation()), before * 0.2f);
}

TEST_F(OrbitWorld, WithoutATargetNothingMoves) {
  orbit->target = nullptr;
  Vec3 at = cam->transform().position();
  Quat heliWas = heli->transform().rotation();
  drag(0.5f, 0.5f);
  w.step(10);
  EXPECT_EQ(cam->transform().position(), at);
  EXPECT_FLOAT_EQ(math::angle(heli->transform().rotation(), heliWas), 0);
}

}  // namespace
}  // namespace sky::test
