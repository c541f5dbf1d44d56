// Power bolts, laser shots and missiles, fire effects and the pulse: what each does to what it meets by
// tag, with the real templates flying through a real physics world.
#include "enemies/EnemyAI.h"
#include "enemies/EnemyBrawler.h"
#include "enemies/RobotController.h"
#include "weapon_world.h"
#include "weapons/FireCollisionForwardScript.h"
#include "weapons/Particle.h"
#include "weapons/ScalingObject.h"
#include "weapons/ShotBehavior.h"

namespace sky::test {
namespace {

// These tests fly the spawned weapon templates, or drive one component directly, in the fixture's
// world and then read health, flags and positions. The usual path is to build a target whose tag
// decides the outcome, spawn the weapon at z 0 facing +Z, advance the world in 0.02 s steps and
// compare. Tests with a case table clear the world at the top of each case, because later lookups
// go by object name. The static game state is reset by the fixture once per test, not per case, so
// a counter that must start at zero in each case has to be reset in the loop.
class ProjectileTest : public WeaponWorld {};

// A bolt thrown along +Z at something 6 m ahead: stopped (and the damage) or flying on through it.
TEST_F(ProjectileTest, BoltStopsAtWhatItHurtsAndPassesThroughTheHeroAndGunmen) {
  // The health column also picks the kind of target: -1 builds a plain box with no health to
  // check, while 0 or more builds a kit character that starts at 200. Enemy2 ends at 166, one hit
  // of 34; Player keeps 200 because the bolt flies on.
  struct Case {
    const char* tag;
    bool stops;
    float kitHealthAfter;  // for kit characters
  } cases[] = {
      {"Untagged", true, -1}, {"grap", true, -1},  {"Grass", true, -1},  {"Enemy2", true, 166},
      {"Player", false, 200}, {"police", false, -1}, {"Ground", false, -1}, {"Water", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    w.clear();
    // The hit lines are counted per case below and must come to exactly one, so lines from an
    // earlier case may not carry over.
    Log::clear();
    HealthController* kit = nullptr;
    if (c.kitHealthAfter >= 0) kit = kitCharacter(c.tag, {0, 0, 6});
    else target(c.tag, {0, 1, 6});
    GameObject* bolt = spawn("haduKinObj", {0, 1, 0});
    auto* particle = bolt->getComponent<Particle>();
    // One step at a time, so the loop ends on the very step of the hit and the removal delay below
    // is measured from there. A bolt that passes through uses all 50 steps, which is 1 s of
    // flight.
    for (int i = 0; i < 50 && !particle->spent(); ++i) steps(1);
    EXPECT_EQ(particle->spent(), c.stops);
    EXPECT_EQ(bolt->activeSelf(), !c.stops);
    if (c.stops) {
      // The box's near face is at z 5 and the capsule's at 5.6; the limit of 6.5 leaves room for
      // the distance flown within one step.
      EXPECT_LT(bolt->transform().position().z, 6.5f);
      EXPECT_EQ(logCount("?"), 1);
      // Its hit sound plays where it hit, left behind so that switching the bolt off does not cut it.
      ASSERT_TRUE(particle->explosionSound);
      EXPECT_TRUE(particle->explosionSound->isPlaying());
      EXPECT_EQ(particle->explosionSound->transform().parent(), nullptr);
      // 1.9 s and then 0.2 s more bracket the removal at 2 s. The bolt is already switched off by
      // now, so the lookup has to include inactive objects.
      seconds(1.9f);
      EXPECT_NE(w.find("haduKinObj", true), nullptr);
      seconds(0.2f);
      EXPECT_EQ(w.find("haduKinObj", true), nullptr) << "removed 2 s after the hit";
    } else {
      EXPECT_GT(bolt->transform().position().z, 20);
    }
    if (kit) {
      EXPECT_EQ(kit->currentHealth, c.kitHealthAfter);
    }
  }
}

// The game's own enemies, 6 m ahead of a bolt or a laser shot: the health each has left.
TEST_F(ProjectileTest, TheGamesOwnEnemiesTakeTheDamageOfTheirTag) {
  // The starting health is chosen so that the damage shows: a laser shot takes 175 from a brawler,
  // so 200 leaves 25, where 100 would only show 0. A row with equal values means no damage, which
  // says nothing about the shot: the laser ends on a robot, the bolt flies on past a gunman.
  struct Case {
    const char* shot;
    const char* tag;
    int healthBefore, healthAfter;
    bool shotEnds;
  } cases[] = {
      {"haduKinObj", "Enemy", 100, 66, true},    {"haduKinObj", "robot", 100, 66, true},
      {"haduKinObj", "police", 3, 3, false},     {"LaserShot", "Enemy", 200, 25, true},
      {"LaserShot", "police", 3, 0, true},       {"LaserShot", "robot", 100, 100, true},
      {"electroKinObj", "robot", 100, 66, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.shot << " on " << c.tag);
    w.clear();
    GameObject* enemy = target(c.tag, {0, 1, 6});
    // Points into a component owned by the enemy, so it is good only until the next case clears
    // the world.
    int* health = nullptr;
    if (std::string(c.tag) == "Enemy") health = &enemy->addComponent<EnemyBrawler>()->currentHealth;
    else if (std::string(c.tag) == "police") health = &enemy->addComponent<EnemyAI>()->currentHealth;
    else health = &enemy->addComponent<RobotController>()->currentHealth;
    // The component gets a step to start up before its health is overwritten, so a value it sets
    // while starting cannot replace the one from the table.
    steps(1);
    *health = c.healthBefore;
    GameObject* shot = spawn(c.shot, {0, 1, 0});
    // A spent bolt is switched off and removed later, while a spent laser shot is destroyed at
    // once. The Ref reads as null after destruction, where the raw pointer would dangle, so both
    // endings can be tested below.
    Ref<GameObject> ref = shot;
    seconds(0.6f);
    // A hit may take more than is left, so anything below zero counts as 0.
    EXPECT_EQ(std::max(*health, 0), c.healthAfter);
    bool ended = !ref || !ref->activeSelf();
    EXPECT_EQ(ended, c.shotEnds);
  }
}

// A bolt needs no second hit to wreck a car, unlike a laser shot. The counter starts at 0 from the
// fixture, so 1 also shows that the wreck was counted once.
TEST_F(ProjectileTest, OneBoltWrecksACar) {
  DestructibleVehicle* v = car({0, 0, 8});
  GameObject* bolt = spawn("electroKinObj", {0, 1, 0});
  seconds(0.5f);
  EXPECT_TRUE(v->wrecked());
  EXPECT_FALSE(bolt->activeSelf());
  EXPECT_EQ(GameConstants::carDestructionCount, 1);
}

// A laser shot fired along +Z at a target 6 m ahead.
TEST_F(ProjectileTest, LaserShotHurtsByTagAndEndsOnARobotWithoutHurtingIt) {
  // Kit characters start at 200, so Enemy2 loses 101 and the hero 8. The robot here is a kit
  // character too, which lets the test see that its 200 stays whole although the shot ends on it.
  struct Case {
    const char* tag;
    bool stops;
    float kitHealthAfter;
  } cases[] = {
      {"Enemy2", true, 99}, {"Player", true, 192}, {"robot", true, 200}, {"Untagged", true, -1},
      {"Ground", false, -1}, {"ways", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    w.clear();
    HealthController* kit = nullptr;
    if (c.kitHealthAfter >= 0) kit = kitCharacter(c.tag, {0, 0, 6});
    else target(c.tag, {0, 1, 6});
    GameObject* shot = spawn("LaserShot", {0, 1, 0});
    Ref<GameObject> shotRef = shot;
    seconds(0.5f);
    EXPECT_EQ(shotRef == nullptr, c.stops);
    if (kit) {
      EXPECT_EQ(kit->currentHealth, c.kitHealthAfter);
    }
    if (c.stops) {
      EXPECT_NE(w.find("ShotHit"), nullptr) << "the hit's sparks and sound";
    }
  }
}

// Light hits add up and the third wrecks the car, while one missile hit is enough. The shots go
// one by one, 0.4 s apart, so each lands before the next is fired.
TEST_F(ProjectileTest, LaserShotsAreLightHitsAndMissilesHeavyOnes) {
  struct Case {
    bool missile;
    int shots;
    bool wrecked;
  } cases[] = {{false, 1, false}, {false, 2, false}, {false, 3, true}, {true, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "missile " << c.missile << " shots " << c.shots);
    w.clear();
    // The wreck count is static and outlives the world: without this the missile case would read 2
    // after the wreck of the case before it.
    GameConstants::resetToAppStart();
    DestructibleVehicle* v = car({0, 0, 8});
    for (int i = 0; i < c.shots; ++i) {
      GameObject* shot = spawn("LaserShot", {0, 1, 0});
      auto* s = shot->getComponent<ShotBehavior>();
      // Set before the first step, so the shot already has its kind when it meets the car. The
      // explosion is given to light shots as well, which leaves the flag as the only difference
      // between the cases.
      s->isMissile = c.missile;
      s->explosion = TemplateRef{"Explosion"};
      seconds(0.4f);
    }
    EXPECT_EQ(v->wrecked(), c.wrecked);
    EXPECT_EQ(GameConstants::carDestructionCount, c.wrecked ? 1 : 0);
  }
}

TEST_F(ProjectileTest, AMissileOnARobotLeavesAnExplosion) {
  target("robot", {0, 1, 6});
  GameObject* shot = spawn("LaserShot", {0, 1, 0});
  auto* s = shot->getComponent<ShotBehavior>();
  s->isMissile = true;
  s->explosion = TemplateRef{"Explosion"};
  seconds(0.4f);
  GameObject* blast = w.find("Explosion");
  ASSERT_NE(blast, nullptr);
  // The robot's box is 2 m deep around z 6, so its near face, where the missile bursts, is at z 5.
  EXPECT_NEAR(blast->transform().position().z, 5, 1.0f);
  EXPECT_TRUE(blast->getComponent<AudioSource>()->isPlaying());
}

// The fire effect touching a kit enemy: the hero's damage, then the freeze and its end.
TEST_F(ProjectileTest, FireHurtsByHeroAndFreezesForHalfASecond) {
  // Out of 200, heroes 1 and 2 take 34 and hero 3 takes 51. Heroes 4 and 5 take nothing from a kit
  // enemy, yet the freeze below is expected from them as well.
  struct Case {
    int hero;
    float healthAfter;
  } cases[] = {{1, 166}, {2, 166}, {3, 149}, {4, 200}, {5, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hero);
    w.clear();
    GameConstants::activeCharacter = c.hero;
    HealthController* enemy = kitCharacter("Enemy2", {0, 0, 0});
    auto* body = enemy->gameObject().addComponent<MeshRenderer>();
    auto* anim = enemy->gameObject().getComponent<Animator>();
    // The kit character's Animator comes without parameters, so the flag the fire sets is declared
    // here to be read back.
    anim->addParameter("isAttacked", AnimatorParameterType::Bool);
    GameObject* fire = spawn("superPowerObj", {0, 0, 0});
    steps(2);
    EXPECT_EQ(enemy->currentHealth, c.healthAfter);
    EXPECT_FLOAT_EQ(anim->speed, 0.25f);
    EXPECT_TRUE(anim->getBool("isAttacked"));
    EXPECT_NE(body->tint, Color::white());
    EXPECT_NE(fire, nullptr);
    // The touch came within the first two steps (0.04 s), so another 0.5 s reaches the end of the
    // freeze.
    seconds(0.5f);
    EXPECT_FLOAT_EQ(anim->speed, 1);
    EXPECT_EQ(body->tint, Color::white());
    EXPECT_TRUE(anim->getBool("isAttacked")) << "left to the enemy's own logic";
  }
}

// The close-range power on the game's own enemies: its fire particle kills a gunman for every hero; a
// brawler takes the hero's damage.
TEST_F(ProjectileTest, FireBurnsGunmenAndBrawlers) {
  // No health is written here, so the component's own starting value counts. The brawler rows fit
  // a start of 100: hero 1 takes 34, hero 3 takes 51 and hero 4 takes 10, although hero 4 does
  // nothing to a kit enemy.
  struct Case {
    int hero;
    const char* tag;
    int healthAfter;
  } cases[] = {{2, "police", 0}, {4, "police", 0}, {1, "Enemy", 66}, {3, "Enemy", 49}, {4, "Enemy", 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "hero " << c.hero << " on " << c.tag);
    w.clear();
    GameConstants::activeCharacter = c.hero;
    GameObject* enemy = target(c.tag, {0, 1, 0});
    int* health = std::string(c.tag) == "police" ? &enemy->addComponent<EnemyAI>()->currentHealth
                                                 : &enemy->addComponent<EnemyBrawler>()->currentHealth;
    steps(1);
    spawn("superPowerObj", {0, 0, 0});
    steps(3);
    EXPECT_EQ(std::max(*health, 0), c.healthAfter);
  }
}

// The script remembers one frozen enemy. The second hit at 0.2 s takes the first one's place, so
// by 1.0 s the second has thawed and the first is still at quarter speed. Calling hit() directly
// lets enemies 30 m apart share one effect.
TEST_F(ProjectileTest, OfTwoEnemiesFrozenWithinHalfASecondOnlyTheLastThaws) {
  GameConstants::activeCharacter = 4;
  HealthController* first = kitCharacter("Enemy2", {0, 0, 0});
  HealthController* second = kitCharacter("Enemy2", {0, 0, 30});
  GameObject* fire = w.createObject("Fire");
  auto* script = fire->addComponent<FireCollisionForwardScript>();
  steps(1);
  script->hit(first->gameObject(), first->transform().position());
  seconds(0.2f);
  script->hit(second->gameObject(), second->transform().position());
  seconds(0.8f);
  EXPECT_FLOAT_EQ(first->gameObject().getComponent<Animator>()->speed, 0.25f);
  EXPECT_FLOAT_EQ(second->gameObject().getComponent<Animator>()->speed, 1);
  EXPECT_EQ(script->lastFrozen(), &second->gameObject());
}

// Only 0.04 s pass after the hit, far less than the half second of the freeze, so the normal speed
// at the end can only come from the removal.
TEST_F(ProjectileTest, AnEffectRemovedBeforeTheThawThawsItsLastEnemy) {
  GameConstants::activeCharacter = 2;
  HealthController* enemy = kitCharacter("Enemy2", {0, 0, 0});
  GameObject* fire = w.createObject("Fire");
  auto* script = fire->addComponent<FireCollisionForwardScript>();
  steps(1);
  script->hit(enemy->gameObject(), enemy->transform().position());
  steps(1);
  w.destroy(fire);
  steps(1);
  EXPECT_FLOAT_EQ(enemy->gameObject().getComponent<Animator>()->speed, 1);
}

TEST_F(ProjectileTest, FireFromAboveFallsOntoACarAsALightHit) {
  DestructibleVehicle* v = car({0, 0, 0});
  // The fireball starts 14 m up and 6 m ahead of the spawn point and comes down on the car.
  spawn("fireFromAboveObj", {0, 0, -13});
  // Long enough for the fall and for whatever contact follows, which must still count as a single
  // light hit.
  seconds(3);
  EXPECT_EQ(v->lightHits(), 1);
  EXPECT_FALSE(v->wrecked());
}

// The pulse with the defaults: from 3 times the size down to 2 and 1, then between 1 and 2, never 3 again.
TEST_F(ProjectileTest, PulseShrinksFromItsStartSizeAndThenBeatsBetweenOneAndTwo) {
  GameObject* o = w.createObject("Pulse");
  // The scale is set before the component is added because the pulse multiplies the size it finds:
  // 3 times 2 gives the 6 expected before any step. The loop divides by 2 to get back to the
  // factor.
  o->transform().setLocalScale(Vec3(2));
  auto* pulse = o->addComponent<ScalingObject>();
  EXPECT_FLOAT_EQ(o->transform().localScale().x, 6);
  float lowest = 100, highestAfterShrink = 0;
  bool reachedOne = false;
  for (int i = 0; i < 500; ++i) {
    w.step(1, 1.0f / 30);
    float s = o->transform().localScale().x / 2;
    lowest = std::min(lowest, s);
    if (s <= 1.0001f) reachedOne = true;
    // Recorded only once size 1 has been reached, so the starting 3 does not count; a later peak
    // of 2 shows that the pulse grew again.
    if (reachedOne) highestAfterShrink = std::max(highestAfterShrink, s);
  }
  EXPECT_NEAR(lowest, 1, 1e-4f);
  EXPECT_NEAR(highestAfterShrink, 2, 1e-4f);
  EXPECT_GE(pulse->currentSize(), 1);
  EXPECT_LE(pulse->currentSize(), 2);
}

// No step is run, so this checks the size being aimed at, not the object's scale. There are more
// calls than the range from 1 to 4 needs, so the extra ones must stop at the bounds.
TEST_F(ProjectileTest, ChangeSizeStaysWithinItsBounds) {
  GameObject* o = w.createObject("Pulse");
  auto* pulse = o->addComponent<ScalingObject>();
  pulse->minSize = 1;
  pulse->maxSize = 4;
  for (int i = 0; i < 5; ++i) pulse->ChangeSize(true);
  EXPECT_FLOAT_EQ(pulse->currentSize(), 4);
  for (int i = 0; i < 9; ++i) pulse->ChangeSize(false);
  EXPECT_FLOAT_EQ(pulse->currentSize(), 1);
  EXPECT_EQ(pulse->target(), Vec3(1));
}

}  // namespace
}  // namespace sky::test
