/*
 * Checks what a DestinationPoint does when something enters its trigger or when its methods are
 * called directly. The tag given to the point selects the behaviour: fail zones, robot detection
 * volumes or coins. Bodies are moved in and out with walk(), and the results are read from
 * GameConstants, the coin balance, the log and the invokes pending on the game controller. Much of
 * the checking concerns acting once, so the tests reset the visible results by hand and then
 * trigger the point again. The spider and the Complete and Fail tests need no entering body.
 */
#include "MissionWorld.h"

#include "enemies/RobotController.h"
#include "missions/DestinationPoint.h"
#include "platform/audio.h"
#include "platform/kits/waypoint/waypoint_mover.h"

namespace sky::testing {
namespace {

class DestinationPointTest : public MissionTest {
 protected:
  // Makes a trigger of radius 2 at a world position, below the parent if one is given. The tag is
  // set before the component is added, so the component never exists without it.
  DestinationPoint* point(const char* tag, const Vec3& at, GameObject* parent = nullptr) {
    GameObject* o = world.createObject(std::string("Point ") + tag, parent ? &parent->transform() : nullptr);
    o->setTag(tag);
    o->transform().setPosition(at);
    triggerSphere(*o, 2);
    return o->addComponent<DestinationPoint>();
  }
  GameObject* body(const char* tag, const Vec3& at) { return solidBody(world, tag, at, tag); }
  // Places the object directly and runs two steps so that the trigger notices the change. Entering
  // again needs a walk out first, since staying inside is no new entry.
  void walk(GameObject* o, const Vec3& to) {
    o->transform().setPosition(to);
    world.step(2);
  }
  // A failure shows as the pending showFailCam call, so this has to be asked before that call runs
  // or is cancelled.
  bool failed() { return gpm().isInvoking("showFailCam"); }
};

TEST_F(DestinationPointTest, EachFailZoneFailsOnceForWhatEntersIt) {
  const struct {
    const char* zone;
    const char* fails;
    const char* ignored;
  } cases[] = {{"Water", "Player", "cargo"}, {"Grass", "cargo", "Player"}, {"Heli", "sno", "Player"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    play(1, 0);  // a fresh controller per zone: a game over acts once per play
    DestinationPoint* p = point(c.zone, {0, 0, 10});
    GameObject* other = body(c.ignored, {0, 0, 0});
    world.step(1);
    // The ignored body stays in the zone while the culprit enters, so its presence must not block
    // the failure either.
    walk(other, {0, 0, 10});
    EXPECT_FALSE(p->oneTimeCheck);
    EXPECT_FALSE(failed());
    GameObject* culprit = body(c.fails, {0, 0, 0});
    walk(culprit, {0, 0, 10});
    EXPECT_TRUE(p->oneTimeCheck);
    EXPECT_TRUE(GameConstants::isDead);
    EXPECT_TRUE(failed());
    // Clears both traces of the first failure; otherwise the checks after the second entry would
    // see the old ones.
    gpm().cancelInvoke("showFailCam");
    GameConstants::isDead = false;
    walk(culprit, {0, 0, 0});
    walk(culprit, {0, 0, 10});
    EXPECT_FALSE(GameConstants::isDead);  // disarmed: the second entry calls nothing
    EXPECT_FALSE(failed());
  }
}

TEST_F(DestinationPointTest, ADetectionVolumeWakesItsRobotOnce) {
  for (const char* tag : {"target", "Enemy"}) {
    SCOPED_TRACE(tag);
    GameObject* robotObj = world.createObject("Robot");
    robotObj->transform().setPosition({0, 0, 30});
    auto* anim = robotObj->addComponent<Animator>();
    anim->addParameter("playerDetected", AnimatorParameterType::Bool, 0);
    auto* robot = robotObj->addComponent<RobotController>();
    robot->anim = anim;
    GameObject* middle = world.createObject("Body", &robotObj->transform());
    // The volume is a grandchild of the robot, with "Body" between them, so the robot is not its
    // direct parent.
    DestinationPoint* p = point(tag, {0, 0, 10}, middle);
    GameObject* h = body("Player", {0, 0, 0});
    world.step(1);
    // Cleared after the first step, so that only the walk into the volume can account for the flag
    // being set.
    robot->playerDetected = false;
    walk(h, {0, 0, 10});
    EXPECT_TRUE(robot->playerDetected);
    EXPECT_TRUE(anim->getBool("playerDetected"));
    EXPECT_TRUE(p->oneTimeCheck);
    // The component and its animator hold separate flags, and both are reset to show that a second
    // entry sets neither.
    robot->playerDetected = false;
    anim->setBool("playerDetected", false);
    walk(h, {0, 0, 0});
    walk(h, {0, 0, 10});
    EXPECT_FALSE(robot->playerDetected);
    EXPECT_FALSE(anim->getBool("playerDetected"));
    world.destroy(robotObj);
    world.destroy(h);
    world.step(1);
  }
}

TEST_F(DestinationPointTest, CoinsPayTwentyThreeToSeventySevenSavedAtOnce) {
  GameObject* h = body("Player", {0, 0, -10});
  // Both starting values lie outside 23 to 77, so the first payment replaces them.
  int lowest = 1000, highest = 0;
  // There are 55 possible amounts from 23 to 77; 200 coins give both end values the chance to turn
  // up, as the last two checks demand.
  for (int i = 0; i < 200; ++i) {
    DestinationPoint* coin = point("cash", {0, 0, 0});
    GameObject* sound = world.createObject("Sound");
    sound->addComponent<AudioSource>()->clip = "coin";
    coin->nextDestination = sound;
    Ref<GameObject> ref = &coin->gameObject();
    world.step(1);
    const int before = coins();
    walk(h, {0, 0, 0});
    const int paid = coins() - before;
    // Saved: the store read back from its file holds the new balance.
    SettingsStore::close();
    // Reopening from the same directory drops the balance held in memory, so the next line
    // compares what was really written.
    SettingsStore::open(dir_.string());
    ASSERT_EQ(coins() - before, paid);
    ASSERT_GE(paid, 23);
    ASSERT_LE(paid, 77);
    lowest = std::min(lowest, paid);
    highest = std::max(highest, paid);
    EXPECT_TRUE(sound->getComponent<AudioSource>()->isPlaying());
    EXPECT_FALSE(ref->activeSelf());
    walk(h, {0, 0, -10});
    walk(h, {0, 0, 0});  // taken once: it switched itself off
    EXPECT_EQ(coins() - before, paid);
    walk(h, {0, 0, -10});
    world.advance(1.1f);
    EXPECT_FALSE(ref);
    world.destroy(sound);
  }
  EXPECT_EQ(lowest, 23);
  EXPECT_EQ(highest, 77);
}

TEST_F(DestinationPointTest, TheSpiderDiesOnTheHitThatLeavesExactlyFive) {
  GameObject* spider = world.createObject("Spider");
  auto* mover = spider->addComponent<WaypointMover>();
  GameObject* path = world.createObject("Path");
  // The path lies 3 m up, which leaves the spider room to fall more than a metre after its death.
  for (float z : {0.f, 20.f}) world.createObject("P", &path->transform())->transform().setPosition({40, 3, z});
  mover->path = path;
  auto* b = spider->addComponent<Rigidbody>();
  b->isKinematic = true;
  spider->addComponent<SphereCollider>()->radius = 0.5f;
  auto* p = spider->addComponent<DestinationPoint>();
  GameObject* bar = world.createObject("Bar");
  auto* slider = bar->addComponent<Slider>();
  // Hits take 10 each: 55, 45, 35, 25, 15, 5. The fifth hit therefore lands exactly on 5, the
  // value at which the spider dies.
  slider->maxValue = 55;
  slider->value = 55;
  p->nextDestination = bar;
  GameObject* cry = world.createObject("Cry");
  cry->addComponent<AudioSource>()->clip = "explosion";
  p->objHide = cry;
  Ref<GameObject> ref = spider;
  world.step(3);
  ASSERT_TRUE(mover->isMoving());
  GameConstants::enemyDeadCount = 0;
  for (int hit = 1; hit <= 4; ++hit) {
    p->spiderDamage();
    EXPECT_FLOAT_EQ(slider->value, 55 - 10.0f * hit);
    EXPECT_EQ(GameConstants::enemyDeadCount, 0);
  }
  p->spiderDamage();
  EXPECT_FLOAT_EQ(slider->value, 5);
  EXPECT_EQ(GameConstants::enemyDeadCount, 1);
  EXPECT_TRUE(cry->getComponent<AudioSource>()->isPlaying());
  EXPECT_FALSE(mover->isMoving());
  EXPECT_FALSE(mover->enabled());
  EXPECT_FALSE(b->isKinematic);  // it falls
  // Hits on the dead spider must not raise the count again during the 6 seconds it remains in the
  // world.
  p->spiderDamage();
  p->spiderDamage();
  EXPECT_EQ(GameConstants::enemyDeadCount, 1);
  const float y = spider->transform().position().y;
  world.advance(1);
  EXPECT_LT(spider->transform().position().y, y - 1);
  // With the second before it this makes 5.8 s, just short of the removal; the next 0.4 s passes
  // it.
  world.advance(4.8f);
  EXPECT_TRUE(ref);
  world.advance(0.4f);
  EXPECT_FALSE(ref);  // 6 s after its death
}

TEST_F(DestinationPointTest, CompleteActsOnceButLogsEachCallAndFailEndsThePlay) {
  DestinationPoint* p = point("Untagged", {0, 0, 50});
  GameObject* canvas = world.createObject("PlayerCanvas");
  canvas->setActive(false);
  gpm().playerCanvas = canvas;
  world.step(1);
  p->Complete();
  EXPECT_TRUE(canvas->activeSelf());
  EXPECT_TRUE(GameConstants::isLevelComplete);
  const int paid = coins();
  // Hidden by hand so that a second completion would show by switching the canvas on again.
  canvas->setActive(false);
  p->Complete();
  EXPECT_FALSE(canvas->activeSelf());
  EXPECT_EQ(coins(), paid);
  int lines = 0;
  for (const auto& l : Log::lines())
    if (l.text == "DP Complete") ++lines;
  EXPECT_EQ(lines, 2);

  // Starts a new play, since the one above is already complete and the failure needs one still
  // running.
  play(1, 0);
  DestinationPoint* q = point("Untagged", {0, 0, 50});
  world.step(1);
  q->Fail();
  EXPECT_TRUE(GameConstants::isDead);
  EXPECT_TRUE(Log::contains("Game Over"));
}

}  // namespace
}  // namespace sky::testing
