/*
 * Runs a melee fighter on delayed calls held in check by flags. update detects, turns, walks and,
 * in range, schedules attackPlayer, which switches on one hit volume and schedules its reset.
 * attackCheck keeps a second attack from being scheduled while one is pending, and damageCheck
 * shuts out hits that follow too closely. A knock-down cancels the pending attack, and getUp and
 * then resumeAttack bring the fighter back. After death update does nothing more, so die clears up
 * the attack itself.
 */
#include "enemies/EnemyBrawler.h"

#include "gameplay/GamePlayManager.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "state/GameConstants.h"
#include "weapons/MyLookAt.h"

namespace sky {

namespace {
constexpr float kHitGuard = 0.5f;      // seconds a hit shuts out the next ones
constexpr float kDownTime = 1.5f;      // seconds on the ground after a knock-down
constexpr float kGetUpTime = 1.5f;     // seconds from getting up to fighting again
constexpr float kRemoveDelay = 3.0f;   // seconds from death to destroyEnemy, and again to removal
constexpr float kTurnRate = 5.0f;      // fraction of the turn per second
}  // namespace

void EnemyBrawler::reflect(Reflector<EnemyBrawler>& r) {
  r.field("isNavMesh", &EnemyBrawler::isNavMesh);
  r.field("gpm", &EnemyBrawler::gpm);
  r.field("currentHealth", &EnemyBrawler::currentHealth);
  r.field("player", &EnemyBrawler::player);
  r.field("distance", &EnemyBrawler::distance);
  r.field("stopDistance", &EnemyBrawler::stopDistance);
  r.field("detectionDistance", &EnemyBrawler::detectionDistance);
  r.field("playerDetected", &EnemyBrawler::playerDetected);
  r.field("isDead", &EnemyBrawler::isDead);
  r.field("deathSound", &EnemyBrawler::deathSound);
  r.field("hitSound", &EnemyBrawler::hitSound);
  r.field("anim", &EnemyBrawler::anim);
  r.field("healthBar", &EnemyBrawler::healthBar);
  r.field("leftPunchCollider", &EnemyBrawler::leftPunchCollider);
  r.field("rightPunchCollider", &EnemyBrawler::rightPunchCollider);
  r.field("leftKickCollider", &EnemyBrawler::leftKickCollider);
  r.field("rightKickhCollider", &EnemyBrawler::rightKickhCollider);
  r.field("attackDelay", &EnemyBrawler::attackDelay);
  r.field("attackCheck", &EnemyBrawler::attackCheck);
  r.field("colliderTime", &EnemyBrawler::colliderTime);
  r.field("downCheck", &EnemyBrawler::downCheck);
  r.field("damageCheck", &EnemyBrawler::damageCheck);
  r.bind("Damage", &EnemyBrawler::Damage);
  r.bind("kickDamage", &EnemyBrawler::kickDamage);
  r.bind("die", &EnemyBrawler::die);
  r.bind("destroyEnemy", &EnemyBrawler::destroyEnemy);
  r.bind("attackPlayer", &EnemyBrawler::attackPlayer);
  r.bind("resetColliders", &EnemyBrawler::resetColliders);
  r.bind("resumeHit", &EnemyBrawler::resumeHit);
  r.bind("getUp", &EnemyBrawler::getUp);
  r.bind("resumeAttack", &EnemyBrawler::resumeAttack);
  r.bind("setAttackColliders", &EnemyBrawler::setAttackColliders);
  r.bind("lookAtTarget", &EnemyBrawler::lookAtTarget);
}
SKY_REGISTER(EnemyBrawler)

void EnemyBrawler::start() {
  World& w = gameObject().world();
  if (!gpm) gpm = w.findObjectOfType<GamePlayManager>(true);
  if (GamePlayManager* g = gpm.get()) {
    // The manager's player replaces the one set in the scene.
    player = g->player;
    // The objective arrow points at the brawler that started last.
    if (GameObject* arrow = g->arrow.get())
      if (auto* look = arrow->getComponent<MyLookAt>()) look->target = &gameObject();
  }
  if (!anim) anim = gameObject().getComponent<Animator>();
  // Hit volumes must be off outside an attack, whatever state the scene saved them in.
  setAttackColliders(false);
}

void EnemyBrawler::update() {
  if (isDead) return;
  GameObject* hero = player.get();
  if (!hero) return;
  distance = math::distance(transform().position(), hero->transform().position());
  // Detection is kept: a hero who later leaves the radius is still followed.
  if (distance <= detectionDistance) {
    playerDetected = true;
    changeAnimatorBool("playerDetected", true);
  }
  if (!playerDetected) return;
  lookAtTarget();
  if (isNavMesh)
    if (auto* agent = gameObject().getComponent<NavMeshAgent>(); agent && agent->isActiveAndEnabled()) {
      // The agent halts at the same distance at which the attack branch below begins.
      agent->stoppingDistance = stopDistance;
      agent->setDestination(hero->transform().position());
    }
  // Only new attacks are held back here; one that is already scheduled still runs.
  if (distance > stopDistance) {
    changeAnimatorBool("isClose", false);
    return;
  }
  changeAnimatorBool("isClose", true);
  // Without the flag every frame in range would schedule another attack. attackPlayer clears it,
  // so the next frame in range schedules the following one, and the first blow comes attackDelay
  // seconds after closing in.
  if (!attackCheck) {
    attackCheck = true;
    invoke("attackPlayer", attackDelay);
  }
}

void EnemyBrawler::lookAtTarget() {
  GameObject* hero = player.get();
  if (!hero) return;
  Vec3 dir = math::normalize(hero->transform().position() - transform().position());
  // Dropping the height keeps the body upright. With the hero straight above or below, almost
  // nothing is left to face, hence the length test.
  dir.y = 0;
  if (math::sqrLength(dir) < 1e-8f) return;
  Quat want = math::lookRotation(dir);
  // Turns by a share of the remaining angle, so it slows down as it lines up: in a frame of 0.02 s
  // the share is 0.1, and 90 degrees become 81.
  transform().setRotation(math::slerp(transform().rotation(), want, Time::deltaTime() * kTurnRate));
}

void EnemyBrawler::attackPlayer() {
  attackCheck = false;
  // Both arrays use one order, so a choice of 3 plays "leftPunch" and enables leftPunchCollider.
  // Reorder them only together.
  static const char* const kTriggers[] = {"leftKick", "rightKick", "leftPunch", "rightPunch"};
  int choice = Random::range(1, 5);
  Ref<BoxCollider>* volumes[] = {&leftKickCollider, &rightKickhCollider, &leftPunchCollider,
                                 &rightPunchCollider};
  if (Animator* a = anim.get()) a->setTrigger(kTriggers[choice - 1]);
  if (BoxCollider* c = volumes[choice - 1]->get()) c->setEnabled(true);
  // colliderTime should stay below attackDelay, as the defaults 1.2 and 3 do; otherwise the reset
  // of one attack would cut short the volume of the next.
  invoke("resetColliders", colliderTime);
}

void EnemyBrawler::resetColliders() { setAttackColliders(false); }

void EnemyBrawler::setAttackColliders(bool val) {
  for (BoxCollider* c : {leftPunchCollider.get(), rightPunchCollider.get(), leftKickCollider.get(),
                         rightKickhCollider.get()})
    if (c) c->setEnabled(val);
}

void EnemyBrawler::Damage(int damageAmount) {
  // kickDamage takes health without calling die, so health can already be used up here; the next
  // hit of either kind then ends the fight. This comes before the guard, so damageCheck cannot
  // delay it.
  if (currentHealth <= 0) {
    if (!isDead) {
      die();
      isDead = true;
    }
    return;
  }
  if (damageCheck) return;
  damageCheck = true;
  invoke("resumeHit", kHitGuard);
  playerDetected = true;
  changeAnimatorBool("playerDetected", true);
  if (AudioSource* s = hitSound.get()) s->play();
  currentHealth -= damageAmount;
  if (Slider* bar = healthBar.get()) bar->setValue(bar->value - static_cast<float>(damageAmount));
  if (currentHealth <= 0 && !isDead) {
    die();
    isDead = true;
  }
  Log::info("gameobject: " + gameObject().name());
  if (Animator* a = anim.get()) a->setTrigger("isHit");
}

void EnemyBrawler::resumeHit() { damageCheck = false; }

// Neither reads nor sets damageCheck, so the pause between hits does not apply to kicks. The first
// kick only raises downCounter to 1; the second passes the test, knocks down and sets it back to
// 0.
void EnemyBrawler::kickDamage(int damageAmount) {
  if (currentHealth <= 0) {
    if (!isDead) {
      die();
      isDead = true;
    }
    return;
  }
  if (downCounter < 1) {
    ++downCounter;
    return;
  }
  downCheck = true;
  changeAnimatorBool("playerDetected", true);
  changeAnimatorBool("down", true);
  // Keeps a scheduled blow from being struck on the ground. If one was pending, attackCheck stays
  // true until resumeAttack clears it.
  cancelInvoke("attackPlayer");
  playerDetected = false;
  invoke("getUp", kDownTime);
  currentHealth -= damageAmount;
  if (Slider* bar = healthBar.get()) bar->setValue(bar->value - static_cast<float>(damageAmount));
  downCounter = 0;
}

// Runs 1.5 s after the knock-down and schedules resumeAttack another 1.5 s later, so the recovery
// takes 3 s in all.
void EnemyBrawler::getUp() {
  changeAnimatorBool("up", true);
  changeAnimatorBool("down", false);
  invoke("resumeAttack", kGetUpTime);
  downCheck = false;
}

void EnemyBrawler::resumeAttack() {
  playerDetected = true;
  changeAnimatorBool("up", false);
  // An attack cancelled by the knock-down never got to clear this flag; left true, it would stop
  // update from scheduling any more.
  attackCheck = false;
}

// Does not set or test isDead; the callers do both, which keeps the death from being counted
// twice.
void EnemyBrawler::die() {
  if (AudioSource* s = deathSound.get()) s->play();
  if (Animator* a = anim.get()) a->setTrigger("isDead");
  GameConstants::enemyDeadCount += 1;
  cancelInvoke("attackPlayer");
  // The body stays where it fell and its fists stop hurting.
  if (auto* agent = gameObject().getComponent<NavMeshAgent>(); agent && agent->isActiveAndEnabled())
    agent->isStopped = true;
  // Switched off at once, without waiting for a pending resetColliders.
  setAttackColliders(false);
  invoke("destroyEnemy", kRemoveDelay);
}

// The delay applies a second time here: 3 s until this call and 3 s more in destroy, so the body
// goes 6 s after death.
void EnemyBrawler::destroyEnemy() { gameObject().world().destroy(&gameObject(), kRemoveDelay); }

void EnemyBrawler::changeAnimatorBool(const std::string& boolName, bool state) {
  if (auto* a = gameObject().getComponent<Animator>()) a->setBool(boolName, state);
}

void EnemyBrawler::onParticleCollision(GameObject& other) {
  // Under a steady flame the guard in Damage accepts one hit per 0.5 s, so the default 100 health
  // takes ten hits, at least 4.5 s from first to last.
  if (other.compareTag("Fire")) Damage(10);
}

}  // namespace sky
