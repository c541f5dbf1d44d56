/*
 * Places an object relative to a named city object, in two phases. awake() snaps it to the offset
 * position; start() then tests that spot for obstacles and searches for a free one if needed. The
 * order matters because the search begins by testing where the object already stands.
 */
#include "world/CityPlace.h"

#include "platform/physics.h"

#include <cmath>

namespace sky {

void CityPlace::reflect(Reflector<CityPlace>& r) {
  r.field("place", &CityPlace::place);
  r.field("offset", &CityPlace::offset);
  r.field("yaw", &CityPlace::yaw);
  r.field("faceThePlace", &CityPlace::faceThePlace);
  r.field("clearance", &CityPlace::clearance);
  r.bind("settle", &CityPlace::settle);
}
SKY_REGISTER(CityPlace)

void CityPlace::awake() { snap(); }

void CityPlace::start() { settle(); }

bool CityPlace::snap() {
  GameObject* target = World::current().find(place, true);
  if (!target || target == &gameObject()) {
    Log::warningf("{}: the city has no place '{}'", gameObject().path(), place);
    return false;
  }
  const Transform& at = target->transform();
  // Only the place's yaw turns the offset, so a tilted place does not tilt it. At yaw 90, an
  // offset of (0, 0, 5) lands 5 m along +x.
  standAt(at.position() + math::euler(Vec3(0, at.eulerAngles().y, 0)) * offset, at);
  return true;
}

void CityPlace::standAt(const Vec3& position, const Transform& at) {
  float facing = at.eulerAngles().y + yaw;
  if (faceThePlace) {
    Vec3 to = at.position() - position;
    // Within a millimetre horizontally there is no usable direction, so the place's own heading
    // stays. Otherwise a place straight along +x gives 90 degrees plus yaw.
    if (to.x * to.x + to.z * to.z > 1e-6f) facing = std::atan2(to.x, to.z) * 57.2957795f + yaw;
  }
  transform().setPositionAndRotation(position, math::euler(Vec3(0, facing, 0)));
}

bool CityPlace::blockedAt(const Vec3& feet) const {
  static const int building = Layers::fromName("Building");
  // Lifts the sphere's lowest point 0.25 above the feet so that the floor does not count: a
  // clearance of 0.5 spans 0.25 to 1.25.
  const Vec3 centre = feet + Vec3(0, clearance + 0.25f, 0);
  for (Collider* c : Physics::overlapSphere(centre, clearance, Layers::kAll, QueryTriggers::Collide)) {
    const GameObject& o = c->gameObject();
    if (o.transform().isChildOf(transform())) continue;
    // Solid colliders always block; triggers block only as crawl volumes or on the building layer.
    if (o.compareTag("grap") || o.layer() == building || !c->isTrigger) return true;
  }
  return false;
}

void CityPlace::settle() {
  if (settled_ || clearance <= 0) return;
  // Set before the search, so a call made ahead of start() turns the later one into a no-op, even
  // if the place was not found.
  settled_ = true;
  GameObject* target = World::current().find(place, true);
  if (!target || !blockedAt(transform().position())) return;
  const Transform& at = target->transform();
  const Vec3 centre = at.position();
  const Quat heading = math::euler(Vec3(0, at.eulerAngles().y, 0));
  // The offset's distance in another direction first (eight turns of 45 degrees), then ever closer.
  for (int turn = 1; turn < 8; ++turn) {
    const Vec3 p = centre + heading * (math::euler(Vec3(0, 45.0f * static_cast<float>(turn), 0)) * offset);
    if (!blockedAt(p)) return standAt(p, at);
  }
  const Vec3 from = centre + heading * offset;
  // About one step per metre: a distance of 4.5 gives 4 steps and tries 1/4, 1/2 and 3/4 of the
  // way in. Below 2 the loop tries nothing.
  const int steps = std::max(1, static_cast<int>(math::distance(from, centre)));
  for (int i = 1; i < steps; ++i) {
    const Vec3 p = math::lerp(from, centre, static_cast<float>(i) / static_cast<float>(steps));
    if (!blockedAt(p)) return standAt(p, at);
  }
  // The last resort is the place's own position, taken without a test.
  standAt(centre, at);
}

}  // namespace sky
