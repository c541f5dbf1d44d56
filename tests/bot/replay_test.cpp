// --record and --replay through the real binary: a replay ends with the recorded play's dump, the
// recorded winning play of every level still plays as it was recorded, a change to a level is reported
// at the first frame where the plays part, and broken replay files are refused with a reason.
#include "bot_runs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <regex>

namespace sky::test {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

// Per frame, the changes of a recording as (path, hash) pairs.
std::map<long long, std::vector<std::pair<std::string, uint64_t>>> checksOf(const json& replay) {
  std::map<long long, std::vector<std::pair<std::string, uint64_t>>> out;
  for (auto& f : replay["check"]) {
    auto& list = out[f[0].get<long long>()];
    for (size_t i = 1; i + 1 < f.size(); i += 2)
      list.push_back({replay["names"][f[i].get<size_t>()].get<std::string>(), f[i + 1].get<uint64_t>()});
  }
  return out;
}

// The first frame at which two recordings' fingerprints differ, or 0.
long long firstDifference(const json& a, const json& b) {
  auto ca = checksOf(a), cb = checksOf(b);
  const long long frames = std::max(a["frames"].get<long long>(), b["frames"].get<long long>());
  for (long long f = 1; f <= frames; ++f) {
    auto ia = ca.find(f), ib = cb.find(f);
    const bool ea = ia == ca.end(), eb = ib == cb.end();
    if (ea != eb || (!ea && ia->second != ib->second)) return f;
  }
  return 0;
}

std::vector<std::string> recordedLevels() {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(fs::path(SKY_SOURCE_DIR) / "tests/replays", ec))
    if (e.path().extension() == ".replay") out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Replay, ARecordedPlayEndsWithTheSameDumpWhenReplayed) {
  const auto dir = scratchFolder("replay-same");
  BotRun rec = runInScratch(dir, {"--headless", "--autoplay", "--level", "1", "--hero", "2", "--seed", "5",
                                  "--seconds", "6", "--record", "play.replay"});
  ASSERT_EQ(rec.result.code, 0) << rec.result.err;
  fs::rename(dir / "end.json", dir / "recorded.json");
  const json replay = readJson(dir / "play.replay");
  ASSERT_FALSE(replay.is_discarded());
  EXPECT_EQ(replay["level"], 1);
  EXPECT_EQ(replay["hero"], 2);
  EXPECT_EQ(replay["seed"], 5);
  EXPECT_EQ(replay["fps"], 30);
  EXPECT_EQ(replay["frames"], 180);
  EXPECT_EQ(replay["dataHash"].get<std::string>().size(), 16u);
  EXPECT_GT(replay["input"].size(), 10u) << "the bot's sticks and keys";
  // Played back in a data folder of its own: the recorded settings, not whatever the folder holds.
  fs::remove_all(dir / "home");
  BotRun back = runInScratch(dir, {"--replay", "play.replay"});
  ASSERT_EQ(back.result.code, 0) << back.result.err;
  EXPECT_EQ(readFile(dir / "recorded.json"), readFile(dir / "end.json"));
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

class LevelReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(LevelReplay, StillPlaysAsRecordedAndWins) {
  const auto dir = scratchFolder("replay-" + GetParam());
  const fs::path file = fs::path(SKY_SOURCE_DIR) / "tests/replays" / (GetParam() + ".replay");
  BotRun r = runInScratch(dir, {"--replay", file.string()});
  // Other game data only warns: a data change that leaves the level's play alone keeps its replay; one that
  // alters it parts the play (exit 3) and the replay is recorded again (docs/runner.md).
  EXPECT_EQ(r.result.code, 0) << "record it again if the change was meant: " << r.result.err;
  ASSERT_TRUE(r.dumped);
  EXPECT_EQ(r.dump.constant("isLevelComplete"), true);
  EXPECT_EQ(r.dump.constant("isLevelFail"), false);
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

// The replays are recorded once the levels are final; until then there may be none.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LevelReplay);
INSTANTIATE_TEST_SUITE_P(Recorded, LevelReplay, ::testing::ValuesIn(recordedLevels()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// Level 1's first brawler given more health: the plays are the same until an ice ball first hits it.
bool toughenFirstBrawler(const fs::path& scene) {
  std::ifstream in(scene);
  ordered_json s = ordered_json::parse(in, nullptr, false);
  if (s.is_discarded()) return false;
  for (auto& root : s["objects"]) {
    if (root.value("name", "") != "Levels") continue;
    for (auto& level : root["children"]) {
      if (level.value("name", "") != "Level1") continue;
      for (auto& child : level["children"]) {
        const std::string t = child.value("template", "");
        if (t != "IceMonster" && t != "Brawler" && t != "Orc" && t != "Punk") continue;
        child["overrides"][""]["EnemyBrawler"]["currentHealth"] = 300;
        std::ofstream out(scene, std::ios::trunc);
        out << s.dump(1);
        return static_cast<bool>(out);
      }
    }
  }
  return false;
}

TEST(Replay, AChangeToALevelIsReportedAtTheFirstFrameWherePlayDiffers) {
  const auto dir = scratchFolder("replay-parts");
  const std::vector<std::string> play = {"--headless", "--autoplay", "--level", "1", "--hero", "2", "--seed", "1",
                                         "--seconds", "12"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> a = play;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  BotRun before = runInScratch(dir, with({"--record", "before.replay"}));
  ASSERT_EQ(before.result.code, 0) << before.result.err;
  // The same game with a level changed.
  fs::copy(fs::path(SKY_SOURCE_DIR) / "data", dir / "data", fs::copy_options::recursive);
  ASSERT_TRUE(toughenFirstBrawler(dir / "data/scenes/GamePlay.json"));
  freshHome(dir);
  BotRun after = runInScratch(dir, with({"--record", "after.replay", "--data-root", (dir / "data").string()}));
  ASSERT_EQ(after.result.code, 0) << after.result.err;
  const long long parts = firstDifference(readJson(dir / "before.replay"), readJson(dir / "after.replay"));
  ASSERT_GT(parts, 1) << "the change shows only once an ice ball hits";

  BotRun back = runInScratch(dir, {"--replay", "before.replay", "--data-root", (dir / "data").string()});
  EXPECT_EQ(back.result.code, 3) << back.result.err;
  EXPECT_NE(back.result.err.find("was recorded with other game data"), std::string::npos) << back.result.err;
  std::smatch m;
  const std::string err = back.result.err;
  ASSERT_TRUE(std::regex_search(err, m, std::regex("parts from the recording at frame ([0-9]+) .*'([^']+)'")))
      << err;
  EXPECT_EQ(std::stoll(m[1].str()), parts) << err;
  // A level 1 object, or the objective arrow, which turns to the next monster standing as soon as one falls.
  EXPECT_TRUE(m[2].str().rfind("Levels/Level1/", 0) == 0 || m[2].str() == "MainCamera/Arrow")
      << "a level 1 object: " << err;
  // Played back on the data it was recorded with, it does not part.
  freshHome(dir);
  BotRun same = runInScratch(dir, {"--replay", "before.replay"});
  EXPECT_EQ(same.result.code, 0) << same.result.err;
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

TEST(Replay, BrokenFilesAndClashingOptionsAreRefusedWithAReason) {
  const auto dir = scratchFolder("replay-bad");
  const json good = {{"replay", 1}, {"scene", "GamePlay"}, {"mode", 2}, {"level", 1}, {"hero", 1}, {"power", 1},
                     {"car", 1}, {"seed", 1}, {"fps", 30}, {"frames", 3}, {"input", json::array()},
                     {"names", json::array()}, {"check", json::array()}};
  struct Case {
    std::string text;
    std::string says;
  };
  auto edit = [&](const char* key, json v) {
    json j = good;
    j[key] = v;
    return j.dump();
  };
  const std::vector<Case> cases = {
      {"{not json", "not JSON"},
      {json({{"replay", 2}}).dump(), "/replay: not a replay"},
      {edit("level", 14), "/level: 14 is not from 0 to 13"},
      {edit("input", json::array({json::array({1, "k"})})), "/input/0: not an input event"},
      {edit("input", json::array({json::array({2, "k", "T", 1}), json::array({1, "k", "T", 0})})),
       "/input/1: frames must rise"},
      {edit("check", json::array({json::array({1, 0, 5})})), "/check/0: no name 0"},
      {edit("fps", 0), "/dt: expected one frame time per frame"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const fs::path file = dir / ("bad" + std::to_string(i) + ".replay");
    std::ofstream(file) << cases[i].text;
    auto r = runSkylash({"--replay", file.string()}, dir, {{"SKY_LOG_QUIET", "1"}});
    EXPECT_EQ(r.code, 2) << cases[i].text;
    EXPECT_NE(r.err.find(cases[i].says), std::string::npos) << cases[i].text << "\n" << r.err;
  }
  std::ofstream(dir / "good.replay") << good.dump();
  for (const char* opt : {"--level", "--seed", "--seconds"}) {
    auto r = runSkylash({"--replay", (dir / "good.replay").string(), opt, "2"}, dir, {{"SKY_LOG_QUIET", "1"}});
    EXPECT_EQ(r.code, 2) << opt;
    EXPECT_NE(r.err.find(std::string(opt) + " does nothing with --replay"), std::string::npos) << r.err;
  }
  auto both = runSkylash({"--headless", "--autoplay", "--script", (dir / "good.replay").string()}, dir);
  EXPECT_EQ(both.code, 2);
  EXPECT_NE(both.err.find("--script and --autoplay"), std::string::npos) << both.err;
  // A recording cannot repeat a script's clicks.
  std::ofstream(dir / "click.json") << R"({"steps": [{"at": 0, "click": "Canvas/Play"}]})";
  auto click = runSkylash({"--headless", "--script", (dir / "click.json").string(), "--record", "x.replay"}, dir);
  EXPECT_EQ(click.code, 2);
  EXPECT_NE(click.err.find("a click step is not input"), std::string::npos) << click.err;
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace sky::test
