// A searchlight or sensor: swings its object back and forth about the vertical axis, `Angle` degrees to
// each side, and casts a ray of `Range` metres along its facing. The ray has no effect of its own;
// robots switch the sweep off when they patrol.
#pragma once

#include "platform/scene.h"

namespace sky {

class PlayerDetect : public Behaviour {
  SKY_TYPE(PlayerDetect, Behaviour)

  float Angle = 70;  // half the sweep, degrees
  float speed = 2;   // the sweep runs from one end to the other in 1 / speed seconds
  float Range = 50;  // metres

  // What the ray met last frame (nullptr for nothing).
  GameObject* lastSeen() const { return seen_.get(); }

  void start() override;
  void update() override;

 private:
  Vec3 pointA{0}, pointB{0};
  Ref<GameObject> seen_;
};

}  // namespace sky
