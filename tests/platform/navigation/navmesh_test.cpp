// Navigation mesh builds, queries and the cache file, on small hand-made geometry.
#include "platform/navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace sky {
namespace {

// 60 x 60 m of ground with a closed 20 x 20 x 12 m building in the middle and a 10 m wide street painted
// along its south side.
NavMeshGeometry yard() {
  NavMeshGeometry g;
  g.addBox(Vec3(-30, -1, -30), Vec3(30, 0, 30), NavArea::Sidewalk);
  g.addBox(Vec3(-10, 0, -10), Vec3(10, 12, 10), NavArea::Roof);
  g.markArea(Vec3(-30, -0.5f, -25), Vec3(30, 0.5f, -15), NavArea::Street);
  return g;
}

NavMeshBuildSettings quick() {
  NavMeshBuildSettings s;
  s.tileSize = 64;
  s.threads = 2;
  return s;
}

class NavMeshTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    mesh_ = NavMeshData::build(yard(), quick(), &error);
    ASSERT_TRUE(mesh_) << error;
  }
  static void TearDownTestSuite() { mesh_.reset(); }

  void SetUp() override {
    Log::setEcho(false);
    nav_ = &world_.system<NavigationSystem>();
    nav_->setNavMesh(mesh_);
  }

  static std::shared_ptr<NavMeshData> mesh_;
  World world_;
  NavigationSystem* nav_ = nullptr;
};
std::shared_ptr<NavMeshData> NavMeshTest::mesh_;

TEST_F(NavMeshTest, BuildsTilesWithPolygons) {
  EXPECT_GT(mesh_->tileCount(), 1);
  EXPECT_GT(mesh_->polygonCount(), 4);
  NavBounds b = mesh_->bounds();
  EXPECT_LE(b.min.x, -30);
  EXPECT_GE(b.max.y, 12);
}

TEST_F(NavMeshTest, NearestPointFindsNothingInsideAClosedBuilding) {
  NavMeshHit hit;
  // Inside the building at head height: the ground under it is filled, the roof is 11 m above.
  EXPECT_FALSE(nav_->samplePosition(Vec3(0, 1.5f, 0), hit, 4, kNavAllAreas));
  EXPECT_FALSE(hit.hit);
  EXPECT_FALSE(nav_->samplePosition(Vec3(6, 1.5f, -6), hit, 3, kNavAllAreas));
  // Just outside its south wall there is sidewalk.
  ASSERT_TRUE(nav_->samplePosition(Vec3(0, 0.5f, -12), hit, 2, kNavAllAreas));
  EXPECT_NEAR(hit.position.y, 0, 0.3f);
  EXPECT_EQ(hit.mask, navAreaMask(NavArea::Sidewalk));
}

struct AreaCase {
  Vec3 point;
  int mask;
  bool found;
  NavArea area;
};

TEST_F(NavMeshTest, AreaMaskSelectsWhatMaySatisfyAQuery) {
  const AreaCase cases[] = {
      {Vec3(0, 0.5f, -20), kNavAllAreas, true, NavArea::Street},
      {Vec3(0, 0.5f, -20), navAreaMask(NavArea::Street), true, NavArea::Street},
      {Vec3(0, 0.5f, -20), navAreaMask(NavArea::Sidewalk), true, NavArea::Sidewalk},  // nearest sidewalk, 5 m away
      {Vec3(20, 0.5f, 20), navAreaMask(NavArea::Street), false, NavArea::Street},
      {Vec3(0, 12.5f, 0), kNavAllAreas, true, NavArea::Roof},
      {Vec3(0, 12.5f, 0), navAreaMask(NavArea::Park), false, NavArea::Park},
  };
  for (const AreaCase& c : cases) {
    NavMeshHit hit;
    bool found = nav_->samplePosition(c.point, hit, 6, c.mask);
    EXPECT_EQ(found, c.found) << c.point.x << "," << c.point.y << "," << c.point.z << " mask " << c.mask;
    if (found && c.found) {
      EXPECT_EQ(hit.mask, navAreaMask(c.area));
      EXPECT_LE(hit.distance, 6.0f);
    }
  }
}

