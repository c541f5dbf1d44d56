// A timed explosive: `delayTime` seconds after it appears (or when told to) it bursts with its effect,
// throws every rigid body within `blastRadius` with `blastForce` (kinematic bodies are set free first)
// and is removed.
#pragma once

#include "platform/scene.h"

namespace sky {

class Grenade : public Behaviour {
  SKY_TYPE(Grenade, Behaviour)

  float delayTime = 3;  // seconds
  TemplateRef explosionEffect;
  float blastRadius = 5;  // metres
  float blastForce = 700;

  static constexpr float kEffectLifetime = 2;

  // Detonates now.
  void explode();
  bool exploded() const { return hasExploded; }

  void awake() override;
  void update() override;

 private:
  float countdown = 0;
  bool hasExploded = false;
};

}  // namespace sky
