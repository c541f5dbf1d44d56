// Turns its object about the vertical axis with the arrow keys: left +100 degrees a second, right -100.
#pragma once

#include "platform/scene.h"

namespace sky {

class PointLight : public Behaviour {
  SKY_TYPE(PointLight, Behaviour)

  static constexpr float kDegreesPerSecond = 100;

  void update() override;
};

}  // namespace sky
