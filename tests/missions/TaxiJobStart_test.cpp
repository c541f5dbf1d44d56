// The taxi job started by input alone through the real headless runner: the hero walks from the free
// mode's start to the parked taxi, gets in, and once he sits the job begins.
#include "support/scenario.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

using nlohmann::json;

namespace sky::test {
namespace {

const std::string kTaxiStartScript = std::string(SKY_SOURCE_DIR) + "/tests/scripts/taxi_job_start.json";

TEST(TaxiJobStart, TheScriptIsInputOnly) {
  for (const std::string& step : nonInputSteps(kTaxiStartScript)) ADD_FAILURE() << step;
}

TEST(TaxiJobStart, TheHeroWalksToTheTaxiGetsInAndTheJobStarts) {
  ScenarioRun run = runScenario("taxi-job-start", kTaxiStartScript, {"--mode", "1", "--seconds", "27", "--seed", "3"});
  ASSERT_EQ(run.process.code, 0) << run.process.err;
  ASSERT_TRUE(run.dumped);
  const RunnerDump& d = run.dump;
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
}

}  // namespace
}  // namespace sky::test
