// The wanted level played by input alone through the real headless runner (tests/scripts/wanted_escape.json):
// in the free mode the hero wrecks two parked cars with his fire from above, which makes one star; the
// police spawner sends a car from out of sight, which drives up to him and lets out two armed officers;
// he runs from their fire into Garage 1, gets into the car parked there and waits until the garage's
// cooling ring clears the stars, and the police go with them.
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace sky::test {
namespace {

const std::string kScript = std::string(SKY_SOURCE_DIR) + "/tests/scripts/wanted_escape.json";

float flatDistance(const nlohmann::json& a, const nlohmann::json& b) {
  return std::hypot(a[0].get<float>() - b[0].get<float>(), a[2].get<float>() - b[2].get<float>());
}

// The police's cars and the officers they let out (children of the police's parent), by template name.
// Copies share a path, so the dump's list is read rather than its objects by path.
std::vector<nlohmann::json> police(const RunnerDump& d, const std::string& name) {
  const std::string parent = "PoliceVehicles/";
  std::vector<nlohmann::json> out;
  for (const auto& o : d.d["objects"]) {
    const std::string path = o["path"];
    if (path.rfind(parent, 0) == 0 && path.find('/', parent.size()) == std::string::npos && o["name"] == name)
      out.push_back(o);
  }
  return out;
}

TEST(WantedEscapeScenario, TheScriptIsInputOnly) {
  // A click on one of the heads-up display's on-screen controls is the player's tap on it.
  for (const std::string& step : nonInputSteps(kScript)) {
    if (step.size() > 7 && step.compare(step.size() - 7, 7, ": click") == 0) continue;
    ADD_FAILURE() << step;
  }
  std::ifstream in(kScript);
  const nlohmann::json j = nlohmann::json::parse(in);
  for (const auto& s : j["steps"])
    if (s.contains("click")) {
      EXPECT_EQ(s["click"].get<std::string>().rfind("PlayerCanvas/", 0), 0u) << s.dump();
    }
}

TEST(WantedEscapeScenario, TheHeroRaisesTheStarsMeetsThePoliceAndCoolsDownInAGarage) {
  ScenarioRun run = runScenario("wanted-escape", kScript, {"--mode", "1", "--hero", "3", "--seed", "9", "--seconds", "80"});
  ASSERT_EQ(run.process.code, 0) << run.process.err;
  ASSERT_TRUE(run.dumped);
  // (The script is timed for this seed's city life: when this fails after a change to the traffic, the
  // pedestrians, the police's driving or the city, the script needs timing again.)
  const RunnerDump& end = run.dump;
  // Two wrecked cars: one star, and the spawner placed a police car for it.
  EXPECT_EQ(end.constant("civilianDeadCount"), 2);
  EXPECT_TRUE(end.logged("1 star"));
  EXPECT_TRUE(end.logged("policeCar Instantiated"));

  // The police car stopped by him and let out its two officers, who fired at him.
  ASSERT_TRUE(run.dumps.count("police_arrived.json")) << "the script's dump at the police's arrival";
  const RunnerDump& mid = run.dumps.at("police_arrived.json");
  EXPECT_EQ(mid.constant("starCount"), 1);
  const auto cars = police(mid, "PoliceChaseCar"), officers = police(mid, "ArmedOfficer");
  EXPECT_EQ(cars.size(), 1u);
  ASSERT_EQ(officers.size(), 2u) << "the officers were let out";
  const auto hero = mid.position("Player");
  for (const auto* list : {&cars, &officers})
    for (const auto& o : *list) EXPECT_LT(flatDistance(o["position"], hero), 12.0f) << o["name"] << " beside the hero";
  float health = -1;
  for (const auto& b : end.d["behaviours"])
    if (b["type"] == "ThirdPersonController" && b["object"] == "Player") health = b["fields"]["currentHealth"].get<float>();
  EXPECT_LT(health, 100.0f) << "hit by the officers' fire";
  EXPECT_GT(health, 0.0f);
  EXPECT_FALSE(end.constant("isLevelFail").get<bool>());

  // He sits in the garage's car inside Garage 1 ...
  EXPECT_EQ(end.fields("HeroVehicleEntry")["status"], "Sit");
  const auto garage = end.position("Garages/Garage1");
  int driven = 0;
  for (const auto& o : end.d["objects"])
    if (o["path"].get<std::string>().find('/') == std::string::npos && o["tag"] == "Player" && o["name"] != "Player") {
      ++driven;
      EXPECT_LT(flatDistance(o["position"], garage), 8.0f) << o["name"] << " in the garage";
    }
  EXPECT_EQ(driven, 1) << "the car he drives";
  EXPECT_LT(flatDistance(end.position("Player"), garage), 8.0f);
  // ... where the cooling ring cleared the stars and took the police away.
  EXPECT_EQ(end.constant("starCount"), 0);
  EXPECT_EQ(end.constant("policeCarMax"), 0);
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(end.shown("Canvas/Stars/Star" + std::to_string(i))) << i;
  EXPECT_TRUE(police(end, "PoliceChaseCar").empty());
  EXPECT_TRUE(police(end, "ArmedOfficer").empty());
}

}  // namespace
}  // namespace sky::test
