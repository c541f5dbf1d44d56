// The rope in a whole level through the real headless runner: story level 3, from the start point to
// the Shanti Building's roof with input steps only (tests/scripts/rope_to_shanti_roof.json).
#include <gtest/gtest.h>
#include "support/runner_dump.h"
#include "support/skylash_process.h"
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using sky::test::readFile;

class RopeScenario : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = sky::test::scratchFolder("rope"); }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // Runs the game headless with the script (no shell: fork and exec); the exit code.
  int run(const std::vector<std::string>& options) {
    std::vector<std::string> all = {"--headless"};
    all.insert(all.end(), options.begin(), options.end());
    auto r = sky::test::runSkylash(all, dir_, {{"SKY_LOG_QUIET", "1"}});
    int code = r.code;
    if (code != 0) ADD_FAILURE() << "skylash exited " << code << ": " << r.err;
    return code;
  }

  using Dump = sky::test::RunnerDump;

  Dump dump(const std::string& name) {
    Dump out;
    if (!sky::test::loadDump(dir_ / name, out)) ADD_FAILURE() << "no dump " << name;
    return out;
  }

  fs::path dir_;
};

TEST_F(RopeScenario, RopeToTheShantiRoofFromInputAlone) {
  // The script holds no "move" or "set" step: the hero gets there by the controls.
  json script = json::parse(readFile(std::string(SKY_SOURCE_DIR) + "/tests/scripts/rope_to_shanti_roof.json"));
  for (auto& step : script["steps"]) {
    EXPECT_FALSE(step.contains("move"));
    EXPECT_FALSE(step.contains("set"));
    EXPECT_FALSE(step.contains("call"));
  }
  ASSERT_EQ(run({"--scene", "GamePlay", "--mode", "2", "--level", "3", "--seconds", "40", "--seed", "1",
                 "--data-dir", (dir_ / "home").string(), "--dump", "end.json", "--script",
                 std::string(SKY_SOURCE_DIR) + "/tests/scripts/rope_to_shanti_roof.json"}),
            0);

  // The rope shot under the crosshair hit the Shanti Building's wall.
  Dump shot = dump("shot.json");
  EXPECT_TRUE(shot.fields("GrapplingHook")["isSwinging"].get<bool>());
  json roofPlace = shot.position("City/Shanti Building/Shanti Roof");
  ASSERT_TRUE(roofPlace.is_array());
  const float roofX = roofPlace[0], roofY = roofPlace[1], roofZ = roofPlace[2];
  json loc = shot.fields("GrapplingHook")["loc"];
  EXPECT_LT(std::abs(loc[0].get<float>() - roofX), 18.5f);
  EXPECT_LT(std::abs(loc[2].get<float>() - roofZ), 18.5f);
  EXPECT_GT(loc[1].get<float>(), 5.0f);

  // Flying along it, then clinging to the wall, then crawling up.
  EXPECT_TRUE(dump("flight.json").fields("GrapplingHook")["isFlying"].get<bool>());
  Dump wall = dump("wall.json");
  EXPECT_TRUE(wall.fields("GrapplingHook")["flyCheck"].get<bool>());
  Dump crawl = dump("crawl.json");
  EXPECT_TRUE(crawl.fields("GrapplingHook")["flyCheck"].get<bool>());
  EXPECT_GT(crawl.position("Player")[1].get<float>(), wall.position("Player")[1].get<float>() + 20);

  // On the roof, standing: off the wall, at the roof's height inside its edges, and still there 2 s later.
  Dump roof = dump("roof.json"), end = dump("end.json");
  for (const Dump* d : {&roof, &end}) {
    json p = d->position("Player");
    ASSERT_TRUE(p.is_array());
    EXPECT_NEAR(p[1].get<float>(), roofY, 0.15f);
    EXPECT_LT(std::abs(p[0].get<float>() - roofX), 17.7f);
    EXPECT_LT(std::abs(p[2].get<float>() - roofZ), 17.7f);
    EXPECT_FALSE(d->fields("GrapplingHook")["flyCheck"].get<bool>());
    EXPECT_FALSE(d->fields("GrapplingHook")["isFlying"].get<bool>());
  }
  EXPECT_NEAR(roof.position("Player")[1].get<float>(), end.position("Player")[1].get<float>(), 0.02f);
  EXPECT_FALSE(end.d["gameConstants"]["isLevelFail"].get<bool>());
}

}  // namespace
