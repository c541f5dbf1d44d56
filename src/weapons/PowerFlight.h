// Carries a power effect (ice ball, falling fire, electric bolt) through the air: a velocity given in the
// effect's own frame when it starts, bent by gravity if asked. The effect's hits belong to the
// projectile behaviours; this only moves it (and removes it after `lifetime`, when one is given).
#pragma once

#include "platform/scene.h"

namespace sky {

class PowerFlight : public Behaviour {
  SKY_TYPE(PowerFlight, Behaviour)

  Vec3 velocity{0, 0, 20};  // m/s in the object's frame at start
  float gravity = 0;        // m/s^2 downward
  float lifetime = 0;       // seconds until the effect removes itself; 0 keeps it (its spawner removes it)

  Vec3 worldVelocity() const { return worldVelocity_; }

  void start() override;
  void update() override;

 private:
  Vec3 worldVelocity_{0};
};

}  // namespace sky
