// The windowed game on SDL's offscreen driver, walked through the menus with keyboard events only: the
// events go into SDL's own queue and through the window's event handling, as a player's keys would.
#include "platform/render_components.h"
#include "platform/scene.h"
#include "platform/scene/data/scene_data.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "render/app_window.h"
#include "render/gl_context.h"
#include "state/GameConstants.h"
#include "support/app_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace sky {
namespace {

namespace fs = std::filesystem;

// Presses keys one after another, each once the game shows what it waits for; survives scene changes.
class KeyWalker : public EngineSystem {
 public:
  struct Step {
    std::string waitFor;  // an object path that must be shown (and stay shown a moment), or "scene:NAME"
    const char* key;
  };
  std::vector<Step> steps;
  size_t next = 0;
  std::vector<std::string> seen;  // scenes in the order they were reached
  double readySince = -1;

  void update(World& w, float) override {
    if (seen.empty() || seen.back() != w.sceneName()) seen.push_back(w.sceneName());
    if (keyUpDue_) {
      push(SDL_KEYUP, keyUpDue_);
      keyUpDue_ = nullptr;
      return;
    }
    if (next >= steps.size()) {
      Application::quit();
      return;
    }
    const Step& s = steps[next];
    const bool ready = s.waitFor.rfind("scene:", 0) == 0 ? w.sceneName() == s.waitFor.substr(6) : shown(w, s.waitFor);
    const double now = w.time().unscaledTime;
    if (!ready) {
      readySince = -1;
      return;
    }
    if (readySince < 0) readySince = now;
    if (now - readySince < 0.3) return;  // as a player would: a moment to look
    push(SDL_KEYDOWN, s.key);
    keyUpDue_ = s.key;
    readySince = -1;
    ++next;
  }

 private:
  static bool shown(World& w, const std::string& path) {
    GameObject* o = w.find(path, true);
    return o && o->activeInHierarchy();
  }
  static void push(Uint32 type, const char* key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = SDL_GetScancodeFromName(key);
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  }
  const char* keyUpDue_ = nullptr;
};

TEST(KeyboardWalk, PrivacyMenusALevelPauseSettingsAndHomeWithTheKeyboardOnly) {
  const ::sky::test::KeepAppState keep;  // the player's data folder set below, the game's frame-rate cap
  if (!render::noDisplay()) GTEST_SKIP() << "a display is present; this test only uses the offscreen driver";
  Log::setEcho(false);
  const fs::path home = fs::temp_directory_path() / ("skylash-keyboard-walk-" + std::to_string(::getpid()));
  fs::remove_all(home);
  Application::setPersistentDataPath(home.string());
  SettingsStore::open(home.string());
  GameConstants::resetToAppStart();
  scenedata::installProviders();

  World w;
  auto& walker = w.system<KeyWalker>();
  walker.steps = {
      {"Canvas/PrivacyPanel", "Return"},          // shows the focus on Accept
      {"Canvas/PrivacyPanel", "Return"},          // accepts
      {"Canvas/DailyReward", "Return"},           // claims day 1
      {"Canvas/MainPanel/Play", "Return"},        // Play
      {"AdOverlay/Fullscreen", "Return"},         // closes the advert shown over the loading screen
      {"Canvas/Story", "Return"},                 // story mode
      {"scene:LevelSelection", "Right"},          // level 2
      {"scene:LevelSelection", "Return"},         // locked
      {"Canvas/LockedPanel", "Escape"},           // closes the message
      {"Canvas/Levels/Level1", "Left"},           // level 1
      {"Canvas/Levels/Level1", "Return"},         // plays it
      {"scene:GamePlay", "Escape"},               // pauses
      {"Panels/PausePanel", "Down"},
      {"Panels/PausePanel", "Down"},
      {"Panels/PausePanel", "Down"},              // Settings
      {"Panels/PausePanel", "Return"},
      {"SettingsCanvas/Settings", "Escape"},      // back to the pause menu
      {"Panels/PausePanel", "Down"},
      {"Panels/PausePanel", "Down"},              // Main Menu
      {"Panels/PausePanel", "Return"},
      {"scene:MainMenu", "Escape"},               // the exit question
      {"Canvas/ExitPanel", "Return"},             // No, stay (the focus starts there)
  };
  ASSERT_TRUE(w.loadSceneNow("MainMenu"));
  Application::setTargetFrameRate(0);
  render::WindowOptions opt;
  opt.quitAfterSeconds = 240;  // a safety net only
  int rc = render::runWindowed(w, opt);
  if (rc != 0) GTEST_SKIP() << "no GL ES 3 context here";

  EXPECT_EQ(walker.next, walker.steps.size()) << "stuck before step " << walker.next;
  EXPECT_EQ(walker.seen, (std::vector<std::string>{"MainMenu", "ModeSelection", "LevelSelection", "GamePlay", "MainMenu"}));
  EXPECT_EQ(SettingsStore::getInt(GameConstants::privacy), 1);
  EXPECT_EQ(SettingsStore::getInt(GameConstants::currency), 100);
  EXPECT_EQ(GameConstants::activeMode, 2);
  EXPECT_EQ(GameConstants::activeLevel, 1);
  GameObject* exitPanel = w.find("Canvas/ExitPanel", true);
  ASSERT_TRUE(exitPanel);
  EXPECT_FALSE(exitPanel->activeSelf());  // "No" kept the player in the game
  EXPECT_FALSE(Application::quitRequested() && walker.next < walker.steps.size());
  Application::clearQuit();
  w.clear();
  SettingsStore::close();
  GameConstants::resetToAppStart();
  fs::remove_all(home);
}

}  // namespace
}  // namespace sky
