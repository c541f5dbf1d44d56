// The game's rule for every vehicle when it first becomes active: in the free mode its map icon (the
// controller's `minimapIcon`) is switched on, so the job vehicles show on the minimap and the full map; in
// the story mode the icon is left as the scene has it.
#include "platform/kits/vehicle/vehicle_controller.h"
#include "state/GameConstants.h"

namespace sky {
namespace {

void showMapIconInFreeMode(VehicleController& vehicle) {
  if (GameConstants::activeMode != 1) return;
  if (GameObject* icon = vehicle.minimapIcon.get()) icon->setActive(true);
}

[[maybe_unused]] const bool kInstalled = [] {
  VehicleController::setFirstActiveHook(showMapIconInFreeMode);
  return true;
}();

}  // namespace
}  // namespace sky
