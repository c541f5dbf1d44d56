// The keys a person uses in the real GamePlay scene: P pauses, Enter resumes; with the developer keys
// (the window's --dev) K counts an enemy.
#include "gameplay/DeveloperKeys.h"
#include "gameplay/GamePlayManager.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/scene/data/scene_data.h"
#include "platform/settings_store.h"
#include "state/GameConstants.h"
#include "support/app_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace sky {
namespace {

TEST(GamePlayKeys, PauseResumeAndCompleteLevel1ByKeyboard) {
  const ::sky::test::KeepAppState keep;  // the player's data folder set below, the game's frame-rate cap
  Log::setEcho(false);
  namespace fs = std::filesystem;
  const fs::path home = fs::temp_directory_path() / ("sky_gameplay_keys_" + std::to_string(::getpid()));
  fs::remove_all(home);
  Application::setPersistentDataPath(home.string());
  SettingsStore::open(home.string());
  GameConstants::resetToAppStart();
  scenedata::installProviders();
  Input::reset();
  World world;
  GameConstants::activeMode = 2;
  GameConstants::activeLevel = 1;
  ASSERT_TRUE(world.loadSceneNow("GamePlay"));
  // The shipped scene has no developer keys; the windowed game adds them with --dev.
  EXPECT_EQ(world.findObjectOfType<DeveloperKeys>(true), nullptr);
  world.createObject("DeveloperKeys")->addComponent<DeveloperKeys>();
  world.advance(0.5f);
  auto tap = [&](const char* key) {
    Input::setKey(key, true);
    world.step(1);
    Input::setKey(key, false);
    world.step(1);
  };
  auto shown = [&](const char* path) {
    GameObject* o = world.find(path, true);
    return o && o->activeInHierarchy();
  };
  tap("Return");  // closes the mission dialog
  world.advance(1.5f);
  EXPECT_FALSE(shown("Panels/MissionDialog"));
  tap("P");
  EXPECT_TRUE(shown("Panels/PausePanel"));
  EXPECT_EQ(Time::timeScale(), 0);
  tap("K");  // the developer key does nothing while paused
  EXPECT_EQ(GameConstants::enemyDeadCount, 0);
  tap("Return");
  EXPECT_FALSE(shown("Panels/PausePanel"));
  EXPECT_EQ(Time::timeScale(), 1);
  tap("K");
  tap("K");
  world.advance(1.2f);
  EXPECT_TRUE(shown("Panels/LevelCompletePanel"));
  EXPECT_EQ(SettingsStore::getInt(GameConstants::currency, 0), 200);
  world.clear();
  SettingsStore::close();
  Input::reset();
  GameConstants::resetToAppStart();
  fs::remove_all(home);
}

}  // namespace
}  // namespace sky
