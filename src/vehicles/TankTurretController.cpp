/*
 * Aims the tank's turret and gun every frame and runs the missile's launch and reload cycle.
 * toggleRocket spawns a missile, sets the shared GameConstants::isRocket and clears
 * radialBarCheck; update then fills the bar until it is full, when it frees the button and calls
 * restoreRocket. While isRocket is set, further launches are refused.
 */
#include "vehicles/TankTurretController.h"

#include "platform/input.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "state/GameConstants.h"

namespace sky {

float TankTurretController::ClampAngle(float angle, float from, float to) {
  // One turn is added at most, so the angle must be above -360. With the limits -20 and 5, -30
  // becomes 330 and is held at 340, 350 passes unchanged, and 10 is held at 5.
  if (angle < 0) angle += 360;
  if (angle > 180) return std::max(angle, from + 360);
  return std::min(angle, to);
}

void TankTurretController::moveTurret() {
  float turn = Input::getAxis("Camera X") * (rotationSpeed * 0.5f);
  float lift = Input::getAxis("Camera Y") * rotationSpeed;
  // Only the driver's mouse aims: on foot the same axes turn the hero's camera.
  float mouseTurn = 0, mouseLift = 0;
  if (GameConstants::isTank) {
    mouseTurn = Input::getAxis("Mouse X") * mouseTurnSpeed;
    mouseLift = Input::getAxis("Mouse Y") * mousePitchSpeed;
  }
  if (GameObject* t = turret.get()) {
    // A per-frame step; the turret's height above the world origin scales the stick's further.
    t->transform().rotate(math::up(), t->transform().position().y * turn + mouseTurn, Space::Self);
  }
  if (GameObject* g = gunPipe.get()) {
    Vec3 e = g->transform().eulerAngles();
    // The pitch is read back, changed and limited as an angle, so the gun stays within 0 to 5 or
    // 340 to 360 degrees however large the frame's input is.
    e.x = ClampAngle(e.x - lift - mouseLift, -20, 5);
    g->transform().setEulerAngles(e);
  }
}

void TankTurretController::update() {
  moveTurret();
  // The empty check lets a scene switch the fire button off by clearing its name.
  if (GameConstants::isTank && !fireButton.empty() && Input::getButtonDown(fireButton)) toggleRocket(true);
  if (!GameConstants::isRocket) return;
  Image* bar = missileLoadingBar.get();
  if (!radialBarCheck) {
    if (missileProgressBar) missileProgressBar->setActive(true);
    // Half the bar per second gives the two-second reload. The cap at 1 keeps the last step from
    // overshooting.
    if (bar) bar->fillAmount = std::min(1.0f, bar->fillAmount + Time::deltaTime() * 0.5f);
  }
  // Without a bar in the scene a launch reloads at once.
  bool full = bar ? bar->fillAmount >= 1 : !radialBarCheck;
  if (full) {
    radialBarCheck = true;
    if (Button* b = missileBtn.get()) b->interactable = true;
    // Clearing the shared flag ends the cycle: from the next frame update returns before it
    // reaches the bar.
    restoreRocket();
    // Emptied now so that the next launch starts filling from 0.
    if (bar) bar->fillAmount = 0;
  }
}

void TankTurretController::toggleRocket(bool val) {
  if (!val || GameConstants::isRocket) return;
  if (Button* b = missileBtn.get()) b->interactable = false;
  radialBarCheck = false;
  // Without a launch point in the scene the missile starts from the tank's own transform.
  Transform& sp = missileSP ? missileSP->transform() : transform();
  // The removal is scheduled at the spawn, so a missile that hits nothing does not stay in the
  // world.
  if (GameObject* m = Templates::spawn(missileObj, sp.position(), sp.rotation()))
    gameObject().world().destroy(m, 8);
  // Set even when the spawn returns nothing, so the reload still runs and gives the button back.
  GameConstants::isRocket = true;
}

void TankTurretController::restoreRocket() { GameConstants::isRocket = false; }

void TankTurretController::onTriggerStay(Collider& other) {
  if (other.gameObject().compareTag("Player") && enterTankBtn && !enterTankBtn->activeSelf())
    enterTankBtn->setActive(true);
}

void TankTurretController::onTriggerExit(Collider& other) {
  if (other.gameObject().compareTag("Player") && enterTankBtn) enterTankBtn->setActive(false);
}

void TankTurretController::reflect(Reflector<TankTurretController>& r) {
  r.field("rotationSpeed", &TankTurretController::rotationSpeed);
  r.field("turret", &TankTurretController::turret);
  r.field("gunPipe", &TankTurretController::gunPipe);
  r.field("missileProgressBar", &TankTurretController::missileProgressBar);
  r.field("missileLoadingBar", &TankTurretController::missileLoadingBar);
  r.field("radialBarCheck", &TankTurretController::radialBarCheck);
  r.field("missileObj", &TankTurretController::missileObj);
  r.field("missileSP", &TankTurretController::missileSP);
  r.field("missileBtn", &TankTurretController::missileBtn);
  r.field("enterTankBtn", &TankTurretController::enterTankBtn);
  r.field("laser", &TankTurretController::laser);
  r.field("mouseTurnSpeed", &TankTurretController::mouseTurnSpeed);
  r.field("mousePitchSpeed", &TankTurretController::mousePitchSpeed);
  r.field("fireButton", &TankTurretController::fireButton);
  r.bind("toggleRocket", &TankTurretController::toggleRocket);
  r.bind("restoreRocket", &TankTurretController::restoreRocket);
}
SKY_REGISTER(TankTurretController)

}  // namespace sky
