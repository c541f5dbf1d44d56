// The traffic driver with the game's choice of the object its braking rule measures against: the hero
// (the scene's third-person hero controller) in the showcase mode, else the traffic manager's player.
#pragma once

#include "platform/kits/traffic/traffic_driver.h"

namespace sky {

class CityTrafficDriver : public TrafficDriver {
  SKY_TYPE(CityTrafficDriver, TrafficDriver)

  bool isMM = false;  // showcase mode

 protected:
  GameObject* choosePlayer() override;
};

}  // namespace sky
