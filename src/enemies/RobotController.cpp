/*
 * Runs a robot that waits until it notices the hero, then turns, aims and either chases or fires
 * until it dies. Coming within lookRadius, a hit or a touch sets playerDetected, and no method
 * here clears it again. From then on update compares the distance with the agent's stopping
 * distance to choose between shoot and chase. Damage from every source passes through one method
 * and its short guard, which leads to die and the delayed removal. Timed steps are invoked by
 * their bound names.
 */
#include "enemies/RobotController.h"

#include "enemies/PlayerDetect.h"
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
constexpr float kHitGuard = 0.33f;     // seconds a hit shuts out the next ones
constexpr float kShotLifetime = 4.0f;  // seconds a laser shot lives, whatever it hit
constexpr float kRemoveDelay = 3.0f;   // seconds from death to destroyEnemy, and again to removal
constexpr float kTurnRate = 5.0f;      // fraction of the turn per second
constexpr int kRagdollHitDamage = 34;
constexpr int kParticleDamage = 3;
constexpr float kStandTime = 2.0f, kCrouchTime = 3.0f;
}  // namespace

void RobotController::reflect(Reflector<RobotController>& r) {
  r.field("isMech", &RobotController::isMech);
  r.field("isMoving", &RobotController::isMoving);
  r.field("gpm", &RobotController::gpm);
  r.field("currentHealth", &RobotController::currentHealth);
  r.field("laserObj", &RobotController::laserObj);
  r.field("laserSP", &RobotController::laserSP);
  r.field("distance", &RobotController::distance);
  r.field("playerDetected", &RobotController::playerDetected);
  r.field("isDead", &RobotController::isDead);
  r.field("deathSound", &RobotController::deathSound);
  r.field("walkSOund", &RobotController::walkSOund);
  r.field("hitSound", &RobotController::hitSound);
  r.field("anim", &RobotController::anim);
  r.field("healthBar", &RobotController::healthBar);
  r.field("fireRate", &RobotController::fireRate);
  r.field("agent", &RobotController::agent);
  r.field("lookRadius", &RobotController::lookRadius);
  r.bind("Damage", &RobotController::Damage);
  r.bind("shoot", &RobotController::shoot);
  r.bind("chase", &RobotController::chase);
  r.bind("shootLaser", &RobotController::shootLaser);
  r.bind("die", &RobotController::die);
  // The names given to invoke below must match these bindings, so rename both together.
  r.bind("destroyEnemy", &RobotController::destroyEnemy);
  r.bind("resetDamage", &RobotController::resetDamage);
  r.bind("mechWalkPlay", &RobotController::mechWalkPlay);
  r.bind("mechWalkStop", &RobotController::mechWalkStop);
  r.bind("lookAtTarget", &RobotController::lookAtTarget);
  r.bind("patrol", &RobotController::patrol);
  r.bind("startUpAndDown", &RobotController::startUpAndDown);
  r.bind("startCrouch", &RobotController::startCrouch);
}
SKY_REGISTER(RobotController)

void RobotController::start() {
  if (!gpm) gpm = gameObject().world().findObjectOfType<GamePlayManager>(true);
  // The Animator and the agent are taken from this object even if the scene set others, while gpm
  // is searched for only when unset.
  anim = gameObject().getComponent<Animator>();
  agent = gameObject().getComponent<NavMeshAgent>();
  // Each robot that starts claims the arrow, so a later start replaces this target.
  if (GamePlayManager* g = gpm.get())
    if (GameObject* arrow = g->arrow.get())
      if (auto* look = arrow->getComponent<MyLookAt>()) look->target = &gameObject();
}

void RobotController::update() {
  if (isDead) return;
  GamePlayManager* g = gpm.get();
  GameObject* hero = g ? g->player.get() : nullptr;
  if (!hero) return;
  distance = math::distance(transform().position(), hero->transform().position());
  // detectionCheck lets this block run once, even if a hit or a touch has already set
  // playerDetected.
  if (distance <= lookRadius && !detectionCheck) {
    detectionCheck = true;
    playerDetected = true;
    changeAnimatorBool("playerDetected", true);
  }
  if (!playerDetected) return;
  lookAtTarget();
  // Aim every muzzle at the hero's body (his first child), else at his origin.
  Transform& heroT = hero->transform();
  Vec3 aim = heroT.childCount() > 0 ? heroT.child(0)->position() : heroT.position();
  for (auto& sp : laserSP)
    if (GameObject* m = sp.get()) m->transform().lookAt(aim);
  NavMeshAgent* a = agent.get();
  if (a && a->isActiveAndEnabled()) a->setDestination(heroT.position());
  // Without an agent the range is 0, so the robot chases unless it stands exactly on the hero.
  float range = a ? a->stoppingDistance : 0;
  if (distance <= range) shoot();
  else chase();
}

void RobotController::lookAtTarget() {
  GamePlayManager* g = gpm.get();
  GameObject* hero = g ? g->player.get() : nullptr;
  if (!hero) return;
  Vec3 dir = math::normalize(hero->transform().position() - transform().position());
  // Flattening the direction keeps the robot upright when the hero is higher or lower.
  dir.y = 0;
  // A hero straight above or below leaves no level heading, so the rotation stays.
  if (math::sqrLength(dir) < 1e-8f) return;
  // At 60 frames a second each frame covers about 8% of the angle that remains, so the turn slows
  // as it nears the hero.
  transform().setRotation(
      math::slerp(transform().rotation(), math::lookRotation(dir), Time::deltaTime() * kTurnRate));
}

