// The robot: its hit guard, engagement that never ends, volleys per muzzle and the walking sound.
#include "enemy_world.h"

namespace sky::testing {
namespace {

using RobotTest = EnemyWorld;

// Drives a RobotController by direct hits, by physics contacts and by moving the hero, and reads
// the results from its fields, its Animator and the shots alive in the world. Timing is the main
// subject, so the tests step in small frames and check just before and just after each limit.
// Waits between hits matter: a hit that comes too soon after a counted one is ignored.
struct RobotGuardCase {
  const char* name;
  float gap;
  int hits;
  int health;
  bool dead;
};

class RobotGuardTest : public EnemyWorld, public ::testing::WithParamInterface<RobotGuardCase> {};

// With hits of 34 from health 100, a gap of 0.2 s gives 66 after two hits because the second is
// ignored. A third at 0.4 s counts again and gives 32, so an ignored hit does not restart the
// guard. At 0.35 s apart all three count: 100 - 102 = -2.
TEST_P(RobotGuardTest, OnlyOneHitPerThirdOfASecondCounts) {
  const RobotGuardCase& c = GetParam();
  RobotController* r = robot({0, 0, 0}, 1);
  world.step(1);
  for (int i = 0; i < c.hits; ++i) {
    if (i > 0) world.advance(c.gap, 0.01f);
    r->Damage(34);
  }
  EXPECT_EQ(r->currentHealth, c.health);
  EXPECT_EQ(r->isDead, c.dead);
  // Health may go below zero but the bar stops there: -2 is shown as 0.
  EXPECT_FLOAT_EQ(r->healthBar->value, static_cast<float>(std::max(0, c.health)));
  EXPECT_EQ(GameConstants::enemyDeadCount, c.dead ? 1 : 0);
  EXPECT_TRUE(r->playerDetected);
}

INSTANTIATE_TEST_SUITE_P(Bolts, RobotGuardTest,
                         ::testing::Values(RobotGuardCase{"TwoCloseTogether", 0.2f, 2, 66, false},
                                           RobotGuardCase{"ThreeTooClose", 0.2f, 3, 32, false},
                                           RobotGuardCase{"ThreeAThirdApart", 0.35f, 3, -2, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(RobotTest, DeathCountsOnceAndTheBodyGoesSixSecondsLater) {
  RobotController* r = robot({0, 0, 0}, 1);
  world.step(1);
  r->Damage(150);
  EXPECT_TRUE(r->isDead);
  EXPECT_TRUE(r->gameObject().getComponent<Animator>()->getBool("isDead"));
  // Waiting past the hit guard means the second hit can only be turned away because the robot is
  // dead.
  world.advance(0.5f);
  r->Damage(150);
  EXPECT_EQ(GameConstants::enemyDeadCount, 1);
  Ref<GameObject> body = &r->gameObject();
  // This makes 5.8 s since death, and the next wait makes 6.2 s, on either side of the removal.
  world.advance(5.3f);
  EXPECT_TRUE(body);
  world.advance(0.4f);
  EXPECT_FALSE(body);
}

struct VolleyCase {
  int muzzles;
};

class RobotVolleyTest : public EnemyWorld, public ::testing::WithParamInterface<VolleyCase> {};

TEST_P(RobotVolleyTest, InRangeEveryVolleyFiresOneShotPerMuzzle) {
  registerShot();
  const int muzzles = GetParam().muzzles;
  RobotController* r = robot({0, 0, 0}, muzzles);
  placeHero({0, 0, 5});
  const float dt = 0.02f;
  std::vector<double> volleys;
  // Steps one frame at a time so that each volley is timed to the frame it was fired in. Adding
  // 0.5 rounds the frame count, as 5.98 / 0.02 may fall just under 299. The lambda must return
  // void because ASSERT_LE is used inside it.
  auto run = [&](float seconds) {
    for (int f = 0; f < static_cast<int>(seconds / dt + 0.5f); ++f) {
      int before = r->volleysFired();
      world.step(1, dt);
      if (r->volleysFired() > before) volleys.push_back(world.time().time);
      ASSERT_LE(r->volleysFired() - before, 1);
    }
  };
  run(0.02f);
  EXPECT_TRUE(r->playerDetected);
  ASSERT_EQ(volleys.size(), 1u) << "the first volley comes at once";
  EXPECT_EQ(liveShots(), muzzles);
  run(5.98f);
  for (size_t i = 1; i < volleys.size(); ++i) {
    // The wait can run out between two frames, and the volley then comes on the next one, so an
    // interval may be up to one dt over 0.5 s.
    EXPECT_GE(volleys[i] - volleys[i - 1], 0.5 - 1e-4) << "at most one volley per 0.5 s";
    EXPECT_LE(volleys[i] - volleys[i - 1], 0.5 + dt + 1e-4);
  }
  EXPECT_TRUE(r->gameObject().getComponent<Animator>()->getBool("isClose"));
  int young = 0;
  // Only volleys under 4 s old should still have shots alive. At one per half second that is about
  // eight volleys, or some 24 shots with three muzzles.
  for (double t : volleys) young += world.time().time - t < 4.0 - 1e-4;
  EXPECT_EQ(liveShots(), young * muzzles) << "each shot lives 4 s";
  placeHero({0, 0, 30});
  run(3);
  size_t fired = volleys.size();
  run(1);
  EXPECT_EQ(volleys.size(), fired) << "out of range it holds its fire";
  EXPECT_TRUE(r->playerDetected) << "but stays engaged beyond its look radius";
  EXPECT_GT(r->transform().position().z, 2) << "and follows the hero";
}

INSTANTIATE_TEST_SUITE_P(Muzzles, RobotVolleyTest, ::testing::Values(VolleyCase{1}, VolleyCase{3}),
                         [](const auto& testInfo) { return std::to_string(testInfo.param.muzzles) + "Muzzles"; });

// The target is the hero's first child, not his root. Each muzzle is measured from its own
// position, so the two converge on him instead of firing in parallel; 0.999 allows under 3 degrees
// of error.
TEST_F(RobotTest, MuzzlesAimAtTheHerosBody) {
  RobotController* r = robot({0, 0, 0}, 2);
  placeHero({3, 0, 6});
  world.step(2);
  Vec3 aim = hero->transform().child(0)->position();
  for (auto& m : r->laserSP) {
    Vec3 to = math::normalize(aim - m->transform().position());
    EXPECT_GT(math::dot(m->transform().forward(), to), 0.999f);
  }
}

TEST_F(RobotTest, TheWalkingSoundSwitchesOncePerCrossingOfTheRange) {
  RobotController* r = robot({0, 0, 0}, 1);
  r->isMech = true;
  auto* walk = r->gameObject().addComponent<AudioSource>();
  walk->clip = "engine";
  walk->loop = true;
  r->walkSOund = walk;
  // Engaged by hand, so the walk does not depend on the robot noticing a hero 20 m away.
  r->playerDetected = true;
  placeHero({0, 0, 20});
  const float dt = 0.02f;
  world.step(2, dt);
  EXPECT_TRUE(walk->isPlaying());
  world.advance(0.5f, dt);
  EXPECT_GT(walk->time(), 0.45f) << "started once, not restarted every frame";
  for (int crossing = 0; crossing < 3; ++crossing) {
    // The robot has walked on meanwhile, so the hero is placed relative to it: 4 m is within
    // shooting range, 20 m is outside.
    placeHero(r->transform().position() + Vec3(0, 0, 4));
    world.step(1, dt);
    EXPECT_FALSE(walk->isPlaying()) << "stops when it stands to shoot";
    EXPECT_FALSE(r->walkSoundOn());
    placeHero(r->transform().position() + Vec3(0, 0, 20));
    world.step(1, dt);
    EXPECT_TRUE(walk->isPlaying()) << "walks again";
    world.advance(0.5f, dt);
    EXPECT_GT(walk->time(), 0.45f);
  }
}

TEST_F(RobotTest, TouchesAndParticlesEngageAndHurtIt) {
  RobotController* r = robot({0, 0, 0}, 1);
  world.step(1);
  GameObject* ragdoll = world.createObject("limb");
  ragdoll->setTag("Ignore Ragdoll");
  ragdoll->transform().setPosition({0, 1, 3});
  auto* s = ragdoll->addComponent<SphereCollider>();
  s->radius = 0.2f;
  ragdoll->addComponent<Rigidbody>()->isKinematic = true;
  world.step(2, 0.02f);
  EXPECT_FALSE(r->playerDetected);
  // The limb did nothing at 3 m. Inside the body it takes 34 once, although the contact lasts
  // three steps.
  ragdoll->transform().setPosition({0, 1, 0.1f});
  world.step(3, 0.02f);
  EXPECT_EQ(r->currentHealth, 66);
  EXPECT_TRUE(r->playerDetected);
  // Longer than the hit guard, so the touch just before cannot interfere with the particle's
  // damage.
  world.advance(0.4f);
  GameObject* sparks = world.createObject("sparks");
  r->onParticleCollision(*sparks);
  EXPECT_EQ(r->currentHealth, 63) << "any particle hurts by 3";
}

// The robot stands for 2 s and crouches for 3 s. The extra 0.1 s in the first wait carries
// through, so the checks fall at 2.1, 5.1 and 7.1 s, just after the changes at 2, 5 and 7 s.
TEST_F(RobotTest, TheCrouchLoopAlternatesTwoAndThreeSeconds) {
  RobotController* r = robot({0, 0, 0}, 1);
  Animator* anim = r->gameObject().getComponent<Animator>();
  world.step(1);
  r->startUpAndDown();
  EXPECT_FALSE(anim->getBool("isCrouch"));
  world.advance(2.1f);
  EXPECT_TRUE(anim->getBool("isCrouch"));
  world.advance(3.0f);
  EXPECT_FALSE(anim->getBool("isCrouch"));
  world.advance(2.0f);
  EXPECT_TRUE(anim->getBool("isCrouch"));
}

}  // namespace
}  // namespace sky::testing