// However questions follow each other, and whatever mesh was asked before, each nearest-point question gets
// the answer it gets when asked alone of a world with that mesh.
TEST_F(NavMeshTest, EveryNearestPointQuestionGetsTheAnswerItGetsAlone) {
  struct Question {
    Vec3 point;
    float distance;
    int mask;
  };
  const int street = navAreaMask(NavArea::Street), sidewalk = navAreaMask(NavArea::Sidewalk);
  // It begins and ends with questions whose answers differ on the two meshes below.
  const std::vector<Question> questions = {
      {Vec3(-27, 0.5f, 14), 6, kNavAllAreas}, {Vec3(0, 1.5f, 0), 4, kNavAllAreas},
      {Vec3(0, 0.5f, -20), 6, kNavAllAreas},  {Vec3(0, 0.5f, -20), 6, sidewalk},  // the same point, other areas
      {Vec3(0, 0.5f, -20), 3, sidewalk},      {Vec3(0, 0.5f, -20), 6, sidewalk},  // a shorter reach finds none
      {Vec3(20, 0.5f, 20), 6, street},        {Vec3(0, 12.5f, 0), 6, kNavAllAreas},
      {Vec3(0, 0.5f, -12), 2, kNavAllAreas},  {Vec3(0, 0.5f, -20), 6, kNavAllAreas},  // after more than a few others
      {Vec3(0, 0.5f, -20), 6, street},        {Vec3(0, 0.5f, -20), 6, sidewalk},
      {Vec3(0, 1.5f, 0), 4, kNavAllAreas},    {Vec3(-27, 0.5f, 14), 6, kNavAllAreas},
  };
  // Another mesh: the same yard 7 m further east, so that most answers differ.
  NavMeshGeometry moved;
  moved.addBox(Vec3(-23, -1, -30), Vec3(37, 0, 30), NavArea::Sidewalk);
  moved.addBox(Vec3(-3, 0, -10), Vec3(17, 12, 10), NavArea::Roof);
  moved.markArea(Vec3(-23, -0.5f, -25), Vec3(37, 0.5f, -15), NavArea::Street);
  std::string error;
  std::shared_ptr<NavMeshData> other = NavMeshData::build(moved, quick(), &error);
  ASSERT_TRUE(other) << error;

  auto alone = [](const std::shared_ptr<NavMeshData>& mesh, const Question& q, NavMeshHit& hit) {
    World w;
    auto& nav = w.system<NavigationSystem>();
    nav.setNavMesh(mesh);
    return nav.samplePosition(q.point, hit, q.distance, q.mask);
  };
  int differ = 0;
  for (const auto& mesh : {mesh_, other, mesh_}) {
    nav_->setNavMesh(mesh);
    for (size_t i = 0; i < questions.size(); ++i) {
      const Question& q = questions[i];
      NavMeshHit got, want;
      const bool found = nav_->samplePosition(q.point, got, q.distance, q.mask);
      ASSERT_EQ(found, alone(mesh, q, want)) << "question " << i << (mesh == other ? " on the moved mesh" : "");
      EXPECT_EQ(got.position, want.position) << "question " << i;
      EXPECT_EQ(got.mask, want.mask) << "question " << i;
      EXPECT_EQ(got.distance, want.distance) << "question " << i;
      NavMeshHit onFirst;
      if (mesh == other && (found != alone(mesh_, q, onFirst) || got.position != onFirst.position)) ++differ;
    }
  }
  EXPECT_GE(differ, 3) << "the moved mesh is meant to give other answers to several questions";
}

