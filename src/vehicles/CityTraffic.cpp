#include "vehicles/CityTraffic.h"

#include "state/GameConstants.h"
#include "weapons/DestructibleVehicle.h"

namespace sky {

void CityTraffic::reflect(Reflector<CityTraffic>& r) { r.field("freeModeOnly", &CityTraffic::freeModeOnly); }
SKY_REGISTER(CityTraffic)

void CityTraffic::start() {
  if (freeModeOnly && GameConstants::activeMode != 1) {
    setEnabled(false);
    return;
  }
  if (!walkingPaths)
    if (GameObject* w = gameObject().world().find("Walking Paths")) walkingPaths = w;
  TrafficSpawner::start();
  Ref<CityTraffic> self(this);
  auto& hooks = DestructibleVehicle::traffic();
  hooks.player = [self]() -> GameObject* { return self ? self->player.get() : nullptr; };
  // The counts follow the live objects, so a removal needs no bookkeeping here.
  hooks.carRemoved = [] {};
  hooks.humanRemoved = [] {};
}

void CityTraffic::update() {
  if (freeModeOnly && GameConstants::activeMode != 1) return;
  TrafficSpawner::update();
}

void CityTraffic::onDestroy() {
  auto& hooks = DestructibleVehicle::traffic();
  hooks.player = nullptr;
  hooks.carRemoved = nullptr;
  hooks.humanRemoved = nullptr;
}

}  // namespace sky
