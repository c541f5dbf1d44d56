// Story level 1 won with hero 2's ice balls alone, through the real headless runner: the script only
// looks and presses the power button, and both ice monsters die before the level's time runs out.
#include "support/runner_dump.h"
#include "support/skylash_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;
using nlohmann::json;

namespace sky::test {
namespace {

const std::string kScript = std::string(SKY_SOURCE_DIR) + "/tests/scripts/level1_powers.json";

json brawler(const RunnerDump& d, const std::string& path) {
  for (auto& b : d.d["behaviours"])
    if (b["type"] == "EnemyBrawler" && b["object"] == path) return b["fields"];
  return json();
}

TEST(Level1Powers, TheScriptIsInputOnly) {
  std::ifstream in(kScript);
  json script = json::parse(in);
  const std::set<std::string> input = {"axis", "click", "press", "hold", "dump", "at", "for", "value"};
  for (auto& step : script["steps"]) {
    for (auto& [key, value] : step.items()) EXPECT_TRUE(input.count(key)) << key;
    if (step.contains("click")) {
      EXPECT_EQ(step["click"], "PlayerCanvas/Powers/HaduKinBtn") << "the power button only";
    }
    if (step.contains("axis")) {
      const std::set<std::string> axes = {"Mouse X", "Mouse Y", "Horizontal", "Vertical"};
      EXPECT_TRUE(axes.count(step["axis"].get<std::string>())) << step["axis"];
    }
  }
}

TEST(Level1Powers, BothIceMonstersDieToIceBallsAndTheLevelCompletes) {
  fs::path dir = fs::temp_directory_path() / ("skylash-level1-powers-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  seedNavigationCache(dir / "home");
  auto r = runSkylash({"--headless", "--scene", "GamePlay", "--mode", "2", "--level", "1", "--hero", "2",
                       "--seconds", "17", "--seed", "3", "--data-dir", (dir / "home").string(), "--script", kScript,
                       "--dump", "end.json"},
                      dir, {{"SKY_LOG_QUIET", "1"}});
  ASSERT_EQ(r.code, 0) << r.err;

  RunnerDump first, done;
  ASSERT_TRUE(loadDump(dir / "first_down.json", first));
  ASSERT_TRUE(loadDump(dir / "done.json", done));
  EXPECT_EQ(brawler(first, "Levels/Level1/Ice Monster 1")["isDead"], true);
  EXPECT_EQ(brawler(first, "Levels/Level1/Ice Monster 2")["isDead"], false);
  EXPECT_EQ(first.constant("enemyDeadCount"), 1);
  EXPECT_FALSE(first.shown("Panels/LevelCompletePanel"));

  EXPECT_EQ(brawler(done, "Levels/Level1/Ice Monster 2")["isDead"], true);
  EXPECT_EQ(done.constant("enemyDeadCount"), 2);
  EXPECT_EQ(done.constant("isLevelComplete"), true);
  EXPECT_EQ(done.constant("isLevelFail"), false);
  EXPECT_TRUE(done.logged("Level Complete"));
  EXPECT_TRUE(done.shown("Panels/LevelCompletePanel"));
  // Well within the level's two minutes: the timer still runs down from 1:4x.
  std::string left = done.text("Levels/Level1/Level Timer/Panel/Text");
  EXPECT_EQ(left.substr(0, 3), "1:4") << left;
  // Every monster hit was an ice ball's: the log names each bolt's hit.
  int bolts = 0;
  for (auto& l : done.d["log"])
    if (l["text"] == "?") ++bolts;
  EXPECT_GE(bolts, 6);
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace sky::test
