// The window captures the pointer for mouse look only while no panel of buttons is up (see
// render/app_window.cpp). In the real GamePlay scene that holds: free-mode play shows none, so a click
// captures, and the pause panel is one, so the pointer is freed for its buttons.
#include "gameplay/GamePlayManager.h"
#include "platform/scene.h"
#include "platform/scene/data/scene_data.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "state/GameConstants.h"
#include "support/app_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace sky {
namespace {

namespace fs = std::filesystem;

std::string names(const std::vector<GameObject*>& list) {
  std::string out;
  for (GameObject* o : list) out += " " + o->path();
  return out;
}

TEST(PlayPanels, FreeModePlayShowsNoPanelOfButtonsAndThePauseDoes) {
  const ::sky::test::KeepAppState keep;  // the player's data folder set below, the game's frame-rate cap
  Log::setEcho(false);
  const fs::path home = fs::temp_directory_path() / ("sky_play_panels_" + std::to_string(::getpid()));
  fs::remove_all(home);
  Application::setPersistentDataPath(home.string());
  SettingsStore::open(home.string());
  GameConstants::resetToAppStart();
  scenedata::installProviders();
  {
    World world;
    GameConstants::activeMode = 1;
    ASSERT_TRUE(world.loadSceneNow("GamePlay"));
    world.step(3);
    EXPECT_TRUE(UI::focusCandidates(world).empty()) << "in play:" << names(UI::focusCandidates(world));
    auto* gpm = world.findObjectOfType<GamePlayManager>();
    ASSERT_TRUE(gpm);
    gpm->pauseGame();
    world.step(1);
    EXPECT_FALSE(UI::focusCandidates(world).empty()) << "the pause panel's buttons";
    gpm->resumeGame();
    world.step(1);
    EXPECT_TRUE(UI::focusCandidates(world).empty()) << "play again:" << names(UI::focusCandidates(world));
    world.clear();
  }
  SettingsStore::close();
  GameConstants::resetToAppStart();
  fs::remove_all(home);
}

}  // namespace
}  // namespace sky
