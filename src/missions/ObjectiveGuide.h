// Keeps the objective arrow of a fight level on the nearest enemy of the level that still stands: put on
// the level's container, it looks at the enemies below it a few times a second, aims the arrow at the
// nearest living one and shows the arrow again once that enemy is farther than the arrow's hiding
// distance (the arrow hides itself near its target and waits to be shown). Enemies aim the arrow at
// themselves as they start; without this a dead one would keep it.
#pragma once

#include "platform/scene.h"

namespace sky {

class GamePlayManager;

class ObjectiveGuide : public Behaviour {
  SKY_TYPE(ObjectiveGuide, Behaviour)

  Ref<GamePlayManager> gpm;
  float interval = 0.25f;  // seconds of game time between looks

  // The nearest living enemy below this object to `from`, or nullptr.
  GameObject* nearestEnemy(const Vec3& from) const;
  void guide();

  void start() override;
  void update() override;

 private:
  float wait_ = 0;
};

}  // namespace sky
