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

VehicleController* TrafficDriver::car() const { return gameObject().getComponent<VehicleController>(); }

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
  target_ = previous_ = -1;
}

void TrafficDriver::setRoute(int node) {
  if (!graph_ || node < 0 || node >= graph_->size()) return;
  previous_ = -1;
  target_ = node;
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
    target_ = n;
  }
  if (!car()) Log::errorf("the traffic driver on '{}' has no vehicle controller", gameObject().path());
}

float TrafficDriver::scanAhead(const Vec3& from, const Vec3& heading, float range) const {
  float nearest = 1e30f;
  const Transform& self = transform();
  const Vec3 side = math::cross(Vec3(0, 1, 0), heading);
  constexpr float kSideDeg = 10, kLaneHalf = 1.6f;
  // A side ray leaves the lane beyond this distance, and what it meets out there does not count: it need
  // look no further (the broadphase walk of a long ray is most of its cost).
  const float sideRange = std::min(range, kLaneHalf / std::sin(kSideDeg * math::kDeg2Rad) + 0.1f);
  for (float deg : {0.0f, -kSideDeg, kSideDeg}) {
    Vec3 dir = math::angleAxis(deg, Vec3(0, 1, 0)) * heading;
    RaycastHit h;
    // The origin sits at the front bumper, so the car's own body is behind it or holds it (never hit).
    if (!Physics::raycast(from, dir, h, deg == 0 ? range : sideRange, obstacleLayers)) continue;
    if (!h.gameObject || h.gameObject->transform().isChildOf(self)) continue;
    if (h.normal.y > 0.7f) continue;  // ground and ramps are driven over
    // Side rays only count what lies in the lane (within 1.6 m of the car's centre line).
    if (deg != 0 && std::abs(math::dot(h.point - from, side)) > kLaneHalf) continue;
    nearest = std::min(nearest, h.distance);
  }
  return nearest;
}

void TrafficDriver::fixedUpdate() {
  VehicleController* v = car();
  if (!v || !graph_ || graph_->empty() || target_ < 0) return;
  const Vec3 pos = transform().position();
  Vec3 fwd = transform().forward();
  fwd.y = 0;
  fwd = math::length(fwd) > 1e-4f ? math::normalize(fwd) : Vec3(0, 0, 1);

  // Reached (or passed) the target node: on to the next one.
  for (int guard = 0; guard < 4; ++guard) {
    const RoadGraph::Node& n = graph_->node(target_);
    Vec3 d = n.position - pos;
    d.y = 0;
    float dist = math::length(d);
    bool passed = dist < nodeRadius * 2 && math::dot(d, fwd) < 0;
    if (dist >= nodeRadius && !passed) break;
    int next = chooseNext(target_, previous_);
    previous_ = target_;
    target_ = next;
  }
  const RoadGraph::Node& n = graph_->node(target_);
  Vec3 local = transform().inverseTransformPoint(n.position);
  float angle = std::atan2(local.x, std::max(local.z, 0.1f)) * math::kRad2Deg;
  if (local.z < 0) angle = local.x >= 0 ? 90.0f : -90.0f;
  float steer = math::clamp(angle / std::max(v->maxSteerAngle, 1.0f), -1.0f, 1.0f);

  float want = cruiseSpeed;
  if (n.speedLimit > 0) want = std::min(want, n.speedLimit);
  if (std::abs(angle) > 20) want = std::min(want, 5.0f);  // round a corner slowly

  const Vec3 from = origin();
  // The rays look again every other step (4 cm of travel per metre a second: well inside the gap kept).
  if ((++step_ & 1) == 1) obstacle_ = scanAhead(from, fwd, lookAhead);
  if (obstacle_ < lookAhead) want = std::min(want, std::sqrt(2 * kComfortDecel * std::max(0.0f, obstacle_ - stopGap)));

  brakingForPlayer_ = playerHolds(from);
  if (brakingForPlayer_) want = 0;

  const float speed = v->speed();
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
