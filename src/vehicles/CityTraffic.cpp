/*
 * Runs the kit's traffic spawner only when the mode check passes. The check is repeated in update,
 * so the base step is skipped in other modes even if update is called.
 */
#include "vehicles/CityTraffic.h"

#include "state/GameConstants.h"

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
}

void CityTraffic::update() {
  if (freeModeOnly && GameConstants::activeMode != 1) return;
  TrafficSpawner::update();
}

}  // namespace sky
