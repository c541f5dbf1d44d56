// The follow camera with real physics: orbit, distances, strafing, lock-on, and never ending up inside a
// building when the hero backs against a wall.
#include "platform/animation.h"
#include "platform/input.h"
#include "platform/kits/character/third_person_camera.h"
#include "platform/kits/character/third_person_controller.h"
#include "platform/physics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sky {
namespace {

// Each test gets a fresh world: a ground box whose top is at y = 0 (centre -0.5, height 1), a hero
// with body, animator and controller, and a camera that follows him. The objects belong to the
// world, and the raw pointers below just refer to them.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Input::reset();
    ground = box("ground", {0, -0.5f, 0}, {200, 1, 200});
    hero = world.createObject("hero");
    hero->setTag("Player");
    ThirdPersonController::addBody(*hero);
    hero->addComponent<Animator>()->controller = "Hero";
    ctl = hero->addComponent<ThirdPersonController>();
    camObj = world.createObject("Main Camera");
    cam = camObj->addComponent<ThirdPersonCamera>();
    cam->target = hero;
    // A tenth of a second passes before the test body, so hero and camera have already been
    // updated and he is at rest on the ground.
    world.step(5, 0.02f);
  }
  // Input is state outside the world and would outlive it, so a held axis or button could
  // otherwise leak into the next test.
  void TearDown() override { Input::reset(); }
  GameObject* box(const char* name, const Vec3& center, const Vec3& size) {
    GameObject* o = world.createObject(name);
    o->transform().setPosition(center);
    o->addComponent<BoxCollider>()->size = size;
    return o;
  }
  // The point the view turns about. The height is read from the camera's current state at the time
  // of the call, so it stays right when hero or state changes.
  Vec3 head() const { return hero->transform().position() + Vec3(0, cam->currentState.height, 0); }

  World world;
  GameObject* ground = nullptr;
  GameObject* hero = nullptr;
  ThirdPersonController* ctl = nullptr;
  GameObject* camObj = nullptr;
  ThirdPersonCamera* cam = nullptr;
};

TEST_F(CameraTest, SitsBehindTheHeroAtMyDistance) {
  cam->setLookAngles(0, 10);
  // Places the camera at once, which is why its position can be read without stepping the world.
  cam->snap();
  Vec3 c = camObj->transform().position();
  // Straight back by myDistance from the point over his right shoulder.
  float shoulder = cam->currentState.right;
  // The way back and the way to the shoulder are at right angles, so the distance from the head is
  // their hypotenuse and a little more than myDistance.
  EXPECT_NEAR(math::distance(c, head()), std::sqrt(cam->myDistance * cam->myDistance + shoulder * shoulder), 0.02f);
  EXPECT_LT(c.z, hero->transform().position().z - 1.5f) << "behind the hero";
  EXPECT_GT(math::dot(camObj->transform().forward(), Vec3(0, 0, 1)), 0.9f) << "looking the way he faces";

  // States without zoom follow myDistance; in smooth mode the distance gets there over a few frames.
  cam->myDistance = 4;
  // After a single step the smoothed distance has to lie strictly between the old and the new
  // value. A jump straight to 4 would fail the second check.
  cam->smoothMode = true;
  world.step(1);
  float first = cam->wantedDistance();
  EXPECT_GT(first, 2.2f);
  EXPECT_LT(first, 4);
  world.advance(2);
  EXPECT_NEAR(cam->wantedDistance(), 4, 0.05f);
  // With smoothing off, one step has to bring the exact value, hence the comparison without a
  // tolerance.
  cam->smoothMode = false;
  cam->myDistance = 2.5f;
  world.step(1);
  EXPECT_FLOAT_EQ(cam->wantedDistance(), 2.5f);
}

TEST_F(CameraTest, MouseAxesOrbitAndStrafingTurnsTheHero) {
  cam->setLookAngles(0, 10);
  // The axis adds one sensitivity's worth of yaw a step, so ten steps from yaw 0 give ten times
  // xMouseSensitivity. The step after it is zeroed must add no more.
  Input::setAxis(Input::Source::Mouse, "Mouse X", 1);
  world.step(10);
  Input::setAxis(Input::Source::Mouse, "Mouse X", 0);
  world.step(1);
  float yaw = cam->yaw();
  EXPECT_NEAR(yaw, 10 * cam->currentState.xMouseSensitivity, 0.5f);
  EXPECT_NEAR(math::eulerAngles(hero->transform().rotation()).y, yaw, 1) << "strafing: the hero turned too";

  cam->strafing = false;
  Input::setAxis(Input::Source::Mouse, "Mouse X", 1);
  // The camera goes on turning here, while the hero is compared with the yaw saved before strafing
  // was switched off.
  world.step(10);
  EXPECT_NEAR(math::eulerAngles(hero->transform().rotation()).y, yaw, 1) << "not strafing: he stays";

  // Pitch stays within the state's limits.
  Input::setAxis(Input::Source::Mouse, "Mouse Y", -1);
  // Far more steps than the range needs, so the pitch runs into its stop. A negative Mouse Y
  // drives it to the upper limit.
  world.step(200);
  EXPECT_FLOAT_EQ(cam->pitch(), cam->currentState.yMaxLimit);
}

