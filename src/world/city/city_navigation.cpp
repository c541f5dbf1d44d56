// Navigation input of the city.
#include "world/city/city_navigation.h"

namespace sky::city {
namespace {

// Cuts the holes out of the ground one at a time, each hole splitting the pieces left by the one
// before. A hole strictly inside a piece leaves four boxes: for a slab from -100 to 100 and a hole
// at x -20 to 20, z 50 to 80, two full-width strips (z -100 to 50 and 80 to 100) and two side
// pieces limited to z 50 to 80, so none overlap.
std::vector<Box> groundPieces(const CityLayout& L) {
  std::vector<Box> pieces{L.ground};
  for (const Box& hole : L.groundHoles) {
    std::vector<Box> next;
    for (const Box& p : pieces) {
      // Boxes that merely touch count as apart, which avoids zero-width pieces.
      if (hole.min.x >= p.max.x || hole.max.x <= p.min.x || hole.min.z >= p.max.z || hole.max.z <= p.min.z) {
        next.push_back(p);
        continue;
      }
      float z0 = std::max(p.min.z, hole.min.z), z1 = std::min(p.max.z, hole.max.z);
      if (hole.min.z > p.min.z) next.push_back({p.min, Vec3(p.max.x, p.max.y, hole.min.z)});
      if (hole.max.z < p.max.z) next.push_back({Vec3(p.min.x, p.min.y, hole.max.z), p.max});
      if (hole.min.x > p.min.x) next.push_back({Vec3(p.min.x, p.min.y, z0), Vec3(hole.min.x, p.max.y, z1)});
      if (hole.max.x < p.max.x) next.push_back({Vec3(hole.max.x, p.min.y, z0), Vec3(p.max.x, p.max.y, z1)});
    }
    pieces = std::move(next);
  }
  return pieces;
}

}  // namespace

// The index passed to `f` points into a different list for each kind, so read `kind` first.
void forEachSolid(const CityLayout& L, const std::function<void(const Solid&)>& f) {
  for (const Box& g : groundPieces(L)) f({g, SolidKind::Ground, NavArea::Sidewalk, -1});
  // A default, zero-sized bed means there is no lake.
  if (L.lakeBed.size().x > 0) f({L.lakeBed, SolidKind::LakeBed, NavArea::None, -1});
  for (size_t i = 0; i < L.patches.size(); ++i) {
    const GroundPatch& p = L.patches[i];
    if (p.surface != Surface::Park && p.surface != Surface::Field && p.surface != Surface::Shore) continue;
    // Grass is a slab 5 cm above the ground, so that its tag is what a foot or a wheel touches.
    Box b{Vec3(p.box.min.x, -0.5f, p.box.min.z), Vec3(p.box.max.x, 0.05f, p.box.max.z)};
    f({b, SolidKind::Grass, NavArea::Park, static_cast<int>(i)});
  }
  for (size_t i = 0; i < L.buildings.size(); ++i) {
    const Building& b = L.buildings[i];
    f({b.box, SolidKind::Building, b.walkableTop ? NavArea::Roof : NavArea::None, static_cast<int>(i)});
  }
  for (size_t i = 0; i < L.props.size(); ++i) {
    const Prop& p = L.props[i];
    if (p.kind == PropKind::Tree) {
      // Trunks grow with the tree: scale 2 gives a box 1 m wide and 6 m high. Posts below ignore
      // the prop's scale.
      float r = 0.25f * p.scale, h = 3.0f * p.scale;
      f({{p.position - Vec3(r, 0, r), p.position + Vec3(r, h, r)}, SolidKind::Trunk, NavArea::None,
         static_cast<int>(i)});
    } else if (p.kind == PropKind::StreetLight) {
      f({{p.position - Vec3(0.15f, 0, 0.15f), p.position + Vec3(0.15f, 6.0f, 0.15f)}, SolidKind::Post,
         NavArea::None, static_cast<int>(i)});
    }
  }
}

NavMeshGeometry cityNavGeometry(const CityLayout& L) {
  NavMeshGeometry g;
  forEachSolid(L, [&](const Solid& s) { g.addBox(s.box.min, s.box.max, s.top); });
  // Streets have no solid of their own; they lie on ground added as Sidewalk, and this thin box
  // around height 0 marks their area.
  for (const GroundPatch& p : L.patches)
    if (p.surface == Surface::Street)
      g.markArea(Vec3(p.box.min.x, -0.5f, p.box.min.z), Vec3(p.box.max.x, 0.5f, p.box.max.z), NavArea::Street);
  return g;
}

NavMeshBuildSettings cityNavSettings() {
  NavMeshBuildSettings s;
  s.cellSize = 0.3f;
  s.cellHeight = 0.2f;
  s.agentHeight = 2.0f;
  s.agentRadius = 0.4f;
  // Well above the 5 cm step onto grass.
  s.agentMaxClimb = 0.5f;
  s.tileSize = 128;
  return s;
}

}  // namespace sky::city
