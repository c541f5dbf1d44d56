/*
 * Turns contacts with the hero into a pedestrian's fright or into the start of a ride. A passenger
 * passes through three steps: the trigger sets taxiFound, update then walks it each frame, and a
 * collision starts the ride; garbage starts it straight from the trigger. Both end in startRide,
 * where rideStarted_ lets the ride begin once and stops the walking. The ride is shown and timed
 * through the GamePlayManager, and its end point is published in GameConstants::activePassenger.
 */
#include "missions/Civilian.h"

#include "gameplay/GamePlayManager.h"
#include "platform/animation.h"
#include "platform/kits/traffic/path_walker.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "state/GameConstants.h"
#include "state/Timer.h"
#include "weapons/MyLookAt.h"

#include <cmath>

namespace sky {

void Civilian::reflect(Reflector<Civilian>& r) {
  r.field("gpm", &Civilian::gpm);
  r.field("passengerDest", &Civilian::passengerDest);
  r.field("passengerDestObj", &Civilian::passengerDestObj);
  r.field("passengerTxt", &Civilian::passengerTxt);
  r.field("otherObj", &Civilian::otherObj);
  r.field("oneTimeCheck", &Civilian::oneTimeCheck);
  r.field("taxiFound", &Civilian::taxiFound);
  r.bind("dropPassenger", &Civilian::dropPassenger);
  r.bind("pickGarbage", &Civilian::pickGarbage);
  // startMove and resumeMove are also passed to invoke as strings, so a rename has to reach those
  // calls too.
  r.bind("startMove", &Civilian::startMove);
  r.bind("resumeMove", &Civilian::resumeMove);
  r.bind("civicHit", &Civilian::civicHit);
}
SKY_REGISTER(Civilian)

float Civilian::rideSeconds(int index) { return index >= 7 && index <= 10 ? kLongRideSeconds : kShortRideSeconds; }

void Civilian::start() {
  if (!gpm) gpm = World::current().findObjectOfType<GamePlayManager>(true);
  // The job's passenger or garbage takes the objective arrow; the city's pedestrians leave it alone.
  if (gameObject().compareTag("civilian") || !gpm || !gpm->arrow) return;
  if (auto* look = gpm->arrow->getComponent<MyLookAt>()) look->target = &gameObject();
  gpm->arrow->setActive(true);
}

void Civilian::onTriggerEnter(Collider& other) {
  GameObject& o = other.gameObject();
  Log::info("Civillian Other: " + o.name());
  if (!o.compareTag("Player")) return;
  if (gameObject().compareTag("civilian")) {
    setPaused(true);
    otherObj = &o;
    setAnimatorBool("jump", true);
    invoke("resumeMove", kResumeDelay);
  } else if (gameObject().compareTag("passenger") && !oneTimeCheck) {
    // taxiFound takes effect at the next update, so the walk can begin before startMove shows the
    // marker. oneTimeCheck keeps a second contact from scheduling startMove again.
    otherObj = &o;
    invoke("startMove", kNoticeDelay);
    oneTimeCheck = true;
    taxiFound = true;
  } else if (gameObject().compareTag("garbage") && !rideStarted_) {
    // The ride starts before the object is destroyed, because startRide reads this object's own
    // destination and text.
    pickGarbage();
    World::current().destroy(&gameObject());
  }
}

void Civilian::onTriggerExit(Collider&) {
  // Enter and exit both schedule resumeMove; a second run only sets the same states again.
  if (gameObject().compareTag("civilian")) invoke("resumeMove", kResumeDelay);
}

void Civilian::onCollisionEnter(const Collision& collision) {
  if (!gameObject().compareTag("passenger") || rideStarted_) return;
  if (!collision.gameObject || !collision.gameObject->compareTag("Player")) return;
  dropPassenger();
  World::current().destroy(&gameObject());
}

void Civilian::resumeMove() {
  if (!gameObject().compareTag("civilian")) return;
  // The pedestrian walks on only while whoever frightened it is still there.
  if (!otherObj || !otherObj->compareTag("Player")) return;
  setPaused(false);
  setAnimatorBool("jump", false);
}

void Civilian::update() {
  if (!taxiFound || rideStarted_) return;
  // The passenger walks up to the vehicle that came for it (or the hero, if that is gone).
  GameObject* target = otherObj && otherObj->compareTag("Player") ? otherObj.get() : nullptr;
  // The first choice also fails when the object still exists but has lost the tag "Player", as a
  // car does once the hero leaves it.
  if (!target && gpm) target = gpm->player.get();
  if (!target) return;
  Vec3 to = target->transform().position() - transform().position();
  // Only the flat distance counts: 9 m along x and 12 m along z make 15, which is not below
  // kApproachRange, so the passenger stands.
  to.y = 0;
  if (math::length(to) >= kApproachRange) {
    standStill();
    return;
  }
  walkTowards(target->transform().position());
  setAnimatorBool("walk", true);
}

void Civilian::walkTowards(const Vec3& target) {
  if (auto* agent = gameObject().getComponent<NavMeshAgent>(); agent && agent->isActiveAndEnabled() &&
                                                               agent->isOnNavMesh()) {
    // standStill may have stopped the agent on an earlier frame.
    agent->isStopped = false;
    agent->setDestination(target);
    return;
  }
  // Off the mesh: straight at the target, turning smoothly, at walking pace.
  Vec3 to = target - transform().position();
  to.y = 0;
  // Practically on the spot there is no direction left to look in.
  if (math::length(to) < 1e-3f) return;
  const float dt = Time::deltaTime();
  // The power makes the turn independent of the frame rate: a step of 1/30 s turns 0.1 of the way,
  // and two of 1/60 s turn about 0.051 each, leaving the same 0.9.
  const float turn = 1.0f - std::pow(0.9f, dt * 30.0f);  // a tenth of the way per thirtieth of a second
  transform().setRotation(math::slerp(transform().rotation(), math::lookRotation(to), turn));
  transform().setPosition(transform().position() + transform().forward() * (kApproachSpeed * dt));
}

void Civilian::standStill() {
  if (auto* agent = gameObject().getComponent<NavMeshAgent>(); agent && agent->isActiveAndEnabled())
    agent->isStopped = true;
  setAnimatorBool("walk", false);
}

void Civilian::setPaused(bool paused) {
  // A PathWalker takes precedence; the agent is stopped directly only on an object without one.
  if (auto* walker = gameObject().getComponent<PathWalker>()) {
    if (paused) walker->pause();
    else walker->resume();
  } else if (auto* agent = gameObject().getComponent<NavMeshAgent>()) {
    agent->isStopped = paused;
  }
}

void Civilian::setAnimatorBool(const char* name, bool value) {
  // Figures whose animator lacks the parameter are skipped, so callers need not know which rig
  // they have.
  if (auto* animator = gameObject().getComponent<Animator>(); animator && animator->hasParameter(name))
    animator->setBool(name, value);
}

void Civilian::startMove() {
  if (GameObject* dest = passengerDest.get()) dest->setActive(true);
  if (gpm && gpm->arrow) gpm->arrow->setActive(true);
}

void Civilian::dropPassenger() { startRide(); }
void Civilian::pickGarbage() { startRide(); }

void Civilian::startRide() {
  if (rideStarted_) return;
  // Set before the early returns below, so a ride without a manager or destination still counts as
  // started.
  rideStarted_ = true;
  if (!gpm) gpm = World::current().findObjectOfType<GamePlayManager>(true);
  if (!gpm) return;
  if (gpm->jobTxt) {
    gpm->jobTxt->setText(passengerTxt);
    gpm->jobTxt->gameObject().setActive(true);
  }
  if (gpm->jobTime) {
    gpm->jobTime->gameObject().setActive(true);
    // tmpRand 8 gives 300 seconds, while 6 or 11 gives 150.
    gpm->jobTime->startTimer(rideSeconds(gpm->tmpRand));
  }
  GameObject* dest = passengerDest.get();
  if (!dest) {
    Log::warning("passenger " + gameObject().name() + " has no drop-off location");
    return;
  }
  GameObject* point = Templates::spawn(passengerDestObj, dest->transform().position(), dest->transform().rotation());
  // A failed spawn leaves the previous activePassenger in place.
  if (point) GameConstants::activePassenger = point;
}

void Civilian::civicHit() {
  // Looked up here as well, so the event does not depend on start having run.
  if (!gpm) gpm = World::current().findObjectOfType<GamePlayManager>(true);
  if (gpm) gpm->GameOver();
}

}  // namespace sky
