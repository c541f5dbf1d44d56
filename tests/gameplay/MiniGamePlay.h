// A small gameplay scene built in code for the controller's unit tests: the controller and level loader
// with every panel, button, text and point they use, registered as the scene "GamePlay" (so that retry
// and next level reload it) beside empty "MainMenu" and "LevelSelection" scenes.
#pragma once

#include "gameplay/AutoMoveAndRotate.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/LevelManager.h"
#include "missions/DialogScript.h"
#include "platform/ads.h"
#include "platform/analytics.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/kits/character/health_controller.h"
#include "platform/scene.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "state/GameConstants.h"
#include "state/Timer.h"
#include "weapons/MyLookAt.h"
#include "support/app_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace sky::testing {

// Makes an object below the parent, or at the root when the parent is null. The nesting gives the
// paths the tests look up, such as Canvas/MissionDialog/Text, so a renamed or moved object breaks
// them.
inline GameObject* child(World& w, const char* name, GameObject* parent, bool active = true) {
  GameObject* o = w.createObject(name, parent ? &parent->transform() : nullptr);
  if (!active) o->setActive(false);
  return o;
}

// Returns the Text and not its object, since the controller's fields take the component.
inline Text* textObject(World& w, const char* name, GameObject* parent, bool active = true) {
  GameObject* o = child(w, name, parent, active);
  return o->addComponent<Text>();
}

inline GameObject* buttonObject(World& w, const char* name, GameObject* parent, bool active = true) {
  GameObject* o = child(w, name, parent, active);
  o->addComponent<Button>();
  return o;
}

