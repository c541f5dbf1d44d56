/*
 * Keeps a character's health and turns hits into flinches, knock-downs or death. Hits come in
 * through takeDamage and direct changes through setCurrentHealth; both go to die() once health is
 * 0 or less. Flinches and knock-downs are stored as world times that isStaggered and update
 * compare with the clock, so a subclass that overrides update must still call this one, or a
 * knock-down does not end.
 */
#include "platform/kits/character/health_controller.h"

#include <algorithm>

namespace sky {

void HealthController::reflect(Reflector<HealthController>& r) {
  r.field("maxHealth", &HealthController::maxHealth);
  r.field("currentHealth", &HealthController::currentHealth);
  r.field("hitReactionTime", &HealthController::hitReactionTime);
  r.field("knockDownOnBigHits", &HealthController::knockDownOnBigHits);
  r.field("knockDownTime", &HealthController::knockDownTime);
  r.field("isImmortal", &HealthController::isImmortal);
  r.bind("TakeDamage", &HealthController::TakeDamage);
  r.bind("resetHealth", &HealthController::resetHealth);
}
SKY_REGISTER(HealthController)

Animator* HealthController::animator() const { return gameObject().getComponent<Animator>(); }

void HealthController::setCurrentHealth(float value) {
  currentHealth = std::min(value, maxHealth);
  if (isImmortal && currentHealth < 1) currentHealth = 1;
  if (currentHealth <= 0 && !dead_) die();
}

void HealthController::setMaxHealth(float value) {
  maxHealth = value;
  if (currentHealth > maxHealth) currentHealth = maxHealth;
}

void HealthController::resetHealth() {
  dead_ = false;
  knockedDown_ = false;
  staggerUntil_ = knockedUntil_ = upUntil_ = -1;
  currentHealth = maxHealth;
  if (Animator* a = animator()) {
    a->setBool("isDead", false);
    a->setBool("down", false);
    a->setBool("up", false);
  }
}

void HealthController::takeDamage(const Damage& damage) {
  if (dead_) return;
  last_ = damage;
  float before = currentHealth;
  currentHealth = std::min(maxHealth, currentHealth - static_cast<float>(damage.amount));
  // An immortal character with 30 health hit for 50 would stand at -20 and is put at 1. One
  // already at 0.5 stays at 0.5, so the floor itself does not heal.
  if (isImmortal && currentHealth < 1) currentHealth = std::min(before, 1.0f);
  if (onDamaged) onDamaged(damage);
  if (currentHealth <= 0) {
    die();
    return;
  }
  if (damage.hitReaction) onHit(damage);
}

void HealthController::onHit(const Damage& damage) {
  double now = gameObject().world().time().time;
  Animator* a = animator();
  // A big hit on a character already down takes the flinch path below and does not lengthen the
  // knock-down.
  if (knockDownOnBigHits && damage.damageType == "big" && !knockedDown_) {
    knockedDown_ = true;
    knockedUntil_ = now + knockDownTime;
    upUntil_ = now + 2 * knockDownTime;
    if (a) a->setBool("down", true);
    onControlLost();
    return;
  }
  staggerUntil_ = now + hitReactionTime;
  if (a) a->setTrigger("hit");
}

bool HealthController::isStaggered() const {
  return knockedDown_ || gameObject().world().time().time < staggerUntil_;
}

void HealthController::update() {
  if (!knockedDown_ || dead_) return;
  double now = gameObject().world().time().time;
  Animator* a = animator();
  // With knockDownTime 1.5 and a hit at 10 s, "down" gives way to "up" at 11.5 s and the
  // knock-down ends at 13 s. Testing "down" makes the switch happen once.
  if (now >= knockedUntil_ && a && a->getBool("down")) {
    a->setBool("down", false);
    a->setBool("up", true);
  }
  if (now >= upUntil_) {
    knockedDown_ = false;
    if (a) a->setBool("up", false);
  }
}

void HealthController::die() {
  if (dead_) return;
  // Set before any callback, so that a hook or override that deals damage or calls die() again
  // returns at once and death runs a single time.
  dead_ = true;
  if (currentHealth > 0) currentHealth = 0;
  knockedDown_ = false;
  if (Animator* a = animator()) {
    a->setBool("down", false);
    a->setBool("up", false);
    a->setBool("isDead", true);
  }
  onControlLost();
  onDeath();
  if (onDied) onDied();
}

void HealthController::onDeath() {}

void HealthController::onAnimatorUpdate() {
  if (!dead_) return;
  onDeadAnimatorUpdate();
  if (whileDead) whileDead();
}

}  // namespace sky
