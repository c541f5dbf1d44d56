// The player bot wins each finished story level through the real binary, by input alone, within the
// level's time limit, for three seeds.
#include "bot_runs.h"
#include "state/Timer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace sky::test {
namespace {

struct LevelCase {
  int level;
  int hero;  // the hero the bot plays it with
  int seed;
};

// Every story level, each with three seeds. The hero is one whose power beats the level's enemies: hero 1's
// is a close-range power that only brawlers feel, and hero 3's fire falls a step ahead of him, too short
// for the robots and gangsters the bot keeps its distance from. The seeds are ones whose bots start on
// different frames: seed 3's starts on seed 1's frame and, in a level where no enemy makes its other
// choices count, gave the very same input.
std::vector<LevelCase> cases() {
  std::vector<LevelCase> out;
  const std::pair<int, int> levels[] = {{1, 1}, {2, 1},  {3, 1},  {4, 1},  {5, 1},  {6, 3}, {7, 1},
                                        {8, 2}, {9, 1}, {10, 2}, {11, 2}, {12, 4}, {13, 4}};
  for (auto [level, hero] : levels)
    for (int seed : {1, 2, 4}) out.push_back({level, hero, seed});
  return out;
}

class Autoplay : public ::testing::TestWithParam<LevelCase> {};

TEST_P(Autoplay, WinsTheLevelWithinItsTimeLimit) {
  const LevelCase c = GetParam();
  const float limit = Timer::levelLimit(c.level);
  const std::string name = "autoplay-" + std::to_string(c.level) + "-" + std::to_string(c.seed);
  const auto dir = scratchFolder(name);
  BotRun r = runInScratch(dir, {"--headless", "--autoplay", "--level", std::to_string(c.level), "--hero",
                                std::to_string(c.hero), "--seed", std::to_string(c.seed), "--seconds",
                                std::to_string(static_cast<int>(limit) + 10)});
  ASSERT_EQ(r.result.code, 0) << r.result.err;
  ASSERT_TRUE(r.dumped);
  EXPECT_EQ(r.dump.constant("isLevelComplete"), true);
  EXPECT_EQ(r.dump.constant("isLevelFail"), false);
  const double won = r.loggedAt("Level Complete");
  EXPECT_GT(won, 0);
  EXPECT_LT(won, limit);
  // The run ends a second after the win instead of playing on to --seconds.
  EXPECT_LT(r.dump.d["unscaledTime"].get<double>(), won + 3);
  std::printf("level %d hero %d seed %d: won at %.2f s of %.0f\n", c.level, c.hero, c.seed, won, limit);
  RecordProperty("won_at_seconds", std::to_string(won));
  if (!::testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Levels, Autoplay, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<LevelCase>& i) {
                           return "Level" + std::to_string(i.param.level) + "Seed" + std::to_string(i.param.seed);
                         });

}  // namespace
}  // namespace sky::test
