// The vehicle display with the game's rule: the speed meter is shown only while GameConstants::hideSpeedMeter
// is false (the hover car, the bicycle, the tank and the helicopter set it).
#pragma once

#include "platform/kits/vehicle/speed_meter.h"

namespace sky {

class VehicleDisplay : public SpeedMeter {
  SKY_TYPE(VehicleDisplay, SpeedMeter)

 protected:
  bool shouldShow() const override;
};

}  // namespace sky