// Builds the scene, with mission givers "Giver0".."Giver<n-1>" (each with a marker) for the free mode to copy.
inline void buildMiniGamePlay(World& w, int giverCount) {
  w.beginConstruction();
  GameObject* controller = child(w, "GameController", nullptr);
  auto* gpm = controller->addComponent<GamePlayManager>();
  auto* lm = controller->addComponent<LevelManager>();
  // The controller and the loader need each other, so both links are set before construction ends.
  gpm->lm = lm;
  lm->gpm = gpm;

  GameObject* hero = child(w, "Player", nullptr);
  hero->setTag("Player");
  auto* animator = hero->addComponent<Animator>();
  // The default of 1 makes the hero start on the ground.
  animator->addParameter("IsGrounded", AnimatorParameterType::Bool, 1);
  hero->addComponent<HealthController>();
  gpm->player = hero;

  GameObject* cam = child(w, "MainCamera", nullptr);
  gpm->mainCam = cam;
  // The fail and store cameras start inactive, leaving only the main camera on.
  GameObject* failCam = child(w, "FailCamera", nullptr, false);
  failCam->addComponent<AutoMoveAndRotate>()->rotateDegreesPerSecond = {0, 20, 0};
  gpm->failCam = failCam;
  gpm->storeCam = child(w, "StoreCamera", nullptr, false);

  GameObject* canvas = child(w, "Canvas", nullptr);
  canvas->addComponent<Canvas>();
  gpm->mainCanvas = canvas;
  gpm->crosshair = child(w, "Crosshair", canvas);
  // The swing and the four power buttons start hidden, so a power button seen in a test was
  // switched on by the set-up.
  gpm->swingBtn = buttonObject(w, "SwingBtn", canvas, false);
  gpm->jumpBtn = buttonObject(w, "JumpBtn", canvas);
  gpm->airThrowBtn = buttonObject(w, "AirThrowBtn", canvas, false);
  gpm->haduKinBtn = buttonObject(w, "HaduKinBtn", canvas, false);
  gpm->fireFromAboveBtn = buttonObject(w, "FireFromAboveBtn", canvas, false);
  gpm->electroKinBtn = buttonObject(w, "ElectroKinBtn", canvas, false);
  gpm->playerCurrency = textObject(w, "Coins", canvas);
  // Starts shown: the story set-up has to hide it, and the free mode leaves it as it is.
  gpm->minimap = child(w, "Minimap", canvas);
  gpm->objectiveTxt = textObject(w, "Objective", canvas, false);
  gpm->jobTxt = textObject(w, "JobText", canvas, false);
  GameObject* jobTimer = child(w, "JobTimer", canvas, false);
  auto* jobTime = jobTimer->addComponent<Timer>();
  jobTime->gpm = gpm;
  jobTime->text = textObject(w, "Text", jobTimer);
  gpm->jobTime = jobTime;
  for (int i = 0; i < 5; ++i) gpm->stars.push_back(child(w, ("Star" + std::to_string(i)).c_str(), canvas, false));

  // Hangs below the main camera, two units in front of it, and starts hidden so that a test can
  // tell when the story set-up shows it.
  GameObject* arrow = child(w, "Arrow", cam, false);
  arrow->transform().setLocalPosition({0, 0, 2});
  auto* look = arrow->addComponent<MyLookAt>();
  look->distTxt = textObject(w, "Distance", arrow);
  gpm->arrow = arrow;

  gpm->pausePanel = child(w, "PausePanel", canvas, false);
  GameObject* fail = child(w, "LevelFailPanel", canvas, false);
  gpm->levelFailPanel = fail;
  gpm->confirmPanel = child(w, "ConfirmPanel", canvas, false);
  GameObject* complete = child(w, "LevelCompletePanel", canvas, false);
  gpm->levelCompletePanel = complete;
  // What lies in a panel is active itself and is hidden only through the panel, so it appears as
  // soon as the panel does unless the controller hides it.
  gpm->completionRewardTxt = textObject(w, "Reward", complete);
  gpm->nextBtn = buttonObject(w, "NextBtn", complete);
  gpm->LCMMBtn = buttonObject(w, "MainMenuBtn", complete);
  gpm->LCRestartBtn = buttonObject(w, "RestartBtn", complete);
  gpm->skipBtn = buttonObject(w, "SkipBtn", fail);
  gpm->rewardText = textObject(w, "RewardText", fail);
  gpm->rateUsPanel = child(w, "RateUsPanel", canvas, false);
  gpm->nativeAd = child(w, "NativeAd", canvas, false);
  gpm->iconAd = child(w, "IconAd", canvas, false);

  // The dialog starts hidden, so a level without an objective can be told by its staying so.
  GameObject* dialog = child(w, "MissionDialog", canvas, false);
  auto* ds = dialog->addComponent<DialogScript>();
  ds->dialogText = textObject(w, "Text", dialog);
  ds->gpm = gpm;
  gpm->dialogScript = ds;

  GameObject* levels = child(w, "Levels", nullptr);
  GameObject* starts = child(w, "StartingPoints", nullptr);
  for (int i = 0; i < LevelManager::kLevelCount; ++i) {
    lm->levels.push_back(child(w, ("Level" + std::to_string(i + 1)).c_str(), levels, false));
    GameObject* s = child(w, ("Start" + std::to_string(i + 1)).c_str(), starts);
    // Every level gets its own place and heading, so a wrong start point is noticed. Level 7 has i
    // = 6, which gives (70, 0, -35) and a turn of 105 degrees.
    s->transform().setPosition({10.0f * (i + 1), 0, -5.0f * (i + 1)});
    s->transform().setEulerAngles({0, 15.0f * (i + 1), 0});
    lm->startingPoints.push_back(s);
  }
  GameObject* hospital = child(w, "Hospital", nullptr);
  // Far from the origin and from all the start points, so a hero found here can only have been put
  // here.
  hospital->transform().setPosition({-120, 0, 40});
  lm->ambulanceDest = hospital;
  GameObject* msp = child(w, "MissionStartPoints", nullptr);
  // Nine points along a line, from x = 0 to x = 40 at z = 100, which is more than the seven givers
  // the free mode places.
  for (int i = 0; i < 9; ++i) child(w, ("Point" + std::to_string(i)).c_str(), msp)->transform().setPosition({5.0f * i, 0, 100});
  lm->missionStartPoints = msp;
  // The parent is inactive, so searches by tag pass over the originals and find only the copies
  // made at the root.
  GameObject* givers = child(w, "MissionDestinations", nullptr, false);
  for (int i = 0; i < giverCount; ++i) {
    GameObject* g = child(w, ("Giver" + std::to_string(i)).c_str(), givers);
    g->setTag("MissionGiver");
    // A child to prove that a copy brings along what is below it.
    child(w, "Marker", g);
  }
  lm->missionDestinations = givers;
  w.endConstruction();
}

