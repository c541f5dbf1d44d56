// The city's navigation mesh: places on the right ground, buildings closed, agents crossing the city.
#include "platform/navigation.h"
#include "world/city/city_builder.h"
#include "world/city/city_navigation.h"

#include <gtest/gtest.h>

namespace sky::city {
namespace {

// The suite generates the layout and gets the mesh once, because both are costly and read-only
// here, while each test has its own world and so can add objects without disturbing the others.
// The two static pointers are shared by the suite; SetUp hands the common mesh to the navigation
// system of the new world.
class CityNavigationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Log::setEcho(false);
    layout_ = new CityLayout(generateCity(CityParams{}));
    // The mesh is cached between test processes in the build folder (never in the player's data).
    const std::string saved = Application::persistentDataPath();
    // The path must change before loadOrBuild runs, since the cache is looked up under it, and it
    // is put back afterwards because the setting is process-wide. The last test of this suite
    // points at the same folder and expects to find the mesh there.
    Application::setPersistentDataPath(std::string(SKY_BINARY_DIR) + "/test-city-navcache");
    World w;
    auto& nav = w.system<NavigationSystem>();
    ASSERT_TRUE(nav.loadOrBuild(cityNavGeometry(*layout_), cityNavSettings(), "city"));
    // The local world ends with this function, so a shared_ptr is kept on the heap to hold the
    // mesh data alive until TearDownTestSuite deletes it.
    mesh_ = new std::shared_ptr<NavMeshData>(nav.navMesh());
    Application::setPersistentDataPath(saved);
  }
  // Deleting mesh_ gives up the suite's share of the mesh. Both pointers start as null, so a setup
  // that stopped early can still be torn down.
  static void TearDownTestSuite() {
    delete mesh_;
    delete layout_;
  }
  void SetUp() override {
    Log::setEcho(false);
    nav_ = &world_.system<NavigationSystem>();
    nav_->setNavMesh(*mesh_);
  }

  const CityLayout& L() const { return *layout_; }
  // Searches from 0.3 above the point, for ground of the one given area only. A true result means
  // that such ground lies within reach, not that it is the nearest ground of any kind.
  bool onArea(const Vec3& p, NavArea area, float reach = 1.0f) const {
    NavMeshHit hit;
    return nav_->samplePosition(p + Vec3(0, 0.3f, 0), hit, reach, navAreaMask(area));
  }

  static CityLayout* layout_;
  static std::shared_ptr<NavMeshData>* mesh_;
  World world_;
  NavigationSystem* nav_ = nullptr;
};
CityLayout* CityNavigationTest::layout_ = nullptr;
std::shared_ptr<NavMeshData>* CityNavigationTest::mesh_ = nullptr;

TEST_F(CityNavigationTest, EveryNamedPlaceLiesOnTheGroundItShould) {
  for (const Place& p : L().places) {
    if (p.group) continue;
    NavMeshHit hit;
    switch (p.surface) {
      case PlaceSurface::Walkable: EXPECT_TRUE(onArea(p.position, NavArea::Sidewalk)) << p.name; break;
      case PlaceSurface::Street: EXPECT_TRUE(onArea(p.position, NavArea::Street)) << p.name; break;
      case PlaceSurface::Park: EXPECT_TRUE(onArea(p.position, NavArea::Park)) << p.name; break;
      case PlaceSurface::Roof:
        EXPECT_TRUE(onArea(p.position, NavArea::Roof)) << p.name;
        // The area alone would accept a roof patch at any height, so the height is checked as
        // well.
        EXPECT_GT(p.position.y, 5) << p.name;
        break;
      case PlaceSurface::Solid:
      case PlaceSurface::Water:
        // Here the search takes any area and reaches 3 from a point raised by 1, so these places
        // must lie well away from walkable ground, not merely off it.
        EXPECT_FALSE(nav_->samplePosition(p.position + Vec3(0, 1, 0), hit, 3, kNavAllAreas)) << p.name;
        break;
    }
  }
}

