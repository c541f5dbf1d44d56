// Colliders of the city's objects.
#include "platform/physics.h"
#include "world/city/city_parts.h"

namespace sky::city {

namespace {

// A box collider on `o` covering the world box `b` (the object may be turned by multiples of 90 degrees).
BoxCollider* boxOn(GameObject& o, const Box& b) {
  auto* c = o.addComponent<BoxCollider>();
  const Transform& t = o.transform();
  c->center = t.inverseTransformPoint(b.center());
  c->size = glm::abs(t.inverseTransformDirection(b.size()));
  return c;
}

}  // namespace

void CityParts::solid(GameObject& o, const Box& b) { boxOn(o, b); }

void CityParts::trigger(GameObject& o, const Box& b) { boxOn(o, b)->isTrigger = true; }

void CityParts::roadNode(GameObject& o) {
  auto* c = o.addComponent<SphereCollider>();
  c->radius = 1.0f;
  c->isTrigger = true;
}

}  // namespace sky::city
