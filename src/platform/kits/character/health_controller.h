// Health of a kit character (the hero and the AI characters): current and maximum health, the
// take-damage operation, a short hit reaction, a knock-down for heavy hits if wanted, and death.
//
// Death: when health runs out the animator bool "isDead" is set (the figure plays its death), the
// character's own control stops, onDeath runs once, and onDeadAnimatorUpdate (and the `whileDead` hook)
// runs in every update of the character's animator from then on.
#pragma once

#include "platform/animation.h"
#include "platform/kits/character/damage.h"
#include "platform/scene.h"

#include <functional>

namespace sky {

class HealthController : public Behaviour, public AnimatorListener {
  SKY_TYPE(HealthController, Behaviour)

  // Scene data.
  float maxHealth = 100;
  float currentHealth = 100;
  float hitReactionTime = 0.4f;   // seconds the character flinches after a hit
  bool knockDownOnBigHits = false;  // a "big" hit knocks the character down (down, then up)
  float knockDownTime = 1.5f;     // seconds on the ground, then as long again getting up
  bool isImmortal = false;        // takes hits but never dies (health stops at 1)

  // Hooks for the game's own additions: after each accepted hit, once at death, and in every animator
  // update while dead.
  std::function<void(const Damage&)> onDamaged;
  std::function<void()> onDied;
  std::function<void()> whileDead;

  float getCurrentHealth() const { return currentHealth; }
  float getMaxHealth() const { return maxHealth; }
  // Sets health (at most the maximum); reaching 0 or less kills.
  void setCurrentHealth(float value);
  // Sets the maximum; current health above it is lowered to it.
  void setMaxHealth(float value);
  void changeHealth(float delta) { setCurrentHealth(currentHealth + delta); }
  // Back to full health and alive (a respawn).
  void resetHealth();

  // The take-damage operation: ignored when dead; otherwise lowers health, reacts and may kill.
  virtual void takeDamage(const Damage& damage);
  // For bindings and delayed calls by name: takeDamage with an ordinary hit of `amount`.
  void TakeDamage(int amount) { takeDamage(Damage(amount)); }

  bool isDead() const { return dead_; }
  // Flinching from a hit or lying knocked down: the character's control pauses.
  bool isStaggered() const;
  bool isKnockedDown() const { return knockedDown_; }
  const Damage& lastDamage() const { return last_; }

  void onAnimatorUpdate() override;
  void update() override;

 protected:
  // Overridable steps; the defaults drive the animator.
  virtual void onHit(const Damage& damage);
  virtual void onDeath();
  virtual void onDeadAnimatorUpdate() {}
  // Control of the body stops and starts with these (the hero's input, the AI's agent).
  virtual void onControlLost() {}
  Animator* animator() const;
  void die();

 private:
  bool dead_ = false;
  bool knockedDown_ = false;
  double staggerUntil_ = -1;
  double knockedUntil_ = -1, upUntil_ = -1;
  Damage last_;
};

}  // namespace sky