TEST_F(CityNavigationTest, EveryPlaceOnTheGroundCanBeWalkedToFromTheHeroStart) {
  // Using one start for all the targets shows that they hang together with it: an isolated yard or
  // sidewalk would fail here even though it has mesh of its own.
  const Vec3 start = L().place(places::kHeroStart)->position;
  for (const Place& p : L().places) {
    if (p.group || p.surface == PlaceSurface::Solid || p.surface == PlaceSurface::Water ||
        p.surface == PlaceSurface::Roof)
      continue;
    NavMeshPath path;
    ASSERT_TRUE(nav_->calculatePath(start, p.position, kNavAllAreas, path)) << p.name;
    // A path can be found and still stop short of its goal, so the status is checked besides the
    // return value.
    EXPECT_EQ(path.status, NavMeshPathStatus::Complete) << p.name;
  }
}

TEST_F(CityNavigationTest, NearestPointFindsNothingInsideBuildingsAndTheStreetOutside) {
  int checked = 0;
  for (const Building& b : L().buildings) {
    const Vec3 size = b.box.size();
    // The size limits keep the search below meaningful: a side of at least 6 leaves a reach of 2.5
    // or more from that term, and a top at 3 leaves 1.
    if (b.style == BuildingStyle::Garage || b.style == BuildingStyle::Wall || size.x < 6 || size.z < 6 ||
        size.y < 3)
      continue;
    const Vec3 c = b.box.center();
    // Reach short of the walls and of the roof: inside means inside.
    const float inside = std::min({std::min(size.x, size.z) * 0.5f - 0.5f, 4.0f, b.box.max.y - 2.0f});
    NavMeshHit hit;
    // For a 12 by 8 building with its top at 20, the reach is the least of 3.5, 4 and 18, so 3.5,
    // which ends half a metre short of the nearer walls. With a top at 3 the reach is 1, and from
    // height 1.5 it ends half a metre under the roof.
    EXPECT_FALSE(nav_->samplePosition(Vec3(c.x, 1.5f, c.z), hit, inside, kNavAllAreas))
        << b.name << " has walkable ground inside at " << hit.position.x << "," << hit.position.y << ","
        << hit.position.z;
    ++checked;
  }
  // Without this count the test would pass if the filter above skipped every building.
  EXPECT_GT(checked, 500);
  // Outside each block, in the street beside it, there is street.
  for (const Block& blk : L().blocks) {
    // The point lies 3.5 outside the block's low z edge: an edge at z = 40 gives z = 36.5.
    const Vec3 south(blk.bounds.center().x, 0, blk.bounds.min.z - 3.5f);
    NavMeshHit hit;
    ASSERT_TRUE(nav_->samplePosition(south, hit, 1, kNavAllAreas)) << blk.name;
    // All areas were allowed in the search, so an exact match shows that street is what lies
    // nearest, not just that some is close by.
    EXPECT_EQ(hit.mask, navAreaMask(NavArea::Street)) << blk.name;
  }
}

TEST_F(CityNavigationTest, TrafficNodesAreOnStreetsAndWalkingNodesOnSidewalks) {
  // The waypoint's own height is replaced by 0, so only its x and z decide whether it is over a
  // street.
  for (const Waypoint& w : L().waypoints)
    ASSERT_TRUE(onArea(Vec3(w.position.x, 0, w.position.z), NavArea::Street)) << w.position.x << "," << w.position.z;
  for (const WalkNode& n : L().walkNodes)
    ASSERT_TRUE(onArea(n.position, NavArea::Sidewalk)) << n.position.x << "," << n.position.z;
}

