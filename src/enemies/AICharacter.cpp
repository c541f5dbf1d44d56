/*
 * Puts the game's death count, hit sound and gun on top of the kit's controller. Each update runs
 * the kit first, then acts on the health and target it left. deathCheck makes a death count once,
 * whether update or an outside caller reports it.
 */
#include "enemies/AICharacter.h"

#include "gameplay/GamePlayManager.h"
#include "platform/audio.h"
#include "platform/ui.h"
#include "state/GameConstants.h"
#include "weapons/MuzzleFire.h"

namespace sky {

namespace {
constexpr float kRemoveDelay = 5;  // seconds the body lies before it is removed
}

void AICharacter::reflect(Reflector<AICharacter>& r) {
  r.field("isPublic", &AICharacter::isPublic);
  r.field("cash", &AICharacter::cash);
  r.field("gun", &AICharacter::gun);
  r.field("healthBar", &AICharacter::healthBar);
  r.field("hitSound", &AICharacter::hitSound);
  r.field("gunRange", &AICharacter::gunRange);
  r.bind("deleteChar", &AICharacter::deleteChar);
}
SKY_REGISTER(AICharacter)

bool AICharacter::isMovementLocked() const {
  return GameConstants::pauseCheck || AIController::isMovementLocked();
}

void AICharacter::takeDamage(const sky::Damage& damage) {
  float before = getCurrentHealth();
  AIController::takeDamage(damage);
  // Comparing health before and after keeps damage that the kit did not apply silent.
  if (getCurrentHealth() < before)
    if (AudioSource* s = hitSound.get()) s->play();
}

void AICharacter::update() {
  AIController::update();
  if (!deathCheck && getCurrentHealth() <= 1) handleDeath();
  if (Slider* bar = healthBar.get()) bar->setValue(getCurrentHealth());
  GameObject* t = currentTarget();
  // Decided anew every frame, so the gun is told to stop as soon as the target is lost, out of
  // range or the character is dead.
  setGunFiring(!isDead() && t && math::distance(t->transform().position(), transform().position()) <= gunRange);
}

void AICharacter::handleDeath() {
  countKilled();
  invoke("deleteChar", kRemoveDelay);
}

// Sets deathCheck, so update will not call handleDeath afterwards: an outside caller has to remove
// the body itself.
void AICharacter::countKilled() {
  if (deathCheck) return;
  deathCheck = true;
  World& w = gameObject().world();
  if (isPublic) {
    GameConstants::civilianDeadCount += 1;
    if (GameObject* c = cash.get()) {
      // Detached first, so that the cash does not go when the body is destroyed.
      c->transform().setParent(nullptr);
      c->setActive(true);
    }
    if (auto* gpm = w.findObjectOfType<GamePlayManager>(true)) {
      gpm->isSet = false;
      gpm->handleStars();
    }
  } else {
    GameConstants::enemyDeadCount += 1;
  }
}

void AICharacter::deleteChar() { gameObject().world().destroy(&gameObject()); }

void AICharacter::setGunFiring(bool on) {
  if (MuzzleFire* g = gun.get()) g->shouldShow = on;
}

}  // namespace sky
