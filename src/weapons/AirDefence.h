// The army base's air defence: while a flying helicopter (its tag) comes within range, the turret turns
// after it and the helicopter's radar warning is on; once the turret has held it for a moment, its
// launcher fires homing missiles, which the helicopter's rocket warning reports and a sharp turn can
// shake off. A helicopter standing on the ground (lower than `minHeight` over the site) is left alone.
#pragma once

#include "platform/scene.h"

#include <string>

namespace sky {

class Launcher;

class AirDefence : public Behaviour {
  SKY_TYPE(AirDefence, Behaviour)

  // Scene data.
  std::string targetTag = "Heli";
  float range = 260;            // metres
  float minHeight = 8;          // metres above the site
  Ref<GameObject> turret;       // turned towards the target, its forward axis the launcher's aim
  Ref<Launcher> launcher;       // its fire interval paces the missiles
  float turnRate = 60;          // degrees per second
  float aimTolerance = 6;       // degrees off the target the turret may point and still fire
  float firstShotDelay = 2.5f;  // seconds of tracking before the first missile

  // The helicopter it tracks now, or null.
  GameObject* tracking() const { return tracked_.get(); }

  void update() override;
  void onDisable() override;

 private:
  void release();
  Ref<GameObject> tracked_;
  float trackedFor_ = 0;
};

}  // namespace sky
