// Pictures of the police response for docs/images: a police chase under five stars, a street walker
// knocked over as a ragdoll, and a garage's cooling ring. Taken only when SKY_POLICE_SHOTS names a folder:
//   SKY_POLICE_SHOTS=docs/images build/test/tests/test_skylash --gtest_filter=PolicePictures.*
#include "enemies/My_AI_Controller.h"
#include "gameplay/GamePlayManager.h"
#include "hero/HeroFollowCamera.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/scene/data/scene_data.h"
#include "platform/ui.h"
#include "render/screenshot.h"
#include "state/GameConstants.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace sky::test {
namespace {

// Loads the whole GamePlay scene, puts the hero and some spawned cars or walkers at fixed places,
// lets the game run for a set time and saves what the camera sees as PNG files. The checks only
// make sure that the scene, the spawns, the fall and the saving worked; nobody compares the
// pixels. Without a target folder the set-up stops before it loads anything.
class PolicePictures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::getenv("SKY_POLICE_SHOTS") ? std::getenv("SKY_POLICE_SHOTS") : "";
    // An empty value counts as unset. Skipping here leaves SetUp at once and the test body does
    // not run, so hero and gpm may stay null.
    if (dir.empty()) GTEST_SKIP() << "set SKY_POLICE_SHOTS to a folder to take the pictures";
    Log::setEcho(false);
    GameConstants::resetToAppStart();
    GameConstants::activeMode = 1;
    scenedata::installProviders();
    ASSERT_TRUE(w.loadSceneNow("GamePlay"));
    hero = w.find("Player");
    gpm = w.findObjectOfType<GamePlayManager>();
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(gpm, nullptr);
    w.step(10);
  }
  void TearDown() override {
    w.clear();
    GameConstants::resetToAppStart();
  }
  void place(const Vec3& at, float yaw) {
    hero->transform().setPositionAndRotation(at, math::euler(0, yaw, 0));
    w.step(40);
  }
  void shot(const std::string& name) {
    std::string error;
    EXPECT_TRUE(render::saveScreenshot(w, dir + "/" + name + ".png", &error, 1280, 720)) << error;
  }

  World w;
  std::string dir;
  GameObject* hero = nullptr;
  GamePlayManager* gpm = nullptr;
};

TEST_F(PolicePictures, AChaseUnderFiveStars) {
  place({100, 0, 49.5f}, 90);
  gpm->set5Stars();
  GameObject* system = w.findWithTag("system");
  // The cars start 50 and 65 m ahead of the hero on the x axis and face back towards him.
  GameObject* car = Templates::spawn("PoliceChaseCar", {150, 2, 53.2f}, math::euler(0, -90, 0), &system->transform());
  Templates::spawn("SwatCar", {165, 2, 56.8f}, math::euler(0, -90, 0), &system->transform());
  ASSERT_NE(car, nullptr);
  w.advance(1.6f);
  shot("police_chase");
  // The second picture is taken 5.6 s after the spawn.
  w.advance(4);
  shot("police_officers_out");
}

TEST_F(PolicePictures, AWalkerKnockedOverByACar) {
  if (GameObject* traffic = w.find("TrafficManager")) traffic->setActive(false);
  place({121, 0, 47}, 0);
  GameObject* walker = Templates::spawn("StreetWalker", {120, 0, 53.2f}, math::euler(0, 180, 0));
  ASSERT_NE(walker, nullptr);
  w.step(5);
  GameObject* car = Templates::spawn("Car", {92, 0.4f, 53.2f}, math::euler(0, 90, 0));
  ASSERT_NE(car, nullptr);
  w.step(1);
  // The walker is 28 m away, so at a steady 15 m/s the car needs about 1.9 s.
  car->getComponent<Rigidbody>()->setVelocity({15, 0, 0});
  // The follow camera would move the view away from the place set below.
  if (auto* follow = w.findObjectOfType<HeroFollowCamera>()) follow->setEnabled(false);
  GameObject* cam = w.find("MainCamera");
  cam->transform().setPosition({116, 2.4f, 43});
  cam->transform().lookAt(Vec3(121, 0.8f, 53.2f));
  auto* ai = walker->getComponent<My_AI_Controller>();
  // Stops at the first frame of the fall, so the picture times count from the knock.
  for (int i = 0; i < 90 && !ai->fallen(); ++i) w.step(1);
  ASSERT_TRUE(ai->fallen());
  auto* rig = walker->getComponentInChildren<FigureRig>(true);
  ASSERT_NE(rig, nullptr);
  // Close by, looking at the body as it flies and where it lies.
  auto lookAtBody = [&](float back) {
    // Read anew on each call, because the body moves between the two pictures.
    const Vec3 hips = rig->part(FigureJoint::Hips)->position();
    cam->transform().setPosition(hips + Vec3(-1.5f, 1.6f, -back));
    cam->transform().lookAt(hips + Vec3(0, 0.2f, 0));
  };
  w.advance(0.2f);
  lookAtBody(6);
  shot("ragdoll_fall");
  w.advance(2.5f);
  lookAtBody(3.5f);
  shot("ragdoll_down");
}

TEST_F(PolicePictures, TheCoolingRingInAGarage) {
  place({-180, 0, -110}, -90);
  gpm->set5Stars();
  // Four of the ten seconds leave the ring partly filled.
  w.advance(4, 0.02f);
  shot("garage_cooling_ring");
}

}  // namespace
}  // namespace sky::test
