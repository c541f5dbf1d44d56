/*
 * Feeds slider values into the base camera's state and bends its distance while the hero is on the
 * rope. The link to the rope is the hero's animator: heroOnRope() reads the "crawl" and "fly"
 * flags that GrapplingHook sets, and a missing target or Animator counts as off the rope.
 */
#include "hero/HeroFollowCamera.h"

#include "platform/animation.h"
#include "platform/ui.h"
#include "state/GameConstants.h"

namespace sky {

void HeroFollowCamera::reflect(Reflector<HeroFollowCamera>& r) {
  r.field("mouseXSlider", &HeroFollowCamera::mouseXSlider);
  r.field("mouseYSlider", &HeroFollowCamera::mouseYSlider);
  r.field("distanceSlider", &HeroFollowCamera::distanceSlider);
  r.field("wallDistance", &HeroFollowCamera::wallDistance);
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

bool HeroFollowCamera::heroOnRope() const {
  GameObject* t = target.get();
  Animator* a = t ? t->getComponent<Animator>() : nullptr;
  return a && (a->getBool("crawl") || a->getBool("fly"));
}

float HeroFollowCamera::stateDistance(const CameraState& s, float dt) {
  float base = ThirdPersonCamera::stateDistance(s, dt);
  constexpr float kBlendPerSecond = 2.5f;
  // At 2.5 per second a full change takes 0.4 s in either direction. Halfway, a base distance of 3
  // and a wallDistance of 4.5 give 3.75.
  wallBlend_ = math::moveTowards(wallBlend_, heroOnRope() ? 1.0f : 0.0f, kBlendPerSecond * dt);
  return math::lerp(base, wallDistance, wallBlend_);
}

}  // namespace sky
