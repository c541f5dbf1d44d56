// The wanted level played by input alone through the real headless runner (tests/scripts/wanted_escape.json):
// in the free mode the hero wrecks two parked cars with his fire from above, which makes one star; he
// waits in Garage 1 facing its door while the police spawner's car drives up from out of sight; as it
// stops at the door and lets out its two officers, his fire from above kills one of them, a police death
// that counts the stars again; the other fires at him until the garage's cooling ring clears the stars,
// and the police go with them.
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

// Times of the log lines holding `text`, in order.
std::vector<float> loggedAt(const RunnerDump& d, const std::string& text) {
  std::vector<float> out;
  for (const auto& l : d.d["log"])
    if (l["text"].get<std::string>().find(text) != std::string::npos) out.push_back(l["time"].get<float>());
  return out;
}

TEST(WantedEscapeScenario, TheHeroKillsAnOfficerAtTheGarageDoorAndTheGarageCoolsHimDown) {
  ScenarioRun run = runScenario("wanted-escape", kScript, {"--mode", "1", "--hero", "3", "--seed", "9", "--seconds", "75"});
  ASSERT_EQ(run.process.code, 0) << run.process.err;
  ASSERT_TRUE(run.dumped);
  // (The script is timed for this seed's city life: when this fails after a change to the traffic, the
  // pedestrians, the police's driving or the city, the script needs timing again.)
  const RunnerDump& end = run.dump;
  // Two wrecked cars made the first star and brought the first police car; the officer he killed is a
  // police death, counted again into the stars (the civilian losses did not change meanwhile), which lets
  // the spawner send a second car.
  EXPECT_EQ(end.constant("civilianDeadCount"), 2);
  EXPECT_EQ(end.constant("policeDeadCount"), 1);
  const std::vector<float> recounts = loggedAt(end, "1 star"), cars = loggedAt(end, "policeCar Instantiated");
  ASSERT_EQ(recounts.size(), 2u);
  ASSERT_EQ(cars.size(), 2u);
  EXPECT_LT(recounts[0], cars[0]) << "the wrecks' star brought the first car";
  EXPECT_GT(recounts[1], cars[0] + 10) << "the police death's recount, when the first car had come";
  EXPECT_LT(recounts[1], cars[1]) << "the recount let the spawner send another car";

  // Just after the police car stopped at the door: its two officers are out, one of them dead.
  ASSERT_TRUE(run.dumps.count("officers_out.json")) << "the script's dump after the officers got out";
  const RunnerDump& mid = run.dumps.at("officers_out.json");
  EXPECT_EQ(mid.constant("starCount"), 1);
  EXPECT_EQ(mid.constant("policeDeadCount"), 1);
  const auto hero = mid.position("Player");
  const auto garage = mid.position("Garages/Garage1");
  EXPECT_LT(flatDistance(hero, garage), 8.0f) << "he fought from inside Garage 1";
  const auto policeCars = police(mid, "PoliceChaseCar"), officers = police(mid, "ArmedOfficer");
  ASSERT_EQ(policeCars.size(), 1u);
  EXPECT_LE(flatDistance(policeCars[0]["position"], hero), 10.0f) << "it stopped within 10 m of him";
  ASSERT_EQ(officers.size(), 2u) << "the officers were let out";
  for (const auto& o : officers) EXPECT_LT(flatDistance(o["position"], hero), 12.0f);
  int dead = 0, fighting = 0;
  for (const auto& b : mid.d["behaviours"])
    if (b["type"] == "EnemyAI" && b["object"] == "PoliceVehicles/ArmedOfficer")
      ++(b["fields"]["isDead"].get<bool>() ? dead : fighting);
  EXPECT_EQ(dead, 1) << "killed by the fire from above as he got out";
  EXPECT_EQ(fighting, 1);
  int firing = 0;
  for (const auto& b : mid.d["behaviours"])
    if (b["type"] == "MuzzleFire" && b["object"].get<std::string>().rfind("PoliceVehicles/ArmedOfficer/", 0) == 0)
      firing += b["fields"]["shouldShow"].get<bool>() ? 1 : 0;
  EXPECT_EQ(firing, 1) << "the living officer fires at him";

  // The other officer fired at him, but the door had closed behind the car's leaving and took the shots ...
  float health = -1;
  for (const auto& b : end.d["behaviours"])
    if (b["type"] == "ThirdPersonController" && b["object"] == "Player") health = b["fields"]["currentHealth"].get<float>();
  EXPECT_EQ(health, 100.0f) << "a shot came through the closed door";
  EXPECT_FALSE(end.constant("isLevelFail").get<bool>());
  // ... until the garage's cooling ring cleared the stars and took the police away (the second car too).
  EXPECT_LT(flatDistance(end.position("Player"), end.position("Garages/Garage1")), 8.0f);
  EXPECT_EQ(end.constant("starCount"), 0);
  EXPECT_EQ(end.constant("policeCarMax"), 0);
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(end.shown("Canvas/Stars/Star" + std::to_string(i))) << i;
  EXPECT_TRUE(police(end, "PoliceChaseCar").empty());
  EXPECT_TRUE(police(end, "ArmedOfficer").empty());
}

}  // namespace
}  // namespace sky::test