// Fixture: a fresh data folder, the services reset, and the scenes registered.
class GamePlayTest : public ::testing::Test {
  ::sky::test::KeepAppState keepAppState_;  // puts back the player's data folder set below, the game's frame-rate cap

 protected:
  // Runs before each test, and a test may call it again after changing giverCount. The data folder
  // is set and the store opened before the first play, so no settings are left from an earlier
  // test.
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    dir_ = std::filesystem::temp_directory_path() /
           ("sky_gameplay_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    Application::setPersistentDataPath(dir_.string());
    SettingsStore::open(dir_.string());
    GameConstants::resetToAppStart();
    AdService::reset();
    // No waiting for adverts to load, so tests need not step the world for it.
    AdService::setLoadDelay(0);
    AnalyticsService::reset();
    AnalyticsService::initialize();
    Device::reset();
    // A fixed seed makes the random choices the same in every run.
    Random::seed(7);
    SceneManager::clearRegistry();
    Templates::clearRegistry();
    // The builder captures a copy of the count, so changing giverCount later has no effect until
    // SetUp registers the scene again.
    int givers = giverCount;
    SceneManager::registerScene("GamePlay", [givers](World& w) { buildMiniGamePlay(w, givers); });
    SceneManager::registerScene("MainMenu", [](World& w) { w.createObject("MainMenuRoot"); });
    SceneManager::registerScene("LevelSelection", [](World& w) { w.createObject("LevelSelectionRoot"); });
  }
  void TearDown() override {
    // The world goes first, while the services its objects may use are still set up. The store is
    // closed before its folder is removed.
    world.clear();
    SceneManager::clearRegistry();
    Templates::clearRegistry();
    SettingsStore::close();
    AdService::reset();
    AnalyticsService::reset();
    Device::reset();
    GameConstants::resetToAppStart();
    std::filesystem::remove_all(dir_);
  }

  // Loads "GamePlay" with the given choices and runs its first frame.
  void play(int mode, int level) {
    // Set before the load because the loader reads these choices when the scene starts.
    GameConstants::activeMode = mode;
    GameConstants::activeLevel = level;
    // A failed load ends only this helper, not the test that called it, whose later checks then
    // run on whatever world there is.
    ASSERT_TRUE(world.loadSceneNow("GamePlay"));
    world.step(1);
  }
  // Looked up anew on each call, because a reload replaces the controller and a kept reference
  // would dangle. The scene must be loaded, as the result is used without a null check.
  GamePlayManager& gpm() { return *world.findObjectOfType<GamePlayManager>(true); }
  LevelManager& lm() { return *world.findObjectOfType<LevelManager>(true); }
  bool shown(const char* path) {
    // The search includes inactive objects, and one that does not exist counts as not shown. A
    // check that something is hidden therefore also passes on a misspelt path.
    GameObject* o = world.find(path, true);
    return o && o->activeInHierarchy();
  }
  std::string text(const char* path) {
    GameObject* o = world.find(path, true);
    Text* t = o ? o->getComponent<Text>() : nullptr;
    // The marker text tells a missing object or component apart from a text that is empty.
    return t ? t->text : "<none>";
  }
  std::vector<std::string> designEvents() {
    std::vector<std::string> out;
    // Keeps only design events, in the order they were recorded, so front() is the first one sent.
    for (const auto& r : AnalyticsService::records())
      if (r.kind == AnalyticsRecord::Kind::Design) out.push_back(r.name);
    return out;
  }
  int coins() { return SettingsStore::getInt(GameConstants::currency, 0); }

  // Seven is the least the free mode can be set up with.
  int giverCount = 7;
  World world;
  std::filesystem::path dir_;
};

}  // namespace sky::testing
