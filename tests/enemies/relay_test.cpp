// The game's rules on the character kit: the melee hit relay and the AI characters' death handling.
#include "enemies/AICharacter.h"
#include "enemies/EnemyHitEffect.h"
#include "enemy_world.h"
#include "platform/kits/character/melee.h"

namespace sky::testing {
namespace {

using RelayTest = EnemyWorld;

// Follows a hit from the kit's side to the game's own health and counters. The first tests call
// EnemyHitEffect directly or strike through a MeleeHitBox, and look at which effect is spawned and
// how much health the target loses. The later ones drop an AICharacter to the edge of death and
// watch the shared GameConstants counters, the star and the body's removal. World steps between
// the calls matter, since part of the handling is seen only after a frame has run.
enum class Target { Brawler, DownedBrawler, Public, Robot };
struct RelayCase {
  const char* name;
  Target target;
  const char* damageType;
  bool listedEffect;  // the hit's damage type has its own effect
  int healthLost;
};

class MeleeRelayTest : public EnemyWorld, public ::testing::WithParamInterface<RelayCase> {
 protected:
  static void effects() {
    Templates::registerTemplate("Spark", [](World& w) { return w.createObject("spark"); });
    Templates::registerTemplate("Flash", [](World& w) { return w.createObject("flash"); });
  }
};

// A hit whose type is in damageTypes shows the effect listed for it and costs no health here;
// other hits show the default effect and go on to the target's own damage method. The loss is
// fixed by the target and the type: a hit of amount 0 still takes 20 from a brawler or robot and
// 25 from a member of the public.
TEST_P(MeleeRelayTest, TheHerosMeleeHitReachesTheRightDamage) {
  const RelayCase& c = GetParam();
  effects();
  GameObject* victim = nullptr;
  // The targets keep health in different members, so each case supplies its own reader and the
  // checks below stay common.
  std::function<int()> health;
  EnemyBrawler* brawlerB = nullptr;
  switch (c.target) {
    case Target::Brawler:
    case Target::DownedBrawler: {
      brawlerB = brawler({0, 0, 0});
      victim = &brawlerB->gameObject();
      health = [brawlerB] { return brawlerB->currentHealth; };
      break;
    }
    case Target::Public: {
      victim = body(world, "citizen", "civilian", {0, 0, 0}, "AICharacter");
      auto* ai = victim->addComponent<AICharacter>();
      ai->isPublic = true;
      health = [ai] { return static_cast<int>(ai->getCurrentHealth()); };
      break;
    }
    case Target::Robot: {
      RobotController* r = robot({0, 0, 0}, 1);
      victim = &r->gameObject();
      health = [r] { return r->currentHealth; };
      break;
    }
  }
  auto* fx = victim->addComponent<EnemyHitEffect>();
  fx->isBrawler = c.target == Target::Brawler || c.target == Target::DownedBrawler;
  fx->isPublic = c.target == Target::Public;
  fx->defaultEffect.name = "Spark";
  fx->damageTypes = {"electric"};
  fx->effects = {TemplateRef{"Flash"}};
  world.step(1);
  if (c.target == Target::DownedBrawler) {
    // It takes two kicks to set downCheck. The starting health is read after them, so their cost
    // is not counted as the relayed hit's.
    brawlerB->kickDamage(25);
    brawlerB->kickDamage(25);
    ASSERT_TRUE(brawlerB->downCheck);
  }
  int before = health();
  // listedEffect overrides the case's damageType, which is why those rows can leave the type
  // empty.
  std::string type = c.listedEffect ? "electric" : c.damageType;
  Damage hit(0, type, hero);  // the kit's own damage record is not what hurts these enemies
  fx->onReceiveHit(hit);
  EXPECT_EQ(before - health(), c.healthLost);
  EXPECT_EQ(fx->lastEffect(), c.listedEffect ? "Flash" : "Spark");
}

INSTANTIATE_TEST_SUITE_P(
    Hits, MeleeRelayTest,
    ::testing::Values(RelayCase{"BrawlerPunch", Target::Brawler, "", false, 20},
                      RelayCase{"BrawlerFirstBigHitIsAKick", Target::Brawler, "big", false, 0},
                      RelayCase{"DownedBrawler", Target::DownedBrawler, "", false, 0},
                      RelayCase{"BrawlerListedEffect", Target::Brawler, "", true, 0},
                      RelayCase{"PublicMember", Target::Public, "", false, 25},
                      RelayCase{"PublicListedEffect", Target::Public, "", true, 0},
                      RelayCase{"Robot", Target::Robot, "", false, 20},
                      RelayCase{"RobotListedEffect", Target::Robot, "", true, 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The first "big" hit leaves the brawler standing and costs nothing, as in the relay case above;
// the second floors it and leaves 75. The loss is 25, not the 15 carried by the hit box, so the
// box's amount does not decide it.
TEST_F(RelayTest, TheHerosKicksKnockABrawlerDownThroughTheKitsHitVolumes) {
  EnemyBrawler* b = brawler({0, 0, 0});
  auto* fx = b->gameObject().addComponent<EnemyHitEffect>();
  fx->isBrawler = true;
  Templates::registerTemplate("Spark", [](World& w) { return w.createObject("spark"); });
  fx->defaultEffect.name = "Spark";
  GameObject* box = world.createObject("hitBox");
  box->transform().setPosition({0, 0.6f, 3});
  box->setActive(false);
  auto* s = box->addComponent<SphereCollider>();
  s->isTrigger = true;
  s->radius = 0.2f;
  box->addComponent<Rigidbody>()->isKinematic = true;
  auto* hb = box->addComponent<MeleeHitBox>();
  hb->attacker = hero;
  hb->damage = Damage(15, "big");
  // Each swing switches the volume off, moves it clear of the body, switches it on there and only
  // then brings it in, so that every contact starts afresh. It stays inside for two steps, yet
  // strikes() must end at 2 for two swings: one strike each.
  auto swing = [&] {
    box->setActive(false);
    box->transform().setPosition({0, 0.6f, 3});
    world.step(1, 0.02f);
    box->setActive(true);
    world.step(1, 0.02f);
    box->transform().setPosition({0, 0.6f, 0.1f});
    world.step(2, 0.02f);
  };
  world.step(1);
  swing();
  EXPECT_FALSE(b->downCheck);
  swing();
  EXPECT_TRUE(b->downCheck);
  EXPECT_EQ(b->currentHealth, 75);
  EXPECT_EQ(hb->strikes(), 2);
}

// The two counts are the rises expected from a single death, so exactly one of them is 1 in each
// case.
struct DeathCase {
  const char* name;
  bool isPublic;
  int civilians, enemies;
};

class AIDeathTest : public EnemyWorld, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(AIDeathTest, AtOneHealthItCountsOnceAndIsRemovedFiveSecondsLater) {
  const DeathCase& c = GetParam();
  // One civilian is already dead, so a public death makes two and earns the star, while an enemy's
  // death must leave the star count at 0.
  GameConstants::civilianDeadCount = 1;
  GameObject* o = body(world, "person", c.isPublic ? "civilian" : "Enemy2", {0, 0, 0}, "AICharacter");
  o->addComponent<NavMeshAgent>();
  auto* ai = o->addComponent<AICharacter>();
  ai->isPublic = c.isPublic;
  // The cash starts as a hidden child. On a public death it must be both shown and detached, since
  // the body it hangs on is removed later.
  GameObject* cash = world.createObject("cash", &o->transform());
  cash->setActive(false);
  ai->cash = cash;
  world.step(2);
  // A hit of 99 leaves health 1, the gap between the two rules: isDead() is still false, and the
  // game's own death handling follows in the next frame.
  ai->takeDamage(Damage(99, "", hero));
  EXPECT_FALSE(ai->isDead()) << "health 1 is alive for the kit ...";
  world.step(1);
  EXPECT_TRUE(ai->deathHandled()) << "... but counts as dead for the game";
  EXPECT_EQ(GameConstants::civilianDeadCount, 1 + c.civilians);
  EXPECT_EQ(GameConstants::enemyDeadCount, c.enemies);
  EXPECT_EQ(cash->activeSelf(), c.isPublic) << "a member of the public leaves its cash behind";
  EXPECT_EQ(cash->transform().parent() == nullptr, c.isPublic);
  EXPECT_EQ(GameConstants::starCount, c.isPublic ? 1 : 0) << "two dead civilians are one star";
  // This would take the last point of health, so it checks that a further hit on a handled death
  // raises neither counter.
  ai->takeDamage(Damage(5, "", hero));
  world.step(2);
  EXPECT_EQ(GameConstants::civilianDeadCount, 1 + c.civilians);
  EXPECT_EQ(GameConstants::enemyDeadCount, c.enemies) << "counted once";
  // The Ref turns false once the object is destroyed, where a raw pointer would dangle. The checks
  // at 4.8 s and 5.1 s, plus the few frames already stepped, bracket the removal.
  Ref<GameObject> body = o;
  world.advance(4.8f);
  EXPECT_TRUE(body);
  world.advance(0.3f);
  EXPECT_FALSE(body) << "deleteChar 5 s after";
}

INSTANTIATE_TEST_SUITE_P(Kinds, AIDeathTest,
                         ::testing::Values(DeathCase{"PublicMember", true, 1, 0}, DeathCase{"Enemy", false, 0, 1}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace sky::testing
