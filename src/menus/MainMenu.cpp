/*
 * Runs the first menu screen by turning button calls into scene loads, store links or the exit
 * question. Start fills in missing progression keys before the preview is dressed, and each update
 * rewrites the balance from the settings store, so coins spent elsewhere in the scene show up
 * without a notification. The mode and vehicle buttons show the loading panel and queue two
 * delayed calls, first the interstitial and then the scene load, while the level button does both
 * at once.
 */
#include "menus/MainMenu.h"

#include "menus/HeroCostume.h"

#include "platform/audio.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/render_components.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "services/AdHandler.h"
#include "state/GameConstants.h"

namespace sky {

void MainMenu::reflect(Reflector<MainMenu>& r) {
  r.field("btnSound", &MainMenu::btnSound);
  r.field("exitPanel", &MainMenu::exitPanel);
  r.field("loading", &MainMenu::loading);
  r.field("playerCurrency", &MainMenu::playerCurrency);
  r.field("player", &MainMenu::player);
  r.field("playerMaterials", &MainMenu::playerMaterials);
  r.bind("toModeSelection", &MainMenu::toModeSelection);
  r.bind("toVehicleSelection", &MainMenu::toVehicleSelection);
  r.bind("toLevelSelection", &MainMenu::toLevelSelection);
  r.bind("RateUs", &MainMenu::RateUs);
  r.bind("MoreApps", &MainMenu::MoreApps);
  r.bind("toggleExitScreen", &MainMenu::toggleExitScreen);
  r.bind("YesExit", &MainMenu::YesExit);
  r.bind("NoResumePlay", &MainMenu::NoResumePlay);
  r.bind("ad", &MainMenu::ad);
  r.bind("mode", &MainMenu::mode);
  r.bind("vehicle", &MainMenu::vehicle);
  r.bind("setActiveMaterial", &MainMenu::setActiveMaterial);
}
SKY_REGISTER(MainMenu)

void MainMenu::start() {
  // Restores normal speed in case the previous scene left the time scale changed.
  Time::setTimeScale(1);
  // Written only when the key is absent, so a returning player's progress and coins are kept.
  if (!SettingsStore::hasKey(GameConstants::unlockedLevels)) SettingsStore::setInt(GameConstants::unlockedLevels, 1);
  if (!SettingsStore::hasKey(GameConstants::currency)) SettingsStore::setInt(GameConstants::currency, 0);
  SettingsStore::save();
  setActiveMaterial();
}

void MainMenu::update() {
  // The back key opens the exit question, unless an open panel takes it as its own back button.
  if (Input::getButtonUp("Back") && !UI::cancelTarget(gameObject().world()) && exitPanel) {
    UI::takeBack(gameObject().world());
    exitPanel->setActive(true);
  }
  if (playerCurrency) playerCurrency->setText(std::to_string(SettingsStore::getInt(GameConstants::currency, 0)));
}

void MainMenu::click() {
  if (btnSound) btnSound->play();
}

void MainMenu::toModeSelection() {
  click();
  if (loading) loading->setActive(true);
  // The strings name methods bound in reflect(); the advert is asked for at 1.5 s, one second
  // before the scene load at 2.5 s.
  invoke("ad", 1.5f);
  invoke("mode", 2.5f);
}

void MainMenu::toVehicleSelection() {
  click();
  if (loading) loading->setActive(true);
  invoke("ad", 1.5f);
  invoke("vehicle", 2.5f);
}

void MainMenu::toLevelSelection() {
  click();
  AdHandler::showPlayButtonInterstitial();
  SceneManager::load("LevelSelection");
}

void MainMenu::RateUs() {
  click();
  Device::openURL(GameConstants::rateUsLink);
}

void MainMenu::MoreApps() {
  click();
  Device::openURL(GameConstants::moreAppsLink);
}

void MainMenu::toggleExitScreen(bool val) {
  if (exitPanel) exitPanel->setActive(val);
}

void MainMenu::YesExit() { Device::quit(); }

void MainMenu::NoResumePlay() { toggleExitScreen(false); }

void MainMenu::ad() { AdHandler::showPlayButtonInterstitial(); }
void MainMenu::mode() { SceneManager::load("ModeSelection"); }
void MainMenu::vehicle() { SceneManager::load("VehicleSelection"); }

void MainMenu::setActiveMaterial() {
  // Without a preview object there is no mesh to dress, and the rest of the menu works on.
  if (!player) return;
  applyActiveHeroCostume(player->getComponentInChildren<SkinnedMeshRenderer>(true), playerMaterials);
}

}  // namespace sky
