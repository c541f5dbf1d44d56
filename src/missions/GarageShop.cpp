#include "missions/GarageShop.h"

#include "gameplay/GamePlayManager.h"
#include "platform/animation.h"
#include "platform/kits/vehicle/vehicle_controller.h"
#include "platform/physics.h"
#include "state/GameConstants.h"

namespace sky {

void GarageShop::reflect(Reflector<GarageShop>& r) {
  r.field("gpm", &GarageShop::gpm);
  r.field("instantPoint", &GarageShop::instantPoint);
  r.field("vehicles", &GarageShop::vehicles);
  r.bind("showVehicle", &GarageShop::showVehicle);
}
SKY_REGISTER(GarageShop)

void GarageShop::start() {
  gate = gameObject().getComponent<Animator>();
  if (!gpm) gpm = gameObject().world().findObjectOfType<GamePlayManager>(true);
  showVehicle();
}

void GarageShop::showVehicle() {
  if (instanceCheck) return;
  instanceCheck = true;
  if (vehicles.empty()) return;
  const TemplateRef& t = vehicles[static_cast<size_t>(Random::range(0, static_cast<int>(vehicles.size())))];
  Transform& at = instantPoint ? instantPoint->transform() : transform();
  GameObject* v = Templates::spawn(t, at.position(), at.rotation());
  if (!v) return;
  parked_ = v;
  // Cars and bikes alike are the vehicle kit's controller; its springs take the garage's stiffness.
  if (auto* car = v->getComponent<VehicleController>())
    if (WheeledVehicle* wheels = car->wheels()) wheels->suspensionStiffness = kStiffness;
}

void GarageShop::openGate() {
  oneTimeCheck = true;
  if (Animator* a = gate.get()) {
    a->setBool("open", true);
    a->setBool("close", false);
  }
}

void GarageShop::onTriggerEnter(Collider& other) {
  if (gameObject().compareTag("garage") && other.gameObject().compareTag("Player") && !oneTimeCheck) openGate();
}

void GarageShop::onTriggerStay(Collider& other) {
  if (!gameObject().compareTag("garage") || !other.gameObject().compareTag("Player")) return;
  // The hero who sat down in the parked car is inside as the car (his own body left the volume as he got
  // in, which closed the door): the door opens for the car he drives.
  if (!oneTimeCheck && other.gameObject().getComponentInParent<VehicleController>()) openGate();
  if (GameConstants::starCount <= 0 || coolDownCheck) return;
  if (GamePlayManager* g = gpm.get(); g && g->coolingStep()) coolDownCheck = true;
}

void GarageShop::onTriggerExit(Collider& other) {
  GameObject& o = other.gameObject();
  if (!gameObject().compareTag("garage") || !(o.compareTag("Player") || o.compareTag("Vehicle")) || !oneTimeCheck)
    return;
  oneTimeCheck = false;
  if (Animator* a = gate.get()) {
    a->setBool("open", false);
    a->setBool("close", true);
  }
  // A drivable vehicle driven out: another is parked in its place a moment later.
  if (o.getComponentInParent<VehicleController>()) {
    instanceCheck = false;
    invoke("showVehicle", kNextVehicleAfter);
  }
}

}  // namespace sky
