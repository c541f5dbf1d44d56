// The game's relay on the character kit's hit-effect behaviour: after the default hit effect of a melee
// hit, a brawler takes the hit (a kick when the hit is "big"; nothing while it is knocked down), a member
// of the public loses 25 health, and anything else is taken to be a robot and takes 20. A hit whose
// damage type has its own listed effect deals none of this.
#pragma once

#include "platform/kits/character/hit_effect.h"

namespace sky {

class EnemyHitEffect : public HitEffect {
  SKY_TYPE(EnemyHitEffect, HitEffect)

  bool isBrawler = false;
  bool isPublic = false;

 protected:
  void onDefaultEffect(const sky::Damage& hit) override;
};

}  // namespace sky
