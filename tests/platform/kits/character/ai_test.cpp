// AI characters on a real navigation mesh: wandering, chasing and striking the hero, fleeing when hurt,
// the locked-movement flag, and the fall at death.
#include "platform/animation.h"
#include "platform/kits/character/ai_controller.h"
#include "platform/kits/character/health_controller.h"
#include "platform/kits/character/melee.h"
#include "platform/navigation.h"
#include "platform/physics.h"

#include <gtest/gtest.h>

namespace sky {
namespace {

// Builds a flat world of 60 by 60 in which a character can find paths and fall. The collider is
// centred at y -0.5 and 1 high, so its top lies at y 0, the same height as the top of the
// navigation box; the two must stay in line or agents would walk above or below the ground. The
// fixed random seed keeps wandering from changing between runs.
class AITest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Random::seed(7);
    GameObject* ground = world.createObject("ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = {60, 1, 60};
    NavMeshGeometry geo;
    geo.addBox({-30, -1, -30}, {30, 0, 30}, NavArea::Sidewalk);
    NavMeshBuildSettings settings;
    settings.threads = 1;
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs without a
    // navigation mesh.
    ASSERT_TRUE(world.system<NavigationSystem>().loadOrBuild(geo, settings, ""));
  }

  // Makes a character with everything but its AIController, which each test adds last and then
  // configures. The capsule's centre is at half its height of 1.8, so the object's origin is at
  // the feet. The body starts kinematic, which leaves the walking to the agent instead of to
  // physics.
  GameObject* character(const char* name, const Vec3& at) {
    GameObject* o = world.createObject(name);
    o->setTag("Enemy2");
    o->transform().setPosition(at);
    auto* c = o->addComponent<CapsuleCollider>();
    c->radius = 0.3f;
    c->height = 1.8f;
    c->center = {0, 0.9f, 0};
    o->addComponent<Rigidbody>()->isKinematic = true;
    o->addComponent<Animator>()->controller = "AICharacter";
    FigureRig::build(*o);
    o->addComponent<NavMeshAgent>();
    o->addComponent<MeleeCombat>();
    return o;
  }
  // The hero has no agent and no controller, so he stays where he is put, as a fixed target whose
  // health shows the blows.
  GameObject* heroAt(const Vec3& at) {
    GameObject* o = world.createObject("hero");
    o->setTag("Player");
    o->transform().setPosition(at);
    auto* c = o->addComponent<CapsuleCollider>();
    c->radius = 0.3f;
    c->height = 1.8f;
    c->center = {0, 0.9f, 0};
    o->addComponent<Rigidbody>()->isKinematic = true;
    o->addComponent<HealthController>();
    return o;
  }

  World world;
};

TEST_F(AITest, WanderersWalkAboutTheirHome) {
  GameObject* w = character("walker", {0, 0, 0});
  auto* ai = w->addComponent<AIController>();
  ai->wanderRadius = 8;
  float farthest = 0;
  bool walked = false;
  // 600 single steps, so that both the distance and the state are sampled in every frame; a walk
  // out and back would not show in the final position.
  for (int i = 0; i < 30 * 20; ++i) {
    world.step(1);
    farthest = std::max(farthest, math::length(w->transform().position() - ai->home()));
    walked = walked || ai->state() == AIState::Wander;
  }
  EXPECT_TRUE(walked);
  EXPECT_GT(farthest, 2);
  // The wander radius of 8 plus 4.5 of slack gives a limit of 12.5 from home.
  EXPECT_LT(farthest, 8 + 4.5f);
}

TEST_F(AITest, HostileCharactersChaseAndStrikeTheHero) {
  GameObject* hero = heroAt({0, 0, 8});
  GameObject* e = character("thug", {0, 0, 0});
  auto* ai = e->addComponent<AIController>();
  ai->hostile = true;
  // Without wandering, only the hero can draw the character out of its place.
  ai->wander = false;
  bool chased = false;
  for (int i = 0; i < 30 * 8; ++i) {
    world.step(1);
    // Remembered along the way, because the chase is over by the last frame, when the state must
    // be Attack.
    chased = chased || ai->state() == AIState::Chase;
  }
  EXPECT_TRUE(chased);
  EXPECT_EQ(ai->state(), AIState::Attack);
  EXPECT_LT(math::distance(e->transform().position(), hero->transform().position()), ai->attackRange + 0.3f);
  EXPECT_LT(hero->getComponent<HealthController>()->getCurrentHealth(), 100) << "its blows landed";
}

TEST_F(AITest, PublicCharactersFleeWhenHurt) {
  GameObject* hero = heroAt({0, 0, -2});
  GameObject* p = character("citizen", {0, 0, 0});
  auto* ai = p->addComponent<AIController>();
  ai->fleeWhenHurt = true;
  ai->wander = false;
  world.step(5);
  // The hero is passed as the source of the blow. He stands at z -2, so running from him leads
  // towards positive z.
  ai->takeDamage(Damage(10, "", hero));
  world.advance(3);
  EXPECT_EQ(ai->state(), AIState::Flee);
  EXPECT_GT(p->transform().position().z, 5) << "ran away from the hero";
}

TEST_F(AITest, LockedMovementHoldsTheCharacterStill) {
  heroAt({0, 0, 15});
  GameObject* e = character("thug", {0, 0, 0});
  auto* ai = e->addComponent<AIController>();
  ai->hostile = true;
  // The hero is 15 away; a range of 30 makes sure he is noticed and the character is already
  // moving when the lock is set.
  ai->detectionRange = 30;
  world.advance(1);
  ai->lockMovement = true;
  Vec3 held = e->transform().position();
  world.advance(2);
  EXPECT_LT(math::distance(e->transform().position(), held), 0.01f);
  ai->lockMovement = false;
  world.advance(1);
  EXPECT_GT(math::distance(e->transform().position(), held), 1);
}

TEST_F(AITest, DeathStopsTheAgentAndTheBodyFalls) {
  GameObject* hero = heroAt({0, 0, -2});
  GameObject* e = character("thug", {0, 0, 0});
  auto* ai = e->addComponent<AIController>();
  int died = 0;
  ai->onDied = [&] { ++died; };
  world.step(5);
  ai->takeDamage(Damage(150, "big", hero));
  // Checked before another step runs: the callback, the state and the switch to physics all happen
  // inside takeDamage, and the callback just once.
  EXPECT_EQ(died, 1);
  EXPECT_EQ(ai->state(), AIState::Dead);
  // The agent must let go as the body becomes dynamic, or both would move the same object.
  EXPECT_FALSE(e->getComponent<NavMeshAgent>()->isActiveAndEnabled());
  EXPECT_FALSE(e->getComponent<Rigidbody>()->isKinematic);
  world.advance(2, 0.02f);
  // The blow comes from z -2, so the body is pushed towards positive z. The ground's top is at y
  // 0, which is where it must come to rest.
  EXPECT_GT(e->transform().position().z, 0.3f) << "knocked back away from the blow";
  EXPECT_NEAR(e->transform().position().y, 0, 0.1f) << "lying on the ground";
  EXPECT_EQ(e->getComponent<FigureRig>()->basePose(), "death");
}

}  // namespace
}  // namespace sky
