// The helicopter's weapon controller with the game's firing controls: the gun button held fires the
// gun (launcher 0) at its own rate every physics step, the rocket button fires launcher 1 once.
#pragma once

#include "platform/kits/helicopter/weapons.h"

namespace sky {

class HeliWeaponController : public WeaponController {
  SKY_TYPE(HeliWeaponController, WeaponController)

  // Bound to the gun button: pressed true, released false.
  void shootGun(bool val);
  // Bound to the rocket button.
  void shootRocket();

  void fixedUpdate() override;
};

}  // namespace sky
