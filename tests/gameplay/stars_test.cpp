// GamePlayManager's wanted stars: the level from the death counters, the icons, the police limits, five
// stars on request, and the cool-down that clears the stars and removes the police cars.
#include "gameplay/GamePlayManager.h"
#include "state/GameConstants.h"
#include "support/app_state.h"

#include <gtest/gtest.h>

namespace sky::test {
namespace {

// Counts the named message the police spawner hears.
class SpawnerProbe : public Behaviour {
  SKY_TYPE(SpawnerProbe, Behaviour)
 public:
  int resets = 0;
  void resetAICounts() { ++resets; }
};
// The message finds its method by this bound string, so it must match the name the controller
// sends; otherwise resets would stay at 0.
void SpawnerProbe::reflect(Reflector<SpawnerProbe>& r) { r.bind("resetAICounts", &SpawnerProbe::resetAICounts); }
SKY_REGISTER(SpawnerProbe)

class StarsWorld : public ::testing::Test {
  ::sky::test::KeepAppState keepAppState_;  // puts back the game's frame-rate cap

 protected:
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    GameConstants::resetToAppStart();
    cam = w.createObject("MainCamera");
    // The probe sits on the object handed to the controller as mainCam, which is where the reset
    // message arrives.
    spawner = cam->addComponent<SpawnerProbe>();
    police = w.createObject("PoliceCars");
    gpm = w.createObject("GameController")->addComponent<GamePlayManager>();
    gpm->mainCam = cam;
    gpm->policeParentObj = police;
    // The order matters: stars[0] is the first star, and a level of n shows the first n icons.
    for (int i = 0; i < 5; ++i) {
      GameObject* s = w.createObject("Star" + std::to_string(i + 1));
      s->setActive(false);
      gpm->stars.push_back(s);
    }
    // Lets the controller's start run before a test calls it.
    w.step(1);
  }
  void TearDown() override {
    w.clear();
    GameConstants::resetToAppStart();
  }
  int iconsShown() const {
    int n = 0;
    for (auto& s : gpm->stars) n += s->activeSelf() ? 1 : 0;
    return n;
  }
  // True when the shown icons come first with no hole. On, on, off passes, while on, off, on fails
  // at the third, although iconsShown() counts two for both. None shown or all shown also passes.
  bool iconsArePrefix() const {
    bool gap = false;
    for (auto& s : gpm->stars) {
      if (!s->activeSelf()) gap = true;
      else if (gap) return false;
    }
    return true;
  }

