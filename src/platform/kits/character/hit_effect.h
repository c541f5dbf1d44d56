// The hit-effect behaviour: when its character receives a melee hit it spawns an effect where the blow
// landed: the effect listed for the hit's damage type if there is one, otherwise the default effect.
// After a default effect the game's relay runs (onDefaultEffect, or the `afterDefaultEffect` hook).
#pragma once

#include "platform/kits/character/damage.h"
#include "platform/scene.h"

#include <functional>
#include <string>
#include <vector>

namespace sky {

class HitEffect : public Behaviour {
  SKY_TYPE(HitEffect, Behaviour)

  // Scene data: effects per damage type (two lists of equal length) and the default effect.
  std::vector<std::string> damageTypes;
  std::vector<TemplateRef> effects;
  TemplateRef defaultEffect;
  float effectLifetime = 2;  // seconds before a spawned effect is removed

  // Runs after a default effect was spawned, with the hit; the game adds its damage relay here.
  std::function<void(const Damage&)> afterDefaultEffect;

  // The character was hit by a melee volume.
  void onReceiveHit(const Damage& hit);

  // What the last hit did, for tests and the runner's dump.
  const std::string& lastEffect() const { return lastEffect_; }
  const std::string& lastDamageType() const { return lastType_; }
  int hitCount() const { return hits_; }

 protected:
  virtual void onDefaultEffect(const Damage& hit);

 private:
  std::string lastEffect_, lastType_;
  int hits_ = 0;
};

}  // namespace sky
