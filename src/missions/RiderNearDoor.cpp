/*
 * Registers a marker component that exposes no fields or methods.
 */
#include "missions/RiderNearDoor.h"

namespace sky {

void RiderNearDoor::reflect(Reflector<RiderNearDoor>&) {}
SKY_REGISTER(RiderNearDoor)

}  // namespace sky
