// One of a brawler's four attack hit volumes (tagged "punch", switched on by the brawler while it
// strikes): touching the hero hurts him once, then the volume rests for `waitTime` seconds.
#pragma once

#include "platform/kits/character/damage.h"
#include "platform/scene.h"

namespace sky {

class Collider;

class EnemyPunch : public Behaviour {
  SKY_TYPE(EnemyPunch, Behaviour)

  TemplateRef hitParticle;  // spawned where the blow lands
  Damage damage{10};        // what one blow does to the hero
  float waitTime = 0.5f;    // seconds before this volume can hurt again
  bool attackCheck = false;

  void reset();
  void onTriggerEnter(Collider& other) override;
};

}  // namespace sky
