// A scripted free-mode play through the real binary, hashed: the same seed gives the same state, frame for
// frame, and another seed another state.
#include "support/skylash_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class Determinism : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("skylash-determinism-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // Plays the script with `seed` in a player's folder of its own, seeded with the city's navigation
  // cache so that every run starts from the same files; returns the hash of its dump.
  uint64_t play(const std::string& name, int seed) {
    const fs::path run = dir_ / name;
    fs::create_directories(run / "home");
    std::error_code ec;
    if (fs::exists(dir_ / "warm" / "home" / "navmesh"))
      fs::copy(dir_ / "warm" / "home" / "navmesh", run / "home" / "navmesh", fs::copy_options::recursive, ec);
    auto r = sky::test::runSkylash({"--headless", "--scene", "GamePlay", "--mode", "1", "--seconds", "4", "--seed",
                                    std::to_string(seed), "--data-dir", (run / "home").string(), "--script",
                                    std::string(SKY_SOURCE_DIR) + "/tests/scripts/gameplay_determinism.json"},
                                   run, {{"SKY_LOG_QUIET", "1"}});
    EXPECT_EQ(r.code, 0) << r.err;
    return hashOf(run / "state.json");
  }

  // FNV-1a over the dump's world: objects, behaviours and shared state. The log and the analytics records
  // are left out (they name this run's folders and clock), and so are the settings (the daily reward is
  // dated by the wall clock).
  static uint64_t hashOf(const fs::path& file) {
    json d = json::parse(sky::test::readFile(file), nullptr, false);
    if (d.is_discarded() || !d.contains("objects")) {
      ADD_FAILURE() << "no dump " << file;
      return 0;
    }
    const std::string text = json{
        {"objects", d["objects"]},
        {"behaviours", d["behaviours"]},
        {"gameConstants", d["gameConstants"]},
        {"frame", d["frame"]},
        {"time", d["time"]}}.dump();
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
  }

  fs::path dir_;
};

TEST_F(Determinism, TheSameSeedGivesTheSameStateAndAnotherSeedAnother) {
  // A first run builds the navigation cache that the compared runs then start from.
  play("warm", 1);
  const uint64_t first = play("first", 1), again = play("again", 1), other = play("other", 2);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(first, again) << "two runs with seed 1 ended in different states";
  EXPECT_NE(first, other) << "seeds 1 and 2 ended in the same state";
}

}  // namespace
