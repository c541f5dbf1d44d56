// The game's damage of a missile's burst, beside the kit's "ApplyDamage": within the blast, cars are
// wrecked at once, the game's enemies and kit characters take `damage`; the hero never.
#pragma once

#include "platform/scene.h"

namespace sky {

class MissileImpact : public Behaviour {
  SKY_TYPE(MissileImpact, Behaviour)

  float radius = 6;  // metres
  int damage = 100;

  // The burst, sent by the missile where it bursts.
  void OnBurst();
  int hits() const { return hits_; }

 private:
  int hits_ = 0;
};

}  // namespace sky
