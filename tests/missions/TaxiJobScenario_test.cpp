// The whole taxi job by input alone through the real headless runner (tests/scripts/taxi_job.json): the
// hero walks from the free mode's start to the taxi and gets in, drives to the passenger, waits while the
// passenger boards, drives to the drop-off and is paid; the next taxi job then begins.
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace sky::test {
namespace {

const std::string kTaxiJobScript = std::string(SKY_SOURCE_DIR) + "/tests/scripts/taxi_job.json";

TEST(TaxiJobScenario, TheScriptIsInputOnly) {
  for (const std::string& step : nonInputSteps(kTaxiJobScript)) ADD_FAILURE() << step;
}

TEST(TaxiJobScenario, TheHeroDrivesThePassengerToTheDropOffAndIsPaid) {
  ScenarioRun run = runScenario("taxi-job", kTaxiJobScript, {"--mode", "1", "--seconds", "113", "--seed", "2"});
  ASSERT_EQ(run.process.code, 0) << run.process.err;
  ASSERT_TRUE(run.dumped);
  const RunnerDump& d = run.dump;
  // The drop-off exists only once the passenger has boarded; the taxi drove into it. (The drive is timed
  // for the pick-up this seed draws and its traffic: when this fails after a change to the city, the
  // traffic or the start, the script needs recording again.)
  ASSERT_TRUE(d.logged("other: Taxi")) << "the taxi never reached a drop-off";
  // Paid once, with the reward line shown.
  EXPECT_EQ(d.setting("currency"), 300);
  EXPECT_EQ(d.text("Panels/LevelCompletePanel/Card/Reward"), "Reward Given: 300 Coins!");
  // The drop-off was the first ride's: the taxi stands at drop-off 1 (the pick-up drawn was 1).
  const auto at = d.position("Taxi"), drop = d.named("Drop-off 1")["position"];
  ASSERT_TRUE(at.is_array() && drop.is_array());
  EXPECT_LT(std::hypot(at[0].get<float>() - drop[0].get<float>(), at[2].get<float>() - drop[2].get<float>()), 12.0f);
  // He is still at the wheel and the next taxi job has begun, with a new passenger waiting.
  const auto entry = d.fields("HeroVehicleEntry");
  EXPECT_EQ(entry["status"], "Sit");
  EXPECT_EQ(entry["isMission"], true);
  EXPECT_EQ(d.text("Canvas/JobText"), "Job: Pick Up Waiting Passenger for a Taxi!");
  int waiting = 0;
  for (auto& [path, o] : d.objects)
    if (o["tag"] == "passenger" && path.find('/') == std::string::npos) ++waiting;
  EXPECT_EQ(waiting, 1);
}

}  // namespace
}  // namespace sky::test
