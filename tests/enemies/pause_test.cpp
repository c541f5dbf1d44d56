// A paused game holds every enemy still; the kit's AI characters stay held a moment after it resumes.
#include "enemies/AICharacter.h"
#include "enemy_world.h"
#include "platform/kits/character/melee.h"

namespace sky::testing {
namespace {

using PauseTest = EnemyWorld;

// Puts one enemy of each of four kinds around the hero, lets them run, then compares their
// positions before, during and after a pause. The movers and held arrays share one index order,
// with the AICharacter last, because its later restart is checked on its own.
TEST_F(PauseTest, APausedGameHoldsEveryEnemyStill) {
  registerShot();
  placeHero({0, 0, 0});
  EnemyBrawler* b = brawler({12, 0, 0}, /*walks=*/true);
  EnemyAI* g = gunman({-14, 0, 0});
  g->playerDetected = true;
  g->currentHealth = 100;
  RobotController* r = robot({0, 0, 20}, 1);
  r->playerDetected = true;
  GameObject* thug = body(world, "thug", "Enemy2", {0, 0, -12}, "AICharacter");
  thug->addComponent<NavMeshAgent>();
  thug->addComponent<MeleeCombat>();
  auto* ai = thug->addComponent<AICharacter>();
  ai->hostile = true;
  ai->wander = false;
  ai->detectionRange = 30;
  GameObject* movers[] = {&b->gameObject(), &g->gameObject(), &r->gameObject(), thug};
  // A second of normal play comes first, so the pause has to stop enemies already under way.
  world.advance(1.0f);
  gpm->pauseGame();
  int volleys = r->volleysFired();
  Vec3 held[4];
  for (int i = 0; i < 4; ++i) held[i] = movers[i]->transform().position();
  world.advance(3);
  for (int i = 0; i < 4; ++i)
    EXPECT_LT(math::distance(movers[i]->transform().position(), held[i]), 1e-3f) << movers[i]->name();
  EXPECT_EQ(r->volleysFired(), volleys);
  EXPECT_FLOAT_EQ(heroHealth->getCurrentHealth(), 100);

  gpm->resumeGame();
  world.advance(0.3f);
  EXPECT_LT(math::distance(thug->transform().position(), held[3]), 1e-3f) << "held 0.4 s after resuming";
  EXPECT_GT(math::distance(b->transform().position(), held[0]), 0.3f) << "the others move at once";
  // Distances are still taken from the paused positions, so each enemy has had 1.3 s since
  // resuming to move 0.3 m.
  world.advance(1.0f);
  EXPECT_FALSE(GameConstants::pauseCheck);
  for (int i = 0; i < 4; ++i)
    EXPECT_GT(math::distance(movers[i]->transform().position(), held[i]), 0.3f) << movers[i]->name();
}

}  // namespace
}  // namespace sky::testing
