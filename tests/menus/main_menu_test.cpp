/*
 * Builds the main menu and the mode, level and car choices by hand in a small world, calls their
 * button methods directly and checks where the player ends up. A button's effect shows in the
 * panels, the settings store or GameConstants; a scene change shows in the scene name after the
 * world has been stepped or advanced. MainMenuTest wires a menu in SetUp but leaves the first step
 * to the test, which can store progress before the menu sees it. SelectionTest leaves the building
 * to its tests.
 */
#include "menu_world.h"
#include "menus/MainMenu.h"
#include "menus/ModeSelection.h"
#include "menus/LevelSelection.h"
#include "menus/VehicleSelection.h"
#include "platform/render_components.h"
#include "services/AdHandler.h"

namespace sky {
namespace {

using testing::MenuTest;

class MainMenuTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    for (const char* scene : {"MainMenu", "ModeSelection", "LevelSelection", "VehicleSelection", "GamePlay"})
      SceneManager::registerScene(scene, [](World& w) { w.createObject("Marker"); });
    world.beginConstruction();
    menu = object("Menu")->addComponent<MainMenu>();
    // Both panels start hidden, so finding one active later is the menu's doing.
    menu->exitPanel = object("ExitPanel", nullptr, false);
    menu->loading = object("Loading", nullptr, false);
    menu->playerCurrency = text("Coins");
    GameObject* preview = object("Preview");
    mesh = object("Body", preview)->addComponent<SkinnedMeshRenderer>();
    mesh->materials = {"#000000", "skin", "hair"};
    menu->player = preview;
    // Hero n wears entry n - 1 of this list: activeCharacter 3 takes index 2, "suit3".
    menu->playerMaterials = {"suit1", "suit2", "suit3", "suit4", "suit5"};
    world.endConstruction();
  }
  MainMenu* menu = nullptr;
  SkinnedMeshRenderer* mesh = nullptr;
};

TEST_F(MainMenuTest, FirstRunWritesTheProgressDefaultsAndShowsNoCoins) {
  world.step();
  EXPECT_TRUE(SettingsStore::hasKey(GameConstants::unlockedLevels));
  // The fallback of -1 tells a missing key apart from a stored value, which matters most for the
  // currency, where 0 is a valid balance.
  EXPECT_EQ(SettingsStore::getInt(GameConstants::unlockedLevels, -1), 1);
  EXPECT_EQ(SettingsStore::getInt(GameConstants::currency, -1), 0);
  EXPECT_EQ(menu->playerCurrency->text, "0");
  // They were saved, not only written.
  SettingsStore::open(dir_.string());
  EXPECT_EQ(SettingsStore::getInt(GameConstants::unlockedLevels, -1), 1);
}

TEST_F(MainMenuTest, StoredProgressIsKeptAndTheBalanceShownPlain) {
  // Stored before the first step, so this catches a start that writes its defaults over existing
  // progress.
  SettingsStore::setInt(GameConstants::unlockedLevels, 6);
  SettingsStore::setInt(GameConstants::currency, 12500);
  SettingsStore::save();
  world.step();
  EXPECT_EQ(SettingsStore::getInt(GameConstants::unlockedLevels, -1), 6);
  // No thousands separator here, unlike the prices in the hero shop.
  EXPECT_EQ(menu->playerCurrency->text, "12500");
  // Nothing tells the menu about the new balance; the label follows because the menu reads the
  // store again while it is stepped.
  SettingsStore::setInt(GameConstants::currency, 300);  // a reward while the menu is open
  world.step();
  EXPECT_EQ(menu->playerCurrency->text, "300");
}

TEST_F(MainMenuTest, PreviewWearsTheChosenHerosCostumeInSlotZero) {
  GameConstants::activeCharacter = 3;
  world.step();
  // Only slot 0 is replaced; skin and hair must come through untouched.
  EXPECT_EQ(mesh->materials, (std::vector<std::string>{"suit3", "skin", "hair"}));
}

TEST_F(MainMenuTest, BackKeyOpensTheExitPanelWhichOnlyNoCloses) {
  world.step();
  // A press and its release need a step each, or the menu would not see the key go down and come
  // up.
  Input::setKey("Escape", true);
  world.step();
  EXPECT_FALSE(menu->exitPanel->activeSelf());  // on the key's release
  Input::setKey("Escape", false);
  world.step();
  EXPECT_TRUE(menu->exitPanel->activeSelf());
  Input::setKey("Escape", true);
  world.step();
  Input::setKey("Escape", false);
  world.step();
  EXPECT_TRUE(menu->exitPanel->activeSelf());  // back again does not close it
  menu->NoResumePlay();
  EXPECT_FALSE(menu->exitPanel->activeSelf());
  EXPECT_FALSE(Application::quitRequested());
  menu->YesExit();
  EXPECT_TRUE(Application::quitRequested());
}

