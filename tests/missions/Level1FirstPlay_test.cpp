// Story level 1 won the way a first-time player would: close the mission box, walk towards the arrow and
// tap the fist button near the ice monsters. Input only, through the real headless runner, with hero 1.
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

const std::string kScript = std::string(SKY_SOURCE_DIR) + "/tests/scripts/level1_first_play.json";

TEST(Level1FirstPlay, WalkingToTheArrowAndTappingTheFistWinsWithMostOfTheTimeLeft) {
  std::ifstream in(kScript);
  const json script = json::parse(in);
  for (auto& step : script["steps"])
    for (auto& [key, value] : step.items())
      EXPECT_TRUE((std::set<std::string>{"at", "for", "value", "axis", "press", "click", "dump"}.count(key))) << key;

  fs::path dir = fs::temp_directory_path() / ("skylash-level1-first-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  seedNavigationCache(dir / "home");
  auto r = runSkylash({"--headless", "--scene", "GamePlay", "--mode", "2", "--level", "1", "--hero", "1", "--seconds",
                       "14", "--seed", "5", "--data-dir", (dir / "home").string(), "--script", kScript},
                      dir, {{"SKY_LOG_QUIET", "1"}});
  ASSERT_EQ(r.code, 0) << r.err;
  RunnerDump done;
  ASSERT_TRUE(loadDump(dir / "done.json", done));
  EXPECT_EQ(done.constant("enemyDeadCount"), 2);
  EXPECT_EQ(done.constant("isLevelComplete"), true);
  EXPECT_EQ(done.constant("isDead"), false);
  EXPECT_TRUE(done.shown("Panels/LevelCompletePanel"));
  double completedAt = -1;
  for (auto& l : done.d["log"])
    if (l["text"] == "Level Complete") completedAt = l["time"];
  EXPECT_GT(completedAt, 0);
  EXPECT_LT(completedAt, 13.5);  // of the level's 120 s
  // The level's 200 coins and the two coin pick-ups on the way (23 to 77 each).
  EXPECT_GE(done.setting("currency"), 200 + 2 * 23);
  EXPECT_LE(done.setting("currency"), 200 + 2 * 77);
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace sky::test
