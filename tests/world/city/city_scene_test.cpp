// The city as scene objects (without its navigation mesh): names, tags, layers and links.
#include "platform/navigation.h"
#include "platform/render_components.h"
#include "world/city/city_builder.h"
#include "render/mesh_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace sky::city {
namespace {

// Each test builds a full city without mesh or visuals and keeps the layout it came from. The
// tests walk the layout, look up the matching objects by name or tag, and compare the two, so a
// change in either the generator or the builder that breaks the match shows up here.
class CitySceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    CityParams p;
    p.navigation = false;
    p.visuals = false;
    root_ = buildCity(world_, p, &layout_);
  }
  World world_;
  CityLayout layout_;
  GameObject* root_ = nullptr;
};

TEST_F(CitySceneTest, RootCarriesTheCitySummary) {
  ASSERT_TRUE(root_);
  EXPECT_EQ(root_->name(), "City");
  auto* info = root_->getComponent<CityInfo>();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->seed, 1);
  EXPECT_EQ(info->buildings, static_cast<int>(layout_.buildings.size()));
  EXPECT_EQ(info->buildingHash.size(), 16u);
}

TEST_F(CitySceneTest, EveryNamedPlaceIsAnObjectWhereTheLayoutPutsIt) {
  for (const Place& p : layout_.places) {
    // Lookup is by name alone, so a place sharing its name with another object could be mistaken
    // for it; the position check below would then tell them apart. Places without a parent name
    // are not checked for a parent.
    GameObject* o = world_.find(p.name);
    ASSERT_TRUE(o) << p.name;
    EXPECT_LT(math::distance(o->transform().position(), p.position), 1e-3f) << p.name;
    if (!p.parent.empty()) {
      ASSERT_TRUE(o->transform().parent()) << p.name;
      EXPECT_EQ(o->transform().parent()->gameObject().name(), p.parent) << p.name;
    }
  }
  for (const char* landmark : {"Shanti Building", "Old Castle", "Andiville", "Army Base", "Farm Area", "City Center",
                               "Fire Site", "Accident Site", "Hospital"})
    EXPECT_TRUE(world_.find(landmark)) << landmark;
}

TEST_F(CitySceneTest, FreeModeGroupsHoldTheirPointsInOrder) {
  GameObject* starts = world_.find(places::kMissionStartPoints);
  ASSERT_TRUE(starts);
  EXPECT_GE(starts->transform().childCount(), 7u);
  GameObject* picks = world_.find(places::kJobPickups);
  GameObject* drops = world_.find(places::kJobDropoffs);
  ASSERT_TRUE(picks && drops);
  ASSERT_EQ(picks->transform().childCount(), 11u);
  ASSERT_EQ(drops->transform().childCount(), 11u);
  // Child order is what counts, as index i must be the point numbered i. Sorting by name would
  // break it, since "Pick-up 10" would come before "Pick-up 2". Pick-ups and drop-offs have the
  // same count, so an index is valid in both groups.
  for (size_t i = 0; i < 11; ++i) {
    EXPECT_EQ(picks->transform().child(i)->gameObject().name(), "Pick-up " + std::to_string(i));
    EXPECT_EQ(drops->transform().child(i)->gameObject().name(), "Drop-off " + std::to_string(i));
  }
  auto garages = world_.findAllWithTag("garage");
  EXPECT_GE(garages.size(), 2u);
  // The vehicle place is looked up beneath its garage under a name built from the garage's own,
  // for example "Garage 1 Vehicle Place" under "Garage 1".
  for (GameObject* g : garages) EXPECT_TRUE(g->transform().find(g->name() + " Vehicle Place")) << g->name();
  EXPECT_TRUE(world_.find("Helipad/Helicopter Place") || world_.find(places::kHelicopterPlace));
  EXPECT_EQ(world_.find(places::kHelicopterPlace)->transform().parent()->gameObject().name(), places::kHelipad);
  EXPECT_EQ(world_.find(places::kTankPlace)->transform().parent()->gameObject().name(), places::kTankPark);
}

TEST_F(CitySceneTest, BuildingsAreOnTheBuildingLayerWithCrawlableWalls) {
  const int layer = cityLayer("Building");
  int crawlable = 0;
  for (const Building& b : layout_.buildings) {
    GameObject* o = world_.find(b.name);
    ASSERT_TRUE(o) << b.name;
    EXPECT_EQ(o->layer(), layer);
    EXPECT_LT(math::distance(o->transform().position(), b.box.center()), 1e-3f);
    // Counts the children tagged as crawl volumes. A crawlable building has exactly one for all
    // its faces, not one per wall, and any other building has none.
    int walls = 0;
    for (Transform* c : o->transform().children())
      if (c->gameObject().compareTag("grap")) ++walls;
    EXPECT_EQ(walls, b.crawlable ? 1 : 0) << b.name;
    crawlable += b.crawlable ? 1 : 0;
  }
  // Makes sure the comparison above was not met by a city with hardly any crawlable buildings.
  EXPECT_GT(crawlable, 500);
}

