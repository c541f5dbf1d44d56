// The follow camera with the game's additions: look sensitivity and distance from the settings panel's
// sliders, and the hero turning with the view only while GameConstants::isStafing holds (not while he
// flies, clings to a wall or drives).
#pragma once

#include "platform/kits/character/third_person_camera.h"

namespace sky {

class Slider;

class HeroFollowCamera : public ThirdPersonCamera {
  SKY_TYPE(HeroFollowCamera, ThirdPersonCamera)

  Ref<Slider> mouseXSlider, mouseYSlider, distanceSlider;

  // The current state's look sensitivity from the sliders.
  void setXMouse();
  void setYMouse();
  // myDistance from the distance slider.
  void setCamDistance();
  // The smoothing of the current and the blending state.
  void setStateSmoothDamp(float value);

  bool isStrafing() const override;
};

}  // namespace sky
