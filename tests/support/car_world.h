// Small worlds for the car and traffic tests: flat ground, buildings as boxes, cars built in a few lines
// the way the car templates build them (a body box, the door handle, the seat, the exit point).
#pragma once

#include "platform/kits/vehicle/vehicle_controller.h"
#include "platform/physics.h"
#include "platform/scene.h"

#include <string>

namespace sky::testing {

inline GameObject* groundBox(World& w, float size = 600) {
  GameObject* g = w.createObject("Ground");
  g->setTag("Ground");
  g->transform().setPosition({0, -0.5f, 0});
  g->addComponent<BoxCollider>()->size = {size, 1, size};
  return g;
}

inline GameObject* building(World& w, const Vec3& centre, const Vec3& size, const char* name = "Building") {
  GameObject* b = w.createObject(name);
  b->transform().setPosition(centre);
  b->addComponent<BoxCollider>()->size = size;
  return b;
}

// A 4.2 m car standing on the ground at `at`, facing `yaw` degrees.
inline VehicleController* makeCar(World& w, const Vec3& at, float yaw = 0,
                                  VehicleController::CarType type = VehicleController::CarType::none,
                                  const std::string& name = "Car") {
  w.beginConstruction();
  GameObject* car = w.createObject(name);
  car->setTag("Vehicle");
  car->transform().setPositionAndRotation(at, math::euler(0, yaw, 0));
  auto* rb = car->addComponent<Rigidbody>();
  rb->interpolation = RigidbodyInterpolation::Interpolate;
  auto* box = car->addComponent<BoxCollider>();
  box->size = {1.8f, 1.0f, 4.2f};
  box->center = {0, 0.95f, 0};
  GameObject* handle = w.createObject("Handle", &car->transform());
  handle->setTag("HandleTrigger");
  handle->transform().setLocalPosition({-1.1f, 0.9f, 0.3f});
  auto* trig = handle->addComponent<BoxCollider>();
  trig->isTrigger = true;
  trig->size = {0.8f, 1.6f, 1.2f};
  GameObject* seat = w.createObject("Seat", &car->transform());
  seat->transform().setLocalPosition({-0.4f, 0.45f, 0.1f});
  GameObject* exitAt = w.createObject("Exit", &car->transform());
  exitAt->transform().setLocalPosition({-1.8f, 0, 0.3f});
  GameObject* front = w.createObject("RayOrigin", &car->transform());
  front->transform().setLocalPosition({0, 0.7f, 2.25f});
  auto* v = car->addComponent<VehicleController>();
  v->carType = type;
  v->doorHandle = handle;
  v->seat = seat;
  v->exitPoint = exitAt;
  w.endConstruction();
  return v;
}

inline float yawOf(const Transform& t) {
  Vec3 f = t.forward();
  return std::atan2(f.x, f.z) * math::kRad2Deg;
}

}  // namespace sky::testing

#include "platform/kits/traffic/traffic_driver.h"
#include "platform/navigation.h"

#include <vector>

namespace sky::testing {

// Road nodes tagged "ways" at `pts`, each facing and leading to the next, the last to the first.
inline std::vector<GameObject*> loopOfNodes(World& w, const std::vector<Vec3>& pts) {
  std::vector<GameObject*> nodes;
  GameObject* group = w.createObject("Traffic Waypoints");
  for (size_t i = 0; i < pts.size(); ++i) {
    GameObject* o = w.createObject("Node " + std::to_string(i), &group->transform());
    o->setTag("ways");
    Vec3 d = pts[(i + 1) % pts.size()] - pts[i];
    o->transform().setPositionAndRotation(pts[i], math::lookRotation(math::normalize(d)));
    nodes.push_back(o);
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    auto* n = nodes[i]->addComponent<PathNode>();
    n->speedLimit = 12;
    n->next.emplace_back(nodes[(i + 1) % nodes.size()]);
  }
  return nodes;
}

// A one-way loop of road nodes round a square of side 2 * half about the origin, a node every `spacing`
// metres, driven anticlockwise seen from above (+X, then +Z, then -X, then -Z), tagged "ways".
inline std::vector<GameObject*> loopRoad(World& w, float half = 40, float spacing = 10) {
  std::vector<Vec3> pts;
  const Vec3 corners[4] = {{-half, 0.5f, -half}, {half, 0.5f, -half}, {half, 0.5f, half}, {-half, 0.5f, half}};
  for (int s = 0; s < 4; ++s) {
    Vec3 a = corners[s], b = corners[(s + 1) % 4];
    int n = static_cast<int>(std::round(math::distance(a, b) / spacing));
    for (int k = 0; k < n; ++k) pts.push_back(math::lerp(a, b, static_cast<float>(k) / static_cast<float>(n)));
  }
  return loopOfNodes(w, pts);
}

// A one-way loop round a city block as the city lays its lanes out: each side's nodes stop `cut` metres
// short of the corner and the way round it is a chord to the next side's first node (two 45 degree bends),
// a node about every 10 m, driven as loopRoad. Returns the nodes in driving order.
inline std::vector<GameObject*> blockLoop(World& w, float half = 40, float cut = 6.25f) {
  std::vector<Vec3> pts;
  const Vec3 corners[4] = {{-half, 0.5f, -half}, {half, 0.5f, -half}, {half, 0.5f, half}, {-half, 0.5f, half}};
  for (int s = 0; s < 4; ++s) {
    Vec3 a = corners[s], b = corners[(s + 1) % 4], d = math::normalize(b - a);
    float len = math::distance(a, b) - 2 * cut;
    int n = std::max(1, static_cast<int>(std::round(len / 10)));
    for (int k = 0; k <= n; ++k) pts.push_back(a + d * (cut + len * static_cast<float>(k) / static_cast<float>(n)));
  }
  return loopOfNodes(w, pts);
}

// Horizontal distance from p to the closed line through the nodes.
inline float offLoop(const std::vector<GameObject*>& nodes, const Vec3& p) {
  float best = 1e30f;
  for (size_t i = 0; i < nodes.size(); ++i) {
    Vec3 a = nodes[i]->transform().position(), b = nodes[(i + 1) % nodes.size()]->transform().position();
    a.y = b.y = 0;
    Vec3 q(p.x, 0, p.z), ab = b - a;
    float t = math::clamp(math::dot(q - a, ab) / std::max(math::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
    best = std::min(best, math::distance(q, a + ab * t));
  }
  return best;
}

// A traffic car: a car with a driver and its ray origin at the front.
inline TrafficDriver* makeTrafficCar(World& w, const Vec3& at, float yaw, const std::string& name = "Traffic") {
  VehicleController* v = makeCar(w, at, yaw, VehicleController::CarType::none, name);
  auto* d = v->gameObject().addComponent<TrafficDriver>();
  d->rayOrigin = v->transform().find("RayOrigin") ? &v->transform().find("RayOrigin")->gameObject() : nullptr;
  return d;
}

}  // namespace sky::testing
