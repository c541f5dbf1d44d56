/*
 * Maps the two fire buttons to a value of CurrentWeapon and a LaunchWeapon call on the base
 * controller. The gun button only stores its state in the global GameConstants::isGun; fixedUpdate
 * polls that and does the launching.
 */
#include "weapons/HeliWeaponController.h"

#include "state/GameConstants.h"

namespace sky {

void HeliWeaponController::shootGun(bool val) {
  CurrentWeapon = 0;
  GameConstants::isGun = val;
}

void HeliWeaponController::shootRocket() {
  CurrentWeapon = 1;
  LaunchWeapon();
}

void HeliWeaponController::fixedUpdate() {
  if (GameConstants::isGun) LaunchWeapon();
}

void HeliWeaponController::reflect(Reflector<HeliWeaponController>& r) {
  r.bind("shootGun", &HeliWeaponController::shootGun);
  r.bind("shootRocket", &HeliWeaponController::shootRocket);
}
SKY_REGISTER(HeliWeaponController)

}  // namespace sky
