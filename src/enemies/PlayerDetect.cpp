/*
 * Swings between two headings fixed at start and records what a ray along the new facing meets.
 */
#include "enemies/PlayerDetect.h"

#include "platform/physics.h"

namespace sky {

void PlayerDetect::reflect(Reflector<PlayerDetect>& r) {
  r.field("Angle", &PlayerDetect::Angle);
  r.field("speed", &PlayerDetect::speed);
  r.field("Range", &PlayerDetect::Range);
}
SKY_REGISTER(PlayerDetect)

void PlayerDetect::start() {
  Vec3 e = transform().eulerAngles();
  pointA = e + Vec3(0, Angle, 0);
  pointB = e - Vec3(0, Angle, 0);
}

void PlayerDetect::update() {
  // At speed 2, t climbs from 0 to 1 in half a second, then falls back in the next.
  float t = math::pingPong(Time::time() * speed, 1);
  transform().setEulerAngles(math::lerp(pointA, pointB, t));
  RaycastHit hit;
  // Cleared before the cast, so a miss leaves nothing recorded.
  seen_.reset();
  if (Physics::raycast(transform().position(), transform().forward(), hit, Range))
    if (Collider* c = hit.collider.get()) seen_ = &c->gameObject();
}

}  // namespace sky
