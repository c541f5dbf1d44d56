// The follow camera's game additions: the hero turns with the view only while strafing is allowed, and
// the settings sliders set the look sensitivity and the distance of states without zoom.
#include "hero/HeroFollowCamera.h"
#include "hero_world.h"

namespace sky::test {
namespace {

// Steps a small world in which a HeroFollowCamera follows the hero, and reads back the hero's yaw
// and the camera's distance. Tests feed it through look angles, sliders, GameConstants::isStafing
// and the animator's flags, then step the world so that the change can take effect. Slider values
// are followed by a call to the camera's matching set method before anything is checked.
class FollowWorld : public HeroWorld {
 protected:
  void SetUp() override {
    HeroWorld::SetUp();
    ground();
    makeHero({0, 0, 0});
    follow = camObj->addComponent<HeroFollowCamera>();
    follow->target = hero;
    for (Ref<Slider>* s : {&follow->mouseXSlider, &follow->mouseYSlider, &follow->distanceSlider}) {
      GameObject* o = make("slider", {0, 0, 0});
      auto* slider = o->addComponent<Slider>();
      // The largest value a test sets is 7, so a range up to 10 holds them all.
      slider->maxValue = 10;
      *s = slider;
    }
    steps(3);
  }
  float heroYaw() const { return hero->transform().eulerAngles().y; }
  HeroFollowCamera* follow = nullptr;
};

TEST_F(FollowWorld, HeroTurnsWithTheViewOnlyWhileStrafing) {
  GameConstants::isStafing = true;
  follow->setLookAngles(60, 10);
  steps(1);
  // deltaAngle compares around the circle, so a yaw of 60 and one of -300 count as equal.
  EXPECT_NEAR(math::deltaAngle(heroYaw(), 60), 0, 0.5f);
  GameConstants::isStafing = false;  // flying, on a wall, in a car
  follow->setLookAngles(150, 10);
  steps(3);
  // The view is at 150 by now; a hero who still followed it would be 90 degrees off.
  EXPECT_NEAR(math::deltaAngle(heroYaw(), 60), 0, 0.5f);
  GameConstants::isStafing = true;
  steps(1);
  EXPECT_NEAR(math::deltaAngle(heroYaw(), 150), 0, 0.5f);
}

TEST_F(FollowWorld, DistanceSliderSetsTheDistanceOfStatesWithoutZoom) {
  ASSERT_FALSE(follow->currentState.useZoom);
  follow->distanceSlider->setValue(4);
  follow->setCamDistance();
  EXPECT_FLOAT_EQ(follow->myDistance, 4);
  seconds(1);
  EXPECT_NEAR(follow->currentDistance(), 4, 0.05f);
}

TEST_F(FollowWorld, SmoothModeApproachesTheNewDistance) {
  follow->smoothMode = true;
  follow->currentState.smoothDamp = 2;
  follow->distanceSlider->setValue(6);
  follow->setCamDistance();
  steps(1);
  // A jump would read 6 after this single 0.02 s step.
  EXPECT_LT(follow->currentDistance(), 5);
  seconds(4);
  EXPECT_NEAR(follow->currentDistance(), 6, 0.05f);
}

TEST_F(FollowWorld, LookSlidersSetTheCurrentStateSensitivity) {
  follow->mouseXSlider->setValue(7);
  follow->mouseYSlider->setValue(1.5f);
  follow->setXMouse();
  follow->setYMouse();
  EXPECT_FLOAT_EQ(follow->currentState.xMouseSensitivity, 7);
  // The two sliders hold different values, so swapped axes would fail.
  EXPECT_FLOAT_EQ(follow->currentState.yMouseSensitivity, 1.5f);
}

}  // namespace
}  // namespace sky::test

namespace sky::test {
namespace {

TEST_F(FollowWorld, CameraEasesBackWhileTheHeroCrawlsAndReturnsAfter) {
  seconds(1);
  float onFoot = follow->currentDistance();
  EXPECT_NEAR(onFoot, follow->myDistance, 0.05f);
  anim->setBool("crawl", true);
  steps(2);
  EXPECT_LT(follow->currentDistance(), onFoot + 0.5f);  // eases, no jump
  seconds(1);
  EXPECT_NEAR(follow->currentDistance(), follow->wallDistance, 0.05f);
  anim->setBool("crawl", false);
  seconds(1);
  EXPECT_NEAR(follow->currentDistance(), follow->myDistance, 0.05f);
  // Crawl is already off, so fly alone has to move the camera back.
  anim->setBool("fly", true);  // flying along the rope too
  seconds(1);
  EXPECT_NEAR(follow->currentDistance(), follow->wallDistance, 0.05f);
}

}  // namespace
}  // namespace sky::test
