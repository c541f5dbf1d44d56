// The parked cars of the gameplay city, with the real scene: every one is a wreckable car, and a wreck
// there burns and counts. With SKY_WEAPON_SHOTS naming a folder it also takes the pictures for
// docs/images:
//   SKY_WEAPON_SHOTS=docs/images build/dbg/tests/test_weapons --gtest_filter=CityCars.*
#include "platform/input.h"
#include "platform/scene/data/scene_data.h"
#include "platform/ui.h"
#include "render/screenshot.h"
#include "weapon_world.h"
#include "support/app_state.h"

#include <cstdlib>

namespace sky::test {
namespace {

class CityCars : public ::testing::Test {
  ::sky::test::KeepAppState keepAppState_;  // puts back the game's frame-rate cap

 protected:
  void SetUp() override {
    Log::setEcho(false);
    Input::reset();
    GameConstants::resetToAppStart();
    GameConstants::activeMode = 2;
    GameConstants::activeLevel = 1;
    GameConstants::activeCharacter = 2;
    SceneManager::clearRegistry();
    Templates::clearRegistry();
    scenedata::installProviders();
    ASSERT_TRUE(w.loadSceneNow("GamePlay"));
    w.step(10);
    if (GameObject* ok = w.find("OkBtn"))
      if (auto* b = ok->getComponent<Button>()) b->click();
    w.step(2);
  }
  void TearDown() override {
    w.clear();
    Input::reset();
    SceneManager::clearRegistry();
    Templates::clearRegistry();
    GameConstants::resetToAppStart();
  }
  // The parked car nearest to a point.
  DestructibleVehicle* nearestCar(const Vec3& p) {
    DestructibleVehicle* best = nullptr;
    for (DestructibleVehicle* v : w.findObjectsOfType<DestructibleVehicle>())
      if (!best || math::distance(v->transform().position(), p) < math::distance(best->transform().position(), p))
        best = v;
    return best;
  }
  World w;
};

TEST_F(CityCars, EveryParkedCarIsAWreckableCarAndAWreckCounts) {
  std::vector<DestructibleVehicle*> cars = w.findObjectsOfType<DestructibleVehicle>();
  ASSERT_GT(cars.size(), 30u);
  for (DestructibleVehicle* v : cars) {
    EXPECT_TRUE(v->gameObject().compareTag("Vehicle"));
    ASSERT_TRUE(v->fire);
    EXPECT_FALSE(v->fire->activeSelf());
  }
  GameObject* hero = w.find("Player");
  DestructibleVehicle* car = nearestCar(hero->transform().position());
  Ref<GameObject> ref = &car->gameObject();
  car->explodeMissile();
  w.step(3);
  EXPECT_EQ(GameConstants::civilianDeadCount, 1);
  EXPECT_EQ(GameConstants::carDestructionCount, 1);
  EXPECT_TRUE(car->fire->activeInHierarchy());
  w.advance(3.2f);
  EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(w.findObjectsOfType<DestructibleVehicle>().size(), cars.size() - 1);
}

TEST_F(CityCars, PictureOfABurningCar) {
  const char* dirEnv = std::getenv("SKY_WEAPON_SHOTS");
  if (!dirEnv || !*dirEnv) GTEST_SKIP() << "set SKY_WEAPON_SHOTS to a folder to take the picture";
  GameObject* hero = w.find("Player");
  DestructibleVehicle* car = nearestCar(hero->transform().position());
  car->explodeMissile();
  w.advance(0.8f);
  // Look at the wreck from the sidewalk, a little above it.
  Camera* cam = Camera::main(w);
  ASSERT_NE(cam, nullptr);
  for (const auto& c : cam->gameObject().components())
    if (dynamic_cast<Behaviour*>(c.get())) c->setEnabled(false);
  Vec3 at = car->transform().position();
  cam->transform().setPosition(at + car->transform().right() * 9.0f + Vec3(0, 3.5f, 0) - car->transform().forward() * 4.0f);
  cam->transform().lookAt(at + Vec3(0, 1.5f, 0));
  w.step(2);
  if (GameObject* dialog = w.find("MissionDialog")) dialog->setActive(false);
  w.step(1);
  std::string error;
  EXPECT_TRUE(render::saveScreenshot(w, std::string(dirEnv) + "/weapons_burning_car.png", &error, 1280, 720))
      << error;
}

}  // namespace
}  // namespace sky::test
