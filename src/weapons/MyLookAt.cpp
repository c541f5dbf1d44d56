/*
 * Each late update measures the distance to the target, then either switches the object off or
 * turns it and rewrites its text.
 */
#include "weapons/MyLookAt.h"

#include "platform/ui.h"

#include <cmath>

namespace sky {

void MyLookAt::reflect(Reflector<MyLookAt>& r) {
  r.field("target", &MyLookAt::target);
  r.field("distTxt", &MyLookAt::distTxt);
  r.field("isCS", &MyLookAt::isCS);
}
SKY_REGISTER(MyLookAt)

std::string MyLookAt::distanceText(float metres) {
  return "Targets: " + std::to_string(std::lround(metres)) + " M";
}

void MyLookAt::lateUpdate() {
  if (!target) return;
  const Vec3 to = target->transform().position();
  distance_ = math::distance(transform().position(), to);
  // The test uses the unrounded distance: at exactly 10 the arrow hides, while at 10.4 it stays
  // and reads "Targets: 10 M".
  if (distance_ <= kHideDistance) {
    gameObject().setActive(false);
    return;
  }
  transform().lookAt(to);
  if (distTxt) distTxt->setText(distanceText(distance_));
}

}  // namespace sky
