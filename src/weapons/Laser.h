// The tank turret's aiming laser: after every frame's updates the line runs from the laser along its
// forward axis to the first thing it hits (or 5 km out), and the crosshair sits where it hits.
#pragma once

#include "platform/scene.h"

namespace sky {

class LineRenderer;

class Laser : public Behaviour {
  SKY_TYPE(Laser, Behaviour)

  Ref<GameObject> crosshair;

  static constexpr float kReach = 5000;  // metres of line when nothing is hit

  LineRenderer* line() const { return lr.get(); }

  void start() override;
  void lateUpdate() override;

 private:
  Ref<LineRenderer> lr;
};

}  // namespace sky
