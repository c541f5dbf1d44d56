// Marks a vehicle's door volume ("RideOn" / "RideOff"). It has no effect in play; vehicle templates may
// carry it so that their door volumes are named for what they are.
#pragma once

#include "platform/scene.h"

namespace sky {

class RiderNearDoor : public Behaviour {
  SKY_TYPE(RiderNearDoor, Behaviour)
};

}  // namespace sky
