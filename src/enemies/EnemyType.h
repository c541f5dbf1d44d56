// A marker on enemy and civilian figures: whether the figure is a member of the public or an enemy.
// Nothing reads it; it is scene data for designers.
#pragma once

#include "platform/scene.h"

namespace sky {

class EnemyType : public Behaviour {
  SKY_TYPE(EnemyType, Behaviour)

  bool isPublic = true;
  bool isEnemy = false;
};

}  // namespace sky
