// The tank and the helicopter in the free mode through the real headless runner, with the player's input
// only (tests/scripts/tank_and_heli.json): the hero runs to the army base's tank park, gets into the
// tank, lowers the gun with the mouse and wrecks the car in front of it with the fire button, drives
// towards the gate and gets out, walks to the hospital's helipad, flies the helicopter to the Shanti
// Building's roof, sets it down there and gets out.
#include <gtest/gtest.h>
#include "support/runner_dump.h"
#include "support/skylash_process.h"
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using sky::test::readFile;

class TankAndHeliScenario : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = sky::test::scratchFolder("tankheli"); }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  sky::test::RunnerDump dump(const std::string& name) {
    sky::test::RunnerDump out;
    if (!sky::test::loadDump(dir_ / name, out)) ADD_FAILURE() << "no dump " << name;
    return out;
  }
  static float at(const json& p, int i) { return p.is_array() ? p[i].get<float>() : NAN; }
  static float flatDistance(const json& a, const json& b) {
    return std::hypot(at(a, 0) - at(b, 0), at(a, 2) - at(b, 2));
  }
  fs::path dir_;
};

TEST_F(TankAndHeliScenario, TankMissileThenAFlightToTheShantiRoofFromInputAlone) {
  const std::string script = std::string(SKY_SOURCE_DIR) + "/tests/scripts/tank_and_heli.json";
  const json steps = json::parse(readFile(script))["steps"];
  double last = 0;
  for (auto& step : steps) {
    // The player's input only: sticks, buttons and taps on the on-screen buttons; the missile goes by
    // the fire button (the left mouse button), not by its on-screen button.
    EXPECT_FALSE(step.contains("move") || step.contains("set") || step.contains("call")) << step.dump();
    EXPECT_NE(step.value("click", ""), "TankCanvas/MissileBtn");
    last = std::max(last, step["at"].get<double>());
  }
  auto r = sky::test::runSkylash(
      {"--headless", "--scene", "GamePlay", "--mode", "1", "--seconds", std::to_string(static_cast<int>(last) + 6),
       "--seed", "1", "--data-dir", (dir_ / "home").string(), "--dump", "end.json", "--script", script},
      dir_, {{"SKY_LOG_QUIET", "1"}});
  ASSERT_EQ(r.code, 0) << r.err;
  const char* retime =
      "; the script is timed against the free mode's traffic and city as they are: after a change "
      "to either, record it again (see the note at its top)";

  // In the tank: the hero and his camera and controls are away, the tank's are shown.
  auto inTank = dump("tank_in.json");
  EXPECT_TRUE(inTank.constant("isTank").get<bool>()) << retime;
  EXPECT_TRUE(inTank.object("Tank/Player").is_object());  // riding along as the tank's child
  EXPECT_FALSE(inTank.shown("Tank/Player"));
  EXPECT_TRUE(inTank.shown("TankCam"));
  EXPECT_TRUE(inTank.shown("TankCanvas"));
  EXPECT_FALSE(inTank.shown("MainCamera"));
  EXPECT_TRUE(inTank.shown("Tank/Turret/GunPipe/Laser"));
  EXPECT_EQ(inTank.constant("civilianDeadCount").get<int>(), 0);
  EXPECT_TRUE(inTank.object("TankTarget/ParkedCar").is_object());

  // The missile wrecked the car in front of the tank, once; it is cleared away, the reload ran.
  auto wreck = dump("tank_wreck.json");
  EXPECT_EQ(wreck.constant("civilianDeadCount").get<int>(), 1) << retime;
  EXPECT_TRUE(wreck.object("TankTarget/ParkedCar").is_null());
  EXPECT_FALSE(wreck.constant("isRocket").get<bool>());

  // Out again where the tank took him: hero, main camera and on-foot controls back, laser off.
  auto out = dump("tank_out.json");
  EXPECT_FALSE(out.constant("isTank").get<bool>());
  EXPECT_TRUE(out.shown("Player"));
  EXPECT_TRUE(out.object("Player").is_object());  // a root again
  EXPECT_TRUE(out.shown("MainCamera"));
  EXPECT_TRUE(out.shown("PlayerCanvas"));
  EXPECT_FALSE(out.shown("TankCam"));
  EXPECT_FALSE(out.shown("TankCanvas"));
  EXPECT_FALSE(out.shown("Tank/Turret/GunPipe/Laser"));
  EXPECT_GT(flatDistance(out.object("Tank")["position"], inTank.object("Tank")["position"]), 20);  // it was driven
  EXPECT_LT(flatDistance(out.object("Player")["position"], out.object("Tank")["position"]), 5);

  // Flying: the helicopter is up with its display and the hero is away.
  auto flying = dump("heli_flying.json");
  EXPECT_TRUE(flying.constant("isHeli").get<bool>()) << retime;
  EXPECT_TRUE(flying.fields("FlyBehaviour")["fly"].get<bool>());
  EXPECT_TRUE(flying.shown("HeliCanvas/FlightDisplay"));
  EXPECT_EQ(flying.text("HeliCanvas/FlightDisplay/Health"), "400");
  EXPECT_TRUE(flying.object("Helicopter/Player").is_object());
  EXPECT_FALSE(flying.shown("Helicopter/Player"));
  EXPECT_GT(at(flying.position("Helicopter"), 1), 50);

  // Set down on the Shanti roof before getting out, and both still there at the end: the helicopter
  // on its skids with its rotor stopped, the hero on his feet beside it.
  auto landed = dump("heli_landed.json");
  auto end = dump("end.json");
  json roof = end.position("City/Shanti Building/Shanti Roof");
  ASSERT_TRUE(roof.is_array());
  for (const auto* d : {&landed, &end}) {
    json h = d->position("Helicopter");
    EXPECT_LT(std::fabs(at(h, 0) - at(roof, 0)), 17) << retime;
    EXPECT_LT(std::fabs(at(h, 2) - at(roof, 2)), 17);
    EXPECT_NEAR(at(h, 1), at(roof, 1) + 1.1f, 0.3f);
  }
  EXPECT_TRUE(landed.constant("isHeli").get<bool>());
  EXPECT_FALSE(end.constant("isHeli").get<bool>());
  EXPECT_FALSE(end.fields("FlyBehaviour")["fly"].get<bool>());
  EXPECT_FALSE(end.fields("HelicopterFlight")["engineOn"].get<bool>());
  EXPECT_TRUE(end.shown("Player"));
  EXPECT_TRUE(end.shown("MainCamera"));
  EXPECT_FALSE(end.shown("HeliCanvas"));
  json hero = end.position("Player");
  EXPECT_NEAR(at(hero, 1), at(roof, 1), 0.3f);
  EXPECT_LT(std::fabs(at(hero, 0) - at(roof, 0)), 17.7f);
  EXPECT_LT(std::fabs(at(hero, 2) - at(roof, 2)), 17.7f);
  EXPECT_EQ(end.constant("civilianDeadCount").get<int>(), 1);  // nobody else was hurt on the way
  EXPECT_FALSE(end.constant("isLevelFail").get<bool>());
}

}  // namespace
