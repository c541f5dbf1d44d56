// The player's tank: the enter button while the hero stands by it, the turret and gun turned by the
// camera stick (and, while the hero drives it, by the mouse), and the missile button (or the fire
// button, the mouse's left button) with its two-second reload bar.
#pragma once

#include "platform/scene.h"

namespace sky {

class Button;
class Image;

class TankTurretController : public Behaviour {
  SKY_TYPE(TankTurretController, Behaviour)

  // Scene data.
  float rotationSpeed = 1;
  Ref<GameObject> turret;              // turns about its vertical axis
  Ref<GameObject> gunPipe;             // pitches up and down
  Ref<GameObject> missileProgressBar;  // shown from the first launch on
  Ref<Image> missileLoadingBar;        // fill 0..1 while reloading
  bool radialBarCheck = true;          // the bar is full: no reload running
  TemplateRef missileObj;
  Ref<GameObject> missileSP;           // where the missile leaves the gun
  Ref<Button> missileBtn;
  Ref<GameObject> enterTankBtn;
  Ref<GameObject> laser;               // shown and hidden by the vehicle switching, not here
  // Mouse aim while the hero is in the tank: degrees per unit of "Mouse X" / "Mouse Y" per frame (the
  // axes carry the frame's motion, so the turret follows the mouse as the follow camera does).
  float mouseTurnSpeed = 3;
  float mousePitchSpeed = 2;
  std::string fireButton = "Fire1";  // fires like the missile button while the hero is in the tank

  // Fires a missile when `val` is true and no reload runs.
  void toggleRocket(bool val);
  void restoreRocket();
  // Limits a pitch in degrees to [0, to] or [from + 360, 360).
  static float ClampAngle(float angle, float from, float to);

  void update() override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  void moveTurret();
};

}  // namespace sky
