// Every way each story level can be lost, played through the real headless runner: the clock running out,
// the hero's death and the level's own hazard (the burning patches the rescued civilian must not be
// carried through, the pond outside the city). Each run is a few seconds: the clock is set near its end,
// the hero is hurt past his health, or he is taken to the hazard and steps in.
#include "support/runner_dump.h"
#include "support/skylash_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using nlohmann::json;

namespace sky::test {
namespace {

struct FailRoute {
  int level;
  std::string route;  // "clock", "death" or the hazard's object below the level
  json steps;         // what the runner does before the failure shows
};

// Names the route in test listings (gtest would print the raw bytes).
void PrintTo(const FailRoute& r, std::ostream* os) { *os << "level " << r.level << ", " << r.route; }

std::string levelPath(int level) { return "Levels/Level" + std::to_string(level); }

// A hazard route: the hero picks the civilian up first when `pickUp` is given, is put beside the hazard
// (still playing there) and then inside it.
FailRoute hazard(int level, const char* object, json pickUp, json beside, json inside) {
  json steps = json::array();
  if (!pickUp.is_null()) steps.push_back({{"at", 1.0}, {"move", "Player"}, {"to", pickUp}});
  steps.push_back({{"at", 1.5}, {"move", "Player"}, {"to", beside}});
  steps.push_back({{"at", 1.6}, {"dump", "before.json"}});
  steps.push_back({{"at", 1.7}, {"move", "Player"}, {"to", inside}});
  return {level, object, steps};
}

std::vector<FailRoute> routes() {
  std::vector<FailRoute> out;
  for (int level = 1; level <= 13; ++level) {
    out.push_back({level, "clock",
                   json::array({json{{"at", 0.5}, {"dump", "before.json"}},
                                json{{"at", 0.6}, {"set", {{levelPath(level) + "/Level Timer:Timer.timeLeft", 1.5}}}}})});
    out.push_back({level, "death",
                   json::array({json{{"at", 0.5}, {"dump", "before.json"}},
                                json{{"at", 0.6}, {"call", "Player:ThirdPersonController.TakeDamage"}, {"arg", 1000}}})});
  }
  out.push_back(hazard(2, "Fire 3", {-220, 0, 64.8}, {-229, 0, 64.5}, {-236, 0, 64.5}));
  out.push_back(hazard(2, "Fire 1", {-220, 0, 64.8}, {-224, 0, 65}, {-226, 0, 70.5}));
  out.push_back(hazard(5, "Fire 1", {168.6, 0, -221.5}, {169, 0, -214}, {166, 0, -210}));
  out.push_back(hazard(9, "Fire 3", {609, 0, 84}, {614, 0, 80}, {622, 0, 80}));
  out.push_back(hazard(6, "Pond", nullptr, {14, 0, -622}, {24, 0, -622}));
  return out;
}

class LevelFailure : public ::testing::TestWithParam<FailRoute> {};

TEST_P(LevelFailure, TheLevelIsLostThisWayAndOnlyThisWay) {
  const FailRoute& r = GetParam();
  fs::path dir = fs::temp_directory_path() /
                 ("skylash-fail-" + std::to_string(::getpid()) + "-" + std::to_string(r.level) + "-" + r.route);
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  seedNavigationCache(dir / "home");
  std::ofstream(dir / "script.json") << json{{"steps", r.steps}}.dump(1);
  const bool clock = r.route == "clock", death = r.route == "death";
  auto run = runSkylash({"--headless", "--scene", "GamePlay", "--mode", "2", "--level", std::to_string(r.level), "--seconds",
                         "3.3", "--seed", "3", "--data-dir", (dir / "home").string(), "--script",
                         (dir / "script.json").string(), "--dump", "end.json"},
                        dir, {{"SKY_LOG_QUIET", "1"}});
  ASSERT_EQ(run.code, 0) << run.err;
  RunnerDump before, end;
  ASSERT_TRUE(loadDump(dir / "before.json", before));
  ASSERT_TRUE(loadDump(dir / "end.json", end));

  EXPECT_EQ(before.constant("isDead"), false) << "still playing before the failure";
  EXPECT_FALSE(before.logged("Game Over"));
  EXPECT_EQ(end.constant("isDead"), true);
  EXPECT_TRUE(end.logged("Game Over"));
  EXPECT_EQ(end.constant("isLevelComplete"), false);
  EXPECT_TRUE(end.shown("FailCamera")) << "the failure sequence runs";
  const std::string level = levelPath(r.level);
  if (clock) {
    EXPECT_EQ(end.text(level + "/Level Timer/Panel/Text"), "0:00");
  } else if (death) {
    EXPECT_EQ(end.constant("isLevelFail"), true);
  } else {
    // The hazard's own point fired (and is disarmed), and nothing else ended the play.
    bool fired = false;
    for (auto& b : end.d["behaviours"])
      if (b["type"] == "DestinationPoint" && b["object"] == level + "/" + r.route) fired = b["fields"]["oneTimeCheck"];
    EXPECT_TRUE(fired) << r.route;
    EXPECT_EQ(end.constant("isLevelFail"), false) << "not by the hero's death";
  }
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelFailure, ::testing::ValuesIn(routes()),
                         [](const ::testing::TestParamInfo<FailRoute>& p) {
                           std::string name = "Level" + std::to_string(p.param.level) + "_";
                           for (char c : p.param.route) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
}  // namespace sky::test
