/*
 * Records which mode was picked and moves to the next scene. Every button ends in leaveTo(), which
 * plays the click, shows the loading panel and requests the load in the same call, with no delay.
 * On start the scene fixes the orientation and asks for the banner.
 */
#include "menus/ModeSelection.h"

#include "platform/audio.h"
#include "platform/device.h"
#include "services/AdHandler.h"
#include "state/GameConstants.h"

namespace sky {

void ModeSelection::reflect(Reflector<ModeSelection>& r) {
  r.field("btnSound", &ModeSelection::btnSound);
  r.field("loading", &ModeSelection::loading);
  r.bind("toLevelSelection", &ModeSelection::toLevelSelection);
  r.bind("toGamePlay", &ModeSelection::toGamePlay);
  r.bind("toVehicleSelection", &ModeSelection::toVehicleSelection);
  r.bind("toModeSelection", &ModeSelection::toModeSelection);
  r.bind("toMainMenu", &ModeSelection::toMainMenu);
}
SKY_REGISTER(ModeSelection)

void ModeSelection::start() {
  Device::setOrientation(ScreenOrientation::LandscapeLeft);
  AdHandler::showBanner();
}

void ModeSelection::leaveTo(const char* scene) {
  if (btnSound) btnSound->play();
  if (loading) loading->setActive(true);
  SceneManager::load(scene);
}

void ModeSelection::toLevelSelection() {
  // Set before leaveTo() requests the load, so the mode is already in place for the next scene.
  GameConstants::activeMode = 2;
  leaveTo("LevelSelection");
}

void ModeSelection::toGamePlay() {
  GameConstants::activeMode = 1;
  leaveTo("GamePlay");
}

void ModeSelection::toVehicleSelection() { leaveTo("VehicleSelection"); }
void ModeSelection::toModeSelection() { leaveTo("ModeSelection"); }
void ModeSelection::toMainMenu() { leaveTo("MainMenu"); }

}  // namespace sky
