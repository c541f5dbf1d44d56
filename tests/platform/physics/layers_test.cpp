// The layer set-up: names and matrix from data/layers.json, clear errors for broken files.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "physics_world.h"
#include "platform/scene/data/scene_data.h"

namespace sky::test {
namespace {

// The unnamed stream is destroyed at the end of its statement, which flushes and closes the file,
// so the returned path can be read at once. A file already there is overwritten.
std::string writeTemp(const std::string& name, const std::string& text) {
  std::string path = std::string(SKY_BINARY_DIR) + "/" + name;
  std::ofstream(path) << text;
  return path;
}

TEST(Layers, GameLayersAreNamedFromTheDataFile) {
  Log::setEcho(false);
  World w;  // the first world loads the set-up
  for (const char* name : {"Default", "TransparentFX", "Ignore Raycast", "Water", "UI", "Building", "Ground",
                           "Player", "Enemy", "Vehicle", "RoadNode", "Ragdoll", "Shootable"})
    EXPECT_GE(Layers::fromName(name), 0) << name;
  EXPECT_EQ(Layers::fromName("Default"), 0);
  EXPECT_EQ(Layers::fromName("Ignore Raycast"), 2);
  // A mask has one bit per layer, at the layer's number, so one name gives one set bit.
  EXPECT_EQ(Layers::mask({"Building"}), 1u << Layers::fromName("Building"));
}

TEST(Layers, MatrixComesFromTheDataFileAndIsPerWorld) {
  Log::setEcho(false);
  Physics::layerConfig();  // names the layers
  int road = Layers::fromName("RoadNode"), proj = Layers::fromName("Projectile"),
      veh = Layers::fromName("Vehicle");
  ASSERT_GE(road, 0);
  ASSERT_GE(proj, 0);
  ASSERT_GE(veh, 0);
  {
    World w;
    PhysicsSystem& p = w.system<PhysicsSystem>();
    EXPECT_FALSE(p.layersCollide(road, veh));
    EXPECT_FALSE(p.layersCollide(road, road));
    EXPECT_FALSE(p.layersCollide(proj, proj));
    EXPECT_TRUE(p.layersCollide(proj, veh));
    EXPECT_TRUE(p.layersCollide(0, veh));
    // Set as (0, veh) but read back as (veh, 0), so the change has to hold in both orders.
    Physics::ignoreLayerCollision(0, veh);
    EXPECT_FALSE(p.layersCollide(veh, 0));
  }
  // Made after the changed world is gone: the pair collides again, so the change stayed with that
  // world and did not reach the shared set-up.
  World fresh;
  EXPECT_TRUE(fresh.system<PhysicsSystem>().layersCollide(0, veh));
}

TEST(Layers, ParsesAGoodFile) {
  std::string path = writeTemp("layers_good_test.json", R"({
    "layers": {"0": "Default", "3": "Lava", "31": "Last"},
    "ignoreCollisions": [["Lava", "Last"], ["Default", "*"]]
  })");
  LayerConfig c;
  std::string error;
  ASSERT_TRUE(Physics::parseLayerConfig(path, c, error)) << error;
  EXPECT_EQ(c.names[3], "Lava");
  EXPECT_EQ(c.names[31], "Last");
  EXPECT_EQ(c.names[1], "");
  // Bit j of collides[i] is set when layers i and j collide. The single pair Lava, Last must clear
  // both bit 31 of entry 3 and bit 3 of entry 31.
  EXPECT_FALSE((c.collides[3] >> 31) & 1u);
  EXPECT_FALSE((c.collides[31] >> 3) & 1u);
  // Pairing Lava with another layer leaves its collision with itself on.
  EXPECT_TRUE((c.collides[3] >> 3) & 1u);
  // The "*" stands for all 32 layers, the unnamed ones and Default itself included, so both row 0
  // and column 0 are clear.
  for (int i = 0; i < 32; ++i) {
    EXPECT_FALSE((c.collides[0] >> i) & 1u);
    EXPECT_FALSE((c.collides[i] >> 0) & 1u);
  }
}

struct BadFile {
  const char* text;
  const char* reason;  // part of the error message
};
class BrokenLayerFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(BrokenLayerFiles, FailWithTheReasonAndLeaveTheConfigAlone) {
  // One file per case: ctest runs the cases side by side.
  std::string file = "layers_bad_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // The name of a parameterized test contains a slash before its case index, which would otherwise
  // be taken as a directory in the path.
  for (char& ch : file)
    if (ch == '/') ch = '_';
  std::string path = writeTemp(file + ".json", GetParam().text);
  LayerConfig c;
  // A marker set before the parse; no case's text mentions layer 7, so only a parse that touches
  // the config on failure could change it.
  c.names[7] = "Keep";
  std::string error;
  EXPECT_FALSE(Physics::parseLayerConfig(path, c, error));
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  EXPECT_NE(error.find(file), std::string::npos) << error;
  std::remove(path.c_str());
  EXPECT_EQ(c.names[7], "Keep");
}
// "32" is just past the last layer and "x" is no number, yet both get the same range message. A
// name used twice is reported with the layer that took it first.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenLayerFiles,
    ::testing::Values(
        BadFile{"{ \"layers\": ", "not valid JSON"}, BadFile{"[1, 2]", "must be an object"},
        BadFile{R"({"layer": {}})", "unknown key"}, BadFile{R"({"layers": {"32": "Far"}})", "0 to 31"},
        BadFile{R"({"layers": {"x": "Far"}})", "0 to 31"},
        BadFile{R"({"layers": {"3": ""}})", "non-empty string"},
        BadFile{R"({"layers": {"3": "A", "4": "A"}})", "already layer 3"},
        BadFile{R"({"layers": {"3": "A"}, "ignoreCollisions": [["A", "B"]]})", "unknown layer \"B\""},
        BadFile{R"({"layers": {"3": "A"}, "ignoreCollisions": [["A"]]})", "pair of layer names"},
        BadFile{R"({"ignoreCollisions": {}})", "list of"}));

