/*
 * Checks how damage becomes lost health, a flinch, a knock-down or death, and how a hit chooses
 * and spawns its effect object. The health tests call the controller directly and read the outcome
 * both from it and from the animator's flags. Reactions end with world time, so the world is
 * stepped or advanced between a hit and the check that its reaction is over. The effect tests hand
 * hits straight to the effect component, which creates objects from templates found by name. Those
 * templates sit in a registry outside the world, filled before each effect test and cleared after
 * it.
 */
#include "platform/animation.h"
#include "platform/kits/character/health_controller.h"
#include "platform/kits/character/hit_effect.h"

#include <gtest/gtest.h>

namespace sky {
namespace {

class HealthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    hero = world.createObject("hero");
    anim = hero->addComponent<Animator>();
    anim->controller = "Hero";
    health = hero->addComponent<HealthController>();
    // This step counts as the first animator update, which matters to the test that checks the
    // total.
    world.step(1);
  }
  World world;
  GameObject* hero = nullptr;
  Animator* anim = nullptr;
  HealthController* health = nullptr;
};

TEST_F(HealthTest, DamageLowersHealthAndMakesTheCharacterFlinch) {
  GameObject* brawler = world.createObject("brawler");
  // Health starts at 100, so 30 points leave 70. The sender is kept with the damage and can be
  // asked for afterwards.
  health->takeDamage(Damage(30, "", brawler));
  EXPECT_FLOAT_EQ(health->getCurrentHealth(), 70);
  EXPECT_EQ(health->lastDamage().sender.get(), brawler);
  EXPECT_TRUE(anim->isTriggerSet("hit"));
  EXPECT_TRUE(health->isStaggered());
  world.advance(0.5f);
  EXPECT_FALSE(health->isStaggered()) << "the flinch lasts hitReactionTime";
  EXPECT_FALSE(health->isDead());
}

TEST_F(HealthTest, AtZeroTheDeathHookRunsOnEveryAnimatorUpdate) {
  int died = 0, deadUpdates = 0;
  health->onDied = [&] { ++died; };
  health->whileDead = [&] { ++deadUpdates; };
  // Leaves 40, so the three steps that follow must not run the dead hook. The next 40 points bring
  // health to exactly zero, which already counts as dead.
  health->takeDamage(Damage(60));
  world.step(3);
  EXPECT_EQ(deadUpdates, 0);
  health->takeDamage(Damage(40));
  EXPECT_TRUE(health->isDead());
  EXPECT_TRUE(anim->getBool("isDead"));
  EXPECT_EQ(died, 1);
  world.step(10);
  EXPECT_EQ(deadUpdates, 10);
  // One update in the set-up, three while alive and ten while dead.
  EXPECT_EQ(anim->updateCount(), 14u);
  // The dead take no more damage and do not die twice.
  health->takeDamage(Damage(10));
  EXPECT_EQ(died, 1);
  EXPECT_LE(health->getCurrentHealth(), 0);
  // While the animator is off there are no animator updates, so no hook either.
  anim->setEnabled(false);
  world.step(5);
  EXPECT_EQ(deadUpdates, 10);
}

TEST_F(HealthTest, SettersClampAndCanKill) {
  health->setMaxHealth(150);
  // Clamped to the maximum just set, so 500 becomes 150.
  health->setCurrentHealth(500);
  EXPECT_FLOAT_EQ(health->getCurrentHealth(), 150);
  health->setMaxHealth(80);
  EXPECT_FLOAT_EQ(health->getCurrentHealth(), 80) << "lowering the maximum lowers current health";
  // From 80 this leaves 1, which is still alive. The next change takes 34 more and crosses zero.
  health->changeHealth(-79);
  EXPECT_FALSE(health->isDead());
  health->changeHealth(-34);
  EXPECT_TRUE(health->isDead()) << "setting health to zero or less kills, as a projectile does";
  // Brings the dead back: health returns to the current maximum of 80, not the initial 100, and
  // the animator's death flag is cleared too.
  health->resetHealth();
  EXPECT_FALSE(health->isDead());
  EXPECT_FLOAT_EQ(health->getCurrentHealth(), 80);
  EXPECT_FALSE(anim->getBool("isDead"));
}

