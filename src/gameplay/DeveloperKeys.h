// Keys for trying a level by hand before its enemies exist: K counts one defeated enemy, J fails the
// level (the hero's death), N completes the level at once. Only on objects that carry it.
#pragma once

#include "platform/scene.h"

namespace sky {

class DeveloperKeys : public Behaviour {
  SKY_TYPE(DeveloperKeys, Behaviour)

  std::string countEnemyKey = "K";
  std::string failKey = "J";
  std::string completeKey = "N";

  void update() override;
};

}  // namespace sky
