// Scene objects of the city.
#include "world/city/city_builder.h"

#include "platform/navigation.h"
#include "platform/physics.h"
#include "world/city/city_minimap.h"
#include "world/city/city_navigation.h"
#include "world/city/city_parts.h"

#include <fmt/format.h>

#include <chrono>
#include <unordered_map>

namespace sky::city {

void CityInfo::reflect(Reflector<CityInfo>& r) {
  r.field("seed", &CityInfo::seed);
  r.field("buildingHash", &CityInfo::buildingHash);
  r.field("buildings", &CityInfo::buildings);
  r.field("waypoints", &CityInfo::waypoints);
  r.field("places", &CityInfo::places);
  r.field("navigationFromCache", &CityInfo::navigationFromCache);
  r.field("navigationSeconds", &CityInfo::navigationSeconds);
}
SKY_REGISTER(CityInfo)

int cityLayer(const char* name, int fallback) {
  int l = Layers::fromName(name);
  if (l >= 0) return l;
  static std::unordered_map<std::string, bool> warned;
  if (!warned[name]) {
    warned[name] = true;
    Log::warningf("city: layer \"{}\" is not in data/layers.json; using layer {}", name, fallback);
  }
  return fallback;
}

namespace {

class Builder {
 public:
  Builder(World& w, const CityLayout& l) : world_(w), L(l) {
    Physics::layerConfig();  // layer names come from data/layers.json
    buildingLayer_ = cityLayer("Building", 0);
    roadNodeLayer_ = cityLayer("RoadNode", 0);
    groundLayer_ = cityLayer("Ground", 0);
    waterLayer_ = cityLayer("Water", 0);
    // Wall volumes and cooling zones are triggers that rays pass through (the rope hits the wall itself).
    triggerLayer_ = cityLayer("Ignore Raycast", 0);
  }

  GameObject* run() {
    root_ = world_.createObject("City");
    auto* info = root_->addComponent<CityInfo>();
    info->seed = static_cast<int>(L.params.seed & 0x7fffffff);
    info->buildingHash = fmt::format("{:016x}", hashBuildings(L));
    info->buildings = static_cast<int>(L.buildings.size());
    info->waypoints = static_cast<int>(L.waypoints.size());
    info->places = static_cast<int>(L.places.size());
    fillMinimapLayout(L, *root_->addComponent<MinimapLayout>());
    parts_.begin(world_, L);
    // Building the objects is the middle of the load (see buildCity).
    auto part = [](float f) { SceneManager::reportLoadProgress(0.1f + 0.4f * f); };
    makeGround();
    part(0.1f);
    makePlaces();
    makeBlocks();
    part(0.3f);
    makeBuildings();
    part(0.6f);
    makeVolumes();
    makeTraffic();
    makeWalking();
    part(0.8f);
    makeProps();
    part(1);
    markStatic(*root_);
    makeParkedCars();  // cars are not static content: they can be pushed, wrecked and driven off
    return root_;
  }

 private:
  World& world_;
  const CityLayout& L;
  CityParts parts_;
  GameObject* root_ = nullptr;
  int buildingLayer_ = 0, roadNodeLayer_ = 0, groundLayer_ = 0, waterLayer_ = 0, triggerLayer_ = 0;
  std::unordered_map<std::string, GameObject*> named_;

  // An object at a world position, unturned in the world whatever its parent's rotation (a building under
  // a place that faces the street stays aligned with the grid).
  GameObject* make(const std::string& name, GameObject* parent, const Vec3& pos) {
    GameObject* o = world_.createObject(name, parent ? &parent->transform() : &root_->transform());
    o->transform().setPositionAndRotation(pos, math::identity());
    return o;
  }
  GameObject* group(const std::string& name) { return make(name, root_, Vec3(0)); }

  // Everything the city is made of stays as built, except what has a rigid body (and what hangs on one).
  void markStatic(GameObject& o) {
    if (o.getComponent<Rigidbody>()) return;
    o.setStatic(true);
    for (Transform* t : o.transform().children()) markStatic(t->gameObject());
  }

