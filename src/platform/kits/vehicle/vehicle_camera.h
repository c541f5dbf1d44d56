// The camera behind a driven vehicle, on the main camera beside its ThirdPersonCamera (VehicleEntry switches
// between the two).
//
// Contract: every lateUpdate it places its object `newDistance` metres behind and `newHeight` metres above
// `target`, pitched down by `newAngle` degrees, following the target's heading smoothly; the three targets
// may change at any time (the distance and height ease to new values) and are what the game sets for each
// kind of car. A wall between the car and the camera pulls the camera in.
#pragma once

#include "platform/scene.h"

namespace sky {

class VehicleCamera : public Behaviour {
  SKY_TYPE(VehicleCamera, Behaviour)

  Ref<GameObject> target;  // the vehicle
  float newDistance = 8.5f;  // metres behind
  float newHeight = 2.5f;    // metres above
  float newAngle = 4;        // degrees of pitch, looking down
  float followSpeed = 4;     // fraction per second towards the wanted heading and distances
  uint32_t cullingLayers = ~(1u << 2);  // what the camera may not pass through
  float clipPadding = 0.3f;

  // Puts the camera at its place behind the target now, without easing.
  void snap();
  float distance() const { return distance_; }
  float height() const { return height_; }

  void onEnable() override;
  void lateUpdate() override;

 private:
  void place(float dt, bool instant);
  float distance_ = 8.5f, height_ = 2.5f, yaw_ = 0;
  bool placed_ = false;
};

}  // namespace sky
