// Getting into and out of the tank and the helicopter, and the car camera's targets (the vehicle kit's
// VehicleCamera on the main camera).
#include "gameplay/GamePlayManager.h"

#include "platform/kits/vehicle/vehicle_camera.h"
#include "platform/kits/vehicle/vehicle_controller.h"
#include "state/GameConstants.h"
#include "vehicles/FlyBehaviour.h"
#include "vehicles/TankTurretController.h"

namespace sky {

void GamePlayManager::reflectVehicles(Reflector<GamePlayManager>& r) {
  r.bind("enterTank", &GamePlayManager::enterTank);
  r.bind("exitTank", &GamePlayManager::exitTank);
  r.bind("enterHeli", &GamePlayManager::enterHeli);
  r.bind("exitHeli", &GamePlayManager::exitHeli);
  r.bind("bigMapOpened", &GamePlayManager::bigMapOpened);
  r.bind("bigMapClosed", &GamePlayManager::bigMapClosed);
}

namespace {
void setActive(const Ref<GameObject>& o, bool active) {
  if (o) o->setActive(active);
}
TankTurretController* turretOf(const Ref<GameObject>& tank) {
  return tank ? tank->getComponentInChildren<TankTurretController>(true) : nullptr;
}
FlyBehaviour* flightOf(const Ref<GameObject>& heli) {
  return heli ? heli->getComponentInChildren<FlyBehaviour>(true) : nullptr;
}
// The vehicle's player-control switch of the car physics kit. A vehicle the player lets go of stands
// with its brakes on; it would otherwise go on with the last controls it was given.
void setControllable(const Ref<GameObject>& vehicle, bool on) {
  auto* v = vehicle ? vehicle->getComponent<VehicleController>() : nullptr;
  if (!v) return;
  v->controllable = on;
  if (!on) v->stop();
}
}  // namespace

void GamePlayManager::enterTank() {
  setActive(tankCam, true);
  setActive(tankCanvas, true);
  setActive(player, false);
  setActive(mainCam, false);
  setActive(playerCanvas, false);
  setControllable(tank, true);
  if (player && tank) player->transform().setParent(&tank->transform());
  TankTurretController* turret = turretOf(tank);
  if (turret) setActive(turret->laser, true);
  GameConstants::hideSpeedMeter = true;
  GameConstants::isTank = true;
  if (turret) setActive(turret->enterTankBtn, false);
}

void GamePlayManager::exitTank() {
  setActive(tankCam, false);
  setActive(tankCanvas, false);
  setActive(player, true);
  setActive(mainCam, true);
  setActive(playerCanvas, true);
  setControllable(tank, false);
  if (player) player->transform().setParent(nullptr);  // he stays where the tank carried him
  if (TankTurretController* turret = turretOf(tank)) setActive(turret->laser, false);
  GameConstants::hideSpeedMeter = false;
  GameConstants::isTank = false;
}

void GamePlayManager::enterHeli() {
  setActive(heliCam, true);
  setActive(heliCanvas, true);
  setActive(player, false);
  setActive(mainCam, false);
  setActive(playerCanvas, false);
  setActive(heli, true);
  if (FlyBehaviour* fly = flightOf(heli)) {
    fly->flyHeli();  // take-off follows shortly
    setActive(fly->enterHeliBtn, false);
  }
  if (player && heli) player->transform().setParent(&heli->transform());
  GameConstants::hideSpeedMeter = true;
  GameConstants::isHeli = true;
}

void GamePlayManager::exitHeli() {
  setActive(heliCam, false);
  setActive(heliCanvas, false);
  setActive(player, true);
  setActive(mainCam, true);
  setActive(playerCanvas, true);
  if (FlyBehaviour* fly = flightOf(heli)) fly->flyHeli();  // landing follows shortly
  if (player) player->transform().setParent(nullptr);
  GameConstants::hideSpeedMeter = false;
  GameConstants::isHeli = false;
}

// The full-screen map covers the tank's or the helicopter's controls while it is open.
void GamePlayManager::bigMapOpened() {
  if (GameConstants::isHeli) setActive(heliCanvas, false);
  if (GameConstants::isTank) setActive(tankCanvas, false);
}

void GamePlayManager::bigMapClosed() {
  if (GameConstants::isHeli) setActive(heliCanvas, true);
  if (GameConstants::isTank) setActive(tankCanvas, true);
}

void GamePlayManager::setCarCameraProperties(float dist, float height, float angle) {
  VehicleCamera* cam = mainCam ? mainCam->getComponent<VehicleCamera>() : nullptr;
  if (!cam) {
    Log::warning("setCarCameraProperties: the main camera has no vehicle camera");
    return;
  }
  cam->newDistance = dist;
  cam->newHeight = height;
  cam->newAngle = angle;
}

}  // namespace sky
