// The follow camera with the game's additions: look sensitivity and distance from the settings panel's
// sliders, and the hero turning with the view only while GameConstants::isStafing holds (not while he
// flies, clings to a wall or drives). While the hero flies along the rope or crawls on a wall the camera
// eases back to `wallDistance`, so that the wall does not fill the view and his whole body shows.
#pragma once

#include "platform/kits/character/third_person_camera.h"

namespace sky {

class Slider;

class HeroFollowCamera : public ThirdPersonCamera {
  SKY_TYPE(HeroFollowCamera, ThirdPersonCamera)

  Ref<Slider> mouseXSlider, mouseYSlider, distanceSlider;
  float wallDistance = 4.5f;  // metres behind the hero while he flies on the rope or crawls on a wall

  // The current state's look sensitivity from the sliders.
  void setXMouse();
  void setYMouse();
  // myDistance from the distance slider.
  void setCamDistance();
  // The smoothing of the current and the blending state.
  void setStateSmoothDamp(float value);

  bool isStrafing() const override;

 protected:
  float stateDistance(const CameraState& s, float dt) override;

 private:
  bool heroOnRope() const;
  float wallBlend_ = 0;  // 0 the state's distance, 1 wallDistance
};

}  // namespace sky
