// The game's rules on the character kit's AI characters (gangsters tagged "Enemy2", people in the
// city): the first frame its health is 1 or less, a member of the public counts as a dead civilian, drops
// the cash it carries and re-evaluates the wanted stars, while an enemy counts towards the level's
// target; either way the body is removed 5 s later ("deleteChar"). While the game is paused (and a
// moment after), nothing moves the character. A gangster with a gun fires it while the hero is in range.
#pragma once

#include "platform/kits/character/ai_controller.h"

namespace sky {

class AudioSource;
class MuzzleFire;
class Slider;

class AICharacter : public AIController {
  SKY_TYPE(AICharacter, AIController)

  bool isPublic = false;
  Ref<GameObject> cash;  // a cash pick-up carried by the character, left behind at death
  Ref<MuzzleFire> gun;   // fires while a hostile character's target is within `gunRange`
  float gunRange = 12;
  Ref<Slider> healthBar;  // follows the kit's health
  Ref<AudioSource> hitSound;

  bool deathHandled() const { return deathCheck; }
  void deleteChar();
  // Counts the character as killed (as its death at 1 health or less would) without removing it: for a
  // body that is removed on its own terms, like a walker run down by the hero's car. Once only.
  void countKilled();

  bool isMovementLocked() const override;
  void takeDamage(const sky::Damage& damage) override;
  void update() override;

 private:
  void handleDeath();
  void setGunFiring(bool on);
  bool deathCheck = false;
};

}  // namespace sky
