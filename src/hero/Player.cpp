#include "hero/Player.h"

#include "gameplay/GamePlayManager.h"
#include "platform/animation.h"
#include "platform/input.h"
#include "platform/kits/character/health_controller.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "state/GameConstants.h"

namespace sky {

namespace {
constexpr float kPowerAnimation = 0.7f;  // seconds the close-range power animation plays
}

void Player::reflect(Reflector<Player>& r) {
  r.field("gpm", &Player::gpm);
  r.field("rayOrigin", &Player::rayOrigin);
  r.field("superPower", &Player::superPower);
  r.field("rayHeightFactor", &Player::rayHeightFactor);
  r.bind("togglePower", &Player::togglePower);
  r.bind("hidePower", &Player::hidePower);
  r.bind("restoreRocket", &Player::restoreRocket);
}
SKY_REGISTER(Player)

void Player::awake() { hookDeath(); }

void Player::start() {
  if (!gpm) gpm = gameObject().world().findObjectOfType<GamePlayManager>(true);
}

// Once the kit has played the hero's death, every animator update marks the level as failed; the
// gameplay controller turns that into the failure sequence.
void Player::hookDeath() {
  if (auto* health = gameObject().getComponent<HealthController>())
    health->whileDead = [] { GameConstants::isLevelFail = true; };
}

void Player::onTriggerStay(Collider& other) {
  if (oneTimeCheck || !Input::getButtonDownFixed("A") || !other.gameObject().compareTag("Enemy")) return;
  if (GameConstants::activePower == 3) {
    setFireFromAboveInteractable(false);
    GameConstants::isRocket = true;
    radialBarCheck = false;
    rocketHeld_ = true;
  }
  if (!superPower.empty())
    Templates::spawn(superPower, other.transform().position(), other.transform().rotation());
  togglePower(true);
  oneTimeCheck = true;
}

void Player::togglePower(bool val) {
  Animator* a = heroAnimator();
  if (!val || GameConstants::isHadu) {
    if (a) a->setBool("hadu", false);
    GameConstants::isHadu = false;
    return;
  }
  if (a) a->setBool("hadu", true);
  invoke("hidePower", kPowerAnimation);
  GameConstants::isHadu = true;
}

void Player::hidePower() {
  togglePower(false);
  oneTimeCheck = false;
  // The fire-from-above cool-down taken by power 3 ends with the power's effect; otherwise nothing
  // would ever make the button usable again.
  if (rocketHeld_) {
    rocketHeld_ = false;
    setFireFromAboveInteractable(true);
    restoreRocket();
  }
}

void Player::setFireFromAboveInteractable(bool on) {
  if (GamePlayManager* g = gpm.get())
    if (g->fireFromAboveBtn)
      if (auto* b = g->fireFromAboveBtn->getComponent<Button>()) b->interactable = on;
}

void Player::restoreRocket() { GameConstants::isRocket = false; }

Animator* Player::heroAnimator() const {
  if (GamePlayManager* g = gpm.get())
    if (g->player)
      if (auto* a = g->player->getComponent<Animator>()) return a;
  return gameObject().getComponent<Animator>();
}

}  // namespace sky
