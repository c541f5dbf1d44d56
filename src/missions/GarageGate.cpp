/*
 * Moves open_ towards the animator's request each frame and rebuilds the door's scale and position
 * from the closed pose, so rounding errors do not add up.
 */
#include "missions/GarageGate.h"

#include "platform/animation.h"

#include <algorithm>

namespace sky {

void GarageGate::reflect(Reflector<GarageGate>& r) {
  r.field("gate", &GarageGate::gate);
  r.field("speed", &GarageGate::speed);
  r.field("openFraction", &GarageGate::openFraction);
}
SKY_REGISTER(GarageGate)

void GarageGate::start() {
  if (!gate) gate = gameObject().getComponentInParent<Animator>();
  // The door must stand closed when this runs, as this pose is the reference for apply.
  closedScale_ = transform().localScale();
  closedPosition_ = transform().localPosition();
}

void GarageGate::update() {
  Animator* a = gate.get();
  if (!a) return;
  // With neither bool set the door stays where it is; "open" wins over "close".
  float target = open_;
  if (a->getBool("open")) target = 1;
  else if (a->getBool("close")) target = 0;
  if (target == open_) return;
  const float step = speed * Time::deltaTime();
  open_ = target > open_ ? std::min(target, open_ + step) : std::max(target, open_ - step);
  apply();
}

// The door rolls up towards its top edge.
void GarageGate::apply() {
  // With h = 3 and fully open, the scale is 0.18 and the lift 1.41, which keeps the top of a
  // centred, unit-high mesh at 1.5.
  const float h = closedScale_.y;
  const float left = 1 - open_ * (1 - openFraction);
  Vec3 s = closedScale_;
  s.y = h * left;
  transform().setLocalScale(s);
  transform().setLocalPosition(closedPosition_ + Vec3(0, h * (1 - left) * 0.5f, 0));
}

}  // namespace sky
