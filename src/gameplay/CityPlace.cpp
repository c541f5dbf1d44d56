/*
 * Looks up a place by name on waking and derives the object's position and heading from it once; a
 * place that moves later is not followed until snap runs again.
 */
#include "gameplay/CityPlace.h"

#include <cmath>

namespace sky {

void CityPlace::reflect(Reflector<CityPlace>& r) {
  r.field("place", &CityPlace::place);
  r.field("offset", &CityPlace::offset);
  r.field("yaw", &CityPlace::yaw);
  r.field("faceThePlace", &CityPlace::faceThePlace);
}
SKY_REGISTER(CityPlace)

void CityPlace::awake() { snap(); }

bool CityPlace::snap() {
  GameObject* target = World::current().find(place, true);
  if (!target || target == &gameObject()) {
    Log::warningf("{}: the city has no place '{}'", gameObject().path(), place);
    return false;
  }
  const Transform& at = target->transform();
  // Taking just the heading keeps a tilted place from tilting the offset or the object.
  const float heading = at.eulerAngles().y;
  const Quat placeYaw = math::euler(Vec3(0, heading, 0));
  const Vec3 position = at.position() + placeYaw * offset;
  float facing = heading + yaw;
  if (faceThePlace) {
    Vec3 to = at.position() - position;
    // Within about a millimetre horizontally there is no usable direction, so the place's heading
    // stays.
    if (to.x * to.x + to.z * to.z > 1e-6f) facing = std::atan2(to.x, to.z) * 57.2957795f + yaw;
  }
  transform().setPositionAndRotation(position, math::euler(Vec3(0, facing, 0)));
  return true;
}

}  // namespace sky
