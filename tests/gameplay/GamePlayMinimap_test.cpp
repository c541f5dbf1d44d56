// The minimap in the real GamePlay scene: painted from the city, the hero at its centre, the mission givers
// on the full map, M and Escape opening and closing it without pausing, a tap on the round map (not on the
// corners of its square) opening it, a pause and the hero's death closing it, hidden in the story mode.
#include "platform/input.h"
#include "platform/kits/minimap/minimap.h"
#include "platform/render_components.h"
#include "platform/scene.h"
#include "platform/scene/data/scene_data.h"
#include "platform/settings_store.h"
#include "state/GameConstants.h"
#include "support/app_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

namespace sky {
namespace {

class GamePlayMinimap : public ::testing::Test {
  ::sky::test::KeepAppState keepAppState_;  // puts back the player's data folder set below, the game's frame-rate cap

 protected:
  void SetUp() override {
    Log::setEcho(false);
    home = std::filesystem::temp_directory_path() / ("sky_gameplay_minimap_" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    Application::setPersistentDataPath(home.string());
    SettingsStore::open(home.string());
    GameConstants::resetToAppStart();
    scenedata::installProviders();
    Input::reset();
    UI::setScreenSize(1280, 720);
  }
  void TearDown() override {
    world.clear();
    SettingsStore::close();
    Input::reset();
    GameConstants::resetToAppStart();
    std::filesystem::remove_all(home);
  }
  void key(const char* k) {
    Input::setKey(k, true);
    world.step(1);
    Input::setKey(k, false);
    world.step(1);
  }
  bool shown(const char* path) {
    GameObject* o = world.find(path, true);
    return o && o->activeInHierarchy();
  }
  // Shown marker widgets under a layer by icon shape, with their places.
  std::vector<std::pair<std::string, Vec2>> markers(const char* layerPath) {
    std::vector<std::pair<std::string, Vec2>> out;
    GameObject* layer = world.find(layerPath, true);
    if (!layer) return out;
    for (Transform* t : layer->transform().children()) {
      GameObject& o = t->gameObject();
      if (!o.activeSelf() || o.name().rfind("Marker", 0) != 0) continue;
      out.emplace_back(o.transform().children().front()->gameObject().getComponent<Image>()->icon,
                       o.getComponent<UIRect>()->position);
    }
    return out;
  }
  int count(const std::vector<std::pair<std::string, Vec2>>& list, const std::string& shape) {
    int n = 0;
    for (auto& m : list) n += m.first == shape;
    return n;
  }

  std::filesystem::path home;
  World world;
};

TEST_F(GamePlayMinimap, FreeModeShowsTheCityAndItsMarkersAndMAndEscapeOpenAndCloseTheFullMap) {
  GameConstants::activeMode = 1;
  ASSERT_TRUE(world.loadSceneNow("GamePlay"));
  world.advance(1.0f);
  ASSERT_TRUE(shown("Canvas/Minimap"));
  auto* map = world.find("Canvas/Minimap")->getComponent<Minimap>();
  ASSERT_TRUE(map);
  auto* image = world.find("Canvas/Minimap/Map")->getComponent<RawImage>();
  ASSERT_TRUE(image->picture);
  EXPECT_GE(image->picture->width, 512);

  // The hero is at the round map's centre, his arrow on top of everything else.
  auto round = markers("Canvas/Minimap");
  ASSERT_FALSE(round.empty());
  EXPECT_EQ(round.back().first, "arrow");
  EXPECT_NEAR(glm::length(round.back().second), 0, 0.01f);

  EXPECT_FALSE(shown("MapCanvas"));
  key("M");
  EXPECT_TRUE(shown("MapCanvas"));
  EXPECT_EQ(Time::timeScale(), 1);  // the game goes on under the map
  // The seven mission givers of the free mode are all on the full map, and so is the hero.
  auto full = markers("MapCanvas/Map");
  EXPECT_EQ(count(full, "alert"), 7);
  EXPECT_EQ(count(full, "arrow"), 1);

  key("Escape");  // the back key closes the map and does not pause the game
  EXPECT_FALSE(shown("MapCanvas"));
  world.step(2);
  EXPECT_FALSE(shown("Panels/PausePanel"));
  EXPECT_EQ(Time::timeScale(), 1);
  key("Escape");  // with the map closed it pauses as before
  EXPECT_TRUE(shown("Panels/PausePanel"));
}

TEST_F(GamePlayMinimap, ATapOnTheRoundMapNotOnItsCornersOpensItAndAPauseClosesIt) {
  GameConstants::activeMode = 1;
  ASSERT_TRUE(world.loadSceneNow("GamePlay"));
  world.advance(0.5f);
  const Rect round = UI::rectOf(*world.find("Canvas/Minimap"));
  auto tapAt = [&](Vec2 layoutPx) {
    const Vec2 p = UI::toWindow(layoutPx);
    UI::pointerDown(1, p);
    UI::pointerUp(1, p);
    world.step(1);
  };
  // The corners of its square are the game's view (a look drag), not the map.
  tapAt({round.max.x - 6, round.max.y - 6});
  tapAt({round.min.x + 6, round.min.y + 6});
  EXPECT_FALSE(shown("MapCanvas"));
  tapAt(round.center() + Vec2(0, round.size().y * 0.45f));  // inside the rim
  ASSERT_TRUE(shown("MapCanvas"));

  key("P");  // paused with the map open: the pause panel is what shows
  EXPECT_EQ(Time::timeScale(), 0);
  EXPECT_FALSE(shown("MapCanvas"));
  EXPECT_TRUE(shown("Panels/PausePanel"));
  key("M");  // and the map does not open over it
  EXPECT_FALSE(shown("MapCanvas"));
  EXPECT_TRUE(shown("Panels/PausePanel"));
}

TEST_F(GamePlayMinimap, TheHerosDeathClosesTheMapForTheFailCameraAndItStaysShut) {
  GameConstants::activeMode = 1;
  ASSERT_TRUE(world.loadSceneNow("GamePlay"));
  world.advance(0.5f);
  key("M");
  ASSERT_TRUE(shown("MapCanvas"));
  GameConstants::isLevelFail = true;  // the hero dies: "Game Over" a second later, the fail camera after one more
  world.advance(1.5f);
  EXPECT_TRUE(shown("MapCanvas")) << "still his to look at until the play is over";
  world.advance(1.0f);
  EXPECT_TRUE(shown("FailCamera"));
  EXPECT_FALSE(shown("MapCanvas"));
  key("M");
  EXPECT_FALSE(shown("MapCanvas"));
  world.advance(3.5f);
  EXPECT_TRUE(shown("Panels/LevelFailPanel"));
  EXPECT_FALSE(shown("MapCanvas"));
}

TEST_F(GamePlayMinimap, AFarJobPickUpStaysOnTheRoundMapsRimTowardsIt) {
  GameConstants::activeMode = 1;
  ASSERT_TRUE(world.loadSceneNow("GamePlay"));
  world.advance(0.5f);
  GameObject* hero = world.find("Player");
  ASSERT_TRUE(hero);
  GameObject* mini = world.find("Canvas/Minimap");
  const float radius = UI::rectOf(*mini).size().y * 0.5f / UI::scaleOf(*mini);
  // The pick-ups of every side job, 250 m from the hero: far beyond the round map's 130 m.
  for (const char* kind : {"TaxiPassenger", "BusPassenger", "InjuredCivilian", "PoliceOfficer", "Garbage"}) {
    SCOPED_TRACE(kind);
    const Vec3 at = hero->transform().position() + Vec3(250, 0, 0);
    GameObject* pickUp = Templates::spawn(kind, at, math::identity());
    ASSERT_TRUE(pickUp);
    world.step(2);
    auto round = markers("Canvas/Minimap");
    ASSERT_EQ(count(round, "person"), 1) << "the waiting pick-up is on the map";
    for (auto& [shape, pos] : round)
      if (shape == "person") {
        EXPECT_GT(glm::length(pos), radius * 0.75f) << "on the rim";
        EXPECT_LE(glm::length(pos), radius);
        // Towards it: the map turns with the camera, so compare with the camera's heading.
        Camera* cam = Camera::main(world);
        ASSERT_TRUE(cam);
        const Vec3 f = cam->transform().forward();
        const float yaw = std::atan2(f.x, f.z);
        const Vec2 expected = glm::normalize(Vec2(std::cos(yaw), std::sin(yaw)));  // east, turned by the view
        EXPECT_GT(glm::dot(glm::normalize(pos), expected), 0.98f);
      }
    world.destroy(pickUp);
    world.step(2);
  }
}

TEST_F(GamePlayMinimap, TheFullMapHidesTheHelicoptersAndTheTanksControlsWhileItIsOpen) {
  GameConstants::activeMode = 1;
  ASSERT_TRUE(world.loadSceneNow("GamePlay"));
  world.advance(0.5f);
  struct Case {
    bool heli, tank;
  };
  for (Case c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
    GameConstants::isHeli = c.heli;
    GameConstants::isTank = c.tank;
    world.find("HeliCanvas", true)->setActive(c.heli);
    world.find("TankCanvas", true)->setActive(c.tank);
    key("M");
    ASSERT_TRUE(shown("MapCanvas"));
    EXPECT_FALSE(shown("HeliCanvas"));
    EXPECT_FALSE(shown("TankCanvas"));
    key("M");
    EXPECT_EQ(shown("HeliCanvas"), c.heli);
    EXPECT_EQ(shown("TankCanvas"), c.tank);
  }
}

TEST_F(GamePlayMinimap, TheStoryModeHidesTheMinimapAndMOpensNothing) {
  GameConstants::activeMode = 2;
  GameConstants::activeLevel = 2;
  ASSERT_TRUE(world.loadSceneNow("GamePlay"));
  world.advance(1.0f);
  EXPECT_FALSE(shown("Canvas/Minimap"));
  key("M");
  EXPECT_FALSE(shown("MapCanvas"));
}

}  // namespace
}  // namespace sky
