/*
 * Turns a generated city layout into a flat list of typed rectangles for the minimap, and picks
 * the places whose names it shows. Water holes go into the list first, then ground patches, then
 * building footprints, and the map bounds are tightened around them at the end.
 */
#include "world/city/city_minimap.h"

namespace sky::city {
namespace {

// Yards share the plaza kind, shores the park kind and helipads the road kind; Land is left for a
// value outside the enum.
MapGround groundOf(Surface s) {
  switch (s) {
    case Surface::Street: return MapGround::Road;
    case Surface::Sidewalk: return MapGround::Sidewalk;
    case Surface::Plaza: return MapGround::Plaza;
    case Surface::Yard: return MapGround::Plaza;
    case Surface::Park: return MapGround::Park;
    case Surface::Field: return MapGround::Field;
    case Surface::Shore: return MapGround::Park;
    case Surface::Helipad: return MapGround::Road;
  }
  return MapGround::Land;
}

// World x and z become the map's x and y; height is dropped.
MapRect rectOf(const Box& b, MapGround g) { return {{b.min.x, b.min.z}, {b.max.x, b.max.z}, g}; }

}  // namespace

void fillMinimapLayout(const CityLayout& L, MinimapLayout& plan) {
  plan.boundsMin = {L.ground.min.x, L.ground.min.z};
  plan.boundsMax = {L.ground.max.x, L.ground.max.z};
  plan.rects.clear();
  plan.rects.reserve(L.patches.size() + L.buildings.size() + L.groundHoles.size());
  for (const Box& hole : L.groundHoles) plan.rects.push_back(rectOf(hole, MapGround::Water));
  for (const GroundPatch& p : L.patches) plan.rects.push_back(rectOf(p.box, groundOf(p.surface)));
  for (const Building& b : L.buildings) {
    const bool landmark = b.style == BuildingStyle::Hospital || b.style == BuildingStyle::Civic ||
                          b.style == BuildingStyle::Castle;
    plan.rects.push_back(rectOf(b.box, landmark ? MapGround::Landmark : MapGround::Building));
  }
  // The map covers what was built, with a margin of open country, not the whole ground slab.
  if (plan.rects.empty()) return;
  Vec2 lo = plan.rects.front().min, hi = plan.rects.front().max;
  for (const MapRect& r : plan.rects) {
    lo = glm::min(lo, r.min);
    hi = glm::max(hi, r.max);
  }
  const float margin = 40;
  // The margin never reaches past the slab: with rectangles ending at x = 500 the map ends at 540,
  // or at 520 if the slab stops there.
  plan.boundsMin = glm::max(plan.boundsMin, lo - Vec2(margin));
  plan.boundsMax = glm::min(plan.boundsMax, hi + Vec2(margin));
}

const char* minimapPlaceName(const std::string& place) {
  static const char* const kNamed[] = {places::kHospital,   places::kArmyBase,  places::kFarmArea,
                                       places::kOldCastle,  places::kAndiville, places::kShantiBuilding,
                                       places::kCityCenter, places::kLake};
  // Hands back the static constant, not the argument's own buffer, so the pointer outlives
  // `place`.
  for (const char* n : kNamed)
    if (place == n) return n;
  return nullptr;
}

}  // namespace sky::city