TEST_F(CameraTest, NeverEndsInsideABuildingWhenTheHeroBacksAgainstAWall) {
  GameObject* building = box("building", {0, 10, -6}, {20, 20, 10});  // its face at z = -1
  // He walks towards -z until the building stops him. His centre comes to rest near z = -0.7,
  // which is 0.3 in front of the face at -1.
  ctl->setMoveInput({0, 0, -0.5f});
  hero->transform().setRotation(math::euler(0, 180, 0));
  world.advance(2, 0.02f);
  ctl->setMoveInput({0, 0, 0});
  // An assertion, because the loop below proves nothing unless he really stands at the wall.
  ASSERT_NEAR(hero->transform().position().z, -1 + 0.3f, 0.05f) << "the hero stands with his back to the wall";
  auto* wall = building->getComponent<BoxCollider>();
  // Every view angle that would put the camera into the building.
  for (float yaw : {-60.0f, -30.0f, 0.0f, 20.0f, 45.0f, 70.0f}) {
    for (float pitch : {-20.0f, 0.0f, 15.0f, 40.0f}) {
      cam->setLookAngles(yaw, pitch);
      world.step(3);
      Vec3 c = camObj->transform().position();
      EXPECT_FALSE(wall->containsPoint(c)) << yaw << ", " << pitch;
      RaycastHit hit;
      Vec3 toCam = c - head();
      // The ray ends exactly at the camera, so things beyond it do not count. A hit means that
      // something stands between the head and the camera.
      bool blocked = Physics::raycast(head(), math::normalize(toCam), hit, math::length(toCam));
      EXPECT_FALSE(blocked) << "the hero is in view from " << yaw << ", " << pitch;
      EXPECT_GT(c.z, -1) << yaw << ", " << pitch;
      // Level and straight back is the plainest case of a view shortened by the wall, so the
      // culled flag is required for this pair of angles.
      if (yaw == 0 && pitch == 0) {
        EXPECT_TRUE(cam->culled());
      }
    }
  }
  // Turning the view away from the wall, the camera goes back out to its distance.
  cam->setLookAngles(180, 10);
  world.advance(2);
  EXPECT_FALSE(cam->culled());
  // First the reported distance must match the measured one. The wider margin on the next check
  // leaves room for the shoulder offset, which makes the straight line longer than myDistance.
  EXPECT_NEAR(cam->currentDistance(), math::distance(camObj->transform().position(), head()), 0.01f);
  EXPECT_NEAR(cam->currentDistance(), cam->myDistance, 0.15f);
}

TEST_F(CameraTest, LockOnTurnsTheHeroToTheTargetAndReportsALostTarget) {
  GameObject* enemy = world.createObject("enemy");
  enemy->setTag("Enemy2");
  // This one is 10 m away, about 37 degrees off the view direction. The other is just 5 m away but
  // at the hero's back, so picking the nearest would choose wrongly.
  enemy->transform().setPosition({6, 0, 8});
  GameObject* behind = world.createObject("behind");
  behind->setTag("Enemy2");
  behind->transform().setPosition({0, 0, -5});
  int toggled = 0, lost = 0;
  // Switching on adds 1 and switching off adds 100, so a total of 1 proves a single "on" and no
  // "off".
  cam->onLockOnToggled = [&](bool on) { toggled += on ? 1 : 100; };
  cam->onLockOnLost = [&] { ++lost; };
  cam->setLookAngles(0, 10);
  world.step(1);
  Input::pressButton(Input::Source::Script, "LockOn");
  world.step(1);
  ASSERT_EQ(cam->lockTarget(), enemy) << "the one in view, not the one behind";
  EXPECT_EQ(toggled, 1);
  // One second for the turn. The wanted direction is about (0.6, 0, 0.8), and a dot product above
  // 0.99 means within about 8 degrees of it.
  world.advance(1);
  Vec3 toEnemy = math::normalize(Vec3(6, 0, 8) - hero->transform().position());
  EXPECT_GT(math::dot(hero->transform().forward(), toEnemy), 0.99f);
  // The target vanishes while locked. The camera has to drop it and report the loss once, even
  // though two steps follow.
  world.destroy(enemy);
  world.step(2);
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(cam->lockTarget(), nullptr);
}

TEST_F(CameraTest, ADisabledCameraStaysPut) {
  cam->snap();
  Vec3 before = camObj->transform().position();
  cam->setEnabled(false);
  hero->transform().setPosition({10, 0, 10});
  world.step(5);
  // Compared exactly: the hero is now about 14 m away, so any following at all would show.
  EXPECT_EQ(camObj->transform().position(), before);
  cam->setEnabled(true);
  world.advance(2);
  EXPECT_NEAR(math::distance(camObj->transform().position(), head()), cam->myDistance, 0.15f);
}

}  // namespace
}  // namespace sky
