// Whole plays of the "GamePlay" scene through the real headless runner: scripts from tests/scripts,
// dumps and the analytics log read back.
#include <gtest/gtest.h>
#include "support/runner_dump.h"
#include "support/skylash_process.h"
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Scripts are taken from the source tree by full path, while the dumps are given bare names and
// read back from the test's own folder.
const std::string kScripts = std::string(SKY_SOURCE_DIR) + "/tests/scripts/";

using sky::test::readFile;

using Dump = sky::test::RunnerDump;

// Each test first plays a run to its end in a child process and then checks the dumps that run
// left behind, so play has to come before dump or analyticsLog. Nothing is asked of a live world
// here: a state can be tested only if the run dumped it at that moment.
class GamePlayRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart, and the test name keeps the
    // tests of one program apart.
    dir_ = fs::temp_directory_path() / ("skylash-gameplay-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
  }
  void TearDown() override {
    // A failed test leaves its folder in place, so its dumps and log can still be read.
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // The city's navigation mesh is cached in the player's data folder; the runs of this build share one
  // copy of it so that only the first builds the mesh. It is put in place whole (a rename), and a cache
  // that does not fit is rebuilt by the game anyway.
  static fs::path sharedCache() { return fs::path(SKY_BINARY_DIR) / "gameplay-navcache"; }

  // Plays GamePlay with a script; `extra` adds options. Returns the exit code.
  int play(const std::string& script, double seconds, std::vector<std::string> extra) {
    std::error_code ec;
    // The shared folder's contents go into home, so its navmesh folder lands at home/navmesh.
    // Errors go into ec instead of being thrown, so a failed copy does not stop the test.
    if (fs::exists(sharedCache() / "navmesh"))
      fs::copy(sharedCache(), dir_ / "home", fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    int code = runSkylash(script, seconds, std::move(extra));
    if (!fs::exists(sharedCache()) && fs::exists(dir_ / "home" / "navmesh")) {
      // The staging folder carries the process id so that two processes never fill the same one.
      // It lies beside the shared cache, which lets the rename below move it in one step.
      fs::path staging = fs::path(SKY_BINARY_DIR) / ("gameplay-navcache-" + std::to_string(::getpid()));
      fs::create_directories(staging / "navmesh", ec);
      fs::copy(dir_ / "home" / "navmesh", staging / "navmesh", fs::copy_options::recursive, ec);
      // If another process has put its copy there first, the rename onto that filled folder fails,
      // ec is set and this staging copy is dropped.
      fs::rename(staging, sharedCache(), ec);
      if (ec) fs::remove_all(staging, ec);
    }
    return code;
  }
  // Puts the fixed options first, then the script, then the test's own. Every run is asked for
  // end.json, so a test without a script still has one dump to read.
  int runSkylash(const std::string& script, double seconds, std::vector<std::string> extra) {
    std::vector<std::string> all = {"--headless", "--scene", "GamePlay", "--seconds", std::to_string(seconds),
                                    "--data-dir", (dir_ / "home").string(), "--dump", "end.json", "--seed", "3"};
    if (!script.empty()) {
      all.push_back("--script");
      all.push_back(kScripts + script);
    }
    all.insert(all.end(), extra.begin(), extra.end());
    auto r = sky::test::runSkylash(all, dir_, {{"SKY_LOG_QUIET", "1"}});
    int code = r.code;
    // The failure carries the program's error output. ADD_FAILURE does not stop the test; that is
    // done by the caller's ASSERT_EQ on the returned code.
    if (code != 0) ADD_FAILURE() << "skylash exited " << code << ": " << r.err;
    return code;
  }
  Dump dump(const std::string& name) {
    Dump out;
    // A missing dump fails the test but still returns an empty Dump, so the checks after it go on
    // and may fail as well. The first message is the one to read.
    if (!sky::test::loadDump(dir_ / name, out)) ADD_FAILURE() << "no dump " << name;
    return out;
  }
  std::vector<json> analyticsLog() {
    std::vector<json> out;
    // One JSON record is parsed per line. A log that does not exist gives an empty list, while a
    // line that is not JSON throws.
    std::ifstream in(dir_ / "home" / "analytics.jsonl");
    std::string line;
    while (std::getline(in, line)) out.push_back(json::parse(line));
    return out;
  }
  // Uses elements 0 and 2 and leaves out the height, so a difference in ground level does not
  // count. For example [3, 9, 4] and [0, 0, 0] are 5 apart.
  static double dist2d(const json& a, const json& b) {
    return std::hypot(a[0].get<double>() - b[0].get<double>(), a[2].get<double>() - b[2].get<double>());
  }
  fs::path dir_;
};

// Four dumps follow one play: at the start, just before completion, just after it, and after the
// retry. The reward and the unlock must be absent in the second and present in the third.
TEST_F(GamePlayRunnerTest, Level1CompletesOneSecondAfterItsTargetAndRetryReplaysIt) {
  ASSERT_EQ(play("gameplay_level1_complete.json", 3.6, {"--mode", "2", "--level", "1"}), 0);
  Dump start = dump("start.json");
  EXPECT_TRUE(start.shown("Levels/Level1"));
  EXPECT_EQ(start.text("Panels/MissionDialog/Box/Text"), "Destroy Two Ice Monster Disturbing the Public!");
  EXPECT_EQ(start.text("Levels/Level1/Level Timer/Panel/Text"), "1:59");
  EXPECT_TRUE(start.shown("MainCamera/Arrow"));
  EXPECT_FALSE(start.shown("Canvas/Minimap"));
  EXPECT_TRUE(start.shown("PlayerCanvas/Powers/AirThrowBtn"));

  Dump before = dump("before.json");
  EXPECT_FALSE(before.shown("Panels/LevelCompletePanel"));
  EXPECT_EQ(before.setting("currency"), 0);
  Dump after = dump("after.json");
  EXPECT_TRUE(after.shown("Panels/LevelCompletePanel"));
  EXPECT_EQ(after.text("Panels/LevelCompletePanel/Card/Reward"), "Reward Given: 200 Coins!");
  EXPECT_EQ(after.setting("currency"), 200);
  EXPECT_EQ(after.setting("unlockedLevels"), 2);
  // The active level has already moved on to 2 while the completion panel is still showing.
  EXPECT_EQ(after.constant("activeLevel"), 2);
  EXPECT_TRUE(after.logged("Level Complete"));
  EXPECT_EQ(after.text("Canvas/Coins/Value"), "200");

  Dump retry = dump("retry.json");
  // Retry has to take the active level back from 2 to 1, but the unlocked level and the 200 coins
  // stay as earned.
  EXPECT_EQ(retry.constant("activeLevel"), 1);
  EXPECT_TRUE(retry.shown("Levels/Level1"));
  EXPECT_FALSE(retry.shown("Panels/LevelCompletePanel"));
  EXPECT_EQ(retry.setting("unlockedLevels"), 2);
  EXPECT_EQ(retry.setting("currency"), 200);
}

// The dumps step through the failure in order: game over with the main view still on, then the
// fail camera without a panel, then the panel. Each checks that the next stage has not come too
// early.
TEST_F(GamePlayRunnerTest, ADeathFailsWithTheFailCameraThenThePanelAndNothingAfter) {
  ASSERT_EQ(play("gameplay_death.json", 8.2, {"--mode", "2", "--level", "3"}), 0);
  Dump over = dump("gameover.json");
  EXPECT_EQ(over.constant("isDead"), true);
  EXPECT_TRUE(over.logged("Game Over"));
  EXPECT_FALSE(over.shown("FailCamera"));
  Dump cam = dump("failcam.json");
  EXPECT_TRUE(cam.shown("FailCamera"));
  EXPECT_FALSE(cam.shown("MainCamera"));
  EXPECT_FALSE(cam.shown("Panels/LevelFailPanel"));
  EXPECT_FALSE(dump("beforepanel.json").shown("Panels/LevelFailPanel"));
  Dump panel = dump("panel.json");
  EXPECT_TRUE(panel.shown("Panels/LevelFailPanel"));
  EXPECT_FALSE(panel.shown("Canvas/Crosshair"));
  Dump end = dump("end.json");
  EXPECT_FALSE(end.shown("Panels/LevelCompletePanel"));  // the first of failure and completion wins
  EXPECT_EQ(end.setting("currency"), 0);
}

TEST_F(GamePlayRunnerTest, FreeModeCompletionsPay300AndPlayGoesOn) {
  ASSERT_EQ(play("gameplay_free_mode.json", 5.8, {"--mode", "1", "--level", "0"}), 0);
  Dump first = dump("first.json");
  EXPECT_TRUE(first.shown("Panels/LevelCompletePanel"));
  EXPECT_EQ(first.text("Panels/LevelCompletePanel/Card/Reward"), "Reward Given: 300 Coins!");
  // In the free mode the completion panel offers neither the main menu nor a restart, because play
  // carries on in the same scene.
  EXPECT_FALSE(first.shown("Panels/LevelCompletePanel/Card/MainMenuBtn"));
  EXPECT_FALSE(first.shown("Panels/LevelCompletePanel/Card/RestartBtn"));
  EXPECT_EQ(first.setting("currency"), 300);
  EXPECT_EQ(first.constant("activeLevel"), 0);
  Dump continued = dump("continued.json");
  EXPECT_FALSE(continued.shown("Panels/LevelCompletePanel"));
  EXPECT_EQ(continued.d["scene"], "GamePlay");
  Dump second = dump("second.json");
  EXPECT_TRUE(second.shown("Panels/LevelCompletePanel"));
  // Two completions at 300 each, so the reward is paid again and not just once per scene.
  EXPECT_EQ(second.setting("currency"), 600);
  // The free mode set up its mission givers.
  int givers = 0;
  // Counts only root objects: the name must begin with MissionGiver and the path must hold no
  // slash, which leaves out whatever hangs below a giver.
  for (auto& [path, o] : second.objects)
    if (path.rfind("MissionGiver", 0) == 0 && path.find('/') == std::string::npos) ++givers;
  EXPECT_GE(givers, 7);
}

TEST_F(GamePlayRunnerTest, PauseStopsTheTimerAndTheWorld) {
  ASSERT_EQ(play("gameplay_pause.json", 6.2, {"--mode", "2", "--level", "1"}), 0);
  // Both dumps are taken during the same pause, so game time, the level timer's text and the
  // hero's position must be equal in the two.
  Dump a = dump("paused1.json"), b = dump("paused2.json");
  EXPECT_TRUE(a.shown("Panels/PausePanel"));
  EXPECT_EQ(a.d["timeScale"], 0.0);
  EXPECT_EQ(a.constant("pauseCheck"), true);
  EXPECT_DOUBLE_EQ(a.d["time"].get<double>(), b.d["time"].get<double>());
  EXPECT_EQ(a.text("Levels/Level1/Level Timer/Panel/Text"), b.text("Levels/Level1/Level Timer/Panel/Text"));
  EXPECT_EQ(a.object("Player")["position"], b.object("Player")["position"]);
  Dump resumed = dump("resumed.json");
  EXPECT_FALSE(resumed.shown("Panels/PausePanel"));
  EXPECT_EQ(resumed.d["timeScale"], 1.0);
  EXPECT_EQ(resumed.constant("pauseCheck"), true);  // still, for 0.4 s
  Dump later = dump("later.json");
  EXPECT_EQ(later.constant("pauseCheck"), false);
  // Measured from the second paused dump, so it shows that game time runs again after the resume.
  EXPECT_GT(later.d["time"].get<double>(), b.d["time"].get<double>() + 0.5);
}

TEST_F(GamePlayRunnerTest, TheRatePromptComesWithTheSecondCompletion) {
  ASSERT_EQ(play("gameplay_rate.json", 4.4, {"--mode", "2", "--level", "1"}), 0);
  EXPECT_FALSE(dump("first.json").shown("Panels/RateUsPanel"));
  Dump second = dump("second.json");
  EXPECT_TRUE(second.shown("Levels/Level2"));
  EXPECT_TRUE(second.shown("Panels/RateUsPanel"));
  EXPECT_EQ(second.setting("currency"), 600);  // 200 for level 1, 400 for level 2
  EXPECT_FALSE(dump("later.json").shown("Panels/RateUsPanel"));
}

TEST_F(GamePlayRunnerTest, Level7SetUp) {
  // No script is given, so the only dump is the one at the end of the half second.
  ASSERT_EQ(play("", 0.5, {"--mode", "2", "--level", "7"}), 0);
  Dump d = dump("end.json");
  // Compares with i == 7, so one check covers both sides: level 7 is shown and the other twelve
  // are not.
  for (int i = 1; i <= 13; ++i) EXPECT_EQ(d.shown("Levels/Level" + std::to_string(i)), i == 7) << i;
  EXPECT_LT(dist2d(d.object("Player")["position"], d.object("StartingPoints/Start7")["position"]), 0.5);
  EXPECT_EQ(d.text("Panels/MissionDialog/Box/Text"), "Defeat Five Orc Monsters Near Old Castle!");
  // The level stands at the Old Castle and its start point 48 m before it, across the road from its gate.
  EXPECT_LT(dist2d(d.object("Levels/Level7")["position"], d.named("Old Castle")["position"]), 0.01);
  EXPECT_NEAR(dist2d(d.object("StartingPoints/Start7")["position"], d.named("Old Castle")["position"]), 48, 0.1);
  EXPECT_EQ(d.text("Levels/Level7/Level Timer/Panel/Text"), "3:59");
}

TEST_F(GamePlayRunnerTest, FreeModeAfterAGameOverStartsAtTheHospital) {
  // The run starts in the story mode at level 3. By the time of the dump the mode must have become
  // 1 and the hero must stand at the hospital.
  ASSERT_EQ(play("gameplay_hospital.json", 2.6, {"--mode", "2", "--level", "3"}), 0);
  Dump d = dump("free.json");
  EXPECT_EQ(d.constant("activeMode"), 1);
  EXPECT_EQ(d.constant("isDead"), false);  // cleared by the new play
  EXPECT_LT(dist2d(d.object("Player")["position"], d.named("Hospital")["position"]), 0.5);
  EXPECT_TRUE(d.shown("Canvas/Minimap"));
}

TEST_F(GamePlayRunnerTest, TheRewardedSkipUnlocksTheNextLevel) {
  // Consent is given because the advert overlay is not even created without it, as the test of a
  // level started without consent shows.
  ASSERT_EQ(play("gameplay_skip.json", 11.5, {"--mode", "2", "--level", "4", "--consent", "yes"}), 0);
  Dump video = dump("video.json");
  EXPECT_TRUE(video.shown("AdOverlay/Fullscreen"));
  EXPECT_EQ(video.text("AdOverlay/Fullscreen/Card/Badge"), "Rewarded video");
  // The level is still 4 while the video plays. It becomes 5 with the reward, when the overlay is
  // still up, and not on closing.
  EXPECT_EQ(video.constant("activeLevel"), 4);
  Dump rewarded = dump("rewarded.json");
  EXPECT_EQ(rewarded.constant("activeLevel"), 5);
  EXPECT_EQ(rewarded.setting("unlockedLevels"), 5);
  EXPECT_EQ(rewarded.text("AdOverlay/Fullscreen/Card/Countdown"), "Reward earned!");
  auto events = rewarded.design();
  ASSERT_FALSE(events.empty());
  // The event names the level that was skipped, 4, and not the level 5 that is active by now.
  EXPECT_EQ(events.back(), "RewardedVideo:Highway:skipLevel:4");
  EXPECT_FALSE(dump("closed.json").shown("AdOverlay/Fullscreen"));
}

TEST_F(GamePlayRunnerTest, Level4EventsLandInTheAnalyticsLog) {
  ASSERT_EQ(play("gameplay_level4_analytics.json", 3.2, {"--mode", "2", "--level", "4", "--consent", "yes"}), 0);
  auto log = analyticsLog();
  std::vector<std::string> design;
  std::vector<json> others;
  std::string session;
  for (auto& l : log) {
    ASSERT_TRUE(l.contains("session"));
    // The first record sets the session id that all the others must share.
    if (session.empty()) session = l["session"];
    EXPECT_EQ(l["session"], session);
    // Design events are split from the rest, so the order is checked within each group but not
    // between the two.
    if (l["kind"] == "design") design.push_back(l["name"]);
    else others.push_back(l);
  }
  EXPECT_EQ(design, (std::vector<std::string>{"LevelStart:LevelMode:4", "LevelComplete:LevelMode:4",
                                              "GamePlay:MinutesPlayed:GreaterThanZero:1", "GameExitted:GamePlay:1"}));
  // An assertion, because the lines below index records 0 to 2.
  ASSERT_GE(others.size(), 3u);
  json start = json::parse(R"({"kind": "progression", "status": "start", "names": ["GamePlay", "LevelMode"], "score": 4})");
  // Time and session differ from run to run, so they are copied from the record itself. All other
  // fields must match exactly, and an extra field would fail the comparison.
  start["time"] = others[0]["time"];
  start["session"] = session;
  EXPECT_EQ(others[0], start);
  EXPECT_EQ(others[1]["kind"], "ad");
  EXPECT_EQ(others[1]["action"], "failed_show");
  EXPECT_EQ(others[1]["placement"], "4");
  EXPECT_EQ(others[2]["status"], "complete");
  EXPECT_EQ(others[2]["score"], 4);
  // The dump's records are the same events without the session (the dump is written before the quit's
  // two events).
  Dump d = dump("end.json");
  // With four design events and three others the log has 7 lines and the dump 5 records.
  EXPECT_EQ(d.d["analytics"].size() + 2, log.size());
  EXPECT_FALSE(d.d["analytics"][0].contains("session"));
}

TEST_F(GamePlayRunnerTest, AStartedLevelWithoutConsentSendsNoAnalyticsAndShowsNoAdverts) {
  ASSERT_EQ(play("", 1.0, {"--mode", "2", "--level", "2"}), 0);
  Dump d = dump("end.json");
  EXPECT_TRUE(d.d["analytics"].empty());
  EXPECT_TRUE(d.object("AdOverlay").is_null());
  // Without consent the log file is not created at all, not even an empty one.
  EXPECT_FALSE(fs::exists(dir_ / "home" / "analytics.jsonl"));
}

TEST_F(GamePlayRunnerTest, ABadConsentValueIsRefused) {
  // Calls the shared helper directly, because the fixture's own runSkylash reports any exit code
  // but 0 as a failure and here 2 is the right answer.
  auto r = sky::test::runSkylash({"--headless", "--scene", "GamePlay", "--consent", "maybe"}, dir_);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("consent"), std::string::npos) << r.err;
}

}  // namespace
