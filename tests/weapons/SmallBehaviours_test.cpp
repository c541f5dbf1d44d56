/*
 * Checks small scene behaviours by building a few objects in a World, stepping it and reading the
 * result back. An arrow with MyLookAt turns to its target and writes the distance, and LookAtMe
 * hands its own object to the game's arrow as that target. The colour and light tests use the
 * arrow fixture just for its World, and the light test also drives the global Input, which it
 * resets before and after.
 */
#include "gameplay/MiniGamePlay.h"

#include "platform/input.h"
#include "platform/render_components.h"
#include "weapons/ChangeColor.h"
#include "weapons/LookAtMe.h"
#include "weapons/PointLight.h"

#include <set>

namespace sky::testing {
namespace {

class ArrowTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::setEcho(false); }
  World world;
};

TEST_F(ArrowTest, PointsAtItsTargetAndShowsTheDistance) {
  GameObject* arrow = world.createObject("Arrow");
  auto* look = arrow->addComponent<MyLookAt>();
  look->distTxt = world.createObject("Distance")->addComponent<Text>();
  GameObject* target = world.createObject("Target");
  target->transform().setPosition({125.4f, 0, 0});
  look->target = target;
  world.step(1);
  EXPECT_EQ(look->distTxt->text, "Targets: 125 M");
  EXPECT_NEAR(math::distance(arrow->transform().forward(), Vec3(1, 0, 0)), 0, 1e-4f);
  EXPECT_TRUE(arrow->activeSelf());
}

TEST_F(ArrowTest, HidesWithinTenMetresUntilShownAgain) {
  struct Case {
    float metres;
    bool visible;
    const char* text;
  } cases[] = {{10.4f, true, "Targets: 10 M"}, {10.0f, false, ""}, {3.0f, false, ""}, {10.6f, true, "Targets: 11 M"}};
  for (const Case& c : cases) {
    // A world of its own keeps a hidden arrow or old target from reaching the next case.
    World w;
    GameObject* arrow = w.createObject("Arrow");
    auto* look = arrow->addComponent<MyLookAt>();
    look->distTxt = w.createObject("Distance")->addComponent<Text>();
    GameObject* target = w.createObject("Target");
    target->transform().setPosition({0, 0, c.metres});
    look->target = target;
    w.step(1);
    EXPECT_EQ(arrow->activeSelf(), c.visible) << c.metres;
    EXPECT_EQ(look->distTxt->text, c.text) << c.metres;
    if (!c.visible) {
      // It stays hidden although the target moves away, until someone shows it.
      target->transform().setPosition({0, 0, 50});
      w.step(2);
      EXPECT_FALSE(arrow->activeSelf());
      arrow->setActive(true);
      w.step(1);
      EXPECT_EQ(look->distTxt->text, "Targets: 50 M");
    }
  }
}

TEST_F(ArrowTest, WithoutATargetNothingHappens) {
  GameObject* arrow = world.createObject("Arrow");
  auto* look = arrow->addComponent<MyLookAt>();
  look->distTxt = world.createObject("Distance")->addComponent<Text>();
  world.step(3);
  EXPECT_TRUE(arrow->activeSelf());
  EXPECT_EQ(look->distTxt->text, "");
}

TEST_F(GamePlayTest, AnObjectiveWithLookAtMeBecomesTheArrowsTarget) {
  play(2, 1);
  GameObject* objective = world.createObject("Objective");
  objective->transform().setPosition({0, 0, 300});
  objective->addComponent<LookAtMe>()->gpm = &gpm();
  world.step(2);
  auto* look = world.find("MainCamera/Arrow")->getComponent<MyLookAt>();
  EXPECT_EQ(look->target.get(), objective);
  // The distance runs from the arrow under the camera, not from the origin, hence 298 for an
  // objective at 300.
  EXPECT_EQ(text("MainCamera/Arrow/Distance"), "Targets: 298 M");
}

TEST_F(ArrowTest, ChangeColorPicksANewClothingColourEachTimeItIsEnabled) {
  // The fixed seed makes the 40 draws repeatable, which the exact comparison of the set below
  // relies on.
  Random::seed(3);
  GameObject* walker = world.createObject("Walker");
  auto* body = walker->addComponent<SkinnedMeshRenderer>();
  walker->addComponent<ChangeColor>();
  std::set<std::string> seen;
  for (int i = 0; i < 40; ++i) {
    walker->setActive(false);
    walker->setActive(true);
    seen.insert(body->material(0));
  }
  EXPECT_EQ(seen, (std::set<std::string>{"#0000ff", "#ff0000", "#00ff00", "#ffeb04"}));
}

TEST_F(ArrowTest, PointLightTurnsWithTheArrowKeys) {
  Input::reset();
  GameObject* light = world.createObject("Light");
  light->addComponent<PointLight>();
  auto yaw = [&] { return light->transform().eulerAngles().y; };
  Input::setKey("Left", true);
  world.advance(0.5f);
  EXPECT_NEAR(yaw(), 50, 0.5f);
  Input::setKey("Right", true);  // both: no turn
  world.advance(0.5f);
  EXPECT_NEAR(yaw(), 50, 0.5f);
  Input::setKey("Left", false);
  world.advance(1.0f);
  // Half a second gave 50 degrees, so one second of Right takes off 100: 50 - 100 = -50, read back
  // as 310.
  EXPECT_NEAR(yaw(), 310, 0.5f);
  Input::setKey("Right", false);
  Input::reset();
}

}  // namespace
}  // namespace sky::testing