  void makeGround() {
    GameObject* ground = group("Ground");
    GameObject* parks = group("Parks");
    int g = 0, p = 0;
    forEachSolid(L, [&](const Solid& s) {
      if (s.kind == SolidKind::Ground) {
        GameObject* o = make("Ground " + std::to_string(++g), ground, s.box.center());
        o->setTag("Ground");
        o->setLayer(groundLayer_);
        parts_.solid(*o, s.box);
      } else if (s.kind == SolidKind::LakeBed) {
        GameObject* o = make("Lake Bed", ground, s.box.center());
        o->setTag("Ground");
        o->setLayer(groundLayer_);
        parts_.solid(*o, s.box);
      } else if (s.kind == SolidKind::Grass) {
        GameObject* o = make("Grass " + std::to_string(++p), parks, s.box.center());
        o->setTag("Grass");
        o->setLayer(groundLayer_);
        parts_.solid(*o, s.box);
        parts_.grass(*o, s.box, L.patches[static_cast<size_t>(s.index)].surface);
      }
    });
    parts_.streets(*group("Streets"));
  }

  void makePlaces() {
    // Every place first at the root, then under its parent, so that the order of the list does not matter.
    for (const Place& p : L.places) {
      GameObject* o = make(p.name, root_, p.position);
      o->transform().setRotation(math::euler(0, p.yaw, 0));
      named_[p.name] = o;
    }
    for (const Place& p : L.places) {
      if (p.parent.empty()) continue;
      auto it = named_.find(p.parent);
      if (it != named_.end()) named_[p.name]->transform().setParent(&it->second->transform(), true);
    }
    for (const Place& p : L.places) parts_.place(*named_[p.name], p);
    // The landmarks' names on the full map.
    for (const Place& p : L.places)
      if (const char* name = minimapPlaceName(p.name)) {
        auto* m = named_[p.name]->addComponent<MinimapMarker>();
        m->icon = "place";
        m->label = name;
        m->fullMapOnly = true;
      }
  }

  void makeBlocks() {
    GameObject* blocks = group("Blocks");
    for (const Block& b : L.blocks) named_[b.name] = make(b.name, blocks, b.bounds.center());
  }

  void makeBuildings() {
    for (const Building& b : L.buildings) {
      auto it = named_.find(b.parent);
      GameObject* parent = it != named_.end() ? it->second : root_;
      GameObject* o = make(b.name, parent, b.box.center());
      o->setLayer(buildingLayer_);
      parts_.solid(*o, b.box);
      parts_.building(*o, b);
      if (!b.crawlable) continue;
      // The crawlable wall volume: a shell 0.6 m out from every face, from knee height to just under the
      // roof, so that a hero walking or flying into any wall is in it and one standing on the roof is not.
      const Box& x = b.box;
      const float t = 0.6f;
      const Box shell{Vec3(x.min.x - t, x.min.y + 0.5f, x.min.z - t), Vec3(x.max.x + t, x.max.y - 0.3f, x.max.z + t)};
      GameObject* w = make("Walls", o, b.box.center());
      w->setTag("grap");
      w->setLayer(triggerLayer_);
      parts_.trigger(*w, shell);
    }
  }

  void makeVolumes() {
    for (const Volume& v : L.volumes) {
      GameObject* o;
      if (auto it = named_.find(v.name); it != named_.end()) {
        o = it->second;  // a place that is its own volume (a garage)
      } else {
        auto p = named_.find(v.parent);
        o = make(v.name, p != named_.end() ? p->second : root_, v.box.center());
      }
      o->setTag(v.tag);
      o->setLayer(v.tag == "Water" ? waterLayer_ : triggerLayer_);
      // The trigger is centred on the volume even when the object stands elsewhere.
      parts_.trigger(*o, v.box);
      if (v.tag == "Water") parts_.water(*o, v.box);
    }
  }

