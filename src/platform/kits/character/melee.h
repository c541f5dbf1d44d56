// Melee: punches and kicks that switch on a small hit volume (an object named "hitBox") on the fist or
// foot for a moment. A hit volume that touches another character delivers its damage record once per
// swing: to the character's hit-effect behaviour and to its health.
#pragma once

#include "platform/kits/character/damage.h"
#include "platform/scene.h"

#include <string>
#include <vector>

namespace sky {

class Collider;

// On each "hitBox" object: a trigger sphere with a kinematic body that follows the fist or foot.
class MeleeHitBox : public Behaviour {
  SKY_TYPE(MeleeHitBox, Behaviour)

  Damage damage;              // set by the attack that switches the volume on
  Ref<GameObject> attacker;   // its own character, never hit

  void onEnable() override { struck_.clear(); }
  void onTriggerEnter(Collider& other) override;
  // Delivers the damage to the character that owns `target` (or one of its parents), once per swing.
  // False when there is nothing to hit there or it was hit already.
  bool strike(GameObject& target);
  int strikes() const { return strikes_; }

 private:
  std::vector<Ref<GameObject>> struck_;
  int strikes_ = 0;
};

enum class MeleeLimb { LeftHand = 0, RightHand = 1, LeftFoot = 2, RightFoot = 3 };

// Attacks of a character. The hero's reads the buttons "Punch" and "Kick"; an AI calls punch() and kick().
class MeleeCombat : public Behaviour {
  SKY_TYPE(MeleeCombat, Behaviour)

  // Scene data.
  bool readInput = true;
  std::string punchButton = "Punch";
  std::string kickButton = "Kick";
  Damage punchDamage{10};
  Damage kickDamage{15, "big"};
  float punchInterval = 0.35f;  // seconds from one punch to the next
  float kickInterval = 0.6f;
  float hitStart = 0.1f;        // seconds into the attack when the volume switches on
  float hitLength = 0.2f;       // seconds it stays on
  float hitRadius = 0.18f;      // metres
  // Animator triggers that start each attack (left punch, right punch, left kick, right kick).
  std::vector<std::string> triggers = {"punchL", "punchR", "kickL", "kickR"};

  // Starts an attack; false while the previous one still runs or the character cannot act.
  bool punch();
  bool kick();
  bool attack(MeleeLimb limb);
  // For bindings and delayed calls by name.
  void punchOp() { punch(); }
  void kickOp() { kick(); }
  bool isAttacking() const;
  // The hit volume of a limb (made at start on the figure's hand or foot).
  GameObject* hitBox(MeleeLimb limb) const { return boxes_[static_cast<int>(limb)].get(); }
  int attackCount() const { return attacks_; }

  void start() override;
  void update() override;
  void onDisable() override;

 private:
  void makeHitBoxes();
  bool canAct() const;

  Ref<GameObject> boxes_[4];
  int active_ = -1;
  double attackStarted_ = -1e9, busyUntil_ = -1e9;
  bool leftNext_ = true, leftKickNext_ = false;
  int attacks_ = 0;
};

}  // namespace sky
