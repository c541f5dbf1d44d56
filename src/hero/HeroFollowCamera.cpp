#include "hero/HeroFollowCamera.h"

#include "platform/ui.h"
#include "state/GameConstants.h"

namespace sky {

void HeroFollowCamera::reflect(Reflector<HeroFollowCamera>& r) {
  r.field("mouseXSlider", &HeroFollowCamera::mouseXSlider);
  r.field("mouseYSlider", &HeroFollowCamera::mouseYSlider);
  r.field("distanceSlider", &HeroFollowCamera::distanceSlider);
  r.bind("setXMouse", &HeroFollowCamera::setXMouse);
  r.bind("setYMouse", &HeroFollowCamera::setYMouse);
  r.bind("setCamDistance", &HeroFollowCamera::setCamDistance);
}
SKY_REGISTER(HeroFollowCamera)

void HeroFollowCamera::setXMouse() {
  if (Slider* s = mouseXSlider.get()) currentState.xMouseSensitivity = s->value;
}

void HeroFollowCamera::setYMouse() {
  if (Slider* s = mouseYSlider.get()) currentState.yMouseSensitivity = s->value;
}

void HeroFollowCamera::setCamDistance() {
  if (Slider* s = distanceSlider.get()) myDistance = s->value;
}

void HeroFollowCamera::setStateSmoothDamp(float value) {
  currentState.smoothDamp = value;
  lerpState.smoothDamp = value;
}

bool HeroFollowCamera::isStrafing() const { return GameConstants::isStafing; }

}  // namespace sky
