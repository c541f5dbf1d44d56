/*
 * Lets the player pick an unlocked level and starts it after a delay. selectLevel() checks the
 * lock, stores the level in GameConstants::activeLevel and calls toGamePlay(), which shows the
 * loading screen and schedules the scene change. A locked level opens a panel instead, and
 * closeLockedPanel() brings the selection back.
 */
#include "menus/LevelSelection.h"

#include "platform/audio.h"
#include "platform/device.h"
#include "platform/settings_store.h"
#include "state/GameConstants.h"

namespace sky {

void LevelSelection::reflect(Reflector<LevelSelection>& r) {
  r.field("btnSound", &LevelSelection::btnSound);
  r.field("loading", &LevelSelection::loading);
  r.field("locks", &LevelSelection::locks);
  r.field("selectionBtn", &LevelSelection::selectionBtn);
  r.field("lockedPanel", &LevelSelection::lockedPanel);
  r.field("nativeAd", &LevelSelection::nativeAd);
  r.bind("selectLevel", &LevelSelection::selectLevel);
  r.bind("toGamePlay", &LevelSelection::toGamePlay);
  r.bind("toVehicleSelection", &LevelSelection::toVehicleSelection);
  r.bind("toModeSelection", &LevelSelection::toModeSelection);
  r.bind("toMainMenu", &LevelSelection::toMainMenu);
  r.bind("gameplay", &LevelSelection::gameplay);
  r.bind("closeLockedPanel", &LevelSelection::closeLockedPanel);
}
SKY_REGISTER(LevelSelection)

void LevelSelection::start() {
  const int unlocked = SettingsStore::getInt(GameConstants::unlockedLevels, 1);
  for (size_t i = 0; i < locks.size(); ++i) {
    // Entry i belongs to level i + 1: with 3 levels unlocked, the locks at 0, 1 and 2 disappear.
    if (static_cast<int>(i) < unlocked && locks[i]) locks[i]->setActive(false);
    Log::info("i: " + std::to_string(i));
  }
  Time::setTimeScale(1);
}

void LevelSelection::click() {
  if (btnSound) btnSound->play();
}

// Returns true when the level is open to play. On false it has already swapped the selection for
// the locked panel, so the caller just stops.
bool LevelSelection::checkIfLocked(int leveltoCheck) {
  if (SettingsStore::getInt(GameConstants::unlockedLevels, 1) >= leveltoCheck) return true;
  if (lockedPanel) lockedPanel->setActive(true);
  if (selectionBtn) selectionBtn->setActive(false);
  return false;
}

void LevelSelection::selectLevel(int num) {
  click();
  if (!checkIfLocked(num)) return;
  // Set only after the check, so tapping a locked level keeps the earlier choice.
  GameConstants::activeLevel = num;
  if (selectionBtn) selectionBtn->setActive(true);
  toGamePlay();
}

void LevelSelection::toGamePlay() {
  click();
  if (loading) loading->setActive(true);
  // Being offline only leaves out the ad; the level still loads.
  if (Device::isOnline()) {
    if (nativeAd) nativeAd->setActive(true);
  } else {
    Log::info("Error. Check internet connection!");
  }
  // The text must match the name bound in reflect(). The loading screen stays up for these 4
  // seconds before the scene load begins.
  invoke("gameplay", 4);
}

void LevelSelection::gameplay() { SceneManager::load("GamePlay"); }

void LevelSelection::closeLockedPanel() {
  if (lockedPanel) lockedPanel->setActive(false);
  if (selectionBtn) selectionBtn->setActive(true);
}

void LevelSelection::toVehicleSelection() {
  click();
  SceneManager::load("VehicleSelection");
}

void LevelSelection::toModeSelection() {
  click();
  SceneManager::load("ModeSelection");
}

void LevelSelection::toMainMenu() {
  click();
  SceneManager::load("MainMenu");
}

}  // namespace sky
