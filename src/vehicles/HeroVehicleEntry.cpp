#include "vehicles/HeroVehicleEntry.h"

#include "gameplay/GamePlayManager.h"
#include "hero/GrapplingHook.h"
#include "platform/kits/traffic/traffic_driver.h"
#include "platform/kits/character/third_person_camera.h"
#include "platform/physics.h"
#include "state/GameConstants.h"

namespace sky {

void HeroVehicleEntry::reflect(Reflector<HeroVehicleEntry>& r) {
  r.field("isMM", &HeroVehicleEntry::isMM);
  r.field("isMission", &HeroVehicleEntry::isMission);
  r.field("gpm", &HeroVehicleEntry::gpm);
}
SKY_REGISTER(HeroVehicleEntry)

using CarType = VehicleController::CarType;

namespace {
bool isJobCar(CarType t) {
  return t == CarType::Taxi || t == CarType::Bus || t == CarType::Ambulance || t == CarType::GarbageTruck ||
         t == CarType::Police;
}
}  // namespace

Vec3 HeroVehicleEntry::cameraFor(CarType type) {
  switch (type) {
    case CarType::Bus:
    case CarType::GarbageTruck:
      return {14, 5, 12};
    case CarType::Ambulance:
      return {11, 4, 10};
    default:
      return {8.5f, 2.5f, 4};
  }
}

void HeroVehicleEntry::start() {
  if (!gpm) gpm = gameObject().world().findObjectOfType<GamePlayManager>();
  if (!mainCamera && gpm) mainCamera = gpm->mainCam;
  takeOnContact = isMM;
  VehicleEntry::start();
}

void HeroVehicleEntry::setRope(bool on) {
  if (auto* g = gameObject().getComponent<GrapplingHook>()) g->setEnabled(on);
}

void HeroVehicleEntry::showCrosshair(bool show) {
  if (GamePlayManager* m = gpm.get())
    if (GameObject* c = m->crosshair.get()) c->setActive(show);
}

// The car and the first box collider among its children carry the tag.
void HeroVehicleEntry::tagCar(VehicleController& car, const char* tag) {
  car.gameObject().setTag(tag);
  if (auto* box = car.gameObject().getComponentInChildren<BoxCollider>(true)) box->gameObject().setTag(tag);
}

void HeroVehicleEntry::carTaken(VehicleController& car) {
  if (!isMM) setRope(false);
  // A car taken out of the traffic is his now: its driver leaves it standing.
  if (auto* d = car.gameObject().getComponent<TrafficDriver>(); d && !isMM) {
    d->leave();
    car.stop();
  }
}

void HeroVehicleEntry::entryStarted(VehicleController&) { GameConstants::isStafing = false; }

void HeroVehicleEntry::satDown(VehicleController& car) {
  const CarType type = car.carType;
  if (type == CarType::Hover) GameConstants::hideSpeedMeter = true;
  if (isMM) {
    // Showcase: the car drives itself along its path with the camera behind it; the player does not drive.
    car.controllable = false;
    if (auto* d = car.gameObject().getComponent<TrafficDriver>()) d->setEnabled(true);
    if (GameObject* cam = mainCamera.get())
      if (auto* follow = cam->getComponent<ThirdPersonCamera>()) {
        follow->target = &car.gameObject();
        follow->setEnabled(true);
      }
    return;
  }
  GamePlayManager* m = gpm.get();
  if (!m) return;
  if (isJobCar(type) && GameConstants::activeMode == 1 && !isMission) {
    switch (type) {
      case CarType::Taxi: m->startTaxiMission(); break;
      case CarType::Bus: m->startBusMission(); break;
      case CarType::Ambulance: m->startAmbulanceMission(); break;
      case CarType::GarbageTruck: m->startGarbageMission(); break;
      case CarType::Police: m->startPoliceMission(); break;
      default: break;
    }
    isMission = true;
  }
  Vec3 cam = cameraFor(type);
  m->setCarCameraProperties(cam.x, cam.y, cam.z);
  showCrosshair(false);
  // Jumping, swinging and the powers are for on foot: their buttons make room for the driving controls.
  if (GameObject* c = m->playerCanvas.get()) c->setActive(false);
  tagCar(car, "Player");
}

void HeroVehicleEntry::gotOut(VehicleController& car) {
  const CarType type = car.carType;
  if (type == CarType::Hover) GameConstants::hideSpeedMeter = false;
  GamePlayManager* m = gpm.get();
  if (!m || isMM) return;
  if (isJobCar(type) && GameConstants::activeMode == 1) {
    m->endMission();
    isMission = false;
  }
  showCrosshair(true);
  if (GameObject* c = m->playerCanvas.get()) c->setActive(true);
  tagCar(car, "Vehicle");
}

void HeroVehicleEntry::exitComplete(VehicleController& car) {
  if (car.isBike()) {
    showCrosshair(true);
    if (car.isCycle) GameConstants::hideSpeedMeter = false;
    if (GamePlayManager* m = gpm.get())
      if (GameObject* c = m->playerCanvas.get()) c->setActive(true);
  }
  setRope(true);
  GameConstants::isStafing = true;
}

void HeroVehicleEntry::ridingStep(VehicleController& bike) {
  if (GamePlayManager* m = gpm.get()) {
    m->setCarCameraProperties(8, 3, 8);
    // As in a car, the on-foot buttons make room for the riding controls.
    if (GameObject* c = m->playerCanvas.get(); c && c->activeSelf()) c->setActive(false);
  }
  showCrosshair(false);
  if (bike.isCycle) GameConstants::hideSpeedMeter = true;
}

void HeroVehicleEntry::carLost() {
  // The car was wrecked and cleared away with him in it: the same as getting out of it.
  if (isMission && GameConstants::activeMode == 1)
    if (GamePlayManager* m = gpm.get()) m->endMission();
  isMission = false;
  GameConstants::hideSpeedMeter = false;
  showCrosshair(true);
  if (GamePlayManager* m = gpm.get())
    if (GameObject* c = m->playerCanvas.get()) c->setActive(true);
  setRope(true);
  GameConstants::isStafing = true;
}

}  // namespace sky
