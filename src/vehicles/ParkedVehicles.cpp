/*
 * Spawns the listed vehicles once at start, pairing the lists by index and finding each place by
 * name. A bad entry is logged and the others still go ahead.
 */
#include "vehicles/ParkedVehicles.h"

#include "state/GameConstants.h"

namespace sky {

void ParkedVehicles::reflect(Reflector<ParkedVehicles>& r) {
  r.field("vehicles", &ParkedVehicles::vehicles);
  r.field("places", &ParkedVehicles::places);
  r.field("offsets", &ParkedVehicles::offsets);
  r.field("freeModeOnly", &ParkedVehicles::freeModeOnly);
}
SKY_REGISTER(ParkedVehicles)

void ParkedVehicles::start() {
  if (freeModeOnly && GameConstants::activeMode != 1) return;
  if (places.size() != vehicles.size())
    Log::errorf("ParkedVehicles on '{}': {} vehicles but {} places; the extra ones are left out",
                gameObject().path(), vehicles.size(), places.size());
  // With 5 vehicles and 4 places, n is 4 and the fifth vehicle is not spawned.
  const size_t n = std::min(vehicles.size(), places.size());
  for (size_t i = 0; i < n; ++i) {
    GameObject* place = gameObject().world().find(places[i]);
    if (!place) {
      Log::errorf("ParkedVehicles: no place named '{}'", places[i]);
      // The empty entry keeps spawned_ in step with the index of vehicles and places.
      spawned_.emplace_back();
      continue;
    }
    const Transform& t = place->transform();
    // The offsets list may be shorter than the others; an entry without one stands at the place
    // itself.
    Vec3 offset = i < offsets.size() ? offsets[i] : Vec3(0);
    spawned_.emplace_back(Templates::spawn(vehicles[i], t.transformPoint(offset), t.rotation()));
  }
}

}  // namespace sky
