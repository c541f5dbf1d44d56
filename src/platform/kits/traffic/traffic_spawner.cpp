/*
 * Tops up the cars and pedestrians around a player. start() reads the road and walking graphs;
 * update() then drops dead references from the two lists and spawns a few objects per frame until
 * a target is met or a spawn fails. A spawn tries random nodes in range, rejects those too near
 * the player or in view of a camera, and shares its graph with the new object's driver or walker.
 * The lists hold references to root objects, so a destroyed one stops counting even before it is
 * pruned.
 */
#include "platform/kits/traffic/traffic_spawner.h"

#include "platform/kits/traffic/path_walker.h"
#include "platform/kits/traffic/traffic_driver.h"
#include "platform/kits/traffic/traffic_member.h"
#include "platform/physics.h"
#include "platform/render_components.h"
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

namespace sky {

void TrafficSpawner::reflect(Reflector<TrafficSpawner>& r) {
  r.field("player", &TrafficSpawner::player);
  r.field("carTemplates", &TrafficSpawner::carTemplates);
  r.field("pedestrianTemplates", &TrafficSpawner::pedestrianTemplates);
  r.field("walkingPaths", &TrafficSpawner::walkingPaths);
  r.field("roadTag", &TrafficSpawner::roadTag);
  r.field("minCars", &TrafficSpawner::minCars);
  r.field("maxCars", &TrafficSpawner::maxCars);
  r.field("pedestrians", &TrafficSpawner::pedestrians);
  r.field("viewRange", &TrafficSpawner::viewRange);
  r.field("spawnMinDistance", &TrafficSpawner::spawnMinDistance);
  r.field("spawnsPerFrame", &TrafficSpawner::spawnsPerFrame);
  r.field("parent", &TrafficSpawner::parent);
}
SKY_REGISTER(TrafficSpawner)

namespace {

// The eight corners of a box against the six planes of a view: hidden when all lie outside one plane.
bool inFrustum(const Mat4& clip, const Vec3& lo, const Vec3& hi) {
  Vec4 c[8];
  // The bits of i pick the corner: i = 5 (binary 101) takes hi.x, lo.y and hi.z.
  for (int i = 0; i < 8; ++i) c[i] = clip * Vec4(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1);
  for (int axis = 0; axis < 3; ++axis)
    for (float sgn : {-1.0f, 1.0f}) {
      // A corner is outside a plane when sgn * v[axis] > w: x = 3 with w = 2 is outside the right
      // plane but inside the left one (-3 <= 2). Corners outside different planes do not hide the
      // box, so a large box near the edge of the view may count as seen though it is not.
      bool allOut = true;
      for (const Vec4& v : c)
        if (sgn * v[axis] <= v.w) {
          allOut = false;
          break;
        }
      if (allOut) return false;
    }
  return true;
}

bool seenBox(const Vec3& lo, const Vec3& hi) {
  World* w = World::currentOrNull();
  if (!w) return false;
  Vec2 screen = UI::screenSize();
  float aspect = screen.y > 0 ? screen.x / screen.y : 16.0f / 9.0f;
  for (Camera* cam : w->findObjectsOfType<Camera>())
    if (inFrustum(cam->projectionMatrix(aspect) * cam->viewMatrix(), lo, hi)) return true;
  return false;
}

// The ground under a node (nodes float a little above the road), or the node's own height.
float groundBelow(const Vec3& p) {
  RaycastHit hit;
  uint32_t mask = Physics::kDefaultRaycastLayers;
  int roadLayer = Layers::fromName("RoadNode");
  // Leaves the nodes' own layer out of the ray; the test above keeps a negative index out of the
  // shift.
  if (roadLayer >= 0) mask &= ~(1u << roadLayer);
  // The ray starts 2 m above the node and is 6 m long, so it finds ground down to 4 m below it.
  if (Physics::raycast(p + Vec3(0, 2, 0), Vec3(0, -1, 0), hit, 6, mask)) return hit.point.y;
  return p.y;
}

}  // namespace

bool TrafficSpawner::seenByCamera(const Bounds& b) { return seenBox(b.center - b.extents, b.center + b.extents); }

bool TrafficSpawner::seenByCamera(const Vec3& p, float radius) {
  return seenBox(p - Vec3(radius), p + Vec3(radius));
}

void TrafficSpawner::addMember(TrafficMember& m) {
  if (!m.vehicle && !m.human) return;
  GameObject* root = m.myRoot ? m.myRoot.get() : &m.gameObject();
  // A member with both flags set counts as a vehicle.
  auto& list = m.vehicle ? cars_ : people_;
  // The root is the key, so a car that spawnCar() has already listed is not counted again when its
  // member registers.
  for (const Ref<GameObject>& r : list)
    if (r.get() == root) return;
  list.emplace_back(root);
}

void TrafficSpawner::removeMember(TrafficMember& m) {
  GameObject* root = m.myRoot ? m.myRoot.get() : &m.gameObject();
  // Both lists are searched, so the result does not depend on the member's flags still being what
  // they were when it was added.
  for (auto* list : {&cars_, &people_})
    list->erase(std::remove_if(list->begin(), list->end(), [&](const Ref<GameObject>& r) { return !r || r.get() == root; }),
                list->end());
}

void TrafficSpawner::prune() {
  for (auto* list : {&cars_, &people_})
    list->erase(std::remove_if(list->begin(), list->end(), [](const Ref<GameObject>& r) { return !r; }), list->end());
}

std::vector<GameObject*> TrafficSpawner::cars() const {
  std::vector<GameObject*> out;
  for (const Ref<GameObject>& r : cars_)
    if (GameObject* o = r.get()) out.push_back(o);
  return out;
}

std::vector<GameObject*> TrafficSpawner::people() const {
  std::vector<GameObject*> out;
  for (const Ref<GameObject>& r : people_)
    if (GameObject* o = r.get()) out.push_back(o);
  return out;
}

int TrafficSpawner::countIn(bool vehicles, float range) const {
  GameObject* p = player.get();
  int n = 0;
  for (const Ref<GameObject>& r : vehicles ? cars_ : people_) {
    GameObject* o = r.get();
    if (!o) continue;
    // A range of 0 counts everything alive; with a range but no player, nothing counts.
    if (range > 0 && (!p || math::distance(o->transform().position(), p->transform().position()) > range)) continue;
    ++n;
  }
  return n;
}

int TrafficSpawner::liveCars() const { return countIn(true, 0); }
int TrafficSpawner::livePedestrians() const { return countIn(false, 0); }
int TrafficSpawner::carsInView() const { return countIn(true, viewRange); }

// Integer division: 15 and 25 give 20, while 15 and 24 give 19.
int TrafficSpawner::wantedCars() const { return (minCars + maxCars) / 2; }

TemplateRef TrafficSpawner::chooseCar() {
  if (carTemplates.empty()) return {};
  return carTemplates[static_cast<size_t>(Random::range(0, static_cast<int>(carTemplates.size())))];
}

TemplateRef TrafficSpawner::choosePedestrian() {
  if (pedestrianTemplates.empty()) return {};
  return pedestrianTemplates[static_cast<size_t>(Random::range(0, static_cast<int>(pedestrianTemplates.size())))];
}

void TrafficSpawner::start() {
  roads_ = std::make_shared<RoadGraph>(RoadGraph::fromTag(gameObject().world(), roadTag));
  // Without a walking root the graph is empty, and spawnPedestrian() then fails at its first test.
  walks_ = std::make_shared<RoadGraph>(walkingPaths ? RoadGraph::fromRoot(*walkingPaths) : RoadGraph());
}

bool TrafficSpawner::spawnCar() {
  GameObject* p = player.get();
  if (!p || !roads_ || roads_->empty()) return false;
  const Vec3 at = p->transform().position();
  std::vector<int> nodes = roads_->within(at, viewRange);
  // A rejected node uses up one of six tries and may be drawn again. When all fail, the false
  // result ends car spawning for this frame.
  for (int attempt = 0; attempt < 6 && !nodes.empty(); ++attempt) {
    int i = nodes[static_cast<size_t>(Random::range(0, static_cast<int>(nodes.size())))];
    const RoadGraph::Node& n = roads_->node(i);
    if (math::distance(n.position, at) < spawnMinDistance) continue;
    Vec3 pos(n.position.x, groundBelow(n.position) + 0.05f, n.position.z);
    if (seenByCamera(pos + Vec3(0, 1, 0), 6)) continue;
    // Room for a car, and nothing parked in the lane just ahead.
    if (Physics::checkSphere(pos + Vec3(0, 1.6f, 0), 1.3f)) continue;
    // The spheres' lowest points are 1.6 - 1.3 = 0.3 m above pos, so a level road does not count
    // as an obstacle. This one looks 6 m along the lane.
    if (Physics::checkSphere(pos + n.direction * 6.0f + Vec3(0, 1.6f, 0), 1.3f)) continue;
    TemplateRef t = chooseCar();
    if (t.empty()) return false;
    Transform* under = parent ? &parent->transform() : nullptr;
    GameObject* car = Templates::spawn(t, pos, math::lookRotation(n.direction), under);
    if (!car) return false;
    if (auto* d = car->getComponent<TrafficDriver>()) {
      d->setGraph(roads_);
      // At a node with no way on, the route targets that node itself.
      d->setRoute(n.next.empty() ? i : n.next.front());
    }
    // Listed before the hook, so an override of spawnedCar() already finds the car in the counts.
    cars_.emplace_back(car);
    spawnedCar(*car);
    return true;
  }
  return false;
}

bool TrafficSpawner::spawnPedestrian() {
  GameObject* p = player.get();
  if (!p || !walks_ || walks_->empty()) return false;
  const Vec3 at = p->transform().position();
  std::vector<int> nodes = walks_->within(at, viewRange);
  for (int attempt = 0; attempt < 6 && !nodes.empty(); ++attempt) {
    int i = nodes[static_cast<size_t>(Random::range(0, static_cast<int>(nodes.size())))];
    const RoadGraph::Node& n = walks_->node(i);
    // Pedestrians may appear at half the cars' distance: 30 m when spawnMinDistance is 60.
    if (math::distance(n.position, at) < spawnMinDistance * 0.5f) continue;
    if (seenByCamera(n.position + Vec3(0, 1, 0), 1.5f)) continue;
    TemplateRef t = choosePedestrian();
    if (t.empty()) return false;
    Transform* under = parent ? &parent->transform() : nullptr;
    GameObject* ped = Templates::spawn(t, n.position, math::identity(), under);
    if (!ped) return false;
    if (auto* w = ped->getComponent<PathWalker>()) w->setGraph(walks_);
    people_.emplace_back(ped);
    spawnedPedestrian(*ped);
    return true;
  }
  return false;
}

void TrafficSpawner::update() {
  if (!player) return;
  prune();
  for (int k = 0; k < spawnsPerFrame; ++k) {
    // Counted afresh on each pass, so a car just added is included. Cars beyond viewRange still
    // use up maxCars: with 18 in view and 25 alive nothing spawns, even if 20 are wanted.
    if (carsInView() >= wantedCars() || liveCars() >= maxCars || !spawnCar()) break;
  }
  for (int k = 0; k < spawnsPerFrame; ++k) {
    // This count has no range, so pedestrians left far behind hold their places until they are
    // removed.
    if (livePedestrians() >= pedestrians || !spawnPedestrian()) break;
  }
}

}  // namespace sky
