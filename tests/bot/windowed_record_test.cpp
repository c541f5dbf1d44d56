// --record in the window: a play through the real window loop (SDL's offscreen driver), whose frames take
// what the machine gives them, is written with each frame's time and replays headless without parting,
// ending in the same state as the window left.
#include "bot_runs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

namespace sky::test {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

json readJson(const fs::path& p) {
  std::ifstream in(p);
  return json::parse(in, nullptr, false);
}

TEST(WindowedRecord, AWindowedPlayReplaysHeadlessWithoutParting) {
  const auto dir = scratchFolder("windowed-record");
  ProcessResult rec = runSkylash({"--autoplay", "--level", "1", "--hero", "1", "--seconds", "8", "--record",
                                  "window.replay", "--dump", "window.json", "--data-dir", (dir / "home").string()},
                                 dir, windowEnv(true));
  if (rec.code == 1) GTEST_SKIP() << "no window or GL context here: " << rec.err;
  ASSERT_EQ(rec.code, 0) << rec.err;
  const json replay = readJson(dir / "window.replay");
  ASSERT_FALSE(replay.is_discarded());
  // The window's own frame times, one per frame, as the loop measured them.
  EXPECT_EQ(replay["fps"], 0);
  const auto frames = replay["frames"].get<size_t>();
  ASSERT_GE(frames, 10u);
  ASSERT_EQ(replay["dt"].size(), frames);
  std::vector<double> dt = replay["dt"].get<std::vector<double>>();
  EXPECT_GT(*std::max_element(dt.begin(), dt.end()), *std::min_element(dt.begin(), dt.end()) * 1.5)
      << "the frames of a real loop are not all alike";
  EXPECT_GT(replay["input"].size(), 5u) << "the bot's sticks and keys";

  freshHome(dir);
  BotRun back = runInScratch(dir, {"--replay", "window.replay"});
  EXPECT_EQ(back.result.code, 0) << "the windowed play parts when replayed: " << back.result.err;
  ASSERT_TRUE(back.dumped);
  // The same end as in the window: every object, behaviour, shared member and setting (the log differs: the
  // window notes its start and its sound device).
  const json window = readJson(dir / "window.json");
  ASSERT_FALSE(window.is_discarded());
  for (const char* key :
       {"scene", "time", "unscaledTime", "frame", "gameConstants", "settings", "objects", "behaviours"})
    EXPECT_TRUE(window[key] == back.dump.d[key]) << key << " differs from the window's";
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace sky::test