TEST_F(NavMeshTest, PathGoesAroundTheBuilding) {
  NavMeshPath path;
  ASSERT_TRUE(nav_->calculatePath(Vec3(0, 0, -14), Vec3(0, 0, 14), kNavAllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
  ASSERT_GE(path.corners.size(), 3u);
  // Around a 20 m building, the way is longer than the 28 m straight line.
  EXPECT_GT(path.length(), 40.0f);
  for (const Vec3& p : path.corners) EXPECT_FALSE(std::abs(p.x) < 10 && std::abs(p.z) < 10) << p.x << "," << p.z;
}

TEST_F(NavMeshTest, TriangulationCoversTheMesh) {
  NavMeshTriangulation t = nav_->calculateTriangulation();
  ASSERT_FALSE(t.indices.empty());
  EXPECT_EQ(t.indices.size() % 3, 0u);
  EXPECT_EQ(t.areas.size(), t.indices.size() / 3);
  Vec3 lo(1e9f), hi(-1e9f);
  for (int i : t.indices) {
    ASSERT_GE(i, 0);
    ASSERT_LT(i, static_cast<int>(t.vertices.size()));
    lo = glm::min(lo, t.vertices[i]);
    hi = glm::max(hi, t.vertices[i]);
  }
  for (int a : t.areas) EXPECT_TRUE(a >= 0 && a < kNavAreaCount);
  // Ground near the edges (less the agent radius) and the roof are both in it.
  EXPECT_LT(lo.x, -29);
  EXPECT_GT(hi.x, 29);
  EXPECT_GT(hi.y, 11.5f);
  // The same through the world's static query.
  EXPECT_EQ(NavMesh::calculateTriangulation().indices.size(), t.indices.size());
}

TEST(NavMeshBuild, SameGeometryGivesTheSameKeyAndAnyChangeAnother) {
  NavMeshGeometry a = yard(), b = yard(), c = yard();
  c.addBox(Vec3(20, 0, 20), Vec3(22, 3, 22), NavArea::Roof);
  NavMeshBuildSettings s = quick(), t = quick();
  t.agentRadius = 0.6f;
  EXPECT_EQ(NavMeshData::cacheKey(a, s), NavMeshData::cacheKey(b, s));
  EXPECT_NE(NavMeshData::cacheKey(a, s), NavMeshData::cacheKey(c, s));
  EXPECT_NE(NavMeshData::cacheKey(a, s), NavMeshData::cacheKey(a, t));
  t = s;
  t.threads = 7;  // how many threads build it does not change the mesh
  EXPECT_EQ(NavMeshData::cacheKey(a, s), NavMeshData::cacheKey(a, t));
}

TEST(NavMeshBuild, EmptyGeometryAndBadSettingsFailWithAReason) {
  std::string error;
  EXPECT_FALSE(NavMeshData::build(NavMeshGeometry{}, quick(), &error));
  EXPECT_NE(error.find("empty"), std::string::npos);
  NavMeshBuildSettings bad = quick();
  bad.cellSize = 0;
  EXPECT_FALSE(NavMeshData::build(yard(), bad, &error));
  EXPECT_NE(error.find("settings"), std::string::npos);
}

// A long build shows how far it has got: from the calling thread, never going back, ending at 1.
TEST(NavMeshBuild, ABuildReportsItsProgressOnTheCallingThread) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    NavMeshBuildSettings s = quick();
    s.tileSize = 16;  // many tiles
    s.threads = threads;
    std::vector<float> seen;
    const auto caller = std::this_thread::get_id();
    bool otherThread = false;
    auto mesh = NavMeshData::build(yard(), s, nullptr, [&](float f) {
      seen.push_back(f);
      otherThread = otherThread || std::this_thread::get_id() != caller;
    });
    ASSERT_TRUE(mesh);
    ASSERT_GT(mesh->tileCount(), 8);
    EXPECT_FALSE(otherThread);
    ASSERT_GE(seen.size(), threads == 1 ? static_cast<size_t>(mesh->tileCount()) : 2u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.front(), 0.0f);
    EXPECT_EQ(seen.back(), 1.0f);
  }
}

