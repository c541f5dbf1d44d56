// Story level 1 played to the end through the real headless runner: hero 2 throws ice balls at the two
// ice monsters by input alone, and the level completes well within its time limit.
#include "support/runner_dump.h"
#include "support/skylash_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Judges the level from outside: the runner is started with a fixed seed and a script, and only
// its exit code and the state it dumps are checked. The first test guards what the second relies
// on, that each scripted step is an input or a dump request. The path starts at the source tree,
// so the current directory does not matter.
const fs::path kScript = fs::path(SKY_SOURCE_DIR) / "tests/scripts/level1_powers.json";

TEST(Level1PowersTest, TheScriptIsInputOnly) {
  std::ifstream in(kScript);
  nlohmann::json script = nlohmann::json::parse(in);
  for (const auto& step : script["steps"]) {
    bool input = step.contains("click") || step.contains("axis") || step.contains("press") ||
                 step.contains("hold") || step.contains("dump");
    EXPECT_TRUE(input) << step.dump();
  }
}

TEST(Level1PowersTest, HeroTwoKillsBothIceMonstersWithHisPowerAndTheLevelCompletes) {
  fs::path dir = fs::temp_directory_path() / ("skylash-level1-powers-" + std::to_string(::getpid()));
  // Process ids are reused, so a directory left by an earlier run could otherwise supply an old
  // end.json.
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  auto r = sky::test::runSkylash({"--headless", "--scene", "GamePlay", "--mode", "2", "--level", "1", "--hero", "2",
                                  "--seed", "3", "--seconds", "24.5", "--data-dir", (dir / "home").string(),
                                  "--script", kScript.string()},
                                 dir, {{"SKY_LOG_QUIET", "1"}});
  ASSERT_EQ(r.code, 0) << r.err;
  sky::test::RunnerDump end;
  ASSERT_TRUE(sky::test::loadDump(dir / "end.json", end));
  EXPECT_EQ(end.constant("enemyDeadCount"), 2);
  EXPECT_EQ(end.constant("isLevelComplete"), true);
  EXPECT_EQ(end.constant("isLevelFail"), false);
  EXPECT_TRUE(end.logged("Level Complete"));
  EXPECT_TRUE(end.logged("gameobject: Ice Monster 1"));
  EXPECT_TRUE(end.logged("gameobject: Ice Monster 2"));
  EXPECT_TRUE(end.shown("Panels/LevelCompletePanel"));
  EXPECT_EQ(end.setting("currency"), 200);
  // A failed run keeps its directory for inspection; a failed ASSERT returns before this line and
  // keeps it too.
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