  World w;
  GameObject *cam = nullptr, *police = nullptr;
  SpawnerProbe* spawner = nullptr;
  GamePlayManager* gpm = nullptr;
};

struct StarCase {
  int civilians, police;
  int stars, policeCars, swatCars;
  const char* log;
};

// The rows sit at the edges of the levels. Either counter can earn a level alone, and the higher
// one decides: five stars need 20 civilians or 15 police, so 19 and 14 together still give four.
TEST_F(StarsWorld, StarLevelsFromTheCounters) {
  const StarCase cases[] = {
      {0, 1, 1, 1, 0, "1 star"},   {2, 0, 1, 1, 0, "1 star"},   {5, 0, 2, 2, 0, "2 star"},
      {7, 2, 2, 2, 0, "2 star"},   {8, 2, 3, 2, 1, "3 star"},   {0, 5, 3, 2, 1, "3 star"},
      {15, 0, 4, 3, 1, "4 star"},  {0, 10, 4, 3, 1, "4 star"},  {20, 0, 5, 3, 2, "5 star"},
      {19, 14, 4, 3, 1, "4 star"}, {0, 15, 5, 3, 2, "5 star"},  {100, 100, 5, 3, 2, "5 star"},
  };
  for (const StarCase& c : cases) {
    GameConstants::civilianDeadCount = c.civilians;
    GameConstants::policeDeadCount = c.police;
    // handleStars() sets this flag, so it is cleared to have each row worked out afresh.
    gpm->isSet = false;
    // The probe's count runs on through the rows, so each call is checked as exactly one more than
    // before.
    int resets = spawner->resets;
    Log::clear();
    gpm->handleStars();
    EXPECT_EQ(GameConstants::starCount, c.stars) << c.civilians << "/" << c.police;
    EXPECT_EQ(GameConstants::policeCarMax, c.policeCars) << c.civilians << "/" << c.police;
    EXPECT_EQ(GameConstants::swatCarMax, c.swatCars) << c.civilians << "/" << c.police;
    EXPECT_EQ(iconsShown(), c.stars) << c.civilians << "/" << c.police;
    EXPECT_TRUE(iconsArePrefix());
    EXPECT_TRUE(gpm->isSet);
    EXPECT_EQ(spawner->resets, resets + 1);
    ASSERT_FALSE(Log::lines().empty());
    EXPECT_EQ(Log::lines().back().text, c.log);
  }
}

// One civilian and no police is short of the first star, which takes 2 civilians or 1 police. A
// limit of 7 and a lone third icon match no star level, so a write to either would show.
TEST_F(StarsWorld, BelowTheFirstRowNothingChanges) {
  GameConstants::civilianDeadCount = 1;
  GameConstants::policeDeadCount = 0;
  GameConstants::policeCarMax = 7;  // whatever was there stays
  gpm->stars[2]->setActive(true);
  gpm->handleStars();
  EXPECT_EQ(GameConstants::starCount, 0);
  EXPECT_EQ(GameConstants::policeCarMax, 7);
  EXPECT_TRUE(gpm->stars[2]->activeSelf());
  EXPECT_FALSE(gpm->isSet);
  EXPECT_EQ(spawner->resets, 0);
  EXPECT_FALSE(Log::contains("star"));
}

// Crosses an edge within one running world: 7 civilians and 2 police give two stars, and one more
// civilian gives three, with the icons following.
TEST_F(StarsWorld, TheEighthCivilianMakesThreeStars) {
  GameConstants::civilianDeadCount = 7;
  GameConstants::policeDeadCount = 2;
  gpm->handleStars();
  EXPECT_EQ(GameConstants::starCount, 2);
  ++GameConstants::civilianDeadCount;
  gpm->isSet = false;
  gpm->handleStars();
  EXPECT_EQ(GameConstants::starCount, 3);
  EXPECT_EQ(iconsShown(), 3);
}

// The counters are raised as well as the stars. 21 and 15 each reach the five-star level, so a
// later count from them gives the same result.
TEST_F(StarsWorld, Set5Stars) {
  gpm->set5Stars();
  EXPECT_EQ(GameConstants::civilianDeadCount, 21);
  EXPECT_EQ(GameConstants::policeDeadCount, 15);
  EXPECT_EQ(GameConstants::starCount, 5);
  EXPECT_EQ(iconsShown(), 5);
  EXPECT_TRUE(gpm->isSet);
}

TEST_F(StarsWorld, CoolDownClearsStarsAndPoliceButNotTheCounters) {
  // Only what hangs under the police parent is removed; the parked car outside it and the parent
  // itself must survive.
  for (int i = 0; i < 3; ++i) w.createObject("PoliceCar", &police->transform());
  GameObject* bystander = w.createObject("ParkedCar");
  gpm->set5Stars();
  int resets = spawner->resets;
  gpm->coolDown();
  EXPECT_EQ(GameConstants::starCount, 0);
  EXPECT_EQ(GameConstants::policeCarMax, 0);
  EXPECT_EQ(GameConstants::swatCarMax, 0);
  EXPECT_EQ(iconsShown(), 0);
  EXPECT_EQ(spawner->resets, resets + 1);
  EXPECT_EQ(GameConstants::civilianDeadCount, 21);
  // Gives the removals a frame to take effect before the children are counted.
  w.step(1);
  EXPECT_EQ(police->transform().childCount(), 0u);
  EXPECT_TRUE(Ref<GameObject>(bystander));
  EXPECT_TRUE(Ref<GameObject>(police));
  // One more wrecked car brings the five stars straight back.
  ++GameConstants::civilianDeadCount;
  // The counters now stand at 22 and 15, so clearing this flag is all that a new count needs.
  gpm->isSet = false;
  gpm->handleStars();
  EXPECT_EQ(GameConstants::starCount, 5);
  EXPECT_EQ(iconsShown(), 5);
}

}  // namespace
}  // namespace sky::test
