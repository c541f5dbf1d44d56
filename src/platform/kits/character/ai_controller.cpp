/*
 * Drives a computer-controlled character on top of HealthController: it wanders around a home
 * point, chases and strikes targets, flees when hurt, and falls down on death. update runs think
 * up to four times a second, and think picks the state and the agent's destination through
 * setState. The NavMeshAgent only plans the path; applyMotion copies its position onto the body
 * each frame and feeds the walk animation. takeDamage sets the target or flee data that think
 * reads, and resets its timer so the reaction comes at the next update.
 */
#include "platform/kits/character/ai_controller.h"

#include "platform/kits/character/melee.h"
#include "platform/navigation.h"
#include "platform/physics.h"

#include <algorithm>
#include <cmath>

namespace sky {

const char* aiStateName(AIState s) {
  switch (s) {
    case AIState::Idle: return "idle";
    case AIState::Wander: return "wander";
    case AIState::Chase: return "chase";
    case AIState::Attack: return "attack";
    case AIState::Flee: return "flee";
    case AIState::Dead: return "dead";
  }
  // Reached only by a value outside the enum.
  return "?";
}

// Tuning values are listed here; running state such as target_, home_ and the timers is not, and
// is filled in by the methods below.
void AIController::reflect(Reflector<AIController>& r) {
  r.field("wander", &AIController::wander);
  r.field("hostile", &AIController::hostile);
  r.field("fleeWhenHurt", &AIController::fleeWhenHurt);
  r.field("targetTag", &AIController::targetTag);
  r.field("wanderRadius", &AIController::wanderRadius);
  r.field("wanderPauseMin", &AIController::wanderPauseMin);
  r.field("wanderPauseMax", &AIController::wanderPauseMax);
  r.field("detectionRange", &AIController::detectionRange);
  r.field("loseRange", &AIController::loseRange);
  r.field("attackRange", &AIController::attackRange);
  r.field("attackInterval", &AIController::attackInterval);
  r.field("walkSpeed", &AIController::walkSpeed);
  r.field("runSpeed", &AIController::runSpeed);
  r.field("fleeTime", &AIController::fleeTime);
  r.field("fleeDistance", &AIController::fleeDistance);
  r.field("removeAfterDeath", &AIController::removeAfterDeath);
  r.field("lockMovement", &AIController::lockMovement);
}
SKY_REGISTER(AIController)

NavMeshAgent* AIController::agent() const {
  auto* a = gameObject().getComponent<NavMeshAgent>();
  return a ? a : gameObject().getComponentInChildren<NavMeshAgent>(true);
}

void AIController::awake() {
  knockDownOnBigHits = true;
  if (NavMeshAgent* a = agent()) {
    // The agent plans and simulates; the animation update moves the body (see applyMotion).
    a->updatePosition = false;
    a->updateRotation = false;
  }
}

void AIController::start() {
  // A home that was already set is kept; otherwise the character wanders around the spot where it
  // starts.
  if (!homeSet_) home_ = transform().position();
  homeSet_ = true;
  lastPos_ = transform().position();
  nextWander_ = gameObject().world().time().time + Random::range(0.0f, 1.0f);
  if (NavMeshAgent* a = agent()) {
    a->speed = walkSpeed;
    if (!a->isOnNavMesh()) a->warp(transform().position());
  }
  // Blows come from update's calls to punch and kick.
  if (auto* m = gameObject().getComponent<MeleeCombat>()) m->readInput = false;
}

GameObject* AIController::findTarget() const {
  if (!hostile) return nullptr;
  GameObject* best = nullptr;
  // Serves as both the range limit and the best distance so far. With a range of 10 and candidates
  // at 12, 7 and 9, the first is refused, 7 is taken, and 9 no longer beats it.
  float bestD = detectionRange;
  for (GameObject* o : gameObject().world().findAllWithTag(targetTag)) {
    if (o == &gameObject()) continue;
    if (auto* h = o->getComponent<HealthController>(); h && h->isDead()) continue;
    float d = math::distance(o->transform().position(), transform().position());
    if (d <= bestD) bestD = d, best = o;
  }
  return best;
}

void AIController::setState(AIState s) {
  // think repeats the same state on many passes; returning here leaves the agent's stop flag and
  // speed untouched then.
  if (s == state_) return;
  state_ = s;
  NavMeshAgent* a = agent();
  if (!a || !a->isActiveAndEnabled()) return;
  switch (s) {
    case AIState::Idle:
    case AIState::Attack:
    case AIState::Dead:
      a->isStopped = true;
      break;
    case AIState::Wander:
      a->isStopped = false;
      a->speed = walkSpeed;
      break;
    case AIState::Chase:
    case AIState::Flee:
      a->isStopped = false;
      a->speed = runSpeed;
      break;
  }
}

// Picks a point around home_, not around the current position, so repeated walks don't drift away.
// Returns false when no mesh lies within 4 units of it or the agent refuses the destination.
bool AIController::wanderSomewhere() {
  NavMeshAgent* a = agent();
  if (!a) return false;
  Vec2 r = Random::insideUnitCircle() * wanderRadius;
  Vec3 p = home_ + Vec3(r.x, 0, r.y);
  NavMeshHit hit;
  if (!NavMesh::samplePosition(p, hit, 4, a->areaMask)) return false;
  return a->setDestination(hit.position);
}

void AIController::takeDamage(const Damage& damage) {
  // Read before the base class applies the damage, so neither a hit on a corpse nor the killing
  // blow starts a reaction.
  bool wasDead = isDead();
  HealthController::takeDamage(damage);
  if (wasDead || isDead()) return;
  GameObject* from = damage.sender.get();
  // Fleeing comes before fighting back: a hostile character with this flag runs and doesn't take
  // the sender as its target.
  if (fleeWhenHurt) {
    fleeUntil_ = gameObject().world().time().time + fleeTime;
    fleeFrom_ = from ? from->transform().position() : damage.hitPosition;
    nextThink_ = 0;
  } else if (hostile && from) {
    target_ = from;  // a hit makes it fight back, even from beyond its detection range
    nextThink_ = 0;
  }
}

void AIController::onControlLost() {
  // state_ is kept, so applyMotion can tell from it whether the agent should walk on once a
  // movement lock ends.
  if (NavMeshAgent* a = agent(); a && a->isActiveAndEnabled()) a->isStopped = true;
}

// The order is the priority: stagger, flight, target, wandering. A stagger only pauses the rest,
// since target_ and fleeUntil_ survive it.
void AIController::think() {
  double now = gameObject().world().time().time;
  NavMeshAgent* a = agent();
  if (isStaggered()) {
    setState(AIState::Idle);
    return;
  }
  if (fleeWhenHurt && now < fleeUntil_) {
    setState(AIState::Flee);
    Vec3 away = transform().position() - fleeFrom_;
    away.y = 0;
    // Standing within about 0.01 units of the threat gives no usable direction, so it runs the way
    // it faces.
    if (math::sqrLength(away) < 1e-4f) away = transform().forward();
    Vec3 goal = transform().position() + math::normalize(away) * fleeDistance;
    NavMeshHit hit;
    if (a && NavMesh::samplePosition(goal, hit, 6, a->areaMask)) a->setDestination(hit.position);
    return;
  }
  GameObject* t = target_.get();
  if (t) {
    auto* h = t->getComponent<HealthController>();
    float d = math::distance(t->transform().position(), transform().position());
    // Keeping a target uses loseRange, while finding one uses detectionRange. With 10 to detect
    // and 15 to lose, a target at 12 is still chased but would not be newly picked.
    if (!t->activeInHierarchy() || (h && h->isDead()) || d > loseRange) target_.reset(), t = nullptr;
  }
  if (!t) {
    t = findTarget();
    target_ = t;
  }
  if (t) {
    float d = math::distance(t->transform().position(), transform().position());
    if (d <= attackRange) {
      setState(AIState::Attack);
      return;
    }
    setState(AIState::Chase);
    if (a) a->setDestination(t->transform().position());
    return;
  }
  if (!wander) {
    setState(AIState::Idle);
    return;
  }
  // Wandering: walk to a point, stand a while, walk on.
  bool arrived = !a || (!a->pathPending() && (!a->hasPath() || a->remainingDistance() <= a->stoppingDistance + 0.3f));
  // Coming from a chase, an attack or a flight, it drops to Idle first; the branch below can then
  // start a new walk in this same pass.
  if (state_ != AIState::Wander && state_ != AIState::Idle) setState(AIState::Idle);
  if (state_ == AIState::Wander && arrived) {
    setState(AIState::Idle);
    nextWander_ = now + Random::range(wanderPauseMin, wanderPauseMax);
  } else if (state_ == AIState::Idle && now >= nextWander_) {
    // The destination is set while the agent is still stopped, and setState then lets it go. On
    // failure it stays Idle and tries again half a second later.
    if (wanderSomewhere()) setState(AIState::Wander);
    else nextWander_ = now + 0.5;
  }
}

void AIController::update() {
  HealthController::update();
  if (isDead()) return;
  double now = gameObject().world().time().time;
  if (now >= nextThink_) {
    nextThink_ = now + 0.25;
    think();
  }
  if (state_ == AIState::Attack) {
    if (GameObject* t = target_.get()) {
      Vec3 d = t->transform().position() - transform().position();
      d.y = 0;
      // A target straight above or below leaves no horizontal direction to look along.
      if (math::sqrLength(d) > 1e-4f)
        transform().setRotation(math::rotateTowards(transform().rotation(), math::lookRotation(d), 540 * Time::deltaTime()));
      if (now >= nextAttack_ && !isMovementLocked()) {
        if (auto* m = gameObject().getComponent<MeleeCombat>()) {
          bool kick = Random::range(0, 3) == 0;
          // The interval starts only when the move was accepted; a refused one is tried again next
          // frame.
          if (kick ? m->kick() : m->punch()) nextAttack_ = now + attackInterval;
        }
      }
    }
  }
  // With an Animator on this object, onAnimatorUpdate applies the motion instead, so update must
  // not do it too.
  if (!gameObject().getComponent<Animator>()) applyMotion(Time::deltaTime());
}

void AIController::onAnimatorUpdate() {
  HealthController::onAnimatorUpdate();
  if (!isDead()) applyMotion(Time::deltaTime());
}

void AIController::applyMotion(float dt) {
  NavMeshAgent* a = agent();
  Animator* anim = animator();
  bool locked = isMovementLocked();
  if (a && a->isActiveAndEnabled()) {
    // Acts only on the frame the lock begins; wasLocked_ remembers the previous frame for both
    // edges.
    if (locked && !wasLocked_) a->isStopped = true;
    if (!locked && wasLocked_) {
      // Pick up where the body stands, then go on as before.
      a->warp(transform().position());
      // Wander, Chase and Flee walk on; setState would not restart them, as the state hasn't
      // changed.
      a->isStopped = state_ == AIState::Idle || state_ == AIState::Attack;
    }
  }
  wasLocked_ = locked;
  float speed = 0;
  // A dt of zero would divide by zero in the speed below.
  if (!locked && dt > 0 && a && a->isActiveAndEnabled() && a->isOnNavMesh()) {
    Vec3 next = a->nextPosition();
    // Must be taken before setPosition overwrites the old position.
    Vec3 step = next - transform().position();
    transform().setPosition(next);
    Vec3 flat(step.x, 0, step.z);
    speed = math::length(flat) / dt;
    // Below this speed the facing is kept, and during an attack update turns the body towards the
    // target.
    if (speed > 0.2f && state_ != AIState::Attack)
      transform().setRotation(math::rotateTowards(transform().rotation(), math::lookRotation(flat), 360 * dt));
  }
  if (anim) {
    // Walking fills the lower half and running the upper. With walkSpeed 2 and runSpeed 6, speed 1
    // gives 0.25, 2 gives 0.5 and 4 gives 0.75. The 0.01 floors avoid dividing by zero when
    // walkSpeed is 0 or both speeds are equal.
    float f = speed <= walkSpeed ? 0.5f * speed / std::max(0.01f, walkSpeed)
                                 : 0.5f + 0.5f * (speed - walkSpeed) / std::max(0.01f, runSpeed - walkSpeed);
    anim->setFloat("Forward", math::clamp01(f));
  }
}

void AIController::onDeath() {
  // Comes before ragdollFall, which disables the agent; setState skips a disabled one.
  setState(AIState::Dead);
  Vec3 push = transform().position() - (lastDamage().sender ? lastDamage().sender->transform().position()
                                                             : lastDamage().hitPosition);
  push.y = 0;
  // Pushed away from the sender, or from the hit point without one; if that is the same spot, it
  // falls backwards.
  push = math::sqrLength(push) > 1e-4f ? math::normalize(push) * 2.5f : -transform().forward() * 2.5f;
  ragdollFall(push + Vec3(0, 1.5f, 0));
  // Zero or less leaves the body in the world.
  if (removeAfterDeath > 0) gameObject().world().destroy(&gameObject(), removeAfterDeath);
}

void AIController::ragdollFall(const Vec3& push) {
  if (NavMeshAgent* a = agent()) {
    a->isStopped = true;
    a->setEnabled(false);
  }
  if (auto* m = gameObject().getComponent<MeleeCombat>()) m->setEnabled(false);
  if (Animator* anim = animator()) anim->setBool("isDead", true);
  // The body drops where it is, knocked back by the blow; the figure lies down on its back, so the capsule
  // lies down too, along the body behind the feet.
  if (auto* c = gameObject().getComponent<CapsuleCollider>()) {
    c->axis = CapsuleAxis::Z;
    // Raised by its radius, the lying capsule touches the object's ground level: radius 0.3 puts
    // its underside at 0.
    c->center = Vec3(0, c->radius, -0.8f);
  }
  if (auto* b = gameObject().getComponent<Rigidbody>()) {
    b->isKinematic = false;
    b->useGravity = true;
    // Keeps the body from tumbling, so the capsule stays aligned with the lying figure.
    b->setFreezeRotation(true);
    b->drag = 1.5f;  // slides a little, then lies still
    b->setVelocity(push);
  }
}

}  // namespace sky
