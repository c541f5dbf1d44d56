/*
 * Reads activeCar once at start and switches both car objects from that one test, so the two get
 * opposite states.
 */
#include "menus/SelectVehicle.h"

#include "state/GameConstants.h"

namespace sky {

void SelectVehicle::reflect(Reflector<SelectVehicle>& r) {
  r.field("largeCar", &SelectVehicle::largeCar);
  r.field("smallCar", &SelectVehicle::smallCar);
}
SKY_REGISTER(SelectVehicle)

void SelectVehicle::start() {
  const bool large = GameConstants::activeCar == 1;
  if (largeCar) largeCar->setActive(large);
  if (smallCar) smallCar->setActive(!large);
}

}  // namespace sky
