// The gunman: provoking, chasing and the firing stance, any single hit killing it, and what its death
// counts in each level.
#include "enemy_world.h"

namespace sky::testing {
namespace {

using GunmanTest = EnemyWorld;

// The three ways a gunman is hurt here: by touch, through the particle callback, and by a direct
// Damage call.
enum class Hit { MeleeVolume, FireParticle, LaserShot };
struct KillCase {
  const char* name;
  Hit hit;
  int health;  // left after the hit
};

class GunmanKillTest : public EnemyWorld, public ::testing::WithParamInterface<KillCase> {};

// Whatever the source, one hit must lead to the same death: one count, a stopped agent and the
// death animation. The agent has to stop, or the body would go on walking.
TEST_P(GunmanKillTest, AnySingleHitKillsItAtDefaultHealth) {
  const KillCase& c = GetParam();
  EnemyAI* g = gunman({0, 0, 0});
  world.step(2);
  switch (c.hit) {
    case Hit::MeleeVolume: {
      // The hero's melee volume: a small kinematic trigger named "hitBox" that swings into the gunman.
      GameObject* box = world.createObject("hitBox");
      // Starts 3 units away and stays there for two frames, so the later move makes contact begin
      // while the world is running.
      box->transform().setPosition({0, 1.2f, 3});
      auto* s = box->addComponent<SphereCollider>();
      s->isTrigger = true;
      s->radius = 0.2f;
      box->addComponent<Rigidbody>()->isKinematic = true;
      world.step(2, 0.02f);
      // At 0.2 from the gunman's axis the sphere is well inside its capsule, whose radius is 0.35.
      // Three frames give physics time to report the contact.
      box->transform().setPosition({0, 1.2f, 0.2f});
      world.step(3, 0.02f);
      break;
    }
    case Hit::FireParticle: {
      GameObject* fire = world.createObject("flames");
      fire->setTag("Fire");
      g->onParticleCollision(*fire);
      break;
    }
    case Hit::LaserShot: g->Damage(175); break;
  }
  EXPECT_EQ(g->currentHealth, c.health);
  EXPECT_TRUE(g->isDead);
  EXPECT_TRUE(g->playerDetected);
  EXPECT_EQ(GameConstants::policeDeadCount, 1);
  EXPECT_FALSE(g->gameObject().getComponent<NavMeshAgent>()->isActiveAndEnabled()) << "the agent stops";
  EXPECT_TRUE(g->gameObject().getComponent<Animator>()->getBool("isDead"));
}

// Starting from a health of 3, the hits take 25, 10 and 175: 3 - 25 = -22, 3 - 10 = -7 and 3 - 175
// = -172. Health is not held at zero.
INSTANTIATE_TEST_SUITE_P(Hits, GunmanKillTest,
                         ::testing::Values(KillCase{"MeleeVolume", Hit::MeleeVolume, -22},
                                           KillCase{"FireParticle", Hit::FireParticle, -7},
                                           KillCase{"LaserShot", Hit::LaserShot, -172}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Pairs a level with whether a gunman's death there also adds to enemyDeadCount, besides the
// police count that rises in each level tested.
struct LevelCase {
  int level;
  bool countsForTarget;
};

class GunmanLevelTest : public EnemyWorld, public ::testing::WithParamInterface<LevelCase> {};

// Hits the gunman twice, a second apart. The first hit kills and counts; the second may only make
// the body flinch, without touching either count.
TEST_P(GunmanLevelTest, ItsDeathCountsTowardsTheTargetOnlyInLevelsSixAndSeven) {
  GameConstants::activeLevel = GetParam().level;
  EnemyAI* g = gunman({0, 0, 0});
  world.step(1);
  g->Damage(25);
  EXPECT_EQ(GameConstants::policeDeadCount, 1);
  EXPECT_EQ(GameConstants::enemyDeadCount, GetParam().countsForTarget ? 1 : 0);
  EXPECT_EQ(GameConstants::starCount, 1) << "one dead gunman is one star";
  world.advance(1);
  g->Damage(25);
  EXPECT_EQ(GameConstants::policeDeadCount, 1) << "a hit on the body does not count again";
  EXPECT_EQ(GameConstants::enemyDeadCount, GetParam().countsForTarget ? 1 : 0);
  EXPECT_TRUE(g->gameObject().getComponent<Animator>()->getBool("isImpact")) << "but it still flinches";
  Ref<GameObject> body = &g->gameObject();
  // This makes 3.2 s since death but only 2.2 s since the second hit, so the test also fails if a
  // hit on the body restarts the 3 s removal timer.
  world.advance(2.2f);
  EXPECT_FALSE(body) << "removed 3 s after death";
}

// Levels 5 and 8 are the neighbours of the two that count, so a range that is off by one at either
// end is caught.
INSTANTIATE_TEST_SUITE_P(Levels, GunmanLevelTest,
                         ::testing::Values(LevelCase{1, false}, LevelCase{5, false}, LevelCase{6, true},
                                           LevelCase{7, true}, LevelCase{8, false}),
                         [](const auto& testInfo) { return "Level" + std::to_string(testInfo.param.level); });

// At 2 units the hero is far inside the firing distance of 8. The gunman keeps its distance value
// up to date but must neither move nor take its stance until something hurts it.
TEST_F(GunmanTest, UnprovokedItStandsStillHoweverCloseTheHero) {
  EnemyAI* g = gunman({0, 0, 0});
  placeHero({0, 0, 2});
  world.advance(2);
  EXPECT_FALSE(g->playerDetected);
  EXPECT_NEAR(g->distance, 2, 0.01f);
  EXPECT_LT(math::length(g->transform().position()), 0.05f);
  EXPECT_FALSE(g->gameObject().getComponent<Animator>()->getBool("isClose"));
}

// Goes through provoked, chasing, in stance and out of stance in one run, so each part relies on
// the state the one before it left.
TEST_F(GunmanTest, ProvokedItChasesAndTakesItsStanceWithinRange) {
  GameConstants::activeLevel = 3;
  EnemyAI* g = gunman({0, 0, 0});
  // With the usual health of 3 the provoking hit would need care not to kill; 100 leaves ample
  // margin, and 1 point of damage is enough to start the chase.
  g->currentHealth = 100;
  placeHero({0, 0, 25});
  world.step(1);
  g->Damage(1);
  Animator* anim = g->gameObject().getComponent<Animator>();
  EXPECT_TRUE(anim->getBool("isImpact"));
  world.advance(0.6f);
  EXPECT_FALSE(anim->getBool("isImpact")) << "the flinch ends 0.5 s after the hit";
  EXPECT_FALSE(anim->getBool("isClose"));
  // The gunman has to close from 25 to within 8, at least 17 units, so the wait is long enough for
  // the walk and the final turn.
  world.advance(8);
  EXPECT_LE(g->distance, g->stopDistance);
  EXPECT_TRUE(anim->getBool("isClose")) << "it reached firing range";
  EXPECT_GT(math::dot(g->transform().forward(), Vec3(0, 0, 1)), 0.95f) << "and faces the hero";
  // A jump to 60 puts the hero far out of range at once. Only one frame follows, so a stance that
  // lingered would fail the check.
  placeHero({0, 0, 60});
  world.step(1);
  EXPECT_FALSE(anim->getBool("isClose")) << "the stance switches off the frame the hero leaves the range";
}

// Both hands share one grip, a child of the gunman, so that it moves along with the body. The
// right hand is checked by its weight and the left by its target position.
TEST_F(GunmanTest, ItsHandsStayOnTheGunGrips) {
  EnemyAI* g = gunman({0, 0, 0});
  GameObject* grip = world.createObject("grip", &g->transform());
  grip->transform().setLocalPosition({0.1f, 1.2f, 0.4f});
  g->rightIK = grip;
  g->leftIK = grip;
  // The hand targets are read back from the animator, so frames must run after the grips are set.
  world.step(2);
  Animator* anim = g->gameObject().getComponent<Animator>();
  EXPECT_FLOAT_EQ(anim->activeIKPositionWeight(AvatarIKGoal::RightHand), 1);
  EXPECT_LT(math::distance(anim->getIKPosition(AvatarIKGoal::LeftHand), grip->transform().position()), 1e-4f);
}

}  // namespace
}  // namespace sky::testing
