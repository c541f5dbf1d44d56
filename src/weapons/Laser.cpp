/*
 * Casts a ray ahead of the object in each late update and stretches a two-point line to the
 * result. Without a line renderer, found once at start, the crosshair is not moved either.
 */
#include "weapons/Laser.h"

#include "platform/physics.h"
#include "platform/render_components.h"

namespace sky {

void Laser::reflect(Reflector<Laser>& r) { r.field("crosshair", &Laser::crosshair); }
SKY_REGISTER(Laser)

void Laser::start() { lr = gameObject().getComponent<LineRenderer>(); }

void Laser::lateUpdate() {
  LineRenderer* line = lr.get();
  if (!line) return;
  Vec3 from = transform().position(), forward = transform().forward();
  line->setPositionCount(2);
  line->setPosition(0, from);
  RaycastHit hit;
  if (Physics::raycast(from, forward, hit)) {
    line->setPosition(1, hit.point);
    if (crosshair) crosshair->transform().setPosition(hit.point);
  } else {
    // On a miss only the line is updated; the crosshair keeps its last position.
    line->setPosition(1, from + forward * kReach);
  }
}

}  // namespace sky
