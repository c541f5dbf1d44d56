// A new player's first session through the real binary, driven by menu presses only
// (tests/scripts/first_session.json), with the state looked at along the way.
#include "support/runner_dump.h"
#include "support/skylash_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using nlohmann::json;
using Dump = sky::test::RunnerDump;

namespace {

// Tests running in one process share the same folder path, since its name carries just the process
// id, so it has to be emptied between them.
class FirstSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("skylash-first-session-" + std::to_string(::getpid()));
    // A failed test leaves its folder behind. Without this removal the next launch would find old
    // player data and no longer count as a first one.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // After a failure the script, the dumps and the player data stay on disk to be looked at.
    if (!HasFailure()) fs::remove_all(dir_);
  }
  // A dump that can't be loaded is a non-fatal failure: the caller still gets a default Dump and
  // its later expectations run on it. ASSERT_* would not compile here, because the function
  // returns a value.
  Dump at(const char* name) {
    Dump d;
    if (!sky::test::loadDump(dir_ / name, d)) ADD_FAILURE() << "no dump " << name;
    return d;
  }
  fs::path dir_;
};

TEST_F(FirstSessionTest, PrivacyMenusACarALevelPauseSettingsAndHomeWithPressesOnly) {
  json script = json::parse(sky::test::readFile(fs::path(SKY_SOURCE_DIR) / "tests/scripts/first_session.json"));
  // This check has to come before the dump steps are added below, as those have no "press" key.
  for (auto& step : script["steps"]) ASSERT_TRUE(step.contains("press")) << step.dump();  // input steps only
  // Where to look, between the presses.
  const std::pair<double, const char*> looks[] = {
      {1.0, "accepted.json"}, {1.3, "claimed.json"},   {5.0, "levels.json"},   {6.3, "cars.json"},
      {7.3, "chosen.json"},   {7.9, "locked.json"},    {8.3, "unlocked.json"}, {13.0, "playing.json"},
      {16.3, "paused.json"},  {17.3, "settings.json"}, {17.8, "back.json"}};
  // The nested pairs become one JSON object, such as {"at": 1.0, "dump": "accepted.json"}. They
  // are appended after the presses, so the array isn't sorted by time and the "at" values alone
  // say when a step is due.
  for (auto& [t, name] : looks) script["steps"].push_back({{"at", t}, {"dump", name}});
  // The unnamed stream is destroyed at the end of this statement, so the script is flushed and
  // closed before the game starts.
  std::ofstream(dir_ / "script.json") << script.dump(1);

  // Empty player data: the first launch of the game.
  auto r = sky::test::runSkylash({"--headless", "--seconds", "20", "--data-dir", (dir_ / "home").string(), "--script",
                                  "script.json", "--dump", "end.json"},
                                 dir_, {{"SKY_LOG_QUIET", "1"}});
  ASSERT_EQ(r.code, 0) << r.err;

  Dump d = at("accepted.json");
  EXPECT_EQ(d.d["scene"], "MainMenu");
  EXPECT_EQ(d.setting("privacy"), 1);
  EXPECT_FALSE(d.shown("Canvas/PrivacyPanel"));
  EXPECT_TRUE(d.shown("Canvas/DailyReward"));
  EXPECT_EQ(d.setting("unlockedLevels"), 1);

  d = at("claimed.json");
  // The balance is the first day's reward alone.
  EXPECT_EQ(d.setting("currency"), 100);
  EXPECT_FALSE(d.shown("Canvas/DailyReward"));
  EXPECT_TRUE(d.shown("Canvas/MainPanel"));
  d = at("levels.json");
  EXPECT_EQ(d.d["scene"], "LevelSelection");
  EXPECT_EQ(d.constant("activeMode"), 2);
  // With unlockedLevels at 1, Level2 is the first one that still shows a lock.
  EXPECT_FALSE(d.shown("Canvas/Levels/Level1/Lock"));
  EXPECT_TRUE(d.shown("Canvas/Levels/Level2/Lock"));

  EXPECT_EQ(at("cars.json").d["scene"], "VehicleSelection");
  d = at("chosen.json");
  EXPECT_EQ(d.d["scene"], "LevelSelection");
  EXPECT_EQ(d.constant("activeCar"), 2);

  d = at("locked.json");
  EXPECT_TRUE(d.shown("Canvas/LockedPanel"));
  // Pressing the locked level opened the panel but did not make that level the active one.
  EXPECT_EQ(d.constant("activeLevel"), 1);
  EXPECT_FALSE(at("unlocked.json").shown("Canvas/LockedPanel"));

  d = at("playing.json");
  EXPECT_EQ(d.d["scene"], "GamePlay");
  EXPECT_EQ(d.constant("activeLevel"), 1);
  EXPECT_TRUE(d.shown("Levels/Level1"));
  EXPECT_EQ(d.d["timeScale"], 1.0);

  d = at("paused.json");
  EXPECT_TRUE(d.shown("Panels/PausePanel"));
  // The game stands still here, yet the dumps at 17.3 and 17.8 are still written: the script's
  // clock doesn't follow timeScale.
  EXPECT_EQ(d.d["timeScale"], 0.0);
  EXPECT_TRUE(at("settings.json").shown("SettingsCanvas/Settings"));
  d = at("back.json");
  EXPECT_FALSE(d.shown("SettingsCanvas/Settings"));
  // Closing the settings leads back to the pause menu, not into the running game.
  EXPECT_TRUE(d.shown("Panels/PausePanel"));

  d = at("end.json");
  EXPECT_EQ(d.d["scene"], "MainMenu");
  // Leaving from the pause menu must put the time scale back from 0 to 1.
  EXPECT_EQ(d.d["timeScale"], 1.0);
  EXPECT_FALSE(d.shown("Canvas/PrivacyPanel"));  // accepted before
  EXPECT_FALSE(d.shown("Canvas/DailyReward"));   // not a day later
  EXPECT_EQ(d.setting("currency"), 100);
}

}  // namespace