void RobotController::shoot() {
  changeAnimatorBool("isClose", true);
  if (isMech) mechWalkStop();
  shootLaser();
}

// Changes only animation and sound; the movement comes from the destination update has just set.
void RobotController::chase() {
  changeAnimatorBool("isClose", false);
  if (isMech) mechWalkPlay();
}

void RobotController::mechWalkPlay() {
  // chase runs every frame, and without this flag the sound would restart each time.
  if (walkChek) return;
  if (AudioSource* s = walkSOund.get()) s->play();
  walkChek = true;
}

void RobotController::mechWalkStop() {
  if (!walkChek) return;
  if (AudioSource* s = walkSOund.get()) s->stop();
  walkChek = false;
}

void RobotController::shootLaser() {
  NavMeshAgent* a = agent.get();
  float range = a ? a->stoppingDistance : 0;
  // Checked again here because the method is also bound by name and can run without update's test.
  if (distance > range || isDead) return;
  float now = Time::time();
  if (now <= nextFire) return;
  // fireRate is a gap in seconds, not shots per second: at 0.5, a volley at time 10 holds back the
  // next until after 10.5.
  nextFire = now + fireRate;
  ++volleys_;
  World& w = gameObject().world();
  for (auto& sp : laserSP) {
    GameObject* m = sp.get();
    if (!m) continue;
    if (GameObject* shot = Templates::spawn(laserObj, m->transform().position(), m->transform().rotation()))
      w.destroy(shot, kShotLifetime);
  }
}

void RobotController::Damage(int damageAmount) {
  // One guard serves all sources, so a particle hit of 3 also shuts out a hit of 34 that comes
  // within the next 0.33 seconds.
  if (damageCheck) return;
  damageCheck = true;
  invoke("resetDamage", kHitGuard);
  playerDetected = true;
  currentHealth -= damageAmount;
  changeAnimatorBool("playerDetected", true);
  // The flinch lasts as long as the guard.
  changeAnimatorBool("isAttacked", true);
  if (AudioSource* s = hitSound.get()) s->play();
  // The bar drops by the same amount instead of being set from currentHealth, so the two agree
  // only if they start equal.
  if (Slider* bar = healthBar.get()) bar->setValue(bar->value - static_cast<float>(damageAmount));
  // Testing isDead keeps later hits on the fallen robot from counting a second death. A robot with
  // 40 health dies at the second hit of 20, when it reaches exactly 0.
  if (currentHealth <= 0 && !isDead) {
    die();
    isDead = true;
  }
}

void RobotController::resetDamage() {
  damageCheck = false;
  changeAnimatorBool("isAttacked", false);
}

void RobotController::die() {
  isDead = true;
  if (AudioSource* s = deathSound.get()) s->play();
  changeAnimatorBool("isDead", true);
  // update returns early once isDead is set, so nothing there would halt the agent; its last path
  // has to be dropped here.
  if (NavMeshAgent* a = agent.get(); a && a->isActiveAndEnabled()) {
    a->isStopped = true;
    a->resetPath();
  }
  // Needs no isMech test, since it does nothing unless the walking sound was started.
  mechWalkStop();
  GameConstants::enemyDeadCount += 1;
  // destroyEnemy waits another 3 seconds itself, so the body goes about 6 seconds after death.
  invoke("destroyEnemy", kRemoveDelay);
}

void RobotController::destroyEnemy() { gameObject().world().destroy(&gameObject(), kRemoveDelay); }

void RobotController::changeAnimatorBool(const std::string& boolName, bool state) {
  if (auto* a = gameObject().getComponent<Animator>()) a->setBool(boolName, state);
}

void RobotController::onTriggerEnter(Collider& other) {
  if (other.gameObject().compareTag("Ignore Ragdoll")) {
    Damage(kRagdollHitDamage);
    // Damage returns early during the guard, so detection is set here as well.
    playerDetected = true;
    changeAnimatorBool("playerDetected", true);
  } else if (other.gameObject().compareTag("Player")) {
    playerDetected = true;
    changeAnimatorBool("playerDetected", true);
  }
}

void RobotController::onParticleCollision(GameObject&) { Damage(kParticleDamage); }

void RobotController::patrol() {
  for (PlayerDetect* d : gameObject().getComponentsInChildren<PlayerDetect>(true)) d->setEnabled(false);
  if (isMech) mechWalkPlay();
}

// This and startCrouch schedule each other: 2 seconds standing, 3 crouching, a cycle of 5. One
// call starts the loop, and neither method has a condition that ends it.
void RobotController::startUpAndDown() {
  changeAnimatorBool("isCrouch", false);
  invoke("startCrouch", kStandTime);
}

void RobotController::startCrouch() {
  changeAnimatorBool("isCrouch", true);
  invoke("startUpAndDown", kCrouchTime);
}

}  // namespace sky
