/*
 * Steers the car with a repeating check: start() aims it once, then setDestination() re-aims it
 * and tests whether it has arrived. aimAt() records the road point it chose, and
 * atNearestRoadPoint() reads that record, so the aim has to come before the test. Arrival stops
 * the car, drops the officers and schedules its removal, once.
 */
#include "missions/PoliceCar.h"

#include "gameplay/AutoMoveAndRotate.h"
#include "gameplay/GamePlayManager.h"
#include "platform/navigation.h"

#include <algorithm>

namespace sky {

void PoliceCar::reflect(Reflector<PoliceCar>& r) {
  r.field("navAgent", &PoliceCar::navAgent);
  r.field("gpm", &PoliceCar::gpm);
  r.field("policeMan", &PoliceCar::policeMan);
  r.field("policeMenPOS", &PoliceCar::policeMenPOS);
  r.bind("setDestination", &PoliceCar::setDestination);
}
SKY_REGISTER(PoliceCar)

namespace {
GameObject* heroOf(GamePlayManager* g) { return g ? g->player.get() : nullptr; }
}  // namespace

void PoliceCar::start() {
  if (!gpm) gpm = gameObject().world().findObjectOfType<GamePlayManager>(true);
  if (!navAgent) navAgent = gameObject().getComponent<NavMeshAgent>();
  if (NavMeshAgent* a = navAgent.get()) {
    a->stoppingDistance = kStoppingDistance;
    if (GameObject* hero = heroOf(gpm.get())) aimAt(*a, hero->transform().position());
  }
  invokeRepeating("setDestination", kFirstCheck, kCheckEvery);
}

void PoliceCar::setDestination() {
  GameObject* hero = heroOf(gpm.get());
  // Without a hero this round is skipped, but the repeating check goes on.
  if (!hero) return;
  const Vec3 target = hero->transform().position();
  NavMeshAgent* a = navAgent.get();
  if (a && a->isActiveAndEnabled()) aimAt(*a, target);
  if (oneTimeCheck) return;
  // Two ways to arrive. With the hero 40 m from the nearest road the car cannot come within
  // kArriveDistance, so standing at the road point counts instead.
  if (math::distance(transform().position(), target) > kArriveDistance && !atNearestRoadPoint()) return;
  if (a) {
    // Stopped where it stands (the agent would otherwise coast on its braking distance).
    a->isStopped = true;
    a->resetPath();
    a->warp(transform().position());
  }
  for (AutoMoveAndRotate* m : gameObject().getComponentsInChildren<AutoMoveAndRotate>(true)) m->setEnabled(false);
  dropOfficers();
  gameObject().world().destroy(&gameObject(), kRemoveAfter);
  // The check still runs every 2 s during the 6 s before removal; this flag keeps those rounds
  // from dropping more officers.
  oneTimeCheck = true;
}

void PoliceCar::aimAt(NavMeshAgent& agent, const Vec3& hero) {
  NavMeshHit road;
  // The wide search runs only if the near one finds nothing. If both fail, the hero's own position
  // becomes the destination.
  if (!NavMesh::samplePosition(hero, road, kRoadSearch, agent.areaMask) &&
      !NavMesh::samplePosition(hero, road, kRoadSearchFar, agent.areaMask)) {
    roadAim_ = false;
    agent.stoppingDistance = kStoppingDistance;
    agent.setDestination(hero);
    return;
  }
  roadAim_ = true;
  roadPoint_ = road.position;
  // The gap between road and hero is taken off the stopping distance: a road point 3 m from him
  // gives 5 m, and one 12 m away gives 0, as the value may not go negative.
  agent.stoppingDistance = std::max(0.0f, kStoppingDistance - math::distance(road.position, hero));
  agent.setDestination(road.position);
}

bool PoliceCar::atNearestRoadPoint() const {
  if (!roadAim_) return false;
  const Vec3 p = transform().position();
  // Height is left out, so a car whose origin lies above or below the road point still counts as
  // there.
  return math::distance(Vec3(p.x, 0, p.z), Vec3(roadPoint_.x, 0, roadPoint_.z)) <= kAtRoadPoint;
}

void PoliceCar::dropOfficers() {
  GameObject* system = gameObject().world().findWithTag("system");
  Transform* under = system ? &system->transform() : nullptr;
  for (size_t i = 0; i < 2 && i < policeMenPOS.size(); ++i) {
    GameObject* at = policeMenPOS[i].get();
    // An unset exit point or an empty template yields no officer, and the car leaves all the same.
    if (!at || policeMan.empty()) continue;
    Templates::spawn(policeMan, at->transform().position(), at->transform().localRotation(), under);
  }
}

}  // namespace sky
