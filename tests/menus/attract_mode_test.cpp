// The main menu's attract mode through the real binary: left alone for 30 s, the menu plays a demo of a
// story level with the player bot under a "DEMO" label; the demo ends by itself after the level, or at
// once on any input, and the menu is back with the player's progress, coins, settings and choices as
// they were; nothing of the demo reaches the settings file or the analytics log. Headless with a script,
// and in the window.
#include "bot/bot_runs.h"
#include "platform/analytics.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>

namespace sky::test {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

// Log lines holding `text`, with their time.
std::vector<double> loggedAt(const json& dump, const std::string& text) {
  std::vector<double> out;
  for (auto& l : dump["log"])
    if (l["text"].get<std::string>().find(text) != std::string::npos) out.push_back(l["time"].get<double>());
  return out;
}

bool hasObject(const json& dump, const std::string& path) {
  for (auto& o : dump["objects"])
    if (o["path"] == path) return true;
  return false;
}

json objectAt(const json& dump, const std::string& path) {
  for (auto& o : dump["objects"])
    if (o["path"] == path) return o;
  return nullptr;
}

// The settings as the menu left them: every key keeps its value. The keys the daily reward writes each time
// the menu opens (on its second opening here, after the demo) may be added.
void expectSameStore(const json& after, const json& before, const char* when) {
  for (auto& [key, value] : before.items()) EXPECT_EQ(after.value(key, json()), value) << key << " " << when;
  for (auto& [key, value] : after.items()) {
    if (before.contains(key)) continue;
    EXPECT_TRUE(key == "firstTimeDailyReward" || key == "isDailyRewardGiven" || key == "lastDailyReward")
        << key << " was added " << when;
  }
}

TEST(AttractMode, IdleMenuPlaysADemoThatInputEndsAndLeavesTheGameAsItWas) {
  const auto dir = scratchFolder("attract");
  // Heroes and a level of the player's own, so that their return can be seen.
  const json script = {{"steps",
                        {{{"at", 29}, {"dump", "idle.json"}},
                         {{"at", 31}, {"dump", "demo.json"}},
                         {{"at", 34}, {"dump", "demo_later.json"}},
                         {{"at", 45.5}, {"dump", "demo_won.json"}},
                         {{"at", 50}, {"dump", "back.json"}},
                         {{"at", 80}, {"dump", "demo2.json"}},
                         {{"at", 81}, {"hold", "Submit"}, {"for", 0.5}},
                         {{"at", 85}, {"dump", "ended.json"}}}}};
  std::ofstream(dir / "attract.json") << script.dump();
  BotRun r = runInScratch(dir, {"--headless", "--consent", "yes", "--hero", "3", "--level", "5", "--seconds", "86",
                                "--script", "attract.json"});
  ASSERT_EQ(r.result.code, 0) << r.result.err;
  const json idle = readJson(dir / "idle.json"), demo = readJson(dir / "demo.json"),
             later = readJson(dir / "demo_later.json"), won = readJson(dir / "demo_won.json"),
             back = readJson(dir / "back.json"), demo2 = readJson(dir / "demo2.json"),
             ended = readJson(dir / "ended.json");
  for (const json* d : {&idle, &demo, &later, &won, &back, &demo2, &ended}) ASSERT_FALSE(d->is_discarded());

  // 29 s without input: still the menu.
  EXPECT_EQ(idle["scene"], "MainMenu");
  // Then the demo: level 1 (the first of the menu's list) with the bot, under the label.
  EXPECT_EQ(demo["scene"], "GamePlay");
  EXPECT_EQ(demo["gameConstants"]["activeLevel"], 1);
  EXPECT_EQ(demo["gameConstants"]["activeMode"], 2);
  EXPECT_EQ(loggedAt(demo, "demo: level 1 with hero 1").size(), 1u);
  const json label = objectAt(demo, "DemoLabel/Band/Demo");
  ASSERT_TRUE(label.is_object());
  EXPECT_EQ(label["text"], "DEMO");
  EXPECT_EQ(label["activeInHierarchy"], true);
  EXPECT_EQ(objectAt(demo, "DemoLabel/Band/Hint")["text"], "press any key");
  // The bot plays: the hero walks.
  const json at = objectAt(demo, "Player")["position"], then = objectAt(later, "Player")["position"];
  EXPECT_GT(std::hypot(then[0].get<double>() - at[0].get<double>(), then[2].get<double>() - at[2].get<double>()), 3.0);
  // It wins the level, and its coins go to the throw-away copy of the store...
  EXPECT_EQ(won["scene"], "GamePlay");
  EXPECT_EQ(won["gameConstants"]["isLevelComplete"], true);
  EXPECT_GT(won["settings"]["currency"].get<int>(), idle["settings"]["currency"].get<int>());
  // ...which is gone when the demo ends by itself after the level: the menu is back as it was.
  EXPECT_EQ(back["scene"], "MainMenu");
  expectSameStore(back["settings"], idle["settings"], "after the first demo");
  EXPECT_EQ(back["gameConstants"], idle["gameConstants"]);
  EXPECT_EQ(back["gameConstants"]["activeCharacter"], 3);
  EXPECT_EQ(back["gameConstants"]["activeLevel"], 5);
  EXPECT_EQ(loggedAt(back, "demo: ends (the level is over)").size(), 1u);
  EXPECT_FALSE(hasObject(back, "DemoLabel"));
  // The player consented, so the analytics service runs; but a demo is not the player's play: neither
  // its start nor its win is sent.
  EXPECT_TRUE(hasObject(idle, "GameAnalytics"));
  for (const json* d : {&demo, &won, &back}) EXPECT_EQ((*d)["analytics"], json::array()) << (*d)["time"];

  // Another 30 s alone: the next demo of the list (level 4); Enter (the menus' "Submit") ends it at once,
  // and does not go on to press the menu's focused button (PLAY, or the daily reward's claim).
  EXPECT_EQ(demo2["scene"], "GamePlay");
  EXPECT_EQ(demo2["gameConstants"]["activeLevel"], 4);
  EXPECT_EQ(ended["scene"], "MainMenu");
  const auto endedAt = loggedAt(ended, "demo: ends (input)");
  ASSERT_EQ(endedAt.size(), 1u);
  EXPECT_NEAR(endedAt[0], 81.0, 0.1);
  EXPECT_EQ(objectAt(ended, "Canvas/Loading")["active"], false) << "PLAY was pressed by the key that ended the demo";
  expectSameStore(ended["settings"], idle["settings"], "after the second demo");
  EXPECT_EQ(ended["gameConstants"], idle["gameConstants"]);
  EXPECT_EQ(ended["analytics"], json::array());
  EXPECT_FALSE(fs::exists(dir / "home" / AnalyticsService::kFileName) &&
               fs::file_size(dir / "home" / AnalyticsService::kFileName) > 0)
      << "the demos wrote to the analytics log";

  // Nothing of either demo was saved: the file holds what the menu had.
  SettingsDatabase onDisk((dir / "home" / SettingsStore::kFileName).string());
  json saved = json::object();
  for (auto& e : onDisk.entries()) {
    if (auto* i = std::get_if<int32_t>(&e.value)) saved[e.key] = *i;
    else saved[e.key] = std::get<std::string>(e.value);
  }
  expectSameStore(saved, idle["settings"], "in the file");
  EXPECT_EQ(saved, ended["settings"]) << "the menu's own store is the one saved";
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

// In the window (SDL's offscreen driver) the same demo starts after the menu's idle time (shortened in a
// copy of the game's data) and the bot plays it; the picture shows the label over the level.
TEST(AttractMode, TheWindowPlaysTheDemoToo) {
  const auto dir = scratchFolder("attract-window");
  fs::copy(fs::path(SKY_SOURCE_DIR) / "data", dir / "data", fs::copy_options::recursive);
  {
    const fs::path scene = dir / "data/scenes/MainMenu.json";
    std::ifstream in(scene);
    ordered_json s = ordered_json::parse(in, nullptr, false);
    ASSERT_FALSE(s.is_discarded());
    bool set = false;
    for (auto& root : s["objects"])
      for (auto& c : root["components"])
        if (c.value("type", "") == "AttractMode") c["fields"]["idleSeconds"] = 2, set = true;
    ASSERT_TRUE(set) << "the main menu has an attract mode";
    in.close();
    std::ofstream(scene, std::ios::trunc) << s.dump(1);
  }
  ProcessResult r =
      runSkylash({"--data-root", (dir / "data").string(), "--data-dir", (dir / "home").string(), "--consent", "yes",
                  "--seconds", "14", "--dump", "end.json", "--screenshot", "demo.png"},
                 dir, windowEnv(true));
  if (r.code == 1) GTEST_SKIP() << "no window or GL context here: " << r.err;
  ASSERT_EQ(r.code, 0) << r.err;
  const json end = readJson(dir / "end.json");
  ASSERT_FALSE(end.is_discarded());
  EXPECT_EQ(loggedAt(end, "demo: level 1 with hero 1").size(), 1u);
  EXPECT_EQ(end["scene"], "GamePlay");
  EXPECT_TRUE(hasObject(end, "DemoLabel/Band/Demo"));
  EXPECT_GT(fs::file_size(dir / "demo.png"), 10000u);
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace sky::test
