#include "platform/kits/traffic/traffic_driver.h"

#include "platform/kits/traffic/traffic_spawner.h"
#include "platform/kits/vehicle/vehicle_controller.h"
#include "platform/physics.h"

#include <algorithm>
#include <cmath>

namespace sky {

void TrafficDriver::reflect(Reflector<TrafficDriver>& r) {
  r.field("rayOrigin", &TrafficDriver::rayOrigin);
  r.field("player", &TrafficDriver::player);
  r.field("startNode", &TrafficDriver::startNode);
  r.field("rider", &TrafficDriver::rider);
  r.field("playerBrakeDistance", &TrafficDriver::playerBrakeDistance);
  r.field("cruiseSpeed", &TrafficDriver::cruiseSpeed);
  r.field("lookAhead", &TrafficDriver::lookAhead);
  r.field("stopGap", &TrafficDriver::stopGap);
  r.field("nodeRadius", &TrafficDriver::nodeRadius);
  r.field("roadTag", &TrafficDriver::roadTag);
}
SKY_REGISTER(TrafficDriver)

namespace {
constexpr float kComfortDecel = 4;  // m/s^2 the driver plans to brake with
}

VehicleController* TrafficDriver::car() const {
  if (!car_) car_ = gameObject().getComponent<VehicleController>();
  return car_.get();
}

Vec3 TrafficDriver::origin() const {
  if (GameObject* o = rayOrigin.get()) return o->transform().position();
  return transform().position() + Vec3(0, 0.6f, 0);
}

bool TrafficDriver::playerHolds(const Vec3& from) const {
  GameObject* p = player.get();
  return p && math::distance(from, p->transform().position()) < playerBrakeDistance;
}

void TrafficDriver::setGraph(std::shared_ptr<const RoadGraph> g) {
  graph_ = std::move(g);
  target_ = previous_ = after_ = -1;
}

void TrafficDriver::setRoute(int node) {
  if (!graph_ || node < 0 || node >= graph_->size()) return;
  previous_ = after_ = -1;
  target_ = node;
  routeStart_ = transform().position();
  // A car put on its lane takes the way in to the target as the lane from its place.
  const RoadGraph::Node& t = graph_->node(node);
  for (int from : t.previous) {
    const Vec3 p = graph_->node(from).position;
    Vec3 d = t.position - p, here = routeStart_ - p;
    d.y = here.y = 0;
    const float len = math::length(d);
    if (len < 1e-3f) continue;
    const float along = math::dot(here, d) / len;
    if (along >= -1.0f && along <= len && math::length(here - d / len * along) < 3.0f) {
      previous_ = from;
      break;
    }
  }
}

void TrafficDriver::leave() {
  setEnabled(false);
  if (GameObject* r = rider.get()) r->setActive(false);
}

GameObject* TrafficDriver::choosePlayer() {
  if (auto* s = gameObject().world().findObjectOfType<TrafficSpawner>()) return s->player.get();
  return player.get();
}

int TrafficDriver::chooseNext(int at, int from) {
  const RoadGraph::Node& n = graph_->node(at);
  if (n.next.empty()) return n.previous.empty() ? at : n.previous.front();
  std::vector<int> ways;
  for (int k : n.next)
    if (k != from) ways.push_back(k);
  if (ways.empty()) ways = n.next;
  return ways[static_cast<size_t>(Random::range(0, static_cast<int>(ways.size())))];
}

void TrafficDriver::start() {
  if (!graph_) {
    auto* s = gameObject().world().findObjectOfType<TrafficSpawner>();
    if (s && s->roads() && !s->roads()->empty())
      graph_ = s->roads();
    else
      graph_ = std::make_shared<RoadGraph>(RoadGraph::fromTag(gameObject().world(), roadTag));
  }
  if (GameObject* p = choosePlayer()) player = p;
  if (target_ < 0 && graph_ && !graph_->empty()) {
    int n = startNode ? graph_->indexOf(*startNode) : -1;
    if (n < 0) {
      // The nearest node whose lane runs our way, or else simply the nearest.
      const Vec3 pos = transform().position(), fwd = transform().forward();
      float best = 1e30f;
      for (int i : graph_->within(pos, 40)) {
        const RoadGraph::Node& nd = graph_->node(i);
        if (math::dot(nd.direction, fwd) < 0.5f) continue;
        Vec3 d = nd.position - pos;
        if (math::dot(d, fwd) < 0) continue;
        float dd = d.x * d.x + d.z * d.z;
        if (dd < best) best = dd, n = i;
      }
      if (n < 0) n = graph_->nearest(pos);
    }
    setRoute(n);
  }
  if (GameObject* r = rider.get()) {
    // The rider sits on the vehicle's seat (and leans with it).
    if (VehicleController* v = car(); v && v->seat) {
      r->transform().setParent(&v->seat->transform(), false);
      r->transform().setLocalPosition(Vec3(0));
      r->transform().setLocalRotation(math::identity());
    }
  }
  if (!car()) Log::errorf("the traffic driver on '{}' has no vehicle controller", gameObject().path());
}

float TrafficDriver::scanRay(int ray, const Vec3& from, const Vec3& heading, float range) const {
  const Transform& self = transform();
  const Vec3 side = math::cross(Vec3(0, 1, 0), heading);
  constexpr float kSideDeg = 10, kLaneHalf = 1.6f;
  const float deg = ray == 0 ? 0.0f : (ray == 1 ? -kSideDeg : kSideDeg);
  // A side ray leaves the lane beyond this distance, and what it meets out there does not count: it need
  // look no further (the broadphase walk of a long ray is most of its cost).
  const float sideRange = std::min(range, kLaneHalf / std::sin(kSideDeg * math::kDeg2Rad) + 0.1f);
  Vec3 dir = math::angleAxis(deg, Vec3(0, 1, 0)) * heading;
  RaycastHit h;
  // The origin sits at the front bumper, so the car's own body is behind it or holds it (never hit).
  if (!Physics::raycast(from, dir, h, ray == 0 ? range : sideRange, obstacleLayers)) return 1e30f;
  if (!h.gameObject || h.gameObject->transform().isChildOf(self)) return 1e30f;
  if (h.normal.y > 0.7f) return 1e30f;  // ground and ramps are driven over
  // Side rays only count what lies in the lane (within 1.6 m of the car's centre line).
  if (ray != 0 && std::abs(math::dot(h.point - from, side)) > kLaneHalf) return 1e30f;
  return h.distance;
}

Vec3 TrafficDriver::laneStart() const {
  return previous_ >= 0 ? graph_->node(previous_).position : routeStart_;
}

namespace {
// Degrees the way turns from a->b to b->c, seen from above.
float turnAt(const Vec3& a, const Vec3& b, const Vec3& c) {
  Vec3 in = b - a, out = c - b;
  in.y = out.y = 0;
  if (math::length(in) < 1e-3f || math::length(out) < 1e-3f) return 0;
  return math::angle(in, out);
}
}  // namespace

void TrafficDriver::advance() {
  const int next = after_ >= 0 ? after_ : chooseNext(target_, previous_);
  bendFrom_ = turnAt(laneStart(), graph_->node(target_).position, graph_->node(next).position);
  previous_ = target_;
  target_ = next;
  after_ = -1;
}

float TrafficDriver::bendAt(int node) const {
  if (node != target_ || after_ < 0) return 0;
  return turnAt(laneStart(), graph_->node(target_).position, graph_->node(after_).position);
}

Vec3 TrafficDriver::lanePoint(const Vec3& pos, float ahead) const {
  // The car's place along the lane from laneStart() to the target, then `ahead` metres on, round the
  // target onto the way to the node after it.
  const Vec3 a = laneStart(), b = graph_->node(target_).position;
  Vec3 ab = b - a;
  ab.y = 0;
  const float len = math::length(ab);
  if (len < 1e-3f) return b;
  const Vec3 u = ab / len;
  Vec3 ap = pos - a;
  ap.y = 0;
  const float s = math::clamp(math::dot(ap, u), 0.0f, len);
  if (s + ahead <= len || after_ < 0) return a + u * std::min(s + ahead, len + ahead);
  Vec3 bc = graph_->node(after_).position - b;
  bc.y = 0;
  const float lenBC = math::length(bc);
  if (lenBC < 1e-3f) return b;
  return b + bc / lenBC * std::min(s + ahead - len, lenBC);
}

void TrafficDriver::fixedUpdate() {
  VehicleController* v = car();
  if (!v || !graph_ || graph_->empty() || target_ < 0) return;
  const Vec3 pos = transform().position();
  Vec3 fwd = transform().forward();
  fwd.y = 0;
  fwd = math::length(fwd) > 1e-4f ? math::normalize(fwd) : Vec3(0, 0, 1);

  // The lane runs from the node last passed (or where the route began) to the target and on to the node
  // after it. The target is passed once the car is level with it; then the node after it is the target.
  for (int guard = 0; guard < 4; ++guard) {
    const Vec3 a = laneStart(), b = graph_->node(target_).position;
    Vec3 ab = b - a, toB = b - pos;
    ab.y = toB.y = 0;
    const float len = math::length(ab);
    const bool level = len < 1e-3f || math::dot(toB, ab) / len < 0.3f;
    // Pushed far off the lane, the car heads for the target node and counts it passed within nodeRadius.
    const bool near = math::length(toB) < nodeRadius && math::dot(toB, fwd) < 0;
    if (!level && !near) break;
    advance();
  }
  if (after_ < 0) after_ = chooseNext(target_, previous_);

  // Pure pursuit: steer for the point of the lane a look-ahead distance on, the wheels on the arc from
  // the rear axle through it. The look-ahead grows with speed (steady on the straight, tight at corners).
  const float speed = v->speed();
  const float look = math::clamp(1.5f + 0.4f * std::abs(speed), 3.0f, 8.0f);
  const Vec3 aim = lanePoint(pos, look);
  Vec3 local = transform().inverseTransformPoint(aim);
  local.z += v->wheelBase * 0.5f - v->frontOffset;  // from the rear axle
  float angle;
  if (local.z <= 0.1f) {
    angle = local.x >= 0 ? 90.0f : -90.0f;  // behind: turn round towards it
  } else {
    const float d2 = local.x * local.x + local.z * local.z;
    angle = std::atan(2.0f * v->wheelBase * local.x / d2) * math::kRad2Deg;
  }
  const float limit = std::max(v->steerLimit(std::abs(speed)), 1.0f);
  float steer = math::clamp(angle / limit, -1.0f, 1.0f);

  const RoadGraph::Node& n = graph_->node(target_);
  float want = cruiseSpeed;
  if (n.speedLimit > 0) want = std::min(want, n.speedLimit);
  // Slow before a bend in the lane, to be round it at corner speed.
  const float bend = bendAt(target_);
  if (bend > 20) {
    Vec3 toT = n.position - pos;
    toT.y = 0;
    const float cornerSpeed = bend > 60 ? 4.0f : 4.5f;
    want = std::min(want, std::sqrt(cornerSpeed * cornerSpeed + 2 * kComfortDecel * std::max(0.0f, math::length(toT) - 1.0f)));
  }
  // Still coming out of the bend just passed.
  if (bendFrom_ > 20 && previous_ >= 0 && math::distance(pos, graph_->node(previous_).position) < 4.0f)
    want = std::min(want, bendFrom_ > 60 ? 4.0f : 4.5f);
  if (std::abs(angle) > 35) want = std::min(want, 4.0f);  // far off the lane's line: slowly back to it

  const Vec3 from = origin();
  // At most one ray a step. The middle one looks every other step while it sees something ahead (4 cm of
  // travel per metre a second, well inside the gap kept) and every fourth on a clear road; the two side
  // rays, which see what comes into the lane, every eighth step each.
  const unsigned phase = step_++ & 7;
  int ray = -1;
  if (phase == 1) ray = 1;
  else if (phase == 5) ray = 2;
  else if ((phase & 3) == 0 || ((phase & 1) == 0 && rays_[0] < lookAhead)) ray = 0;
  if (ray >= 0) rays_[ray] = scanRay(ray, from, fwd, lookAhead);
  obstacle_ = std::min({rays_[0], rays_[1], rays_[2]});
  if (obstacle_ < lookAhead) want = std::min(want, std::sqrt(2 * kComfortDecel * std::max(0.0f, obstacle_ - stopGap)));

  brakingForPlayer_ = playerHolds(from);
  if (brakingForPlayer_) want = 0;

  if (want < 0.3f) {
    braking_ = true;
    if (speed > 0.3f) v->setInput(-1, steer, false);
    else v->setInput(0, steer, true);
    return;
  }
  float thr = math::clamp((want - speed) * 0.6f, -1.0f, 1.0f);
  braking_ = thr < 0 && speed > 0.5f;
  v->setInput(thr, steer, false);
}

}  // namespace sky