TEST_F(MainMenuTest, LevelsButtonLeavesAtOnce) {
  world.step();
  menu->toLevelSelection();
  // This button skips the loading panel, but the scene still changes in the next step, not inside
  // the call.
  EXPECT_FALSE(menu->loading->activeSelf());
  world.step();
  EXPECT_EQ(world.sceneName(), "LevelSelection");
}

TEST_F(MainMenuTest, PlayButtonLeavesAfterTheLoadingScreenWithTheAdvertBeforeIt) {
  AdService::initialize(true);
  world.step();
  // The interstitial has to be loaded before the button is pressed, or there would be none to
  // show. The fixture's load delay of 0 lets two steps suffice.
  AdService::load(AdKind::Interstitial, AdHandler::placementId(AdHandler::Placement::SelectionScene));
  world.step(2);
  menu->toModeSelection();
  EXPECT_TRUE(menu->loading->activeSelf());
  // Counted from the press, the advert is up by 1.6 s, the menu is still there at 2.4 s and the
  // new scene is in place at 2.6 s.
  world.advance(1.6f);
  EXPECT_TRUE(AdService::fullscreen().has_value());  // the interstitial over the loading screen
  world.advance(0.8f);
  EXPECT_NE(world.sceneName(), "ModeSelection");
  world.advance(0.2f);
  EXPECT_EQ(world.sceneName(), "ModeSelection");
}

TEST_F(MainMenuTest, StoreLinksOpenTheConfiguredPages) {
  std::vector<std::string> opened;
  // Records the addresses in order instead of opening a browser. The callback refers to the local
  // list, so it must not be called after the test ends.
  Device::setLinkOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  world.step();
  menu->RateUs();
  menu->MoreApps();
  EXPECT_EQ(opened, (std::vector<std::string>{GameConstants::rateUsLink, GameConstants::moreAppsLink}));
}

class SelectionTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    for (const char* scene : {"MainMenu", "ModeSelection", "LevelSelection", "VehicleSelection", "GamePlay"})
      SceneManager::registerScene(scene, [](World& w) { w.createObject("Marker"); });
  }
  LevelSelection* levels(int count) {
    world.beginConstruction();
    auto* l = object("Levels")->addComponent<LevelSelection>();
    // Index i holds the lock of level i + 1. All locks start active, so an inactive one was opened
    // by the component.
    for (int i = 0; i < count; ++i) l->locks.emplace_back(object(("Lock" + std::to_string(i + 1)).c_str()));
    l->selectionBtn = object("Selection");
    l->lockedPanel = object("Locked", nullptr, false);
    l->loading = object("Loading", nullptr, false);
    l->nativeAd = object("NativeAd", nullptr, false);
    world.endConstruction();
    return l;
  }
};

TEST_F(SelectionTest, LevelLocksFollowTheStoredProgress) {
  struct Case {
    int stored;  // 0: no key
    int openLocks;
  };
  // A missing key counts as level 1, 5 opens five locks, and 20 opens all 13 without running past
  // the list.
  for (Case c : {Case{0, 1}, Case{5, 5}, Case{20, 13}}) {
    world.clear();
    SettingsStore::deleteAll();
    if (c.stored) SettingsStore::setInt(GameConstants::unlockedLevels, c.stored);
    LevelSelection* l = levels(13);
    world.step();
    int open = 0;
    for (auto& lock : l->locks) open += lock->activeSelf() ? 0 : 1;
    EXPECT_EQ(open, c.openLocks) << "stored " << c.stored;
    // checkIfLocked returns true for a level that can be played: with 5 stored it is true for 1 to
    // 5 and false for 6 to 13.
    for (int level = 1; level <= 13; ++level)
      EXPECT_EQ(l->checkIfLocked(level), level <= std::max(1, c.stored)) << "level " << level;
  }
}

