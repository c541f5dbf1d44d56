// The fire power's freeze on the game's own enemies: hurt by the hero's amount, slowed for half a second,
// and of two enemies frozen within that half second only the last thaws.
#include "enemy_world.h"
#include "weapons/FireCollisionForwardScript.h"

namespace sky::testing {
namespace {

struct FreezeCase {
  const char* name;
  int hero;
  int health;  // left after one fire hit
};

class FireFreezeTest : public EnemyWorld, public ::testing::WithParamInterface<FreezeCase> {};

TEST_P(FireFreezeTest, OfABrawlerAndARobotFrozenTogetherOnlyTheLastThaws) {
  GameConstants::activeCharacter = GetParam().hero;
  EnemyBrawler* b = brawler({0, 0, 0});
  RobotController* r = robot({0, 0, 25}, 1);
  placeHero({60, 0, -60});  // out of sight of both: only the fire engages them
  GameObject* fire = world.createObject("Fire");
  auto* script = fire->addComponent<FireCollisionForwardScript>();
  world.step(1);
  Animator* bAnim = b->gameObject().getComponent<Animator>();
  Animator* rAnim = r->gameObject().getComponent<Animator>();
  script->hit(b->gameObject(), b->transform().position());
  EXPECT_EQ(b->currentHealth, GetParam().health);
  EXPECT_FLOAT_EQ(bAnim->speed, FireCollisionForwardScript::kFrozenSpeed);
  world.advance(0.2f, 0.02f);
  script->hit(r->gameObject(), r->transform().position());
  EXPECT_EQ(r->currentHealth, GetParam().health);
  world.advance(0.8f, 0.02f);
  EXPECT_FLOAT_EQ(bAnim->speed, FireCollisionForwardScript::kFrozenSpeed) << "the first stays slowed";
  EXPECT_FLOAT_EQ(rAnim->speed, 1) << "the last thaws";
  const bool hurt = GetParam().health < 100;
  EXPECT_EQ(b->playerDetected, hurt) << "a hit that hurts engages; a harmless one only slows";
  EXPECT_EQ(r->playerDetected, hurt);
}

INSTANTIATE_TEST_SUITE_P(Heroes, FireFreezeTest,
                         ::testing::Values(FreezeCase{"Hero1", 1, 66}, FreezeCase{"Hero3", 3, 49},
                                           FreezeCase{"Hero4", 4, 100}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace sky::testing
