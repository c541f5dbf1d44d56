// The orbit camera: circles `target` at `distance` while the player drags, with a drag velocity that
// decays every frame, and turns `heli` towards the camera's heading.
#pragma once

#include "platform/scene.h"

namespace sky {

class GamePlayManager;

class OrbitCam : public Behaviour {
  SKY_TYPE(OrbitCam, Behaviour)

  Ref<GamePlayManager> gpm;
  Ref<GameObject> lavitateBtn;
  Ref<GameObject> target;  // the point circled; without it the camera does nothing
  float distance = 5;      // metres
  float xSpeed = 120;      // degrees per frame per unit of "Mouse X"
  float ySpeed = 120;
  float yMinLimit = -20;   // degrees of pitch
  float yMaxLimit = 80;
  float distanceMin = 0.5f;
  float distanceMax = 15;
  float smoothTime = 2;    // decay rate of the drag velocity
  float range = 10;
  Ref<GameObject> heli;    // turns towards the camera's heading

  // Wraps an angle once past +-360 and clamps it to [min, max].
  static float ClampAngle(float angle, float min, float max);

  float yaw() const { return rotationYAxis; }
  float pitch() const { return rotationXAxis; }
  float yawVelocity() const { return velocityX; }
  float pitchVelocity() const { return velocityY; }

  void start() override;
  void lateUpdate() override;

 private:
  float rotationYAxis = 0;
  float rotationXAxis = 0;
  float velocityX = 0;
  float velocityY = 0;
};

}  // namespace sky
