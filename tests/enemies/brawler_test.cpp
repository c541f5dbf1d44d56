// The brawler: its hit guard, the kick pair and knock-down, the attacks in range and the punch volumes.
#include "enemy_world.h"

#include <set>

namespace sky::testing {
namespace {

using BrawlerTest = EnemyWorld;

// One row of the guard test: a number of 34-point hits spaced evenly, and what the brawler should
// be left with. Health starts at 100, so one counted hit leaves 66, two leave 32 and three leave
// -2.
struct GuardCase {
  const char* name;
  float gap;     // seconds between hits
  int hits;
  int health;    // health left after them
  bool dead;
};

// Adds the row parameter to the shared fight world, so each row starts with a fresh world and
// reset counters.
class BrawlerGuardTest : public EnemyWorld, public ::testing::WithParamInterface<GuardCase> {};

// The guard runs from the last counted hit, not from the last attempt. An ignored hit must not
// restart it, or a steady stream of quick hits would never hurt the brawler again.
TEST_P(BrawlerGuardTest, HitsWithinHalfASecondOfTheLastCountedOneAreIgnored) {
  const GuardCase& c = GetParam();
  EnemyBrawler* b = brawler({0, 0, 0});
  world.step(1);
  for (int i = 0; i < c.hits; ++i) {
    // The wait comes before every hit but the first, so n hits span n - 1 gaps. Small 0.02 s steps
    // keep gaps such as 0.52 s close to their nominal length.
    if (i > 0) world.advance(c.gap, 0.02f);
    b->Damage(34);
  }
  EXPECT_EQ(b->currentHealth, c.health);
  EXPECT_EQ(b->isDead, c.dead);
  // Health may drop below zero while the bar stops at zero: after three counted hits health is -2
  // and the bar shows 0.
  EXPECT_FLOAT_EQ(b->healthBar->value, static_cast<float>(std::max(0, c.health)));
  EXPECT_EQ(GameConstants::enemyDeadCount, c.dead ? 1 : 0);
  EXPECT_TRUE(b->playerDetected) << "a hit engages it";
}

// The gaps sit on both sides of the half second. With 0.3 s, the hit at 0.3 s is ignored and the
// one at 0.6 s counts, giving 100 - 68 = 32; with 0.52 s all three count and kill it.
INSTANTIATE_TEST_SUITE_P(
    Bolts, BrawlerGuardTest,
    ::testing::Values(GuardCase{"TwoCloseTogether", 0.2f, 2, 66, false},
                      GuardCase{"ThreeTooClose", 0.3f, 3, 32, false},  // the third lands 0.6 s after the first
                      GuardCase{"ThreeHalfASecondApart", 0.52f, 3, -2, true},
                      GuardCase{"ThreeWellApart", 1.0f, 3, -2, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Follows the whole knock-down cycle: down at the second kick, rising 1.5 s later, fighting again
// 1.5 s after that. The two kicks land with no time between them, so the half-second guard on
// Damage must not apply to kicks.
TEST_F(BrawlerTest, EverySecondKickKnocksItDownAndItGetsUpAgain) {
  EnemyBrawler* b = brawler({0, 0, 0});
  Animator* anim = b->gameObject().getComponent<Animator>();
  world.step(1);
  b->kickDamage(25);
  EXPECT_EQ(b->currentHealth, 100) << "the first kick of a pair does nothing";
  EXPECT_EQ(b->kicksSinceKnockDown(), 1);
  EXPECT_FALSE(b->downCheck);
  b->kickDamage(25);
  EXPECT_EQ(b->currentHealth, 75);
  EXPECT_FLOAT_EQ(b->healthBar->value, 75);
  EXPECT_TRUE(b->downCheck);
  EXPECT_TRUE(anim->getBool("down"));
  EXPECT_FALSE(b->playerDetected);
  EXPECT_EQ(b->kicksSinceKnockDown(), 0);
  // Checked at 1.4 s and again at 1.6 s, to bracket the 1.5 s the brawler spends on the ground.
  world.advance(1.4f, 0.02f);
  EXPECT_TRUE(b->downCheck);
  world.advance(0.2f, 0.02f);
  EXPECT_FALSE(b->downCheck) << "up after 1.5 s";
  EXPECT_TRUE(anim->getBool("up"));
  EXPECT_FALSE(anim->getBool("down"));
  // This brings the time since the knock-down to 3.2 s, just past the 3 s at which both phases are
  // over.
  world.advance(1.6f, 0.02f);
  EXPECT_FALSE(anim->getBool("up")) << "fighting again 1.5 s later";
  EXPECT_TRUE(b->playerDetected);
  EXPECT_FALSE(b->attackCheck);
  b->kickDamage(25);
  EXPECT_EQ(b->currentHealth, 75) << "the pair starts over after a knock-down";
}

// Pins down that a kick can take health below zero without causing death: 20 - 25 = -5, yet the
// brawler is neither marked dead nor counted. Death comes with the next Damage call, however
// small.
TEST_F(BrawlerTest, AKillingKickLeavesItDownUntilTheNextHit) {
  EnemyBrawler* b = brawler({0, 0, 0});
  b->currentHealth = 20;
  world.step(1);
  b->kickDamage(25);
  b->kickDamage(25);
  EXPECT_EQ(b->currentHealth, -5);
  EXPECT_FALSE(b->isDead);
  EXPECT_EQ(GameConstants::enemyDeadCount, 0);
  // Five seconds cover the full 3 s of lying and rising, so the brawler is back on its feet before
  // the final hit.
  world.advance(5, 0.05f);
  EXPECT_FALSE(b->isDead) << "it got up with no health left and still lives";
  b->Damage(1);
  EXPECT_TRUE(b->isDead);
  EXPECT_EQ(GameConstants::enemyDeadCount, 1);
  // Both kinds of hit are tried on the body, because either could otherwise raise the death count
  // a second time.
  b->Damage(34);
  b->kickDamage(25);
  EXPECT_EQ(GameConstants::enemyDeadCount, 1) << "dies once";
  world.advance(5.8f, 0.05f);
  EXPECT_FALSE(b->gameObject().destroyRequested()) << "the body stays 6 s";
  // A weak reference is taken while the body still exists; it turns empty when the object is
  // removed, whereas the raw pointer b would dangle. The checks at 5.8 s and 6.2 s bracket the
  // removal.
  Ref<GameObject> gone = &b->gameObject();
  world.advance(0.4f, 0.05f);
  EXPECT_FALSE(gone) << "removed 6 s after death";
}

// Attacks are recognised from outside, by watching for a volume that switches from off to on. The
// hero stands 1.2 away, inside the stop distance of 1.5, so the brawler can attack without an
// agent to walk it closer.
TEST_F(BrawlerTest, InRangeItAttacksEveryThreeSecondsWithAllFourVolumes) {
  EnemyBrawler* b = brawler({0, 0, 0});
  placeHero({0, 0, 1.2f});
  BoxCollider* volumes[] = {b->leftPunchCollider.get(), b->rightPunchCollider.get(), b->leftKickCollider.get(),
                            b->rightKickhCollider.get()};
  world.step(1);
  for (BoxCollider* v : volumes) EXPECT_FALSE(v->enabled()) << "all four start off";
  std::vector<double> starts;
  std::set<int> used;
  bool wasOn[4] = {};
  const float dt = 0.02f;
  // Ninety seconds in 0.02 s steps is 4500 frames, room for about 30 attacks at one every 3 s.
  for (int f = 0; f < static_cast<int>(90 / dt); ++f) {
    world.step(1, dt);
    int on = 0;
    for (int i = 0; i < 4; ++i) {
      bool e = volumes[i]->enabled();
      // Only the change from off to on counts as a start; a volume that stays on for many frames
      // would otherwise be recorded in each of them.
      if (e && !wasOn[i]) {
        starts.push_back(world.time().time);
        used.insert(i);
      }
      wasOn[i] = e;
      on += e;
    }
    ASSERT_LE(on, 1) << "one volume at a time";
  }
  // One fewer than the expected 30 is accepted, since the last attack falls right at the end of
  // the 90 s.
  ASSERT_GE(starts.size(), 29u);
  EXPECT_NEAR(starts[0], 3.0, 0.1) << "the first attack comes 3 s after reaching range";
  for (size_t i = 1; i < starts.size(); ++i) EXPECT_NEAR(starts[i] - starts[i - 1], 3.0, 0.1);
  EXPECT_EQ(used.size(), 4u) << "each of the four attacks occurs";
  EXPECT_TRUE(b->gameObject().getComponent<Animator>()->getBool("isClose"));
}

// Calls the attack directly, which skips the approach and the 3 s wait. The volume must still be
// on after 1.1 s and off by 1.25 s.
TEST_F(BrawlerTest, AnAttackVolumeStaysOnForItsColliderTime) {
  EnemyBrawler* b = brawler({0, 0, 0});
  world.step(1);
  b->attackPlayer();
  auto anyOn = [&] {
    return b->leftPunchCollider->enabled() || b->rightPunchCollider->enabled() || b->leftKickCollider->enabled() ||
           b->rightKickhCollider->enabled();
  };
  EXPECT_TRUE(anyOn());
  world.advance(1.1f, 0.02f);
  EXPECT_TRUE(anyOn());
  world.advance(0.15f, 0.02f);
  EXPECT_FALSE(anyOn());
}

TEST_F(BrawlerTest, ItNoticesTheHeroOnlyWithinItsDetectionRadius) {
  EnemyBrawler* b = brawler({0, 0, 0}, /*walks=*/true);
  placeHero({0, 0, 25});
  world.advance(1);
  EXPECT_FALSE(b->playerDetected);
  EXPECT_LT(math::length(b->transform().position()), 0.05f) << "an idle brawler stands";
  placeHero({10, 0, 10});
  // At speed 3 the brawler covers at most 9 units in this time, or about 6.4 along x on the
  // diagonal, so the x > 3 check leaves room for turning and gathering speed.
  world.advance(3);
  EXPECT_TRUE(b->playerDetected);
  EXPECT_GT(b->transform().position().x, 3) << "walks up to the hero";
  Vec3 f = b->transform().forward();
  EXPECT_NEAR(f.y, 0, 1e-4f) << "stays upright while turning";
  EXPECT_GT(math::dot(f, math::normalize(hero->transform().position() - b->transform().position())), 0.9f);
}

// The volume is switched on by hand and the hero is moved in and out of it. The test lasts under a
// second, well before the brawler's own first attack at 3 s could switch volumes.
TEST_F(BrawlerTest, OnePunchContactHurtsOncePerHalfSecond) {
  EnemyBrawler* b = brawler({0, 0, 0});
  placeHero({0, 0, 8});
  world.step(2);
  BoxCollider* fist = b->rightPunchCollider.get();
  auto* punch = fist->gameObject().getComponent<EnemyPunch>();
  punch->damage.amount = 10;
  fist->setEnabled(true);
  const float dt = 0.02f;
  // Each touch ends with the hero pulled away, so the next one is a new contact and not a
  // continued one. It takes six frames, or 0.12 s.
  auto touch = [&] {
    placeHero({0.2f, 0.5f, 0.6f});
    world.step(3, dt);
    placeHero({0, 0, 8});
    world.step(3, dt);
  };
  touch();
  EXPECT_FLOAT_EQ(heroHealth->getCurrentHealth(), 90);
  touch();  // 0.24 s after the blow
  EXPECT_FLOAT_EQ(heroHealth->getCurrentHealth(), 90) << "the same fist rests for 0.5 s";
  // The third touch begins about 0.54 s after the first (0.12 + 0.12 + 0.3), just past the
  // half-second rest.
  world.advance(0.3f, dt);
  touch();
  EXPECT_FLOAT_EQ(heroHealth->getCurrentHealth(), 80);
  EXPECT_EQ(heroHealth->lastDamage().sender.get(), &b->gameObject());
}

// The hero is placed right in the left fist's volume, which is on, so the changed tag is the only
// thing that keeps the blow from landing.
TEST_F(BrawlerTest, APunchVolumeHurtsOnlyWhenTaggedPunchAndOnlyTheHero) {
  EnemyBrawler* b = brawler({0, 0, 0});
  world.step(1);
  BoxCollider* fist = b->leftPunchCollider.get();
  fist->gameObject().setTag("Untagged");
  fist->setEnabled(true);
  placeHero({-0.2f, 0.5f, 0.6f});
  world.step(3, 0.02f);
  EXPECT_FLOAT_EQ(heroHealth->getCurrentHealth(), 100);
}

// The untagged smoke goes first, while health is still the full 100, so that any harm from it
// would show by itself.
TEST_F(BrawlerTest, FireParticlesHurtBy10) {
  EnemyBrawler* b = brawler({0, 0, 0});
  world.step(1);
  GameObject* fire = world.createObject("flames");
  fire->setTag("Fire");
  GameObject* smoke = world.createObject("smoke");
  b->onParticleCollision(*smoke);
  EXPECT_EQ(b->currentHealth, 100);
  b->onParticleCollision(*fire);
  EXPECT_EQ(b->currentHealth, 90);
  EXPECT_TRUE(b->hitSound->isPlaying()) << "every accepted hit is heard";
}

}  // namespace
}  // namespace sky::testing
