/*
 * Drives an enemy that chases and shoots the hero found through the GamePlayManager once it is
 * provoked. Trigger and particle contacts both end in Damage, which provokes it, takes health and
 * calls die when none is left. From then on update returns at once, so die has to stop the agent
 * and the gun itself, and a delayed destroyEnemy removes the body.
 */
#include "enemies/EnemyAI.h"

#include "gameplay/GamePlayManager.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "state/GameConstants.h"
#include "weapons/MuzzleFire.h"

namespace sky {

namespace {
constexpr float kImpactTime = 0.5f;   // seconds the hit flinch lasts
constexpr float kRemoveDelay = 3.0f;  // seconds the body stays after death
constexpr int kMeleeDamage = 25;
constexpr int kFireDamage = 10;
}  // namespace

void EnemyAI::reflect(Reflector<EnemyAI>& r) {
  r.field("gpm", &EnemyAI::gpm);
  r.field("currentHealth", &EnemyAI::currentHealth);
  r.field("muzzleFire", &EnemyAI::muzzleFire);
  r.field("distance", &EnemyAI::distance);
  r.field("stopDistance", &EnemyAI::stopDistance);
  r.field("playerDetected", &EnemyAI::playerDetected);
  r.field("isDead", &EnemyAI::isDead);
  r.field("deathSound", &EnemyAI::deathSound);
  r.field("hitSound", &EnemyAI::hitSound);
  r.field("anim", &EnemyAI::anim);
  r.field("rightIK", &EnemyAI::rightIK);
  r.field("leftIK", &EnemyAI::leftIK);
  r.field("healthBar", &EnemyAI::healthBar);
  r.bind("Damage", &EnemyAI::Damage);
  r.bind("die", &EnemyAI::die);
  r.bind("destroyEnemy", &EnemyAI::destroyEnemy);
  r.bind("impact", &EnemyAI::impact);
}
SKY_REGISTER(EnemyAI)

void EnemyAI::start() {
  if (!gpm) gpm = gameObject().world().findObjectOfType<GamePlayManager>(true);
  anim = gameObject().getComponent<Animator>();
}

void EnemyAI::update() {
  if (isDead) return;
  GamePlayManager* g = gpm.get();
  GameObject* hero = g ? g->player.get() : nullptr;
  if (!hero) return;
  Vec3 target = hero->transform().position();
  // Measured before the test below, so the field stays current while the enemy is still
  // unprovoked.
  distance = math::distance(transform().position(), target);
  if (!playerDetected) return;
  transform().lookAt(target);
  if (auto* agent = gameObject().getComponent<NavMeshAgent>(); agent && agent->isActiveAndEnabled())
    agent->setDestination(target);
  // stopDistance decides only stance and gun here; the agent gets its destination either way. At
  // the default 12, a distance of exactly 12 still fires.
  bool close = distance <= stopDistance;
  changeAnimatorBool("isClose", close);
  setFiring(close);
}

void EnemyAI::setFiring(bool on) {
  if (MuzzleFire* gun = muzzleFire.get()) gun->shouldShow = on;
}

// Weight 1 puts a hand fully on its target. Each hand is handled alone, so one without a target
// keeps its animated position.
void EnemyAI::onAnimatorIK(int) {
  Animator* a = anim.get();
  if (!a) return;
  if (GameObject* r = rightIK.get()) {
    a->setIKPositionWeight(AvatarIKGoal::RightHand, 1);
    a->setIKPosition(AvatarIKGoal::RightHand, r->transform().position());
  }
  if (GameObject* l = leftIK.get()) {
    a->setIKPositionWeight(AvatarIKGoal::LeftHand, 1);
    a->setIKPosition(AvatarIKGoal::LeftHand, l->transform().position());
  }
}

// With the default health of 3, one melee hit of 25 leaves -22 and kills. The bar drops by the
// same amount from its own value and is not set from currentHealth.
void EnemyAI::Damage(int damageAmount) {
  playerDetected = true;
  changeAnimatorBool("playerDetected", true);
  invoke("impact", kImpactTime);
  changeAnimatorBool("isImpact", true);
  if (AudioSource* s = hitSound.get()) s->play();
  currentHealth -= damageAmount;
  if (Slider* bar = healthBar.get()) bar->setValue(bar->value - static_cast<float>(damageAmount));
  // Hits can still arrive while the body lies there; isDead keeps them from running die, and so
  // its counts, a second time.
  if (currentHealth <= 0 && !isDead) {
    die();
    isDead = true;
  }
}

void EnemyAI::impact() { changeAnimatorBool("isImpact", false); }

void EnemyAI::die() {
  changeAnimatorBool("isDead", true);
  if (auto* agent = gameObject().getComponent<NavMeshAgent>()) {
    agent->isStopped = true;
    agent->resetPath();
    agent->setEnabled(false);
  }
  // The counters are raised before handleStars is called, so the new total is already in place
  // when it runs.
  GameConstants::policeDeadCount += 1;
  if (GameConstants::activeLevel == 6 || GameConstants::activeLevel == 7) GameConstants::enemyDeadCount += 1;
  if (GamePlayManager* g = gpm.get()) g->handleStars();
  // update no longer reaches its own setFiring call once isDead is set, so the gun would keep its
  // last state without this.
  setFiring(false);
  invoke("destroyEnemy", kRemoveDelay);
  if (AudioSource* s = deathSound.get()) s->play();
}

void EnemyAI::destroyEnemy() { gameObject().world().destroy(&gameObject()); }

void EnemyAI::changeAnimatorBool(const std::string& boolName, bool state) {
  if (auto* a = gameObject().getComponent<Animator>()) a->setBool(boolName, state);
}

void EnemyAI::onTriggerEnter(Collider& other) {
  if (other.gameObject().name() != "hitBox") return;
  Damage(kMeleeDamage);
}

void EnemyAI::onParticleCollision(GameObject& other) {
  if (other.compareTag("Fire")) Damage(kFireDamage);
}

}  // namespace sky
