// The rolling door of a garage: follows the garage animator's "open" and "close" bools, rolling the door
// up under the roof or down to the floor at `speed` (fractions of its height per second).
#pragma once

#include "platform/scene.h"

namespace sky {

class Animator;

class GarageGate : public Behaviour {
  SKY_TYPE(GarageGate, Behaviour)

  Ref<Animator> gate;  // the garage's animator (found in the parents when empty)
  float speed = 1.2f;
  float openFraction = 0.06f;  // what is left of the door's height when it is rolled up

  float openness() const { return open_; }  // 0 closed, 1 open

  void start() override;
  void update() override;

 private:
  void apply();
  float open_ = 0;
  Vec3 closedScale_{1}, closedPosition_{0};
};

}  // namespace sky
