// Pictures of the rope in story level 3 for docs/images: the rope flight to the Shanti Building, the
// wall crawl, and a swing over the street. Taken only when SKY_HERO_SHOTS names a folder, e.g.
//   SKY_HERO_SHOTS=docs/images build/dbg/tests/test_hero --gtest_filter=HeroPictures.*
#include "hero/GrapplingHook.h"
#include "hero/HeroFollowCamera.h"
#include "platform/input.h"
#include "platform/scene/data/scene_data.h"
#include "platform/ui.h"
#include "render/screenshot.h"
#include "state/GameConstants.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace sky::test {
namespace {

class HeroPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::getenv("SKY_HERO_SHOTS") ? std::getenv("SKY_HERO_SHOTS") : "";
    if (dir.empty()) GTEST_SKIP() << "set SKY_HERO_SHOTS to a folder to take the pictures";
    Log::setEcho(false);
    Input::reset();
    GameConstants::resetToAppStart();
    GameConstants::activeMode = 2;
    GameConstants::activeLevel = 3;
    scenedata::installProviders();
    ASSERT_TRUE(w.loadSceneNow("GamePlay"));
    hero = w.find("Player");
    ASSERT_NE(hero, nullptr);
    hook = hero->getComponent<GrapplingHook>();
    ASSERT_NE(hook, nullptr);
    w.step(15);
    // The level's mission dialog opens at the start; read, close it.
    if (GameObject* ok = w.find("Panels/MissionDialog/Box/OkBtn"))
      if (auto* b = ok->getComponent<Button>()) b->click();
    w.step(5);
  }
  void TearDown() override {
    w.clear();
    Input::reset();
    GameConstants::resetToAppStart();
  }
  void frames(int n) { w.step(n, 1.0f / 30); }
  void shot(const std::string& name) {
    std::string error;
    EXPECT_TRUE(render::saveScreenshot(w, dir + "/" + name + ".png", &error, 1280, 720)) << error;
  }
  void axis(const char* name, float v) { Input::setAxis(Input::Source::Script, name, v); }

  World w;
  std::string dir;
  GameObject* hero = nullptr;
  GrapplingHook* hook = nullptr;
};

TEST_F(HeroPictures, RopeFlightWallCrawlAndSwing) {
  // Look up at the Shanti Building and shoot the rope.
  axis("Mouse Y", 1);
  frames(24);
  axis("Mouse Y", 0);
  Input::pressButton(Input::Source::Script, "grab");
  frames(1);
  ASSERT_TRUE(hook->isSwinging);
  frames(16);
  ASSERT_TRUE(hook->isFlying);
  // Look round to the side while he flies, to see him on the rope.
  axis("Mouse X", -0.6f);
  axis("Mouse Y", -1);
  frames(26);
  axis("Mouse X", 0);
  axis("Mouse Y", 0);
  shot("rope_flight");
  for (int i = 0; i < 300 && hook->isFlying; ++i) frames(1);
  ASSERT_TRUE(hook->flyCheck);
  // Crawl up a few floors, looking along the wall.
  axis("Mouse Y", -1);
  frames(12);
  axis("Mouse Y", 0);
  axis("Mouse Y1", 1);
  axis("Mouse X1", 0.35f);
  frames(75);
  shot("rope_crawl");
  axis("Mouse Y1", 0);
  axis("Mouse X1", 0);

  // Off the wall, high over the plaza: swing while in the air.
  GameConstants::resetGrapling = true;
  frames(2);
  GameConstants::resetGrapling = false;
  hero->transform().setPositionAndRotation({96, 40, 70}, math::euler(0, 200, 0));
  frames(3);
  GameObject* swing = w.find("PlayerCanvas/SwingBtn");
  ASSERT_NE(swing, nullptr);
  ASSERT_TRUE(swing->activeInHierarchy());
  swing->getComponent<Button>()->onPress.front().run();
  frames(35);
  shot("rope_swing");
  swing->getComponent<Button>()->onRelease.front().run();
}

}  // namespace
}  // namespace sky::test