TEST(Layers, MissingFileIsAClearError) {
  LayerConfig c;
  std::string error;
  EXPECT_FALSE(Physics::parseLayerConfig("/nonexistent/layers.json", c, error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

// The data checker reads the folder's layers.json before the scenes that name its layers.
TEST(Layers, DataCheckUsesAndValidatesTheFoldersLayerFile) {
  Log::setEcho(false);
  // A copy, because the check below replaces the set-up shared by the whole process: Lava resolves
  // to 3 afterwards.
  const LayerConfig saved = Physics::layerConfig();
  namespace fs = std::filesystem;
  fs::path root = fs::path(SKY_BINARY_DIR) / "layers_check_data";
  // Clears what an interrupted earlier run may have left.
  fs::remove_all(root);
  fs::create_directories(root / "scenes");
  std::ofstream(root / "scenes" / "Hot.json") << R"({"objects": [{"name": "Pool", "layer": "Lava"}]})";
  std::ofstream(root / "layers.json") << R"({"layers": {"0": "Default", "3": "Lava"}})";
  auto good = scenedata::checkDataRoot(root.string());
  EXPECT_TRUE(good.errors.empty()) << scenedata::joinErrors(good.errors);
  EXPECT_EQ(Layers::fromName("Lava"), 3);

  // Opening the stream truncates the good file; the scene that names Lava stays as it was.
  std::ofstream(root / "layers.json") << R"({"layers": {"40": "Lava"}})";
  auto bad = scenedata::checkDataRoot(root.string());
  ASSERT_FALSE(bad.errors.empty());
  // The layer file's error has to come first, ahead of anything reported for the scene.
  EXPECT_NE(bad.errors[0].file.find("layers.json"), std::string::npos);
  EXPECT_NE(bad.errors[0].reason.find("0 to 31"), std::string::npos) << bad.errors[0].text();
  Physics::setLayerConfig(saved);
  fs::remove_all(root);
}

}  // namespace
}  // namespace sky::test