TEST_F(CityNavigationTest, AgentCrossesTheCityAroundBuildingsInTime) {
  // From the yard of a south-west block to the yard of a north-east one: out through an alley, along the
  // streets, in through another alley.
  const Block* from = L().block(1, 0);
  // The goal is picked from the block count so that it stays in the opposite corner region: with 7
  // blocks a side it is block (5, 6).
  const Block* to = L().block(L().params.blocks - 2, L().params.blocks - 1);
  ASSERT_TRUE(from && to);
  const Vec3 start = from->lots.center(), goal = to->lots.center();
  NavMeshPath path;
  ASSERT_TRUE(nav_->calculatePath(start, goal, kNavAllAreas, path));
  ASSERT_EQ(path.status, NavMeshPathStatus::Complete);
  // A path no longer than the straight line would have gone straight through whatever stands
  // between the yards.
  EXPECT_GT(path.length(), math::distance(start, goal));

  GameObject* o = world_.createObject("Runner");
  o->transform().setPosition(start);
  auto* agent = o->addComponent<NavMeshAgent>();
  agent->speed = 8;
  agent->acceleration = 20;
  ASSERT_TRUE(agent->isOnNavMesh());
  ASSERT_TRUE(agent->setDestination(goal));
  // The time at full speed gets a quarter more for corners and 3 s for starting and stopping: a
  // path of 400 takes 50 s at speed 8, so 65.5 s are allowed.
  const float allowed = path.length() / agent->speed * 1.25f + 3.0f;
  const float dt = 1.0f / 30.0f;
  float t = 0;
  for (; t < allowed; t += dt) {
    world_.step(1, dt);
    const Vec3 p = o->transform().position();
    // Checked after every step, so a short cut through a corner is caught when it happens. A point
    // over a footprint counts as inside only if it is more than half a metre below the top, so
    // standing on a roof is no failure.
    for (const Building& b : L().buildings)
      ASSERT_FALSE(b.box.containsXZ(p, -0.05f) && p.y < b.box.max.y - 0.5f)
          << "walked into " << b.name << " at " << p.x << "," << p.z << " after " << t << " s";
    if (math::distance(p, goal) < 1.0f) break;
  }
  // Arrival leaves the loop by the break with t still below the limit; running out of time leaves
  // t at or above it.
  EXPECT_LT(t, allowed) << "still " << math::distance(o->transform().position(), goal) << " m to go after "
                        << allowed << " s";
}

TEST_F(CityNavigationTest, ShantiRoofIsOneWalkableAreaApartFromTheStreet) {
  const Place* roof = L().place(places::kShantiRoof);
  NavMeshPath path;
  ASSERT_TRUE(nav_->calculatePath(roof->position, roof->position + Vec3(12, 0, 12), kNavAllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
  // There is no way down: a path to the street ends on the roof.
  NavMeshPath down;
  // The return value is left aside, as the status alone tells whether the street was reached.
  nav_->calculatePath(roof->position, L().place(places::kShantiEntrance)->position, kNavAllAreas, down);
  EXPECT_NE(down.status, NavMeshPathStatus::Complete);
}

TEST_F(CityNavigationTest, BuildCityUsesTheCacheAndTagsTheSummary) {
  const std::string saved = Application::persistentDataPath();
  // This must be the folder that SetUpTestSuite used, or the city would have to build its mesh
  // anew and navigationFromCache would be false.
  Application::setPersistentDataPath(std::string(SKY_BINARY_DIR) + "/test-city-navcache");
  World w;
  CityParams p;
  p.visuals = false;
  GameObject* root = buildCity(w, p);
  Application::setPersistentDataPath(saved);
  auto* info = root->getComponent<CityInfo>();
  EXPECT_TRUE(info->navigationFromCache);
  ASSERT_TRUE(w.system<NavigationSystem>().navMesh());
  NavMeshHit hit;
  // The query goes through the static NavMesh call, without naming the world. The hero start may
  // come from the suite's layout because both cities use the default parameters apart from
  // visuals.
  EXPECT_TRUE(NavMesh::samplePosition(L().place(places::kHeroStart)->position, hit, 1, kNavAllAreas));
}

}  // namespace
}  // namespace sky::city
