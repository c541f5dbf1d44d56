/*
 * Steps currentCar between 1 and 2 and shows the matching model and name. The choice is read from
 * GameConstants::activeCar in start and written back in toLevelSelection, so leaving by toMainMenu
 * drops an unconfirmed one. nextCar and prevCar touch only the number; update redraws from it on
 * the next frame.
 */
#include "menus/VehicleSelection.h"

#include "platform/audio.h"
#include "platform/ui.h"
#include "state/GameConstants.h"

namespace sky {

void VehicleSelection::reflect(Reflector<VehicleSelection>& r) {
  r.field("btnSound", &VehicleSelection::btnSound);
  r.field("largeCar", &VehicleSelection::largeCar);
  r.field("smallCar", &VehicleSelection::smallCar);
  r.field("carName", &VehicleSelection::carName);
  r.field("currentCar", &VehicleSelection::currentCar);
  r.bind("nextCar", &VehicleSelection::nextCar);
  r.bind("prevCar", &VehicleSelection::prevCar);
  r.bind("toLevelSelection", &VehicleSelection::toLevelSelection);
  r.bind("toMainMenu", &VehicleSelection::toMainMenu);
}
SKY_REGISTER(VehicleSelection)

void VehicleSelection::start() { currentCar = GameConstants::activeCar; }

void VehicleSelection::update() {
  const char* name = nullptr;
  // A number other than 1 or 2 leaves name null, and the models and label then keep what they last
  // showed.
  if (currentCar == 1) name = "Luxury Saloon";
  if (currentCar == 2) name = "HunchBack Coupe";
  if (name) {
    if (largeCar) largeCar->setActive(currentCar == 1);
    if (smallCar) smallCar->setActive(currentCar == 2);
    if (carName) carName->setText(name);
  }
  Log::info("currentCar: " + std::to_string(currentCar));
}

void VehicleSelection::nextCar() { currentCar = currentCar + 1 > 2 ? 1 : currentCar + 1; }

void VehicleSelection::prevCar() {
  if (currentCar != 1) currentCar -= 1;
}

void VehicleSelection::toLevelSelection() {
  // Stored before the load, because currentCar belongs to this scene's object.
  GameConstants::activeCar = currentCar;
  if (btnSound) btnSound->play();
  SceneManager::load("LevelSelection");
}

void VehicleSelection::toMainMenu() {
  if (btnSound) btnSound->play();
  SceneManager::load("MainMenu");
}

}  // namespace sky