TEST_F(HealthTest, BigHitsKnockDownWhenAsked) {
  health->knockDownOnBigHits = true;
  // The damage type decides, not the amount: 10 points marked "big" knock him down, while the
  // plain 10 points at the end do not.
  health->takeDamage(Damage(10, "big"));
  EXPECT_TRUE(health->isKnockedDown());
  EXPECT_TRUE(anim->getBool("down"));
  // Lying and getting up are two phases, each over within 1.6 seconds. The animator shows "down"
  // in the first and "up" in the second, and the character counts as knocked down until both are
  // over.
  world.advance(1.6f);
  EXPECT_FALSE(anim->getBool("down"));
  EXPECT_TRUE(anim->getBool("up"));
  world.advance(1.6f);
  EXPECT_FALSE(health->isKnockedDown());
  EXPECT_FALSE(anim->getBool("up"));
  // An ordinary hit only flinches.
  health->takeDamage(Damage(10));
  EXPECT_FALSE(health->isKnockedDown());
}

TEST_F(HealthTest, ImmortalCharactersStopAtOne) {
  health->isImmortal = true;
  // Ten times his health still leaves exactly 1, so death is not triggered.
  health->takeDamage(Damage(1000));
  EXPECT_FALSE(health->isDead());
  EXPECT_FLOAT_EQ(health->getCurrentHealth(), 1);
}

class HitEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    // The name is captured by value, since the factory is called long after the loop variable has
    // gone. The pointer stays valid because it refers to a string literal.
    for (const char* n : {"sparks", "bigSparks", "dust"})
      Templates::registerTemplate(n, [n](World& w) { return w.createObject(n); });
    target = world.createObject("target");
    effect = target->addComponent<HitEffect>();
    // The two lists are matched by position: "big" goes with "bigSparks", and "fire" with an empty
    // reference that makes it fall back to the default.
    effect->damageTypes = {"big", "fire"};
    effect->effects = {TemplateRef{"bigSparks"}, TemplateRef{}};
    effect->defaultEffect = TemplateRef{"sparks"};
    effect->afterDefaultEffect = [this](const Damage& d) { relayed.push_back(d.damageType); };
  }
  void TearDown() override { Templates::clearRegistry(); }
  World world;
  GameObject* target = nullptr;
  HitEffect* effect = nullptr;
  std::vector<std::string> relayed;
};

TEST_F(HitEffectTest, ListedTypesGetTheirEffectOthersTheDefaultAndTheRelay) {
  struct Case {
    const char* type;
    const char* effect;
    bool relayed;
  };
  const Case cases[] = {{"big", "bigSparks", false},
                        {"", "sparks", true},
                        {"fire", "sparks", true},  // listed, but with no effect set
                        {"unknown", "sparks", true}};
  for (const Case& c : cases) {
    relayed.clear();
    effect->onReceiveHit(Damage(5, c.type));
    EXPECT_EQ(effect->lastEffect(), c.effect) << c.type;
    EXPECT_EQ(effect->lastDamageType(), c.type);
    EXPECT_EQ(relayed.size(), c.relayed ? 1u : 0u) << c.type;
    // A step passes before the spawned object is looked up by name.
    world.step(1);
    EXPECT_NE(world.find(c.effect), nullptr) << "the effect object was spawned";
  }
  // Without a default effect an unlisted hit spawns nothing and relays nothing.
  effect->defaultEffect = TemplateRef{};
  relayed.clear();
  effect->onReceiveHit(Damage(5));
  EXPECT_EQ(effect->lastEffect(), "");
  EXPECT_TRUE(relayed.empty());
}

TEST_F(HitEffectTest, SpawnedEffectsAreRemovedAfterTheirLifetime) {
  effect->effectLifetime = 0.5f;
  effect->onReceiveHit(Damage(5));
  world.step(1);
  EXPECT_NE(world.find("sparks"), nullptr);
  // Together with the step before, this goes past the 0.5 second lifetime, so the object must have
  // been removed.
  world.advance(0.6f);
  EXPECT_EQ(world.find("sparks"), nullptr);
}

}  // namespace
}  // namespace sky
