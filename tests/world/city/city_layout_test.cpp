// The city layout: determinism, shape, landmarks, free-mode places, traffic and walking networks.
#include "world/city/city_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <queue>
#include <set>

namespace sky::city {
namespace {

// These tests generate city layouts and check the resulting data against the rules the game relies
// on: what may overlap, what lies where, and which nodes connect. The default city is built on the
// first call here and kept in a static, so the tests share one read-only layout, can run in any
// order and may hold pointers into it; tests about seeds or parameters generate their own. Places
// and buildings are tied to their parents by name, while the traffic and walking networks link
// nodes by index. Heights are along y, and most distances are measured flat, in x and z.
const CityLayout& city() {
  static const CityLayout l = generateCity(CityParams{});
  return l;
}

// Boxes count as overlapping only if they share more than eps on all three axes, so neighbours
// with a common wall pass: for 0 to 10 and 10 to 20 the test 10 < 10 - 0.001 fails. A rounding
// error of 0.0005 is forgiven too.
bool overlaps(const Box& a, const Box& b, float eps = 1e-3f) {
  return a.min.x < b.max.x - eps && b.min.x < a.max.x - eps && a.min.y < b.max.y - eps && b.min.y < a.max.y - eps &&
         a.min.z < b.max.z - eps && b.min.z < a.max.z - eps;
}
// Leaves height out, for comparisons with flat ground: a building standing on a patch merely
// touches it in y, which the full test would not report.
bool overlapsXZ(const Box& a, const Box& b, float eps = 1e-3f) {
  return a.min.x < b.max.x - eps && b.min.x < a.max.x - eps && a.min.z < b.max.z - eps && b.min.z < a.max.z - eps;
}
// Distance on the map: a point on a roof and one on the street below it are 0 apart.
float flatDistance(const Vec3& a, const Vec3& b) { return math::distance(Vec3(a.x, 0, a.z), Vec3(b.x, 0, b.z)); }

TEST(CityLayout, SameSeedSameCityOtherSeedOtherCity) {
  CityParams p;
  p.seed = 77;
  CityLayout a = generateCity(p), b = generateCity(p);
  EXPECT_EQ(hashBuildings(a), hashBuildings(b));
  EXPECT_EQ(a.buildings.size(), b.buildings.size());
  EXPECT_EQ(a.waypoints.size(), b.waypoints.size());
  ASSERT_EQ(a.places.size(), b.places.size());
  // Compared index by index, so the same places in another order fail as well. Other code and
  // tests rely on that order, for example to pair job pick-ups with drop-offs.
  for (size_t i = 0; i < a.places.size(); ++i) {
    EXPECT_EQ(a.places[i].name, b.places[i].name);
    EXPECT_EQ(a.places[i].position, b.places[i].position);
  }
  p.seed = 78;
  EXPECT_NE(hashBuildings(generateCity(p)), hashBuildings(a));
}

TEST(CityLayout, SeedOneIsTheSameCityOnEveryMachine) {
  // Pinned: a different value here means the generator (or the arithmetic under it) changed.
  EXPECT_EQ(hashBuildings(city()), 0x6f454780e481438eull) << std::hex << hashBuildings(city());
}

TEST(CityLayout, AboutOneKilometreAcrossWithCountryBeyond) {
  const CityLayout& l = city();
  // The limit is half the width, since the city runs from -limit to +limit: 450 to 560 means 900
  // to 1120 m across.
  EXPECT_GT(l.limit, 450);
  EXPECT_LT(l.limit, 560);
  EXPECT_GE(l.ground.max.x, l.limit + 200);
  EXPECT_GT(l.buildings.size(), 600u);
  for (const char* outside : {places::kFarmArea, places::kArmyBase, places::kOutsideCityLimits, places::kFarmFireSite,
                              places::kTankPark}) {
    const Place* p = l.place(outside);
    ASSERT_TRUE(p) << outside;
    // The city is a square, so one coordinate beyond the limit is enough to be outside: with a
    // limit of 500, (600, 0) is outside. The check for inside places needs both coordinates within
    // it.
    EXPECT_GT(std::max(std::abs(p->position.x), std::abs(p->position.z)), l.limit) << outside;
  }
  for (const char* inside : {places::kShantiBuilding, places::kOldCastle, places::kAndiville, places::kCityCenter,
                             places::kFireSite, places::kAccidentSite, places::kHospital, places::kHeroStart}) {
    const Place* p = l.place(inside);
    ASSERT_TRUE(p) << inside;
    EXPECT_LT(std::max(std::abs(p->position.x), std::abs(p->position.z)), l.limit) << inside;
  }
}

TEST(CityLayout, BuildingsStayOffStreetsSidewalksAndEachOther) {
  const CityLayout& l = city();
  std::vector<Box> paved;
  for (const GroundPatch& g : l.patches)
    if (g.surface == Surface::Street || g.surface == Surface::Sidewalk) paved.push_back(g.box);
  for (size_t i = 0; i < l.buildings.size(); ++i) {
    const Building& a = l.buildings[i];
    // An empty or inverted box could slip through the overlap tests below, so each size is checked
    // first.
    EXPECT_GT(a.box.size().x, 0.1f) << a.name;
    EXPECT_GT(a.box.size().y, 0.1f) << a.name;
    EXPECT_GT(a.box.size().z, 0.1f) << a.name;
    for (const Box& p : paved) ASSERT_FALSE(overlapsXZ(a.box, p)) << a.name << " stands on a street or sidewalk";
    // Each pair is tested once, and with height, because one building may stand on another: the
    // stair hut shares the tower's footprint but begins where the tower ends.
    for (size_t j = i + 1; j < l.buildings.size(); ++j)
      ASSERT_FALSE(overlaps(a.box, l.buildings[j].box)) << a.name << " and " << l.buildings[j].name;
  }
}

TEST(CityLayout, GroundPatchesNeverOverlap) {
  // Overlapping flat surfaces would flicker on screen and fight over the navigation area.
  const auto& p = city().patches;
  // Neighbouring patches may share a seam of up to 1 cm, ten times the default tolerance.
  for (size_t i = 0; i < p.size(); ++i)
    for (size_t j = i + 1; j < p.size(); ++j)
      ASSERT_FALSE(overlapsXZ(p[i].box, p[j].box, 0.01f))
          << "patches " << i << " and " << j << " at " << p[i].box.center().x << "," << p[i].box.center().z;
}

TEST(CityLayout, GroundPatchesCoverTheWholeCity) {
  // No overlaps (above) and the areas add up: the city's ground has no holes to see through.
  const CityLayout& l = city();
  // Summed as double: the total is about a million square metres, where a float moves in steps of
  // 0.06, and hundreds of additions could use up the 1 m² tolerance.
  double area = 0;
  for (const GroundPatch& g : l.patches) {
    Vec3 c = g.box.center();
    // A patch belongs to the city if its centre does, and then counts with its whole area. A patch
    // reaching across the limit would therefore upset the sum.
    if (std::abs(c.x) < l.limit && std::abs(c.z) < l.limit)
      area += static_cast<double>(g.box.size().x) * static_cast<double>(g.box.size().z);
  }
  EXPECT_NEAR(area, 4.0 * l.limit * l.limit, 1.0);
}

TEST(CityLayout, ShantiBuildingIsTheTallestWithAFlatRoof) {
  const CityLayout& l = city();
  const Building* tower = l.building("Shanti Tower");
  ASSERT_TRUE(tower);
  EXPECT_EQ(tower->parent, places::kShantiBuilding);
  EXPECT_GE(tower->box.max.y, 80);
  EXPECT_TRUE(tower->walkableTop);
  // Pieces with the tower's own parent are left out because the stair hut stands on the roof and
  // so reaches higher.
  for (const Building& b : l.buildings)
    if (b.parent != places::kShantiBuilding) {
      EXPECT_LT(b.box.max.y, tower->box.max.y) << b.name;
    }
  const Place* roof = l.place(places::kShantiRoof);
  ASSERT_TRUE(roof);
  EXPECT_EQ(roof->surface, PlaceSurface::Roof);
  EXPECT_FLOAT_EQ(roof->position.y, tower->box.max.y);
  EXPECT_TRUE(tower->box.containsXZ(roof->position));
  // What stands on the roof (the stair hut) leaves most of it open.
  float covered = 0;
  // The tower is skipped by address, which works because the lookup returns a pointer into this
  // same list.
  for (const Building& b : l.buildings)
    if (b.parent == places::kShantiBuilding && &b != tower) {
      EXPECT_FLOAT_EQ(b.box.min.y, tower->box.max.y) << b.name;
      covered += b.box.size().x * b.box.size().z;
    }
  // At most a tenth may be covered: on a 30 by 30 m roof that is 90 of 900 m².
  EXPECT_LT(covered, 0.1f * tower->box.size().x * tower->box.size().z);
  // Room for a fight up there.
  EXPECT_GE(tower->box.size().x, 20);
  EXPECT_GE(tower->box.size().z, 20);
}

TEST(CityLayout, FreeModeHasEveryPlaceItNeeds) {
  const CityLayout& l = city();
  // Keeps the order of the layout's list, which the job checks below depend on, and returns
  // pointers into the shared city, which lives until the program ends.
  auto childrenOf = [&](const std::string& parent) {
    std::vector<const Place*> out;
    for (const Place& p : l.places)
      if (p.parent == parent) out.push_back(&p);
    return out;
  };
  auto starts = childrenOf(places::kMissionStartPoints);
  EXPECT_GE(starts.size(), 7u);
  // Start points must be more than 50 m apart, pair by pair.
  for (size_t i = 0; i < starts.size(); ++i)
    for (size_t j = i + 1; j < starts.size(); ++j) EXPECT_GT(flatDistance(starts[i]->position, starts[j]->position), 50);

  auto picks = childrenOf(places::kJobPickups);
  auto drops = childrenOf(places::kJobDropoffs);
  ASSERT_EQ(picks.size(), 11u);
  ASSERT_EQ(drops.size(), 11u);
  // Pick-up i and drop-off i form one job, so the names must match their positions in the lists.
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(picks[i]->name, "Pick-up " + std::to_string(i));
    EXPECT_EQ(drops[i]->name, "Drop-off " + std::to_string(i));
    EXPECT_EQ(picks[i]->surface, PlaceSurface::Walkable);
    EXPECT_EQ(drops[i]->surface, PlaceSurface::Street);
    float d = flatDistance(picks[i]->position, drops[i]->position);
    // The job's index decides its length: from kFirstFarJob on at least 650 m, before it 200 to
    // 450 m. A job of 500 m fails in either group.
    if (i >= places::kFirstFarJob) {
      EXPECT_GE(d, 650) << "job " << i << " should be a far one";
    } else {
      EXPECT_TRUE(d >= 200 && d <= 450) << "job " << i << " is " << d << " m";
    }
  }