TEST_F(SelectionTest, ALockedLevelOnlyShowsTheLockedPanel) {
  LevelSelection* l = levels(13);
  world.step();
  GameConstants::activeLevel = 1;
  l->selectLevel(2);
  EXPECT_TRUE(l->lockedPanel->activeSelf());
  EXPECT_FALSE(l->selectionBtn->activeSelf());
  EXPECT_FALSE(l->loading->activeSelf());
  EXPECT_EQ(GameConstants::activeLevel, 1);
  // Longer than the four seconds a playable level takes to load, so a late change of scene would
  // be caught too.
  world.advance(5);
  EXPECT_NE(world.sceneName(), "GamePlay");
}

TEST_F(SelectionTest, APlayableLevelLoadsFourSecondsLaterWithTheNativeAdvertWhenOnline) {
  for (bool online : {true, false}) {
    // The first pass ends in GamePlay. Without going back, the second pass would fail its check
    // that GamePlay has not been reached yet.
    ASSERT_TRUE(world.loadSceneNow("MainMenu"));
    Log::clear();
    Device::setOnline(online);
    LevelSelection* l = levels(13);
    world.step();
    l->selectLevel(1);
    EXPECT_EQ(GameConstants::activeLevel, 1);
    EXPECT_TRUE(l->loading->activeSelf());
    // Being offline costs the advert and logs an error, but the level loads after the same wait.
    EXPECT_EQ(l->nativeAd->activeSelf(), online);
    EXPECT_EQ(Log::contains("Error. Check internet connection!"), !online);
    // The two advances check at 3.9 s and 4.1 s, on either side of the four seconds.
    world.advance(3.9f);
    EXPECT_NE(world.sceneName(), "GamePlay");
    world.advance(0.2f);
    EXPECT_EQ(world.sceneName(), "GamePlay");
  }
}

TEST_F(SelectionTest, ModesSetTheModeAndFreeModeKeepsTheLevel) {
  world.beginConstruction();
  auto* m = object("Modes")->addComponent<ModeSelection>();
  world.endConstruction();
  world.step();
  EXPECT_EQ(Device::orientation(), ScreenOrientation::LandscapeLeft);
  GameConstants::activeLevel = 7;
  // Starts from the other mode, so that the 2 below can only come from the button.
  GameConstants::activeMode = 1;
  m->toLevelSelection();
  EXPECT_EQ(GameConstants::activeMode, 2);
  world.step();
  EXPECT_EQ(world.sceneName(), "LevelSelection");
  world.beginConstruction();
  // The change of scene took the first Modes object with it, so m must point to a new one.
  m = object("Modes")->addComponent<ModeSelection>();
  world.endConstruction();
  m->toGamePlay();
  world.step();
  EXPECT_EQ(GameConstants::activeMode, 1);
  EXPECT_EQ(GameConstants::activeLevel, 7);
  EXPECT_EQ(world.sceneName(), "GamePlay");
}

TEST_F(SelectionTest, CarsStepForwardWithWrapAndBackWithout) {
  world.beginConstruction();
  auto* v = object("Cars")->addComponent<VehicleSelection>();
  v->largeCar = object("Large");
  v->smallCar = object("Small");
  v->carName = text("Name");
  world.endConstruction();
  world.step();
  EXPECT_EQ(v->carName->text, "Luxury Saloon");
  EXPECT_TRUE(v->largeCar->activeSelf());
  EXPECT_FALSE(v->smallCar->activeSelf());
  // Going back from car 1 stays at car 1; only nextCar wraps.
  v->prevCar();
  EXPECT_EQ(v->currentCar, 1);
  v->nextCar();
  world.step();
  EXPECT_EQ(v->carName->text, "HunchBack Coupe");
  EXPECT_FALSE(v->largeCar->activeSelf());
  EXPECT_TRUE(v->smallCar->activeSelf());
  v->toMainMenu();  // leaving this way keeps the old choice
  EXPECT_EQ(GameConstants::activeCar, 1);
  world.step();
  world.beginConstruction();
  // This one has no car models and no name text, so stepping through the cars must also work with
  // those fields unset.
  v = object("Cars")->addComponent<VehicleSelection>();
  world.endConstruction();
  world.step();
  // There are two cars: the first call goes from 1 to 2, the second wraps to 1. The third, below,
  // makes it 2 again, which toLevelSelection then stores as the choice.
  v->nextCar();
  v->nextCar();
  EXPECT_EQ(v->currentCar, 1);
  v->nextCar();
  v->toLevelSelection();
  EXPECT_EQ(GameConstants::activeCar, 2);
}

}  // namespace
}  // namespace sky
