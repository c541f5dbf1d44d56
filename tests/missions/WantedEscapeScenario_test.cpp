// The wanted level played by input alone through the real headless runner (tests/scripts/wanted_escape.json):
// in the free mode the hero wrecks two parked cars with his fire from above, which makes one star, and
// waits beside the Shanti tower, farther from the streets than a police car may stop from him. Each car
// stops at the kerb and its officers come across the square on foot; his fire kills them as they come,
// and the police deaths raise the stars to two and then three. He crosses into Garage 2 and waits there
// until its cooling ring clears the stars and the police go.
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The star level of each "N star" line, in order.
std::vector<std::pair<float, int>> starLines(const RunnerDump& d) {
  std::vector<std::pair<float, int>> out;
  for (const auto& l : d.d["log"]) {
    const std::string text = l["text"];
    if (text.size() == 6 && text.compare(1, 5, " star") == 0) out.emplace_back(l["time"].get<float>(), text[0] - '0');
  }
  return out;
}

float heroHealth(const RunnerDump& d) {
  for (const auto& b : d.d["behaviours"])
    if (b["type"] == "ThirdPersonController" && b["object"] == "Player") return b["fields"]["currentHealth"].get<float>();
  return -1;
}

TEST(WantedEscapeScenario, PoliceDeathsRaiseTheStarsAndAGarageClearsThem) {
  ScenarioRun run = runScenario("wanted-escape", kScript, {"--mode", "1", "--hero", "3", "--seed", "9", "--seconds", "155"});
  ASSERT_EQ(run.process.code, 0) << run.process.err;
  ASSERT_TRUE(run.dumped);
  // (The script is timed for this seed's city life: when this fails after a change to the traffic, the
  // pedestrians, the police's driving, the officers or the city, the script needs timing again.)
  const RunnerDump& end = run.dump;
  ASSERT_TRUE(run.dumps.count("first_car.json") && run.dumps.count("in_garage.json")) << "the script's dumps";
  const RunnerDump& firstCar = run.dumps.at("first_car.json");
  const RunnerDump& inGarage = run.dumps.at("in_garage.json");
  const float carTime = firstCar.d["time"].get<float>();

  // The two wrecks made the first star, which brought the first car.
  const std::vector<float> cars = loggedAt(end, "policeCar Instantiated");
  const std::vector<std::pair<float, int>> stars = starLines(end);
  ASSERT_FALSE(cars.empty());
  ASSERT_FALSE(stars.empty());
  EXPECT_EQ(stars[0].second, 1);
  EXPECT_LT(stars[0].first, cars[0]) << "the wrecks' star brought the first car";
  EXPECT_EQ(firstCar.constant("civilianDeadCount"), 2);
  EXPECT_EQ(firstCar.constant("policeDeadCount"), 0);
  EXPECT_EQ(firstCar.constant("starCount"), 1);

  // The first car stopped at the kerb, farther from him than the 10 m at which a car stops on its way,
  // because no road comes nearer; its two officers are out and come on foot, not yet within reach of
  // his fire.
  const auto hero = firstCar.position("Player");
  const auto policeCars = police(firstCar, "PoliceChaseCar"), officers = police(firstCar, "ArmedOfficer");
  ASSERT_EQ(policeCars.size(), 1u);
  EXPECT_GT(flatDistance(policeCars[0]["position"], hero), 20.0f) << "stopped at the kerb, far from him";
  ASSERT_EQ(officers.size(), 2u) << "the officers were let out";
  for (const auto& o : officers) EXPECT_GT(flatDistance(o["position"], hero), 14.0f);

  // The stars then rose from the police deaths alone: the civilian losses stayed at two, which by
  // themselves make one star. Each recount sent cars.
  EXPECT_EQ(end.constant("civilianDeadCount"), 2);
  EXPECT_GE(end.constant("policeDeadCount").get<int>(), 5);
  int highest = 0, previous = 0;
  bool rising = true;
  for (const auto& [time, level] : stars) {
    rising = rising && level >= previous;
    previous = level;
    if (time > carTime) highest = std::max(highest, level);
  }
  EXPECT_TRUE(rising) << "a recount never lowers the stars";
  EXPECT_EQ(highest, 3) << "five police deaths make three stars";
  EXPECT_GE(std::count_if(cars.begin(), cars.end(), [&](float t) { return t > carTime; }), 4)
      << "the recounts after the police deaths sent more cars";
  EXPECT_TRUE(end.logged("2 star"));

  // He waits in Garage 2 with three stars; the ring fills.
  EXPECT_LT(flatDistance(inGarage.position("Player"), inGarage.position("Garages/Garage2")), 8.0f);
  EXPECT_EQ(inGarage.constant("starCount"), 3);
  EXPECT_GE(inGarage.constant("policeDeadCount").get<int>(), 5);
  EXPECT_TRUE(inGarage.shown("Canvas/CoolingRing"));

  // The officers' fire hurt him, but he is alive; the ring cleared the stars and took the police away.
  const float health = heroHealth(end);
  EXPECT_LT(health, 100.0f) << "hit by the officers' fire";
  EXPECT_GT(health, 0.0f);
  EXPECT_FALSE(end.constant("isLevelFail").get<bool>());
  EXPECT_LT(flatDistance(end.position("Player"), end.position("Garages/Garage2")), 8.0f);
  EXPECT_EQ(end.constant("starCount"), 0);
  EXPECT_EQ(end.constant("policeCarMax"), 0);
  EXPECT_EQ(end.constant("swatCarMax"), 0);
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(end.shown("Canvas/Stars/Star" + std::to_string(i))) << i;
  EXPECT_TRUE(police(end, "PoliceChaseCar").empty());
  EXPECT_TRUE(police(end, "SwatCar").empty());
  EXPECT_TRUE(police(end, "ArmedOfficer").empty());
}

}  // namespace
}  // namespace sky::test
