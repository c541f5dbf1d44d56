// Colliders and meshes of the city's objects.
#include "world/city/city_parts.h"

#include "platform/render_components.h"

#include <fmt/format.h>

#include <cmath>
#include <map>

namespace sky::city {
namespace {

// Tops of the painted surfaces. The ground patches never overlap, so only lane marks lie over another
// surface; sidewalks stand a little proud of the road so that the kerb shows.
constexpr float kRoadTop = 0.0f;
constexpr float kMarkTop = 0.02f;
constexpr float kPavingTop = 0.02f;
constexpr float kSidewalkTop = 0.05f;

// Rectangles of every box in `pieces` outside `hole`.
std::vector<Box> cut(const std::vector<Box>& pieces, const Box& h) {
  std::vector<Box> next;
  for (const Box& p : pieces) {
    if (h.min.x >= p.max.x || h.max.x <= p.min.x || h.min.z >= p.max.z || h.max.z <= p.min.z) {
      next.push_back(p);
      continue;
    }
    float z0 = std::max(p.min.z, h.min.z), z1 = std::min(p.max.z, h.max.z);
    if (h.min.z > p.min.z) next.push_back({p.min, Vec3(p.max.x, p.max.y, h.min.z)});
    if (h.max.z < p.max.z) next.push_back({Vec3(p.min.x, p.min.y, h.max.z), p.max});
    if (h.min.x > p.min.x) next.push_back({Vec3(p.min.x, p.min.y, z0), Vec3(h.min.x, p.max.y, z1)});
    if (h.max.x < p.max.x) next.push_back({Vec3(h.max.x, p.min.y, z0), Vec3(p.max.x, p.max.y, z1)});
  }
  return next;
}

std::string hex(const Color& c) {
  auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return fmt::format("#{:02x}{:02x}{:02x}", b(c.r), b(c.g), b(c.b));
}

// A named material of a colour, with rows of windows or plain.
std::string wallMaterial(const Color& c, bool windows) {
  std::string name = fmt::format("city_{}_{}", windows ? "wall" : "plain", hex(c).substr(1));
  if (!Materials::find(name)) {
    Material m;
    m.name = name;
    m.color = c;
    m.pattern = windows ? MaterialPattern::Windows : MaterialPattern::None;
    Materials::define(m);
  }
  return name;
}

ModelPart part(const char* shape, Vec3 pos, Vec3 scale, int slot) {
  ModelPart p;
  p.shape = shape;
  p.position = pos;
  p.scale = scale;
  p.slot = slot;
  return p;
}

// A far version of a model of road marks: only the top face of each flat box (its 2 cm sides are never
// seen from further than a few metres), drawn from `distance` metres on.
void defineFlatFarVersion(const std::string& name, float distance) {
  const std::vector<ModelPart>* parts = Models::find(name);
  if (!parts) return;
  std::vector<ModelPart> flat;
  for (const ModelPart& p : *parts) {
    if (p.shape != "box" || p.scale.y > 0.05f) {
      flat.push_back(p);
      continue;
    }
    ModelPart top = p;
    top.shape = "plane";  // 10 x 10 m, facing up
    top.position.y += p.scale.y * 0.5f;
    top.scale = Vec3(p.scale.x / 10, 1, p.scale.z / 10);
    flat.push_back(top);
  }
  Models::define(name + "_far", flat, Models::defaultMaterials(name));
  Models::setLod(name, name + "_far", distance);
}

// The city's own models: lane marks of one road segment, a zebra crossing, a bench, a parking bay and the
// helipad's H. Defined once per process.
void defineModels(float segmentLength) {
  const std::string marks = fmt::format("city_lane_marks_{}", static_cast<int>(segmentLength));
  if (!Models::find(marks)) {
    // Along +Z: a double yellow centre line and dashed white lines between driving and parking lanes.
    std::vector<ModelPart> v;
    const float t = 0.02f;
    for (float x : {-0.12f, 0.12f}) v.push_back(part("box", {x, 0, 0}, {0.1f, t, segmentLength}, 1));
    const float dash = 3, gap = 3;
    for (float z = -segmentLength * 0.5f + gap * 0.5f; z + dash <= segmentLength * 0.5f; z += dash + gap)
      for (float x : {-kLaneOffset * 2, kLaneOffset * 2})
        v.push_back(part("box", {x, 0, z + dash * 0.5f}, {0.12f, t, dash}, 0));
    Models::define(marks, v, {"road_marking", "#e8c020"});
    defineFlatFarVersion(marks, 25);
  }
  if (!Models::find("city_zebra")) {
    // Bars across the whole road (14 m), each 3 m long in the walking direction (+Z).
    std::vector<ModelPart> v;
    for (int k = 0; k < 7; ++k)
      v.push_back(part("box", {-6 + 2.0f * k, 0, 0}, {0.9f, 0.02f, 3}, 0));
    Models::define("city_zebra", v, {"road_marking"});
    defineFlatFarVersion("city_zebra", 25);
  }
  if (!Models::find("city_bench")) {
    Models::define("city_bench",
                   {part("box", {0, 0.45f, 0}, {1.8f, 0.08f, 0.5f}, 0), part("box", {0, 0.75f, -0.22f}, {1.8f, 0.5f, 0.06f}, 0),
                    part("box", {-0.8f, 0.22f, 0}, {0.08f, 0.44f, 0.45f}, 1),
                    part("box", {0.8f, 0.22f, 0}, {0.08f, 0.44f, 0.45f}, 1)},
                   {"#8a5a35", "metal"});
  }
  if (!Models::find("city_parking_bay")) {
    const float t = 0.02f;
    Models::define("city_parking_bay",
                   {part("box", {-1.3f, 0, 0}, {0.12f, t, 6}, 0), part("box", {1.3f, 0, 0}, {0.12f, t, 6}, 0),
                    part("box", {0, 0, 3}, {2.7f, t, 0.12f}, 0), part("box", {0, 0, -3}, {2.7f, t, 0.12f}, 0)},
                   {"road_marking"});
    defineFlatFarVersion("city_parking_bay", 25);
  }
  if (!Models::find("city_helipad")) {
    Models::define("city_helipad",
                   {part("cylinder", {0, 0, 0}, {19, 0.01f, 19}, 0), part("cylinder", {0, 0.01f, 0}, {17, 0.01f, 17}, 1),
                    part("box", {-2.5f, 0.03f, 0}, {1, 0.02f, 8}, 0), part("box", {2.5f, 0.03f, 0}, {1, 0.02f, 8}, 0),
                    part("box", {0, 0.03f, 0}, {5, 0.02f, 1}, 0)},
                   {"road_marking", "#3a3c40"});
  }
  if (!Models::find("city_hydrant")) {
    Models::define("city_hydrant",
                   {part("cylinder", {0, 0.35f, 0}, {0.28f, 0.35f, 0.28f}, 0), part("sphere", {0, 0.72f, 0}, {0.26f, 0.2f, 0.26f}, 0),
                    part("cylinder", {0, 0.45f, 0}, {0.12f, 0.22f, 0.12f}, 0)},
                   {"#c02818"});
    // A few pixels wide from 35 m on: two boxes.
    Models::define("city_hydrant_far",
                   {part("box", {0, 0.35f, 0}, {0.25f, 0.7f, 0.25f}, 0), part("box", {0, 0.72f, 0}, {0.2f, 0.16f, 0.2f}, 0)},
                   {"#c02818"});
    Models::setLod("city_hydrant", "city_hydrant_far", 35);
  }
}

const char* surfaceMaterial(Surface s) {
  switch (s) {
    case Surface::Street: return "road";
    case Surface::Sidewalk: return "sidewalk";
    case Surface::Plaza: return "#b4aa98";
    case Surface::Yard: return "#8d8b86";
    case Surface::Park: return "grass";
    case Surface::Field: return "#a8a04a";
    case Surface::Shore: return "#c9b88c";
    case Surface::Helipad: return "#8d8b86";
  }
  return "default";
}

}  // namespace

void CityParts::begin(World& world, const CityLayout& layout) {
  world_ = &world;
  layout_ = &layout;
  visuals_ = layout.params.visuals;
  if (visuals_) defineModels(layout.params.blockPitch - kRoadWidth);
}

// Colliders: city_colliders.cpp (physics.h and render_components.h cannot share a source file).

// --- Meshes ---------------------------------------------------------------------------------------------

GameObject* CityParts::mesh(GameObject& parent, const char* name, const std::string& meshName, const Vec3& position,
                            const Vec3& scale, float yaw, std::vector<std::string> materials, bool shadows) {
  GameObject* o = world_->createObject(name, &parent.transform());
  o->transform().setPositionAndRotation(position, math::euler(0, yaw, 0));
  o->transform().setLocalScale(scale);
  auto* m = o->addComponent<MeshRenderer>();
  m->mesh = meshName;
  m->materials = std::move(materials);
  m->castShadows = shadows;
  return o;
}

GameObject* CityParts::slab(GameObject& parent, const char* name, const Box& b, float top, const std::string& material) {
  // Down to 10 cm under the ground, so that the side of a raised surface shows as a kerb.
  Vec3 c = b.center();
  const float thick = top + 0.1f;
  return mesh(parent, name, "box", Vec3(c.x, top - thick * 0.5f, c.z),
              Vec3(b.max.x - b.min.x, thick, b.max.z - b.min.z), 0, {material}, false);
}

void CityParts::grass(GameObject& o, const Box& box, Surface surface) {
  if (!visuals_) return;
  // The grass object is the slab itself: its mesh fills its collider's box.
  mesh(o, "Mesh", "box", box.center(), box.size(), 0, {surfaceMaterial(surface)}, false);
}

void CityParts::building(GameObject& o, const Building& b) {
  if (!visuals_) return;
  const Box& x = b.box;
  const Vec3 size = x.size();
  const bool windows = b.style != BuildingStyle::Castle && b.style != BuildingStyle::Wall &&
                       b.style != BuildingStyle::Garage && !(b.style == BuildingStyle::Farm && size.y < 2) &&
                       b.name != "Fountain" && b.name.rfind("Planter", 0) != 0 && b.name != "Silo";
  mesh(o, "Mesh", "building", Vec3(x.center().x, x.min.y, x.center().z), size, 0, {wallMaterial(b.wall, windows)},
       true);
  if (size.y >= 2.5f && b.style != BuildingStyle::Wall) {
    // A roof cap a little wider than the walls, its top just above the roof the hero stands on.
    const float over = b.style == BuildingStyle::House ? 0.35f : 0.15f;
    mesh(o, "Roof", "box", Vec3(x.center().x, x.max.y - 0.23f, x.center().z),
         Vec3(size.x + 2 * over, 0.5f, size.z + 2 * over), 0, {hex(b.roof)}, true);
  }
  if (b.name == "Fountain") {
    mesh(o, "Water", "cylinder", Vec3(x.center().x, x.max.y - 0.1f, x.center().z), Vec3(8.6f, 0.12f, 8.6f), 0,
         {"water"}, false);
  }
  if (b.style == BuildingStyle::Hospital) {
    // A red cross over the entrance on the south face.
    const Vec3 f(x.center().x, x.max.y - 5, x.min.z - 0.12f);
    mesh(o, "Cross Bar", "box", f, Vec3(4.5f, 1.4f, 0.2f), 0, {"#d01818"}, false);
    mesh(o, "Cross Post", "box", f, Vec3(1.4f, 4.5f, 0.2f), 0, {"#d01818"}, false);
  }
  if (b.name == "Police Station") {
    const Vec3 f = x.center();
    mesh(o, "Stripe", "box", Vec3(f.x, x.min.y + 4.2f, f.z), Vec3(size.x + 0.1f, 0.8f, size.z + 0.1f), 0,
         {"#2040a0"}, false);
  }
}

void CityParts::water(GameObject& o, const Box& box) {
  if (!visuals_) return;
  Vec3 c = box.center();
  mesh(o, "Surface", "box", Vec3(c.x, box.max.y - 0.01f, c.z), Vec3(box.size().x, 0.02f, box.size().z), 0,
       {"water"}, false);
}

void CityParts::prop(GameObject& o, const Prop& p) {
  if (!visuals_) return;
  const Vec3 s(p.scale);
  switch (p.kind) {
    case PropKind::Tree: mesh(o, "Mesh", "tree", p.position, s, p.yaw, {}, true); break;
    case PropKind::StreetLight: mesh(o, "Mesh", "streetlight", p.position, s, p.yaw, {}, true); break;
    case PropKind::Bench: mesh(o, "Mesh", "city_bench", p.position, s, p.yaw, {}, true); break;
    case PropKind::FireHydrant: mesh(o, "Mesh", "city_hydrant", p.position, s, 0, {}, false); break;
    case PropKind::Statue:
      mesh(o, "Plinth", "box", p.position + Vec3(0, 0.75f, 0), Vec3(1.6f, 1.5f, 1.6f), p.yaw, {"#a8a49a"}, true);
      mesh(o, "Figure", "figure", p.position + Vec3(0, 1.5f, 0), Vec3(1.6f), p.yaw,
           {"#8a9890", "#8a9890", "#8a9890", "#8a9890"}, true);
      break;
    case PropKind::Planter: break;
  }
}

void CityParts::place(GameObject& o, const Place& p) {
  if (!visuals_) return;
  if (p.parent == places::kParking) {
    mesh(o, "Bay", "city_parking_bay", Vec3(p.position.x, kMarkTop, p.position.z), Vec3(1), p.yaw, {}, false);
  } else if (p.name == places::kHelipad) {
    mesh(o, "Pad", "city_helipad", Vec3(p.position.x, kPavingTop + 0.01f, p.position.z), Vec3(1), 0, {}, false);
  }
}

void CityParts::streets(GameObject& streets) {
  if (!visuals_) return;
  const CityLayout& L = *layout_;
  // Open country: the ground outside the city and outside every patch, thick enough to show the lake's
  // banks; under the city a base hides any crack between its surfaces.
  GameObject& ground = streets;
  {
    std::vector<Box> country{L.ground};
    for (const Box& h : L.groundHoles) country = cut(country, h);
    country = cut(country, Box{Vec3(-L.limit, 0, -L.limit), Vec3(L.limit, 0, L.limit)});
    for (const GroundPatch& g : L.patches)
      if (std::max(std::abs(g.box.center().x), std::abs(g.box.center().z)) > L.limit) country = cut(country, g.box);
    for (const Box& p : country) {
      Vec3 c = p.center();
      mesh(ground, "Country", "box", Vec3(c.x, -2, c.z), Vec3(p.size().x, 4, p.size().z), 0, {"#6e8c4c"}, false);
    }
    mesh(ground, "City Base", "box", Vec3(0, -0.6f, 0), Vec3(2 * L.limit, 0.8f, 2 * L.limit), 0, {"#55524c"},
         false);
    if (L.lakeBed.size().x > 0)
      mesh(ground, "Lake Bed", "box", L.lakeBed.center(), L.lakeBed.size(), 0, {"#4a5a48"}, false);
  }
  for (const GroundPatch& g : L.patches) {
    switch (g.surface) {
      case Surface::Street: slab(streets, "Road", g.box, kRoadTop, "road"); break;
      case Surface::Park:
      case Surface::Field:
      case Surface::Shore: break;  // the grass slabs draw themselves
      case Surface::Sidewalk: slab(streets, "Sidewalk", g.box, kSidewalkTop, "sidewalk"); break;
      default: slab(streets, "Paving", g.box, kPavingTop, surfaceMaterial(g.surface)); break;
    }
  }
  // Lane marks on every road segment, a zebra crossing on every arm of every junction.
  const float hw = kRoadWidth * 0.5f;
  const std::string marks = fmt::format("city_lane_marks_{}", static_cast<int>(L.params.blockPitch - kRoadWidth));
  for (const Road& r : L.roads) {
    Vec2 d = r.b - r.a;
    float len = glm::length(d);
    Vec2 n = d / len;
    float yaw = std::atan2(n.x, n.y) * math::kRad2Deg;
    if (r.deadEndB) {
      // Spur roads: a plain centre line.
      Vec2 m = r.a + d * 0.5f + n * (hw * 0.5f);
      mesh(streets, "Centre Line", "box", Vec3(m.x, kMarkTop - 0.01f, m.y), Vec3(0.12f, 0.02f, len - hw - 4), yaw,
           {"#e8c020"}, false);
      continue;
    }
    Vec2 m = (r.a + r.b) * 0.5f;
    mesh(streets, "Lane Marks", marks, Vec3(m.x, kMarkTop - 0.01f, m.y), Vec3(1), yaw, {}, false);
    for (const Vec2& end : {r.a, r.b}) {
      Vec2 towards = (end == r.a) ? n : -n;
      Vec2 z = end + towards * (hw + 2.0f);
      mesh(streets, "Crossing", "city_zebra", Vec3(z.x, kMarkTop - 0.01f, z.y), Vec3(1), yaw, {}, false);
    }
  }
}

}  // namespace sky::city