namespace {

// Days count as full 24 hours, not as calendar dates: from 31 January 22:00, 21:00 on 1 February
// is another date but gives "days: 0", and 22:00 gives "days: 1".
TEST_F(FirstSessionTest, TheCommandLineClockReplaysAPlayersDays) {
  // Claim on the first day, leave; come back 23 h later (nothing), then 24 h later (day 2).
  std::ofstream(dir_ / "claim.json") << R"({"steps": [{"at": 0.5, "click": "Canvas/PrivacyPanel/Card/Accept"},
      {"at": 0.7, "click": "Canvas/DailyReward/Card/Claim"}, {"at": 0.9, "click": "Canvas/MainPanel/Levels"}]})";
  // The runs are separate processes, so the claim reaches the later ones through this shared data
  // folder alone.
  const std::string home = (dir_ / "home").string();
  auto run = [&](const char* now, const char* script) {
    // The 1.5 seconds leave room for the last click of claim.json at 0.9. Each run overwrites
    // end.json, so it is read before the next run starts.
    std::vector<std::string> args = {"--headless", "--seconds", "1.5", "--data-dir", home, "--now", now, "--dump", "end.json"};
    if (script) args.insert(args.end(), {"--script", script});
    auto r = sky::test::runSkylash(args, dir_, {{"SKY_LOG_QUIET", "1"}});
    EXPECT_EQ(r.code, 0) << r.err;
    return at("end.json");
  };
  Dump d = run("2026-01-31T22:00", "claim.json");
  EXPECT_EQ(d.setting("currency"), 100);
  d = run("2026-02-01T21:00", nullptr);
  EXPECT_FALSE(d.shown("Canvas/DailyReward"));
  EXPECT_TRUE(d.logged("days: 0"));
  d = run("2026-02-01T22:00", nullptr);
  EXPECT_TRUE(d.shown("Canvas/DailyReward"));
  EXPECT_TRUE(d.logged("days: 1"));
  EXPECT_FALSE(d.shown("Canvas/DailyReward/Card/Day2/Cover"));
}

TEST_F(FirstSessionTest, AWrongClockIsAClearErrorAndThePlainRunStartsAtTheMainMenu) {
  // A day the calendar doesn't have, a word that is no date, and a space where the "T" belongs.
  for (const char* bad : {"2026-02-30T10:00", "yesterday", "2026-01-01 10:00"}) {
    auto r = sky::test::runSkylash({"--headless", "--now", bad}, dir_);
    EXPECT_EQ(r.code, 2) << bad;
    EXPECT_NE(r.err.find("skylash: --now: '"), std::string::npos) << r.err;
  }
  auto r = sky::test::runSkylash({"--headless", "--seconds", "0.5", "--data-dir", (dir_ / "home").string(), "--dump",
                                  "end.json"},
                                 dir_, {{"SKY_LOG_QUIET", "1"}});
  ASSERT_EQ(r.code, 0) << r.err;
  Dump d = at("end.json");
  EXPECT_EQ(d.d["scene"], "MainMenu");
  EXPECT_TRUE(d.shown("Canvas/PrivacyPanel"));
  EXPECT_TRUE(d.d["analytics"].empty());  // nothing recorded before the player answers
}

}  // namespace
