// Colliders and meshes of the city's objects.
#include "world/city/city_parts.h"

namespace sky::city {

void CityParts::begin(World& world, GameObject& root, const CityLayout& layout) {
  world_ = &world;
  root_ = &root;
  layout_ = &layout;
  visuals_ = layout.params.visuals;
}

void CityParts::end() {}

void CityParts::solid(GameObject&, const Box&) {}
void CityParts::trigger(GameObject&, const Box&) {}
void CityParts::roadNode(GameObject&) {}
void CityParts::grass(GameObject&, const Box&) {}
void CityParts::building(GameObject&, const Building&) {}
void CityParts::water(GameObject&, const Box&) {}
void CityParts::prop(GameObject&, const Prop&) {}
void CityParts::place(GameObject&, const Place&) {}
void CityParts::streets(GameObject&) {}

}  // namespace sky::city
