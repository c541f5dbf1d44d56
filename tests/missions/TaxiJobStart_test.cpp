// The taxi job started by input alone through the real headless runner: the hero walks from the free
// mode's start to the parked taxi, gets in, and once he sits the job begins.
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

const std::string kScript = std::string(SKY_SOURCE_DIR) + "/tests/scripts/taxi_job_start.json";

TEST(TaxiJobStart, TheScriptIsInputOnly) {
  std::ifstream in(kScript);
  json script = json::parse(in);
  const std::set<std::string> input = {"axis", "press", "hold", "at", "for", "value"};
  for (auto& step : script["steps"])
    for (auto& [key, value] : step.items()) EXPECT_TRUE(input.count(key)) << key;
}

TEST(TaxiJobStart, TheHeroWalksToTheTaxiGetsInAndTheJobStarts) {
  fs::path dir = fs::temp_directory_path() / ("skylash-taxi-job-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  std::error_code ec;
  fs::path cache = fs::path(SKY_BINARY_DIR) / "gameplay-navcache";
  if (fs::exists(cache / "navmesh"))
    fs::copy(cache, dir / "home", fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  auto r = runSkylash({"--headless", "--scene", "GamePlay", "--mode", "1", "--seconds", "27", "--seed", "3",
                       "--data-dir", (dir / "home").string(), "--script", kScript, "--dump", "end.json"},
                      dir, {{"SKY_LOG_QUIET", "1"}});
  ASSERT_EQ(r.code, 0) << r.err;
  RunnerDump d;
  ASSERT_TRUE(loadDump(dir / "end.json", d));
  json entry = d.fields("HeroVehicleEntry");
  EXPECT_EQ(entry["status"], "Sit");
  EXPECT_EQ(entry["isMission"], true);
  EXPECT_EQ(d.object("Taxi")["tag"], "Player");  // the taxi counts as the player while he drives it
  EXPECT_EQ(d.text("Canvas/JobText"), "Job: Pick Up Waiting Passenger for a Taxi!");
  EXPECT_TRUE(d.shown("Canvas/JobTimer"));
  // One passenger waits at the pick-up point the job drew.
  const int index = d.fields("GamePlayManager")["tmpRand"].get<int>();
  json pick = d.position("JobPickUps/PickUp" + std::to_string(index));
  int waiting = 0;
  for (auto& [path, o] : d.objects)
    if (o["tag"] == "passenger" && path.find('/') == std::string::npos) {
      ++waiting;
      for (int k : {0, 2}) EXPECT_NEAR(o["position"][k].get<float>(), pick[k].get<float>(), 1.0f);
    }
  EXPECT_EQ(waiting, 1);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sky::test
