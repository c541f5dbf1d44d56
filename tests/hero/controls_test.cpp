// The hero's controls as a person uses them: the hero template's on-screen sticks and buttons, their
// keys and controller buttons, and the hold-style buttons of the gameplay scene (swing, rope reset) on
// their keys.
#include "gameplay/GamePlayManager.h"
#include "platform/input.h"
#include "platform/scene/data/scene_data.h"
#include "platform/ui.h"
#include "state/GameConstants.h"
#include "support/app_state.h"

#include <gtest/gtest.h>

namespace sky::test {
namespace {

class ControlsWorld : public ::testing::Test {
  ::sky::test::KeepAppState keepAppState_;  // puts back the game's frame-rate cap

 protected:
  void SetUp() override {
    Log::setEcho(false);
    Input::reset();
    GameConstants::resetToAppStart();
    std::vector<scenedata::DataError> errors;
    auto t = scenedata::loadTemplate(Application::dataRoot(), "Hero", errors);
    ASSERT_TRUE(t) << scenedata::joinErrors(errors);
    hero = scenedata::buildTemplate(w, *t);
    w.step(2);
  }
  void TearDown() override {
    w.clear();
    Input::releaseAllKeys();
    Input::reset();
    GameConstants::resetToAppStart();
  }
  void key(const std::string& k, bool down) {
    Input::setKey(k, down);
    w.step(1);
  }
  void pad(const std::string& axis, float v) {
    Input::setRawAxis(axis, v);
    w.step(1);
  }
  World w;
  GameObject* hero = nullptr;
};

TEST_F(ControlsWorld, ButtonsOnKeysAndController) {
  struct Case {
    const char* key;
    const char* button;
  };
  for (const Case& c : {Case{"E", "grab"}, Case{"Q", "A"}, Case{"Pad x", "grab"}, Case{"Pad y", "A"}}) {
    key(c.key, true);
    EXPECT_TRUE(Input::getButton(c.button)) << c.key;
    key(c.key, false);
    EXPECT_FALSE(Input::getButton(c.button)) << c.key;
  }
}

TEST_F(ControlsWorld, WalkingStickOnFootCrawlStickOnAWall) {
  GameObject* move = &hero->transform().find("Controls/MoveJoystick")->gameObject();
  GameObject* crawl = &hero->transform().find("Controls/CrawlJoystick")->gameObject();
  ASSERT_TRUE(move->activeSelf());
  ASSERT_FALSE(crawl->activeSelf());
  key("W", true);
  EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 1);
  EXPECT_FLOAT_EQ(Input::getAxis("Mouse Y1"), 0);
  key("W", false);
  // On a wall the rope swaps the sticks: the same keys and stick now crawl.
  move->setActive(false);
  crawl->setActive(true);
  key("W", true);
  EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 0);
  EXPECT_FLOAT_EQ(Input::getAxis("Mouse Y1"), 1);
  key("W", false);
  key("D", true);
  EXPECT_FLOAT_EQ(Input::getAxis("Mouse X1"), 1);
  key("D", false);
  pad("Pad lefty", -1);  // SDL reports up as negative
  EXPECT_FLOAT_EQ(Input::getAxis("Mouse Y1"), 1);
  pad("Pad lefty", 0);
}

// A hold-style button (the swing, the rope reset) on its key: press on the key going down, release on it
// coming up, even when the button has been hidden in between.
TEST_F(ControlsWorld, HoldStyleButtonsOnTheirKeys) {
  GameObject* c = w.createObject("GameController");
  auto* gpm = c->addComponent<GamePlayManager>();
  (void)gpm;
  GameObject* canvas = w.createObject("PlayerCanvas");
  canvas->addComponent<Canvas>();
  GameObject* reset = w.createObject("ResetRopeBtn", &canvas->transform());
  auto* b = reset->addComponent<Button>();
  b->onPress = {UIAction{c, "toggleResetGrapling", true}};
  b->onRelease = {UIAction{c, "toggleResetGrapling", false}};
  b->key = "R";
  b->padButton = "Pad b";
  w.step(1);
  key("R", true);
  EXPECT_TRUE(GameConstants::resetGrapling);
  key("R", false);
  EXPECT_FALSE(GameConstants::resetGrapling);
  key("Pad b", true);
  EXPECT_TRUE(GameConstants::resetGrapling);
  reset->setActive(false);
  key("Pad b", false);
  EXPECT_FALSE(GameConstants::resetGrapling);
}

}  // namespace
}  // namespace sky::test