  void makeTraffic() {
    GameObject* g = group("Traffic Waypoints");
    std::vector<GameObject*> nodes;
    nodes.reserve(L.waypoints.size());
    for (size_t i = 0; i < L.waypoints.size(); ++i) {
      const Waypoint& wp = L.waypoints[i];
      GameObject* o = make("Node " + std::to_string(i), g, wp.position);
      o->transform().setRotation(math::euler(0, wp.yaw, 0));
      o->setTag("ways");
      o->setLayer(roadNodeLayer_);
      parts_.roadNode(*o);
      nodes.push_back(o);
    }
    for (size_t i = 0; i < L.waypoints.size(); ++i) {
      auto* n = nodes[i]->addComponent<PathNode>();
      n->speedLimit = 12;
      for (int k : L.waypoints[i].next) n->next.emplace_back(nodes[static_cast<size_t>(k)]);
    }
  }

  void makeWalking() {
    GameObject* g = group("Walking Paths");
    std::vector<GameObject*> nodes(L.walkNodes.size(), nullptr);
    for (const WalkLoop& loop : L.walkLoops) {
      GameObject* lo = make(loop.name, g, Vec3(0));
      for (int k : loop.nodes) {
        nodes[static_cast<size_t>(k)] =
            make("Node " + std::to_string(k), lo, L.walkNodes[static_cast<size_t>(k)].position);
      }
    }
    for (const WalkLoop& loop : L.walkLoops) {
      for (size_t k = 0; k < loop.nodes.size(); ++k) {
        const int idx = loop.nodes[k];
        auto* n = nodes[static_cast<size_t>(idx)]->addComponent<PathNode>();
        n->speedLimit = 1.5f;
        n->next.emplace_back(nodes[static_cast<size_t>(loop.nodes[(k + 1) % loop.nodes.size()])]);
        for (int l : L.walkNodes[static_cast<size_t>(idx)].links) n->next.emplace_back(nodes[static_cast<size_t>(l)]);
      }
    }
  }

  // Parked cars are copies of the "ParkedCar" template (none where the game's templates are not loaded).
  void makeParkedCars() {
    if (L.parkedCars.empty() || !Templates::exists("ParkedCar")) return;
    GameObject* g = group("Parked Cars");
    for (const ParkedCar& c : L.parkedCars)
      Templates::spawn("ParkedCar", c.position, math::euler(0, c.yaw, 0), &g->transform());
  }

  void makeProps() {
    GameObject* g = group("Street Props");
    std::vector<Box> solids(L.props.size());
    std::vector<bool> hasSolid(L.props.size(), false);
    forEachSolid(L, [&](const Solid& s) {
      if (s.kind == SolidKind::Trunk || s.kind == SolidKind::Post) {
        solids[static_cast<size_t>(s.index)] = s.box;
        hasSolid[static_cast<size_t>(s.index)] = true;
      }
    });
    int serial = 0;
    for (size_t i = 0; i < L.props.size(); ++i) {
      const Prop& p = L.props[i];
      static const char* names[] = {"Tree", "Street Light", "Bench", "Planter", "Statue", "Fire Hydrant"};
      GameObject* o = make(fmt::format("{} {}", names[static_cast<int>(p.kind)], ++serial), g, p.position);
      o->transform().setRotation(math::euler(0, p.yaw, 0));
      if (hasSolid[i]) parts_.solid(*o, solids[i]);
      parts_.prop(*o, p);
    }
  }
};

}  // namespace

GameObject* buildCity(World& world, const CityParams& params, CityLayout* layoutOut) {
  using Clock = std::chrono::steady_clock;
  CityLayout layout = generateCity(params);
  SceneManager::reportLoadProgress(0.1f);
  world.beginConstruction();
  GameObject* root = Builder(world, layout).run();
  world.endConstruction();
  if (params.navigation) {
    auto t0 = Clock::now();
    NavMeshLoadReport report;
    // A build (no cache yet) is most of the load: the loading screen follows its tiles.
    world.system<NavigationSystem>().loadOrBuild(cityNavGeometry(layout), cityNavSettings(), params.navCacheName,
                                                 &report,
                                                 [](float f) { SceneManager::reportLoadProgress(0.5f + 0.45f * f); });
    auto* info = root->getComponent<CityInfo>();
    info->navigationFromCache = report.fromCache;
    info->navigationSeconds = static_cast<float>(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  SceneManager::reportLoadProgress(0.95f);  // what is left is the scene's own objects
  if (layoutOut) *layoutOut = std::move(layout);
  return root;
}

}  // namespace sky::city
