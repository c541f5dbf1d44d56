/*
 * Answers the speed meter's visibility question with the inverse of one shared flag.
 */
#include "vehicles/VehicleDisplay.h"

#include "state/GameConstants.h"

namespace sky {

void VehicleDisplay::reflect(Reflector<VehicleDisplay>&) {}
SKY_REGISTER(VehicleDisplay)

bool VehicleDisplay::shouldShow() const { return !GameConstants::hideSpeedMeter; }

}  // namespace sky