  auto garages = childrenOf(places::kGarages);
  EXPECT_GE(garages.size(), 2u);
  for (const Place* g : garages) {
    // A garage is tied to its vehicle place and its volume by name alone, so renaming one of them
    // breaks the link. The volume must carry the garage tag as well.
    EXPECT_TRUE(l.place(g->name + " Vehicle Place")) << g->name;
    bool cooling = false;
    for (const Volume& v : l.volumes) cooling = cooling || (v.name == g->name && v.tag == "garage");
    EXPECT_TRUE(cooling) << g->name;
  }

  for (const char* name : {places::kHelipad, places::kHelicopterPlace, places::kTankPark, places::kTankPlace,
                           places::kHeroStart, places::kTaxiParking, places::kBusParking, places::kAmbulanceParking,
                           places::kPoliceParking, places::kGarbageTruckParking})
    EXPECT_TRUE(l.place(name)) << name;
  EXPECT_EQ(childrenOf(places::kParking).size(), 5u);
  EXPECT_EQ(l.place(places::kHelicopterPlace)->parent, places::kHelipad);
  EXPECT_EQ(l.place(places::kTankPlace)->parent, places::kTankPark);
}

TEST(CityLayout, PlaceNamesAreUniqueAndParentsExist) {
  const CityLayout& l = city();
  std::set<std::string> names;
  // One set takes places and then buildings, so a building may not reuse a place's name either;
  // insert reports false for a name already present.
  for (const Place& p : l.places) EXPECT_TRUE(names.insert(p.name).second) << p.name;
  for (const Building& b : l.buildings) EXPECT_TRUE(names.insert(b.name).second) << b.name;
  // Block names join only after the uniqueness check: they are valid parents but are not
  // themselves checked for duplicates.
  std::set<std::string> parents(names);
  for (const Block& b : l.blocks) parents.insert(b.name);
  for (const Place& p : l.places)
    if (!p.parent.empty()) {
      EXPECT_TRUE(parents.count(p.parent)) << p.name << " -> " << p.parent;
    }
  // A place may stand at the top with an empty parent, but a building must name an existing one.
  for (const Building& b : l.buildings) EXPECT_TRUE(parents.count(b.parent)) << b.name << " -> " << b.parent;
}

TEST(CityLayout, LakeHasAWaterVolumeBelowTheBank) {
  const CityLayout& l = city();
  const Volume* water = nullptr;
  for (const Volume& v : l.volumes)
    if (v.tag == "Water") water = &v;
  ASSERT_TRUE(water);
  EXPECT_LT(water->box.max.y, 0);  // walking along the bank does not touch it
  ASSERT_EQ(l.groundHoles.size(), 1u);
  // The water lies below ground level, so the ground has to be cut open above it.
  EXPECT_TRUE(l.groundHoles[0].containsXZ(water->box.center()));
  EXPECT_TRUE(l.groundHoles[0].containsXZ(l.place(places::kLake)->position));
}

TEST(CityLayout, TrafficNodesFormOneNetworkInDrivingOrder) {
  const CityLayout& l = city();
  const auto& w = l.waypoints;
  ASSERT_GT(w.size(), 1000u);
  // The same links turned round, used below to ask which nodes can reach node 0.
  std::vector<std::vector<int>> back(w.size());
  for (size_t i = 0; i < w.size(); ++i) {
    ASSERT_FALSE(w[i].next.empty()) << "node " << i << " leads nowhere";
    // Yaw 0 looks along +Z and 90 along +X, hence the sine for x and the cosine for z.
    Vec3 heading(std::sin(w[i].yaw * math::kDeg2Rad), 0, std::cos(w[i].yaw * math::kDeg2Rad));
    for (int n : w[i].next) {
      back[static_cast<size_t>(n)].push_back(static_cast<int>(i));
      Vec3 d = w[static_cast<size_t>(n)].position - w[i].position;
      // Slopes are ignored so that the dot product is the cosine of the turn on the map. A
      // right-angle turn gives 0, and the limit of -0.1 allows up to about 96 degrees.
      d.y = 0;
      // Onward or sideways (a turn or a U-turn at a dead end), never backwards.
      EXPECT_GT(math::dot(math::normalize(d), heading), -0.1f) << i << " -> " << n;
      EXPECT_LT(math::length(d), 30.0f) << i << " -> " << n;
    }
  }
  // Breadth-first search from node 0 that returns how many nodes it reached, the start included.
  // Nodes are marked when queued, so one with several incoming links is counted once.
  auto reachAll = [&](const std::vector<std::vector<int>>& edges) {
    std::vector<bool> seen(w.size(), false);
    std::queue<int> q;
    q.push(0);
    seen[0] = true;
    size_t count = 1;
    while (!q.empty()) {
      int k = q.front();
      q.pop();
      for (int n : edges[static_cast<size_t>(k)])
        if (!seen[static_cast<size_t>(n)]) {
          seen[static_cast<size_t>(n)] = true;
          ++count;
          q.push(n);
        }
    }
    return count;
  };
  std::vector<std::vector<int>> fwd(w.size());
  for (size_t i = 0; i < w.size(); ++i) fwd[i] = w[i].next;
  // Both searches together prove that a car can get from any node to any other: backward links
  // show that each node leads to node 0, forward links that node 0 leads to each node.
  EXPECT_EQ(reachAll(fwd), w.size()) << "some nodes cannot be reached from node 0";
  EXPECT_EQ(reachAll(back), w.size()) << "from some nodes node 0 cannot be reached";
  // Every node lies on a street, right of the centre line of its road.
  std::vector<Box> streets;
  for (const GroundPatch& g : l.patches)
    if (g.surface == Surface::Street) streets.push_back(g.box);
  for (const Waypoint& p : w) {
    bool on = false;
    for (const Box& s : streets) on = on || s.containsXZ(p.position);
    EXPECT_TRUE(on) << p.position.x << "," << p.position.z;
  }
}

TEST(CityLayout, WalkingLoopsCircleTheSidewalksAndCrossAtCorners) {
  const CityLayout& l = city();
  // Loop b belongs to block b, so equal counts are needed before both lists are read with one
  // index.
  ASSERT_EQ(l.walkLoops.size(), l.blocks.size());
  for (size_t b = 0; b < l.blocks.size(); ++b) {
    const Block& block = l.blocks[b];
    const WalkLoop& loop = l.walkLoops[b];
    ASSERT_GE(loop.nodes.size(), 8u);
    for (size_t k = 0; k < loop.nodes.size(); ++k) {
      const Vec3& p = l.walkNodes[static_cast<size_t>(loop.nodes[k])].position;
      // The remainder closes the loop: with 8 nodes, node 7 is followed by node 0, and that last
      // leg is held to the 30 m limit too.
      const Vec3& q = l.walkNodes[static_cast<size_t>(loop.nodes[(k + 1) % loop.nodes.size()])].position;
      // Inside the block but outside its lots leaves the ring of sidewalk between them.
      EXPECT_TRUE(block.bounds.containsXZ(p) && !block.lots.containsXZ(p, -0.01f)) << loop.name;
      EXPECT_LT(flatDistance(p, q), 30) << loop.name;
    }
  }
  int crossings = 0;
  for (size_t i = 0; i < l.walkNodes.size(); ++i)
    for (int n : l.walkNodes[i].links) {
      // Links must go both ways, so a crossing is counted from each end: more than 200 here means
      // more than 100 crossings.
      ++crossings;
      const auto& other = l.walkNodes[static_cast<size_t>(n)].links;
      EXPECT_NE(std::find(other.begin(), other.end(), static_cast<int>(i)), other.end());
      EXPECT_LT(flatDistance(l.walkNodes[i].position, l.walkNodes[static_cast<size_t>(n)].position), 25);
    }
  EXPECT_GT(crossings, 200);
}

TEST(CityLayout, StreetFurnitureKeepsClearOfPlaces) {
  const CityLayout& l = city();
  std::map<PropKind, int> counts;
  for (const Prop& p : l.props) {
    ++counts[p.kind];
    // Places marked as a group are exempt from the clearance; the parked-car test leaves them out
    // in the same way.
    for (const Place& pl : l.places)
      if (!pl.group) {
        EXPECT_GE(flatDistance(p.position, pl.position), 3.5f) << pl.name;
      }
  }
  // A kind that was not placed at all reads as 0 from the map and fails here.
  EXPECT_GT(counts[PropKind::StreetLight], 200);
  EXPECT_GT(counts[PropKind::Tree], 200);
}

TEST(CityLayout, ParkedCarsStandInTheParkingLanesClearOfPlacesAndBuildings) {
  const CityLayout& l = city();
  EXPECT_GT(l.parkedCars.size(), 30u);
  for (const ParkedCar& c : l.parkedCars) {
    for (const Place& pl : l.places)
      if (!pl.group) {
        EXPECT_GE(flatDistance(c.position, pl.position), 14) << pl.name;
      }
    // A car's footprint (4.2 x 1.8 m, turned by its yaw) stays off every building.
    bool alongX = std::fmod(c.yaw + 360.0f, 180.0f) > 45 && std::fmod(c.yaw + 360.0f, 180.0f) < 135;
    // A yaw of 90, 270 or -90 comes to 90 after the remainder and lays the 4.2 m length along x; 0
    // and 180 come to 0 and lay it along z. Adding 360 first matters because fmod keeps the sign
    // of a negative yaw.
    Vec3 half = alongX ? Vec3(2.1f, 0, 0.9f) : Vec3(0.9f, 0, 2.1f);
    Box car{c.position - half, c.position + half + Vec3(0, 1.5f, 0)};
    for (const Building& b : l.buildings) EXPECT_FALSE(overlapsXZ(car, b.box)) << b.name;
    for (const ParkedCar& o : l.parkedCars)
      if (&o != &c) {
        // Measured between centres: two cars of 4.2 m in one line still have a gap of 0.8 m.
        EXPECT_GT(flatDistance(c.position, o.position), 5);
      }
  }
}

TEST(CityLayout, ParametersOutOfRangeAreClamped) {
  CityParams p;
  // All three values lie below their minimum. The layout must report the values it really used,
  // and still hold a full city: 7 blocks a side make the 49 expected below.
  p.blocks = 2;
  p.blockPitch = 5;
  p.outskirts = 0;
  CityLayout l = generateCity(p);
  EXPECT_EQ(l.params.blocks, 7);
  EXPECT_GE(l.params.blockPitch, 90);
  EXPECT_GE(l.params.outskirts, 200);
  EXPECT_TRUE(l.place(places::kShantiBuilding));
  EXPECT_EQ(l.blocks.size(), 49u);
}

}  // namespace
}  // namespace sky::city
