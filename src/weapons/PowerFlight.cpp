/*
 * Fixes a world velocity at start, then integrates it every frame.
 */
#include "weapons/PowerFlight.h"

namespace sky {

void PowerFlight::reflect(Reflector<PowerFlight>& r) {
  r.field("velocity", &PowerFlight::velocity);
  r.field("gravity", &PowerFlight::gravity);
  r.field("lifetime", &PowerFlight::lifetime);
}
SKY_REGISTER(PowerFlight)

void PowerFlight::start() {
  // Converted once, so turning the object later does not bend its path.
  worldVelocity_ = transform().rotation() * velocity;
  if (lifetime > 0) gameObject().world().destroy(&gameObject(), lifetime);
}

void PowerFlight::update() {
  float dt = Time::deltaTime();
  // Gravity changes the velocity before the move, so it already counts in this frame's step.
  worldVelocity_.y -= gravity * dt;
  transform().translate(worldVelocity_ * dt, Space::World);
}

}  // namespace sky
