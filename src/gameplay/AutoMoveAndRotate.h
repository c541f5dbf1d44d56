// Moves and turns its object at constant rates (the fail camera circling the scene).
#pragma once

#include "platform/scene.h"

namespace sky {

class AutoMoveAndRotate : public Behaviour {
  SKY_TYPE(AutoMoveAndRotate, Behaviour)

  Vec3 moveUnitsPerSecond{0};      // metres per second
  bool moveRelativeToSelf = true;  // along the object's own axes, else the world's
  Vec3 rotateDegreesPerSecond{0};  // Euler degrees per second
  bool rotateRelativeToSelf = false;
  bool ignoreTimescale = false;    // keep moving while the game is paused

  void update() override;
};

}  // namespace sky