TEST(NavMeshBuild, OneThreadAndManyThreadsBuildTheSameMesh) {
  NavMeshBuildSettings one = quick(), many = quick();
  one.threads = 1;
  many.threads = 8;
  auto a = NavMeshData::build(yard(), one);
  auto b = NavMeshData::build(yard(), many);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->tileCount(), b->tileCount());
  EXPECT_EQ(a->polygonCount(), b->polygonCount());
  EXPECT_EQ(a->triangulation().vertices, b->triangulation().vertices);
}

TEST(NavMeshBuild, TurnedBoxesAreFilledAndTiltedOnesUseTheirFaces) {
  NavMeshGeometry g;
  g.addBox(Vec3(-20, -1, -20), Vec3(20, 0, 20), NavArea::Sidewalk);
  // A building turned 45 degrees: its footprint is a diamond reaching 7 m along the axes.
  g.addOrientedBox(Vec3(0, 5, 0), Vec3(5, 5, 5), math::euler(0, 45, 0), NavArea::Roof);
  // A ramp tilted 10 degrees about X: walkable on its top face.
  g.addOrientedBox(Vec3(14, 0.5f, 0), Vec3(3, 0.2f, 6), math::euler(10, 0, 0), NavArea::Park);
  auto m = NavMeshData::build(g, quick());
  ASSERT_TRUE(m);
  World w;
  auto& nav = w.system<NavigationSystem>();
  nav.setNavMesh(m);
  NavMeshHit hit;
  EXPECT_FALSE(nav.samplePosition(Vec3(0, 1, 5.5f), hit, 1, kNavAllAreas));  // inside the diamond
  EXPECT_TRUE(nav.samplePosition(Vec3(5.5f, 0.2f, 5.5f), hit, 1, kNavAllAreas));  // beside it, outside
  ASSERT_TRUE(nav.samplePosition(Vec3(0, 10.3f, 0), hit, 1, kNavAllAreas));
  EXPECT_EQ(hit.mask, navAreaMask(NavArea::Roof));
  ASSERT_TRUE(nav.samplePosition(Vec3(14, 1.0f, 0), hit, 1, kNavAllAreas));
  EXPECT_EQ(hit.mask, navAreaMask(NavArea::Park));
}

// --- The cache file ---------------------------------------------------------------------------------------

class NavCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    dir_ = std::filesystem::path(SKY_BINARY_DIR) / "test-navcache" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    savedPath_ = Application::persistentDataPath();
    Application::setPersistentDataPath(dir_.string());
  }
  void TearDown() override {
    Application::setPersistentDataPath(savedPath_);
    std::filesystem::remove_all(dir_);
  }
  static std::vector<char> readAll(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void writeAll(const std::string& p, const std::vector<char>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::filesystem::path dir_;
  std::string savedPath_;
};

TEST_F(NavCacheTest, SavedMeshLoadsBackUnderItsKeyOnly) {
  auto m = NavMeshData::build(yard(), quick());
  ASSERT_TRUE(m);
  const std::string path = (dir_ / "m.navmesh").string();
  ASSERT_TRUE(m->save(path, 42));
  NavCacheStatus st;
  auto back = NavMeshData::load(path, 42, &st);
  ASSERT_TRUE(back);
  EXPECT_EQ(st, NavCacheStatus::Loaded);
  EXPECT_EQ(back->tileCount(), m->tileCount());
  EXPECT_EQ(back->polygonCount(), m->polygonCount());
  EXPECT_EQ(back->settings().agentRadius, m->settings().agentRadius);
  EXPECT_EQ(back->triangulation().vertices, m->triangulation().vertices);
  EXPECT_FALSE(NavMeshData::load(path, 43, &st));
  EXPECT_EQ(st, NavCacheStatus::Stale);
  EXPECT_FALSE(NavMeshData::load((dir_ / "none.navmesh").string(), 42, &st));
  EXPECT_EQ(st, NavCacheStatus::Missing);
}

// Tiles with alike voxels (open ground, a wide roof, a lower bed, the ground's edge crossing a row of tiles
// at the same place in each) share their voxel steps; every tile must still come out byte for byte as a
// full build makes it, wherever the ground starts (bounds that are not whole multiples of a cell give
// each tile different float bounds).
TEST_F(NavCacheTest, TilesThatShareTheirVoxelStepsGiveTheSameFileAsAFullBuild) {
  struct Case {
    const char* name;
    Vec3 origin;
    bool street, lake, turned;
  };
  const Case cases[] = {
      {"plain ground", Vec3(0, 0, 0), false, false, false},
      {"odd origin", Vec3(-37.31f, 2.17f, 113.9f), false, false, false},
      {"roof, lake, street", Vec3(-0.07f, 0, 0.13f), true, true, false},
      {"far away, turned", Vec3(1811.7f, -3.3f, -977.45f), true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3 o = c.origin;
    NavMeshGeometry g;
    g.addBox(o + Vec3(0, -1, 0), o + Vec3(90, 0, 70), NavArea::Sidewalk);
    g.addBox(o + Vec3(10, 0, 10), o + Vec3(16, 8, 14), NavArea::None);   // a closed block
    g.addBox(o + Vec3(40, 0, 5), o + Vec3(75, 6, 40), NavArea::Roof);    // a roof wider than a tile
    if (c.lake) g.addBox(o + Vec3(0, -4, 70), o + Vec3(90, -3, 110), NavArea::Park);  // a lower bed beside it
    if (c.street) g.markArea(o + Vec3(0, -0.5f, 30), o + Vec3(90, 0.5f, 36), NavArea::Street);
    if (c.turned) g.addOrientedBox(o + Vec3(25, 2, 55), Vec3(3, 2, 3), math::euler(0, 30, 0), NavArea::Roof);
    NavMeshBuildSettings shared = quick(), full = quick();
    shared.tileSize = full.tileSize = 24;
    shared.threads = 4;
    full.shareAlikeTiles = false;
    std::string error;
    auto a = NavMeshData::build(g, shared, &error);
    ASSERT_TRUE(a) << error;
    auto b = NavMeshData::build(g, full, &error);
    ASSERT_TRUE(b) << error;
    EXPECT_GT(a->sharedTileCount(), a->tileCount() / 4);
    EXPECT_EQ(b->sharedTileCount(), 0);
    const std::string pa = (dir_ / "shared.navmesh").string(), pb = (dir_ / "full.navmesh").string();
    ASSERT_TRUE(a->save(pa, 7));
    ASSERT_TRUE(b->save(pb, 7));
    const auto bytes = readAll(pa);
    EXPECT_GT(bytes.size(), 1000u);
    EXPECT_TRUE(bytes == readAll(pb));
  }
}

TEST_F(NavCacheTest, DamagedFilesAreCorrupt) {
  auto m = NavMeshData::build(yard(), quick());
  ASSERT_TRUE(m);
  const std::string path = (dir_ / "m.navmesh").string();
  ASSERT_TRUE(m->save(path, 7));
  const std::vector<char> good = readAll(path);
  ASSERT_GT(good.size(), 200u);
  struct Damage {
    const char* what;
    std::vector<char> bytes;
  };
  std::vector<char> flipped = good;
  flipped[good.size() - 100] ^= 0x5a;
  std::vector<char> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<char> padded = good;
  padded.push_back(0);
  std::vector<char> badMagic = good;
  badMagic[0] = 'X';
  std::vector<char> tiny(good.begin(), good.begin() + 5);
  const Damage cases[] = {{"flipped tile byte", flipped}, {"truncated", truncated}, {"padded", padded},
                          {"bad magic", badMagic},        {"tiny", tiny},           {"empty", {}}};
  for (const Damage& d : cases) {
    writeAll(path, d.bytes);
    NavCacheStatus st = NavCacheStatus::Loaded;
    std::string why;
    EXPECT_FALSE(NavMeshData::load(path, 7, &st, &why)) << d.what;
    EXPECT_EQ(st, NavCacheStatus::Corrupt) << d.what;
    EXPECT_FALSE(why.empty()) << d.what;
  }
}

TEST_F(NavCacheTest, LoadOrBuildWritesTheCacheThenUsesIt) {
  const std::string expected = (dir_ / "navmesh" / "yard.navmesh").string();
  EXPECT_EQ(NavigationSystem::cachePath("yard"), expected);
  {
    World w;
    NavMeshLoadReport r;
    ASSERT_TRUE(w.system<NavigationSystem>().loadOrBuild(yard(), quick(), "yard", &r));
    EXPECT_FALSE(r.fromCache);
    EXPECT_EQ(r.cacheStatus, NavCacheStatus::Missing);
    EXPECT_TRUE(r.cacheWritten);
    EXPECT_TRUE(std::filesystem::exists(expected));
  }
  World w;
  NavMeshLoadReport r;
  ASSERT_TRUE(w.system<NavigationSystem>().loadOrBuild(yard(), quick(), "yard", &r));
  EXPECT_TRUE(r.fromCache);
  EXPECT_EQ(r.cacheStatus, NavCacheStatus::Loaded);
  NavMeshHit hit;
  EXPECT_TRUE(w.system<NavigationSystem>().samplePosition(Vec3(0, 0, -20), hit, 1, kNavAllAreas));
}

TEST_F(NavCacheTest, StaleOrCorruptCacheIsRebuiltNotTrusted) {
  {
    World w;
    ASSERT_TRUE(w.system<NavigationSystem>().loadOrBuild(yard(), quick(), "yard"));
  }
  const std::string path = NavigationSystem::cachePath("yard");

  // Stale: the geometry changed (a second building where the first cache had open ground).
  NavMeshGeometry changed = yard();
  changed.addBox(Vec3(14, 0, 14), Vec3(28, 10, 28), NavArea::Roof);
  {
    World w;
    NavMeshLoadReport r;
    auto& nav = w.system<NavigationSystem>();
    ASSERT_TRUE(nav.loadOrBuild(changed, quick(), "yard", &r));
    EXPECT_FALSE(r.fromCache);
    EXPECT_EQ(r.cacheStatus, NavCacheStatus::Stale);
    EXPECT_TRUE(r.cacheWritten);
    NavMeshHit hit;
    EXPECT_FALSE(nav.samplePosition(Vec3(21, 1, 21), hit, 3, kNavAllAreas)) << "served the stale mesh";
  }

  // Corrupt: one byte of tile data changed on disk.
  std::vector<char> bytes = readAll(path);
  bytes[bytes.size() / 2] ^= 0x01;
  writeAll(path, bytes);
  {
    World w;
    NavMeshLoadReport r;
    ASSERT_TRUE(w.system<NavigationSystem>().loadOrBuild(changed, quick(), "yard", &r));
    EXPECT_FALSE(r.fromCache);
    EXPECT_EQ(r.cacheStatus, NavCacheStatus::Corrupt);
    EXPECT_TRUE(r.cacheWritten);
  }
  // The rewritten file is good again.
  World w;
  NavMeshLoadReport r;
  ASSERT_TRUE(w.system<NavigationSystem>().loadOrBuild(changed, quick(), "yard", &r));
  EXPECT_TRUE(r.fromCache);
}

TEST_F(NavCacheTest, SameSceneAgainReusesTheMeshInMemory) {
  World w;
  auto& nav = w.system<NavigationSystem>();
  ASSERT_TRUE(nav.loadOrBuild(yard(), quick(), ""));
  auto first = nav.navMesh();
  nav.sceneUnloaded(w);
  EXPECT_FALSE(nav.navMesh());
  NavMeshLoadReport r;
  ASSERT_TRUE(nav.loadOrBuild(yard(), quick(), "", &r));
  EXPECT_TRUE(r.fromCache);
  EXPECT_EQ(nav.navMesh(), first);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "navmesh"));  // no cache name, no file
}

}  // namespace
}  // namespace sky