TEST_F(CitySceneTest, GroundGrassAndWaterCarryTheirTags) {
  EXPECT_FALSE(world_.findAllWithTag("Ground").empty());
  EXPECT_GT(world_.findAllWithTag("Grass").size(), 20u);
  auto water = world_.findAllWithTag("Water");
  // There must be a single water object; its parent is read from the first entry, which is why the
  // size is asserted first.
  ASSERT_EQ(water.size(), 1u);
  EXPECT_EQ(water[0]->transform().parent()->gameObject().name(), places::kLake);
}

TEST_F(CitySceneTest, RoadNodesAreTaggedAndLinkedToLiveNodes) {
  auto nodes = world_.findAllWithTag("ways");
  // One tagged object for each waypoint: neither a lost node nor a stray object with this tag goes
  // unnoticed.
  ASSERT_EQ(nodes.size(), layout_.waypoints.size());
  const int layer = cityLayer("RoadNode");
  for (GameObject* n : nodes) {
    EXPECT_EQ(n->layer(), layer);
    auto* link = n->getComponent<PathNode>();
    ASSERT_TRUE(link) << n->name();
    // Every node must lead somewhere, so that whatever follows the links does not come to a dead
    // end.
    ASSERT_FALSE(link->next.empty()) << n->name();
    for (const auto& next : link->next) {
      // A link has to point to an object before its tag can be read, so an empty one ends the test
      // here.
      ASSERT_TRUE(next) << n->name();
      EXPECT_TRUE(next->compareTag("ways"));
    }
  }
}

TEST_F(CitySceneTest, WalkingPathsListTheirNodesInWalkingOrder) {
  GameObject* paths = world_.find("Walking Paths");
  ASSERT_TRUE(paths);
  ASSERT_EQ(paths->transform().childCount(), layout_.walkLoops.size());
  // Only the first loop is followed node by node; for the others just the number of loops is
  // compared.
  Transform* loop = paths->transform().child(0);
  ASSERT_GE(loop->childCount(), 8u);
  for (size_t k = 0; k < loop->childCount(); ++k) {
    auto* node = loop->child(k)->gameObject().getComponent<PathNode>();
    ASSERT_TRUE(node);
    ASSERT_FALSE(node->next.empty());
    // The remainder closes the loop: with 8 nodes, node 7 must link to child (7 + 1) % 8 = 0. The
    // check relies on the children being stored in walking order.
    EXPECT_EQ(node->next[0].get(), &loop->child((k + 1) % loop->childCount())->gameObject());
  }
}

// Builds the second city in a world of its own while the fixture's still exists, so shared state
// leaking from one build into the next would also show. The hash compares the buildings, and the
// object count covers the rest of the scene roughly.
TEST_F(CitySceneTest, ASecondCityWithTheSameSeedMatchesTheFirst) {
  World other;
  CityParams p;
  p.navigation = false;
  p.visuals = false;
  GameObject* root = buildCity(other, p);
  EXPECT_EQ(root->getComponent<CityInfo>()->buildingHash, root_->getComponent<CityInfo>()->buildingHash);
  EXPECT_EQ(other.objects().size(), world_.objects().size());
}

}  // namespace
}  // namespace sky::city

