// A vehicle's map icon when it first becomes active: switched on in the free mode, left as the scene has
// it in the story mode.
#include "state/GameConstants.h"
#include "support/car_world.h"

#include <gtest/gtest.h>

namespace sky::testing {
namespace {

struct IconCase {
  int mode;
  bool iconActiveInScene;
  bool carActiveAtStart;
  bool expected;
};

class VehicleMapIconTest : public ::testing::TestWithParam<IconCase> {
 protected:
  void SetUp() override { Log::setEcho(false); }
  void TearDown() override { GameConstants::resetToAppStart(); }
};

TEST_P(VehicleMapIconTest, IsShownInFreeModeAndLeftAloneInStoryMode) {
  const IconCase c = GetParam();
  GameConstants::activeMode = c.mode;
  World w;
  groundBox(w);
  w.beginConstruction();
  GameObject* icon = w.createObject("MapIcon");
  icon->setActive(c.iconActiveInScene);
  w.endConstruction();
  VehicleController* car = makeCar(w, {0, 0.05f, 0});
  car->minimapIcon = icon;
  icon->transform().setParent(&car->transform(), false);
  if (!c.carActiveAtStart) car->gameObject().setActive(false);
  w.step(3, 0.02f);
  if (!c.carActiveAtStart) {
    // Not active yet: nothing has happened to its icon.
    EXPECT_EQ(icon->activeSelf(), c.iconActiveInScene);
    car->gameObject().setActive(true);
    w.step(3, 0.02f);
  }
  EXPECT_EQ(icon->activeSelf(), c.expected);
  // Only the first activation: the icon the game (or the scene) switched off later stays off.
  icon->setActive(false);
  car->gameObject().setActive(false);
  car->gameObject().setActive(true);
  w.step(3, 0.02f);
  EXPECT_FALSE(icon->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Modes, VehicleMapIconTest,
                         ::testing::Values(IconCase{1, false, true, true}, IconCase{1, false, false, true},
                                           IconCase{1, true, true, true}, IconCase{2, false, true, false},
                                           IconCase{2, true, true, true}, IconCase{2, false, false, false}));

}  // namespace
}  // namespace sky::testing
