/*
 * Places police and SWAT cars in timed rounds on road nodes that lie in a ring around this object
 * and out of the camera's view. Each round reads the current limits from GameConstants and
 * compares them with its own counters, so a raised limit takes effect in the next round. place()
 * finds the ground under a node and spawns the car there.
 */
#include "missions/PoliceSpawner.h"

#include "platform/physics.h"
#include "state/GameConstants.h"

namespace sky {

void PoliceSpawner::reflect(Reflector<PoliceSpawner>& r) {
  r.field("policeCar", &PoliceSpawner::policeCar);
  r.field("swatCar", &PoliceSpawner::swatCar);
  r.field("policeAICount", &PoliceSpawner::policeAICount);
  r.field("swatAICount", &PoliceSpawner::swatAICount);
  r.field("freeModeOnly", &PoliceSpawner::freeModeOnly);
  r.field("firstCheck", &PoliceSpawner::firstCheck);
  r.field("checkEvery", &PoliceSpawner::checkEvery);
  r.field("nearestNode", &PoliceSpawner::nearestNode);
  r.field("farthestNode", &PoliceSpawner::farthestNode);
  r.field("searchRange", &PoliceSpawner::searchRange);
  r.bind("resetAICounts", &PoliceSpawner::resetAICounts);
  r.bind("placePolice", &PoliceSpawner::placePolice);
}
SKY_REGISTER(PoliceSpawner)

void PoliceSpawner::start() {
  if (freeModeOnly && GameConstants::activeMode != 1) {
    // Outside mode 1 the component switches itself off before the base start and the timer, so no
    // round is ever scheduled.
    setEnabled(false);
    return;
  }
  TrafficSpawner::start();
  invokeRepeating("placePolice", firstCheck, checkEvery);
}

void PoliceSpawner::resetAICounts() {
  // Only the counters go back to 0; cars already in the city are left alone.
  policeAICount = 0;
  swatAICount = 0;
}

bool PoliceSpawner::place(const TemplateRef& t, const Vec3& node, GameObject* under, const char* log) {
  uint32_t mask = Physics::kDefaultRaycastLayers;
  // Takes the road nodes' layer out of the mask, so the downward ray passes the node itself and
  // hits the ground. A negative index means there is no such layer, and the mask stays as it is.
  if (int roadLayer = Layers::fromName("RoadNode"); roadLayer >= 0) mask &= ~(1u << roadLayer);
  RaycastHit hit;
  if (!Physics::raycast(node, Vec3(0, -1, 0), hit, math::kInfinity, mask)) return false;
  Log::info(log);
  if (t.empty()) return false;
  // The car starts 2 m above the ground it was measured against, unrotated.
  return Templates::spawn(t, hit.point + Vec3(0, 2, 0), math::identity(), under ? &under->transform() : nullptr) !=
         nullptr;
}

void PoliceSpawner::placePolice() {
  // Cleared before the early return, so a skipped round reports 0 cars.
  placedLastRound_ = 0;
  if (!isActiveAndEnabled() || !roads()) return;
  const Vec3 cam = transform().position();
  GameObject* system = gameObject().world().findWithTag("system");
  const RoadGraph& graph = *roads();
  for (int i : graph.within(cam, searchRange)) {
    const RoadGraph::Node& n = graph.node(i);
    const float d = math::distance(n.position, cam);
    // Both bounds are exclusive: by default 200 m and 250 m are refused and 201 m is accepted.
    // searchRange must not be below farthestNode, or it cuts the ring short.
    if (d <= nearestNode || d >= farthestNode) continue;
    GameObject* o = n.object.get();
    if (!o || !o->compareTag(roadTag) || seenByCamera(n.position, 1)) continue;
    if (policeAICount < GameConstants::policeCarMax) {
      placedLastRound_ += place(policeCar, n.position, system, "policeCar Instantiated") ? 1 : 0;
      ++policeAICount;
    }
    if (swatAICount < GameConstants::swatCarMax) {
      placedLastRound_ += place(swatCar, n.position, system, "swatCar Instantiated") ? 1 : 0;
      ++swatAICount;
    }
  }
}

}  // namespace sky
