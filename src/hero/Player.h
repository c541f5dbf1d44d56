// The hero's body reactions: the close-range power on the "A" button for an enemy inside the hero's
// reach trigger, the power animation's timing, and the hero's death marking the level as failed.
#pragma once

#include "platform/scene.h"

namespace sky {

class Animator;
class Collider;
class GamePlayManager;

class Player : public Behaviour {
  SKY_TYPE(Player, Behaviour)

  Ref<GamePlayManager> gpm;
  Ref<GameObject> rayOrigin;
  TemplateRef superPower;     // the close-range power effect spawned on the enemy
  float rayHeightFactor = 5;

  // Starts (true) or ends the power animation; a second start while it plays ends it.
  void togglePower(bool val);
  // Ends the power animation and readies the power (the delayed call "hidePower").
  void hidePower();
  // Ends the fire-from-above cool-down.
  void restoreRocket();

  bool powerRunning() const { return oneTimeCheck; }

  void awake() override;
  void start() override;
  void onTriggerStay(Collider& other) override;

 private:
  Animator* heroAnimator() const;
  void hookDeath();
  void setFireFromAboveInteractable(bool on);

  bool oneTimeCheck = false;
  bool radialBarCheck = false;
  float speedFactor = 0.1f;
  bool rocketHeld_ = false;  // this power took the fire-from-above cool-down and gives it back
};

}  // namespace sky
