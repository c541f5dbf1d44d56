/*
 * Chooses what the braking rule measures against: the base driver's choice, or, with isMM set, the
 * world's ThirdPersonController, null when there is none.
 */
#include "vehicles/CityTrafficDriver.h"

#include "platform/kits/character/third_person_controller.h"

namespace sky {

void CityTrafficDriver::reflect(Reflector<CityTrafficDriver>& r) { r.field("isMM", &CityTrafficDriver::isMM); }
SKY_REGISTER(CityTrafficDriver)

GameObject* CityTrafficDriver::choosePlayer() {
  if (!isMM) return TrafficDriver::choosePlayer();
  auto* hero = gameObject().world().findObjectOfType<ThirdPersonController>();
  return hero ? &hero->gameObject() : nullptr;
}

}  // namespace sky