namespace sky::city {
namespace {

// Builds its own city instead of using the fixture, because visuals must stay on here. Buildings
// are compared one by one with the layout, then roads, marks and props are counted over all the
// objects in the world.
TEST(CityLooks, BuildingsRoadsAndPropsHaveMeshesInTheirColours) {
  Log::setEcho(false);
  World w;
  CityParams p;
  p.navigation = false;
  CityLayout l;
  buildCity(w, p, &l);
  int withWindows = 0;
  for (const Building& b : l.buildings) {
    GameObject* o = w.find(b.name);
    ASSERT_TRUE(o);
    Transform* m = o->transform().find("Mesh");
    ASSERT_TRUE(m) << b.name;
    auto* r = m->gameObject().getComponent<MeshRenderer>();
    ASSERT_TRUE(r);
    // The mesh fills the building's box in the world, whatever the rotation of the place it belongs to.
    Bounds wb = r->worldBounds();
    EXPECT_LT(math::distance(wb.center, b.box.center()), 1e-2f) << b.name;
    // Extents are half sizes, so they are doubled before being compared with the full size of the
    // box.
    EXPECT_LT(math::distance(wb.extents * 2.0f, b.box.size()), 1e-2f) << b.name;
    Material mat = Materials::resolve(r->material(0));
    EXPECT_NEAR(mat.color.r, b.wall.r, 0.01f) << b.name;
    EXPECT_NEAR(mat.color.g, b.wall.g, 0.01f) << b.name;
    withWindows += mat.pattern == MaterialPattern::Windows ? 1 : 0;
  }
  EXPECT_GT(withWindows, 600);
  int roads = 0, marks = 0, crossings = 0, trees = 0, lights = 0;
  for (GameObject* o : w.objects()) {
    auto* r = o->getComponent<MeshRenderer>();
    if (!r) continue;
    // A renderer names its mesh by text, so a misspelt name would otherwise come to light only
    // when something is drawn.
    EXPECT_TRUE(Models::exists(r->mesh)) << o->path() << " draws unknown mesh " << r->mesh;
    // Each comparison adds 1 when true and 0 when false. Roads, marks and crossings are told by
    // object name, trees and lights by mesh name.
    roads += o->name() == "Road";
    marks += o->name() == "Lane Marks";
    crossings += o->name() == "Crossing";
    trees += r->mesh == "tree";
    lights += r->mesh == "streetlight";
  }
  // A grid has one more road than blocks in each direction: 7 blocks a side need 8 roads each way,
  // so at least 16.
  EXPECT_GE(roads, 2 * (l.params.blocks + 1));
  EXPECT_GT(marks, 150);
  EXPECT_GT(crossings, 300);
  EXPECT_GT(trees, 200);
  EXPECT_GT(lights, 200);
}

// A far version is the same object with fewer triangles: its slots, place and size, drawn only from where
// the difference cannot be seen (parts a few pixels wide, the sides of flat marks).
TEST(CityLooks, FarVersionsOfTheCitysMeshesAreTheSameObjectsWithFewerTriangles) {
  Log::setEcho(false);
  World w;
  CityParams p;
  p.navigation = false;
  buildCity(w, p);
  // A set, so that a mesh used by hundreds of objects is checked only once.
  std::set<std::string> meshes;
  for (GameObject* o : w.objects())
    if (auto* r = o->getComponent<MeshRenderer>()) meshes.insert(r->mesh);
  int withFar = 0, farther = 0;
  for (const std::string& m : meshes) {
    // Every far version, and its own far versions farther out: each is the same object with fewer
    // triangles than the one before.
    std::string prev = m;
    // Starting from 0, the distance rule below demands at least 20 for the first far version. Each
    // later one must begin at least 20 beyond the one before: after 25 comes 45 or more.
    float prevDistance = 0;
    // Follows the chain from each far model to its own far model until there is none.
    for (const Models::Lod* lod = Models::lod(m); lod; lod = Models::lod(lod->farModel)) {
      SCOPED_TRACE(m + " -> " + lod->farModel);
      // The first link of a chain counts in withFar and later links in farther: a mesh with two
      // far versions in a row adds 1 to each.
      ++(prev == m ? withFar : farther);
      ASSERT_TRUE(Models::exists(lod->farModel));
      EXPECT_LE(Models::slotCount(lod->farModel), Models::slotCount(m));  // the far figure has no hair
      EXPECT_EQ(Models::defaultMaterials(lod->farModel), Models::defaultMaterials(m));
      EXPECT_GE(lod->distance, std::max(20.0f, prevDistance + 20.0f));
      Bounds nearB = Models::bounds(m), farB = Models::bounds(lod->farModel);
      // Comparing the two opposite corners of the bounds catches a shift as well as a change of
      // size, either of which would make the object jump when the versions are swapped.
      EXPECT_LT(math::distance(nearB.center + nearB.extents, farB.center + farB.extents), 0.1f);
      EXPECT_LT(math::distance(nearB.center - nearB.extents, farB.center - farB.extents), 0.1f);
      const size_t tris = render::buildMesh(lod->farModel, false).triangleCount();
      // The limit is measured against the nearest mesh: with 300 triangles there, a far version
      // must have fewer than 200. The next check also requires fewer than the previous version, so
      // the chain keeps getting lighter.
      EXPECT_LT(tris, render::buildMesh(m, false).triangleCount() * 2 / 3);
      EXPECT_LT(tris, render::buildMesh(prev, false).triangleCount());
      prev = lod->farModel;
      prevDistance = lod->distance;
      // A chain that led back to itself would never end, so this stops it. The counter runs on
      // over all the meshes, which makes 20 a limit for the whole city and not for one chain.
      ASSERT_LT(farther, 20) << "a loop of far versions";
    }
  }
  EXPECT_GE(farther, 2) << "trees and street lights have distant versions";
  // Lane marks, crossings, parking bays, hydrants, trees and street lights.
  EXPECT_GE(withFar, 6) << ::testing::PrintToString(meshes);
}

}  // namespace
}  // namespace sky::city
