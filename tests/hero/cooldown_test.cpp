// Cooling zones: the ring fills for 10 s of stay at any frame rate, clears the stars once, needs a wanted
// hero tagged "Player", keeps its fill when he leaves, and does nothing on a second visit.
#include "hero/CoolDown.h"
#include "hero_world.h"

namespace sky::test {
namespace {

// Moves a hero by hand in and out of a CoolDown zone and watches the progress ring, the star count
// and the police limit. SetUp earns three stars through the controller, because the zone does
// nothing for a hero who is not wanted. Tests then call enter() and either let time pass or use
// timeToClear(), which steps frames until the star count drops to zero.
class CoolingWorld : public HeroWorld {
 protected:
  void SetUp() override {
    HeroWorld::SetUp();
    ground();
    makeHero({0, 0, -20});
    // Keeps physics from dropping or pushing him, so he stays exactly where enter() and leave()
    // put him.
    body->isKinematic = true;
    makeManager();
    ring = make("CoolingRing", {0, 0, 0});
    ring->setActive(false);
    GameObject* fillObj = make("Fill", {0, 0, 0}, &ring->transform());
    fill = fillObj->addComponent<Image>();
    fill->fillMethod = FillMethod::Radial;
    fill->fillAmount = 0;
    gpm->coolingProgressBar = ring;
    gpm->coolingLoadingBar = fill;
    for (int i = 0; i < 5; ++i) {
      GameObject* s = make("Star" + std::to_string(i), {0, 0, 0});
      gpm->stars.push_back(s);
    }
    zone = make("Garage", {0, 1.5f, 0});
    zone->setTag("garage");
    box(zone, {6, 3, 6}, true);
    cooling = zone->addComponent<CoolDown>();
    steps(2);
    // Five police deaths are just enough for three stars.
    GameConstants::policeDeadCount = 5;
    gpm->handleStars();
    ASSERT_EQ(GameConstants::starCount, 3);
  }
  void enter() { hero->transform().setPosition({0, 0, 0}); }
  void leave() { hero->transform().setPosition({0, 0, -20}); }
  // Seconds inside until the stars are cleared, at `fps` frames per second (-1 if not within `limit`).
  float timeToClear(float fps, float limit = 12) {
    enter();
    float t = 0;
    while (t < limit) {
      // Ten seconds are about 300 steps at 30 frames per second and 600 at 60, so a ring filled by
      // a fixed amount per frame would fail one of the two tests.
      w.step(1, 1.0f / fps);
      t += 1.0f / fps;
      if (GameConstants::starCount == 0) return t;
    }
    return -1;
  }

  GameObject *ring = nullptr, *zone = nullptr;
  Image* fill = nullptr;
  CoolDown* cooling = nullptr;
};

TEST_F(CoolingWorld, TenSecondsAtThirtyFramesPerSecond) {
  float t = timeToClear(30);
  EXPECT_NEAR(t, 10, 0.1f);
  EXPECT_TRUE(cooling->cleared());
  EXPECT_FALSE(ring->activeSelf());
  EXPECT_FLOAT_EQ(fill->fillAmount, 0);
  EXPECT_EQ(GameConstants::policeCarMax, 0);
  for (auto& s : gpm->stars) EXPECT_FALSE(s->activeSelf());
}

TEST_F(CoolingWorld, TenSecondsAtSixtyFramesPerSecond) { EXPECT_NEAR(timeToClear(60), 10, 0.1f); }

TEST_F(CoolingWorld, RingShowsAndFillsWhileStaying) {
  enter();
  seconds(4);
  EXPECT_TRUE(ring->activeSelf());
  EXPECT_NEAR(fill->fillAmount, 0.4f, 0.01f);
  EXPECT_EQ(GameConstants::starCount, 3);
}

// Four seconds fill 0.4 of the ring and three seconds outside neither add nor drain, so 10 - 4 = 6
// s remain.
TEST_F(CoolingWorld, LeavingKeepsTheFillAndALaterStayContinues) {
  enter();
  seconds(4);
  leave();
  seconds(3);
  EXPECT_TRUE(ring->activeSelf());  // leaving does not hide it
  EXPECT_NEAR(fill->fillAmount, 0.4f, 0.01f);
  float t = timeToClear(30);
  EXPECT_NEAR(t, 6, 0.1f);
}

// New stars are earned first, so the zone has something to clear. A negative time means that 12 s,
// longer than a full fill, passed without clearing them.
TEST_F(CoolingWorld, SecondVisitDoesNothing) {
  ASSERT_GT(timeToClear(30), 0);
  GameConstants::policeDeadCount = 10;
  gpm->handleStars();
  ASSERT_EQ(GameConstants::starCount, 4);
  leave();
  steps(2);
  EXPECT_LT(timeToClear(30, 12), 0);
  EXPECT_EQ(GameConstants::starCount, 4);
  EXPECT_FALSE(ring->activeSelf());
}

// The stars are cleared through the controller, so the zone itself is still unused when he enters.
TEST_F(CoolingWorld, NoStarsNoRing) {
  gpm->coolDown();
  enter();
  seconds(2);
  EXPECT_FALSE(ring->activeSelf());
  EXPECT_FLOAT_EQ(fill->fillAmount, 0);
}

TEST_F(CoolingWorld, ACarNotTaggedPlayerDoesNotFill) {
  hero->setTag("Vehicle");
  enter();
  seconds(2);
  EXPECT_FALSE(ring->activeSelf());
  EXPECT_FLOAT_EQ(fill->fillAmount, 0);
}

// The tag changes after the zone has started, so the value it had at the start must not decide.
TEST_F(CoolingWorld, AZoneNotTaggedGarageDoesNotCool) {
  zone->setTag("Untagged");
  enter();
  seconds(2);
  EXPECT_FLOAT_EQ(fill->fillAmount, 0);
}

}  // namespace
}  // namespace sky::test
