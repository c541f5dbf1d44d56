// The rope: the shot, the flight at `speed` with its arrival, the wall trigger and its one-second arming,
// crawling and the top-of-wall release, the heading snap, pulls, the reset, and the swing rope.
#include "hero_world.h"

#include <cmath>
#include <vector>

namespace sky::test {
namespace {

bool upright(const Quat& q) { return std::abs(q.x) < 1e-4f && std::abs(q.z) < 1e-4f; }

class RopeWorld : public HeroWorld {
 protected:
  void SetUp() override {
    HeroWorld::SetUp();
    ground();
    wall = buildingBlock(20, 12);
    makeHero({-2, 0, 0});
    steps(5);  // settle on the ground
  }

  // Shoots the rope at a point of the wall and runs the 0.5 s until the flight starts.
  void shootAt(const Vec3& point) {
    aimAt(point);
    pressGrab();
    steps(1);
  }
  void untilFlying() {
    for (int i = 0; i < 40 && !hook->isFlying; ++i) steps(1);
  }
  void untilArrived() {
    for (int i = 0; i < 2000 && hook->isFlying; ++i) steps(1);
  }

  GameObject* wall = nullptr;
};

TEST_F(RopeWorld, RopeShotFixesThePointHangsTheHeroAndShowsTheRope) {
  shootAt({0, 10, 20});
  EXPECT_TRUE(hook->isSwinging);
  EXPECT_FALSE(hook->isFlying);
  EXPECT_TRUE(body->isKinematic);
  EXPECT_NEAR(hook->loc.z, 20, 1e-3f);
  EXPECT_NEAR(hook->loc.y, 10, 0.05f);
  EXPECT_TRUE(sound->isPlaying());
  EXPECT_TRUE(GameConstants::swingCheck);
  EXPECT_TRUE(line->enabled());
  EXPECT_NEAR(math::distance(line->getPosition(1), hook->loc), 0, 1e-4f);
  EXPECT_NEAR(math::distance(line->getPosition(0), hand->transform().position()), 0, 1e-4f);
  EXPECT_TRUE(hook->isInvoking("startFlying"));
}

TEST_F(RopeWorld, FlightStartsHalfASecondLaterAndTravelsAtSpeedPerSecond) {
  shootAt({0, 10, 20});
  Vec3 hung = hero->transform().position();
  steps(23);  // 0.48 s after the hit
  EXPECT_FALSE(hook->isFlying);
  EXPECT_NEAR(math::distance(hero->transform().position(), hung), 0, 1e-3f);  // kinematic: hangs in place
  untilFlying();
  ASSERT_TRUE(hook->isFlying);
  EXPECT_FALSE(hook->isSwinging);

  // Every physics step covers speed * 0.02 = 0.1 m towards the grapple point, in a straight line.
  std::vector<float> remaining;
  while (hook->isFlying && remaining.size() < 1000) {
    remaining.push_back(math::distance(hero->transform().position(), hook->loc));
    steps(1);
  }
  ASSERT_GT(remaining.size(), 20u);
  for (size_t i = 2; i < remaining.size(); ++i) EXPECT_NEAR(remaining[i - 1] - remaining[i], 0.1f, 2e-3f) << i;
  // Arrival in the first step that ends closer than 0.8 m.
  float last = math::distance(hero->transform().position(), hook->loc);
  EXPECT_LT(last, 0.8f);
  EXPECT_GE(last, 0.7f - 2e-3f);
  EXPECT_GE(remaining.back(), 0.8f);
}

TEST_F(RopeWorld, FlightShowsTrailRopeAndFlyPoseAndStopsStrafing) {
  shootAt({0, 10, 20});
  untilFlying();
  steps(3);
  EXPECT_TRUE(anim->getBool("fly"));
  EXPECT_FALSE(anim->getBool("crawl"));
  EXPECT_TRUE(trail->isPlaying());
  EXPECT_TRUE(line->enabled());
  EXPECT_FALSE(GameConstants::isStafing);
  EXPECT_NEAR(math::distance(line->getPosition(0), hand->transform().position()), 0, 1e-3f);
  // The hero faces the grapple point and reaches along the rope with his left hand.
  Vec3 to = math::normalize(hook->loc - hero->transform().position());
  EXPECT_GT(math::dot(hero->transform().forward(), to), 0.999f);
  EXPECT_FLOAT_EQ(anim->getIKPositionWeight(AvatarIKGoal::LeftHand), 1);
}

TEST_F(RopeWorld, ArrivalClingsToTheWallWithTheCrawlStick) {
  shootAt({0, 10, 20});  // from x = -2: a heading of about 6 degrees, which snaps to 0
  untilFlying();
  untilArrived();
  EXPECT_FALSE(hook->isFlying);
  EXPECT_TRUE(hook->flyCheck);
  EXPECT_TRUE(body->isKinematic);
  EXPECT_TRUE(anim->getBool("crawl"));
  EXPECT_FALSE(anim->getBool("fly"));
  EXPECT_FALSE(line->enabled());
  EXPECT_FALSE(trail->isPlaying());
  EXPECT_FALSE(sound->isPlaying());
  EXPECT_TRUE(crawlStick->activeSelf());
  EXPECT_FALSE(moveStick->activeSelf());
  Vec3 e = hero->transform().localEulerAngles();
  EXPECT_NEAR(e.x, 270, 1e-2f);
  EXPECT_NEAR(math::deltaAngle(e.y, 0), 0, 1e-2f);
  // Pitched: forward points up the wall, the belly (down axis) into it.
  EXPECT_GT(hero->transform().forward().y, 0.999f);
  EXPECT_GT(-hero->transform().up().z, 0.999f);
  // Still clinging a second later: the probe finds the wall below his belly.
  seconds(1);
  EXPECT_TRUE(hook->flyCheck);
  EXPECT_TRUE(body->isKinematic);
}

TEST_F(RopeWorld, CrawlStickClimbsAndSidestepsAtTheCrawlFactor) {
  hook->playerRayDistance = 2;
  shootAt({0, 8, 20});
  untilFlying();
  untilArrived();
  Vec3 start = hero->transform().position();
  Input::setAxis(Input::Source::Script, "Mouse Y1", 0.5f);
  seconds(1);
  Vec3 climbed = hero->transform().position() - start;
  EXPECT_NEAR(climbed.y, 1.0f, 0.03f);  // 0.5 of the stick at 2 m/s per unit
  EXPECT_NEAR(climbed.x, 0, 1e-3f);
  EXPECT_NEAR(climbed.z, 0, 1e-3f);
  EXPECT_NEAR(hook->crawlStep().z, 0.5f, 1e-6f);
  Input::setAxis(Input::Source::Script, "Mouse Y1", 0);
  Input::setAxis(Input::Source::Script, "Mouse X1", 1);
  Vec3 before = hero->transform().position();
  seconds(0.5f);
  Vec3 side = hero->transform().position() - before;
  EXPECT_NEAR(side.x, 1.0f, 0.03f);  // the hero's right along the wall
  EXPECT_NEAR(side.y, 0, 1e-3f);
}

TEST_F(RopeWorld, TopOfWallReleaseStandsHimUpAndHopsOntoTheRoof) {
  hook->playerRayDistance = 2;  // hop: 25 * 2 * 0.02 = 1 m
  shootAt({0, 10, 20});
  untilFlying();
  untilArrived();
  ASSERT_TRUE(hook->flyCheck);
  Input::setAxis(Input::Source::Script, "Mouse Y1", 1);
  Vec3 previous = hero->transform().position();
  bool released = false;
  for (int i = 0; i < 500 && !released; ++i) {
    previous = hero->transform().position();
    steps(1);
    released = !hook->flyCheck;
  }
  ASSERT_TRUE(released);
  // The step of the release: 0.04 m of climbing, then the 1 m hop forward (towards the wall).
  Vec3 moved = hero->transform().position() - previous;
  EXPECT_NEAR(moved.z, 1.0f, 0.02f);
  EXPECT_GT(previous.y, 12 - 0.05f);  // his feet had passed the roof's edge
  EXPECT_FALSE(body->isKinematic);
  EXPECT_TRUE(upright(hero->transform().rotation()));
  EXPECT_NEAR(math::deltaAngle(hero->transform().eulerAngles().y, 0), 0, 1e-2f);
  EXPECT_FALSE(anim->getBool("crawl"));
  EXPECT_FALSE(anim->getBool("startCrawl"));
  EXPECT_FALSE(GameConstants::swingCheck);
  EXPECT_TRUE(GameConstants::isStafing);
  EXPECT_TRUE(moveStick->activeSelf());
  EXPECT_FALSE(crawlStick->activeSelf());
  // He lands on the roof and stands there.
  Input::setAxis(Input::Source::Script, "Mouse Y1", 0);
  seconds(1.5f);
  EXPECT_NEAR(hero->transform().position().y, 12, 0.05f);
  EXPECT_GT(hero->transform().position().z, 20);
  EXPECT_TRUE(controller->isGrounded());
}

// A wall trigger in front of a wall that is not there: the probe finds nothing below the belly, so only
// the one-second arming keeps the hero on the "wall".
class WallTriggerWorld : public HeroWorld {
 protected:
  void SetUp() override {
    HeroWorld::SetUp();
    ground();
    makeHero({0, 0, 0});
    makeManager();
    volume = make("grapVolume", {0, 5, 10});
    volume->setTag("grap");
    box(volume, {20, 10, 1}, true);
    steps(5);
  }
  void walkIn() {
    hero->transform().setPosition({0, 0.05f, 10});
    steps(1);
  }
  GameObject* volume = nullptr;
};

TEST_F(WallTriggerWorld, EnteringAGrapVolumeClingsAndEndsTheSwing) {
  gpm->toggleSwing(true);
  ASSERT_EQ(camObj->transform().parent(), &hero->transform());
  GameConstants::resetGrapling = true;  // held reset: the wall's own call clears it
  walkIn();
  EXPECT_TRUE(hook->flyCheck);
  EXPECT_FALSE(hook->isFlying);
  EXPECT_TRUE(body->isKinematic);
  EXPECT_TRUE(anim->getBool("crawl"));
  EXPECT_FALSE(anim->getBool("swing"));
  EXPECT_FALSE(GameConstants::isSwinging);
  EXPECT_FALSE(GameConstants::resetGrapling);
  EXPECT_EQ(camObj->transform().parent(), nullptr);
  EXPECT_FALSE(GameConstants::isStafing);
  EXPECT_FALSE(sound->isPlaying());
  EXPECT_TRUE(crawlStick->activeSelf());
  EXPECT_FALSE(moveStick->activeSelf());
  EXPECT_NEAR(hero->transform().localEulerAngles().x, 270, 1e-2f);
  EXPECT_TRUE(hook->isInvoking("setSwingCheck"));
}

TEST_F(WallTriggerWorld, TopOfWallReleaseIsArmedOnlyAfterOneSecond) {
  ASSERT_FALSE(GameConstants::swingCheck);
  walkIn();
  ASSERT_TRUE(hook->flyCheck);
  int held = 0;
  while (hook->flyCheck && held < 200) {
    steps(1);
    ++held;
  }
  // setSwingCheck runs after the frame's updates 1 s after the entry; the next physics step releases.
  EXPECT_GE(held, 50);
  EXPECT_LE(held, 52);
  EXPECT_FALSE(body->isKinematic);
  EXPECT_TRUE(upright(hero->transform().rotation()));
  EXPECT_FALSE(GameConstants::swingCheck);
}

TEST_F(WallTriggerWorld, AGrabPressArmsTheReleaseAtOnce) {
  walkIn();
  ASSERT_TRUE(hook->flyCheck);
  aimAt({0, 50, 200});  // nothing to hit
  pressGrab();
  steps(2);
  EXPECT_FALSE(hook->flyCheck);
  EXPECT_FALSE(hook->isSwinging);
}

TEST_F(WallTriggerWorld, OtherTagsDoNotCling) {
  volume->setTag("Untagged");
  walkIn();
  EXPECT_FALSE(hook->flyCheck);
  EXPECT_FALSE(body->isKinematic);
}

struct SnapCase {
  float yaw, snapped;
  const char* row;
};

TEST(HeadingSnap, TableOfYaws) {
  const SnapCase cases[] = {
      {0, 0, "..."},      {10, 0, "1"},       {44.9f, 0, "1"},     {45, 45, "..."},    {45.1f, 90, "1.5"},
      {99, 90, "1.5"},    {100, 100, "..."},  {120, 90, "2"},      {150, 150, "..."},  {170, 179, "3"},
      {200, 200, "..."},  {230, -90, "4"},    {270, 270, "..."},   {300, -90, "5"},    {359, -90, "5"},
  };
  for (const SnapCase& c : cases) {
    const char* row = nullptr;
    EXPECT_FLOAT_EQ(GrapplingHook::snapYaw(c.yaw, &row), c.snapped) << c.yaw;
    EXPECT_STREQ(row, c.row) << c.yaw;
  }
}

TEST_F(RopeWorld, RotateHeroPitchesAndRotateHero2StandsAndLogsTheRow) {
  struct Case {
    float yaw, expect;
    const char* row;
  };
  const Case cases[] = {{45, 45, "..."}, {44.9f, 0, "1"}, {300, 270, "5"}, {160, 179, "3"}};
  for (const Case& c : cases) {
    hero->transform().setLocalEulerAngles({0, c.yaw, 0});
    hook->rotateHero();
    Vec3 e = hero->transform().localEulerAngles();
    EXPECT_NEAR(e.x, 270, 1e-2f) << c.yaw;
    EXPECT_NEAR(math::deltaAngle(e.y, c.expect), 0, 1e-2f) << c.yaw;
    hero->transform().setLocalEulerAngles({0, c.yaw, 0});
    Log::clear();
    hook->rotateHero2();
    e = hero->transform().localEulerAngles();
    EXPECT_NEAR(math::deltaAngle(e.x, 0), 0, 1e-2f) << c.yaw;
    EXPECT_NEAR(math::deltaAngle(e.y, c.expect), 0, 1e-2f) << c.yaw;
    ASSERT_FALSE(Log::lines().empty());
    EXPECT_EQ(Log::lines().back().text, c.row);
  }
}

TEST_F(RopeWorld, ResetWhileFlyingHandsTheHeroBackToPhysics) {
  shootAt({0, 10, 20});
  untilFlying();
  steps(20);
  ASSERT_TRUE(hook->isFlying);
  Vec3 where = hero->transform().position();
  GameConstants::resetGrapling = true;
  steps(1);
  EXPECT_FALSE(hook->isFlying);
  EXPECT_FALSE(body->isKinematic);
  EXPECT_TRUE(upright(hero->transform().rotation()));
  EXPECT_FALSE(line->enabled());
  EXPECT_FALSE(trail->isPlaying());
  EXPECT_FALSE(anim->getBool("fly"));
  EXPECT_FALSE(anim->getBool("crawl"));
  EXPECT_FALSE(GameConstants::swingCheck);
  EXPECT_TRUE(moveStick->activeSelf());
  EXPECT_FALSE(crawlStick->activeSelf());
  // The flight step of that physics step still ran (0.1 m), then the reset stopped him there.
  EXPECT_LT(math::distance(hero->transform().position(), where), 0.1f + 0.01f);
  where = hero->transform().position();
  steps(1);
  EXPECT_LT(math::distance(hero->transform().position(), where), 0.01f);
  GameConstants::resetGrapling = false;
  steps(10);
  EXPECT_LT(body->velocity().y, -1.0f);  // and falls
}

TEST_F(RopeWorld, SpaceKeyResetsAndALateStartFlyingStillFlies) {
  shootAt({0, 10, 20});
  Input::setKey("Space", true);
  steps(2);
  Input::setKey("Space", false);
  EXPECT_FALSE(body->isKinematic);
  // The delayed flight was not cancelled: it still starts towards the last grapple point.
  untilFlying();
  EXPECT_TRUE(hook->isFlying);
}

TEST_F(RopeWorld, ResetOnTheWallThenANewRopeStillEndsClinging) {
  shootAt({0, 10, 20});
  untilFlying();
  untilArrived();
  ASSERT_TRUE(hook->flyCheck);
  Input::setKey("Space", true);  // reset: he drops, and flyCheck stays set
  steps(2);
  Input::setKey("Space", false);
  steps(20);
  ASSERT_FALSE(body->isKinematic);
  ASSERT_TRUE(hook->flyCheck);
  // In the air, a new rope: the stale wall flag lets go once more, but the flight holds him again.
  camObj->transform().setPosition(hero->transform().position() + Vec3(0, 1.6f, -3));
  shootAt({1, 9, 20});
  untilFlying();
  untilArrived();
  EXPECT_TRUE(hook->flyCheck);
  EXPECT_TRUE(body->isKinematic);
  Vec3 at = hero->transform().position();
  seconds(1);
  EXPECT_LT(math::distance(hero->transform().position(), at), 0.01f);  // clinging, not falling
}

TEST_F(RopeWorld, GrabThatHitsNothingOnlyArmsTheRelease) {
  aimAt({0, 200, -100});
  pressGrab();
  steps(1);
  EXPECT_TRUE(GameConstants::swingCheck);
  EXPECT_FALSE(hook->isSwinging);
  EXPECT_FALSE(hook->isPulling());
  EXPECT_FALSE(body->isKinematic);
  EXPECT_FALSE(hook->isInvoking("startFlying"));
}

TEST_F(RopeWorld, GrabDuringAFlightTurnsItToTheNewPointAtOnce) {
  shootAt({0, 10, 20});
  untilFlying();
  steps(5);
  Vec3 newPoint(5, 6, 20);
  aimAt(newPoint);
  pressGrab();
  steps(2);
  EXPECT_NEAR(hook->loc.x, 5, 0.05f);
  Vec3 to = math::normalize(hook->loc - hero->transform().position());
  EXPECT_GT(math::dot(hero->transform().forward(), to), 0.999f);
  EXPECT_TRUE(hook->isInvoking("startFlying"));
}

// Pulls: targets under the screen centre within 1000 m, by tag.
class PullWorld : public RopeWorld {
 protected:
  void SetUp() override {
    RopeWorld::SetUp();
    wall->transform().setPosition({0, 6, 90});  // out of the rope's 60 m: grabs only pull
    steps(1);
  }
  GameObject* target(const std::string& name, const std::string& tag, const Vec3& at, bool withBody) {
    GameObject* o = make(name, at);
    o->setTag(tag);
    auto* c = o->addComponent<CapsuleCollider>();
    c->center = {0, 0.9f, 0};
    if (withBody) {
      auto* rb = o->addComponent<Rigidbody>();
      rb->mass = 70;
      rb->setFreezeRotation(true);
    }
    return o;
  }
};

TEST_F(PullWorld, EnemyBeyondReachIsPulledWithoutAFlight) {
  GameObject* enemy = target("brawler", "Enemy", {-2, 0, 45}, true);
  steps(2);
  aimAt(enemy->transform().position() + Vec3(0, 0.9f, 0));
  pressGrab();
  steps(1);
  EXPECT_TRUE(hook->isPulling());
  EXPECT_EQ(hook->pulled(), enemy);
  EXPECT_FALSE(hook->isSwinging);
  EXPECT_FALSE(hook->isInvoking("startFlying"));
  EXPECT_FALSE(body->isKinematic);
  EXPECT_TRUE(line->enabled());
  EXPECT_NEAR(math::distance(line->getPosition(1), enemy->transform().position()), 0, 0.2f);
  EXPECT_FLOAT_EQ(anim->getIKPositionWeight(AvatarIKGoal::RightHand), 1);
}

TEST_F(PullWorld, PullMovesAboutSpeedAndEndsWithinTwoMetresOfTheBringPoint) {
  GameObject* enemy = target("brawler", "Enemy", {-2, 0, 15}, true);
  steps(2);
  aimAt(enemy->transform().position() + Vec3(0, 0.9f, 0));
  pressGrab();
  steps(1);
  ASSERT_TRUE(hook->isPulling());
  Vec3 bringAt = bring->transform().position();
  float before = math::distance(enemy->transform().position(), bringAt);
  steps(1);
  EXPECT_NEAR(math::distance(bring->transform().position(), bringAt), 0, 1e-3f);  // the hero stays put
  float after = math::distance(enemy->transform().position(), bringAt);
  EXPECT_GT(before - after, 0.07f);
  EXPECT_LT(before - after, 0.101f);
  std::vector<float> seen;
  while (hook->isPulling() && seen.size() < 2000) {
    seen.push_back(math::distance(enemy->transform().position(), bringAt));
    steps(1);
  }
  ASSERT_FALSE(hook->isPulling());
  ASSERT_GE(seen.size(), 2u);
  // The pull ends in the first step that starts closer than 2 m.
  EXPECT_LT(seen.back(), 2.0f);
  EXPECT_GE(seen[seen.size() - 2], 2.0f);
  EXPECT_LT(math::distance(enemy->transform().position(), bringAt), 2.0f);
  EXPECT_FALSE(line->enabled());
}

TEST_F(PullWorld, EnemyOnAGrappleLayerGetsBothTheRopeAndThePull) {
  GameObject* enemy = target("robot", "robot", {-2, 0, 15}, true);
  enemy->setLayer(building);
  steps(2);
  aimAt(enemy->transform().position() + Vec3(0, 0.9f, 0));
  pressGrab();
  steps(1);
  EXPECT_TRUE(hook->isSwinging);
  EXPECT_TRUE(hook->isPulling());
}

TEST_F(PullWorld, TargetByTag) {
  struct Case {
    const char* tag;
    bool withBody, onParent, pulled;
  };
  const Case cases[] = {
      {"Enemy", true, false, true},    {"Enemy2", true, false, true},   {"robot", true, false, true},
      {"Enemy", false, false, false},  {"Weapon", true, true, true},    {"Weapon", false, false, false},
      {"pullable", false, false, true}, {"Vehicle", true, false, false}, {"Untagged", true, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    GameObject* holder = make("holder" + std::to_string(n), {-2, 0, 12});
    if (c.onParent) {
      auto* rb = holder->addComponent<Rigidbody>();
      rb->useGravity = false;
    }
    GameObject* t = target("target" + std::to_string(n++), c.tag, {-2, 0, 12}, c.withBody && !c.onParent);
    t->transform().setParent(&holder->transform());
    if (auto* rb = t->getComponent<Rigidbody>()) rb->useGravity = false;
    steps(1);
    aimAt(t->transform().position() + Vec3(0, 0.9f, 0));
    pressGrab();
    steps(1);
    EXPECT_EQ(hook->isPulling(), c.pulled) << c.tag;
    if (c.pulled) {
      EXPECT_EQ(hook->pulled(), c.onParent ? holder : t) << c.tag;
    }
    w.destroy(holder);
    GameConstants::resetGrapling = true;
    steps(1);
    GameConstants::resetGrapling = false;
    // A running pull is not touched by the reset; let it end before the next case.
    for (int i = 0; i < 500 && hook->isPulling(); ++i) steps(1);
  }
}

TEST_F(PullWorld, PullEndsWhenTheTargetIsDestroyed) {
  GameObject* crate = target("crate", "pullable", {-2, 0, 30}, false);
  steps(1);
  aimAt(crate->transform().position() + Vec3(0, 0.9f, 0));
  pressGrab();
  steps(1);
  ASSERT_TRUE(hook->isPulling());
  w.destroy(crate);
  steps(2);
  EXPECT_FALSE(hook->isPulling());
  EXPECT_FALSE(line->enabled());
}

TEST_F(RopeWorld, SwingRopeRunsFromTheHandPointToTheTopPoint) {
  GameConstants::isSwinging = true;
  steps(1);
  EXPECT_TRUE(line->enabled());
  EXPECT_NEAR(math::distance(line->getPosition(1), topRope->transform().position()), 0, 1e-4f);
  EXPECT_NEAR(math::distance(line->getPosition(0), leftHand->transform().position()), 0, 1e-4f);
  hook->setRightSP();
  steps(1);
  EXPECT_NEAR(math::distance(line->getPosition(0), rightHand->transform().position()), 0, 1e-4f);
  GameConstants::isSwinging = false;
  anim->setBool("swing", true);
  steps(1);
  EXPECT_FALSE(line->enabled());
  EXPECT_FALSE(anim->getBool("swing"));
}

TEST_F(RopeWorld, ChangeAnimBoolHoldsTheHeroForTheCrawlStart) {
  hook->changeAnimBool(true);
  EXPECT_TRUE(anim->getBool("startCrawl"));
  EXPECT_TRUE(body->isKinematic);
}

}  // namespace
}  // namespace sky::test
