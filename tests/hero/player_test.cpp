// The hero's body: the close-range power on "A" for an enemy in reach, the power animation's 0.7 s, the
// fire-from-above cool-down flag, and the hero's death failing the level.
#include "hero/Player.h"
#include "hero_world.h"

namespace sky::test {
namespace {

class PowerTriggerWorld : public HeroWorld {
 protected:
  void SetUp() override {
    HeroWorld::SetUp();
    Templates::registerTemplate("TestSuperPower", [](World& world) { return world.createObject("SuperPowerFx"); });
    ground();
    makeHero({0, 0, 0});
    body->isKinematic = true;
    // The reach volume: a child trigger, not tagged "Player" (so cooling zones count the body only).
    reach = make("reach", {0, 1, 0}, &hero->transform());
    auto* s = reach->addComponent<SphereCollider>();
    s->radius = 2;
    s->isTrigger = true;
    player = hero->addComponent<Player>();
    player->superPower = TemplateRef{"TestSuperPower"};
    makeManager();
    fireBtn = make("FireFromAboveBtn", {0, 0, 0});
    fireBtn->addComponent<Button>();
    gpm->fireFromAboveBtn = fireBtn;
    steps(2);
  }
  void TearDown() override {
    HeroWorld::TearDown();
    Templates::clearRegistry();
  }
  GameObject* enemy(const std::string& name, const Vec3& at, const std::string& tag = "Enemy") {
    GameObject* e = make(name, at);
    e->setTag(tag);
    auto* c = e->addComponent<CapsuleCollider>();
    c->center = {0, 0.9f, 0};
    return e;
  }
  int spawned() const {
    int n = 0;
    for (GameObject* o : w.objects())
      if (o->name() == "SuperPowerFx" && !o->destroyRequested()) ++n;
    return n;
  }
  void pressA() {
    Input::pressButton(Input::Source::Script, "A");
    steps(1);
  }

  GameObject *reach = nullptr, *fireBtn = nullptr;
  Player* player = nullptr;
};

TEST_F(PowerTriggerWorld, OnlyOneOfTwoEnemiesInReachGetsThePower) {
  GameObject* a = enemy("enemyA", {1, 0, 1});
  GameObject* b = enemy("enemyB", {-1, 0, 1});
  steps(2);
  pressA();
  ASSERT_EQ(spawned(), 1);
  GameObject* fx = nullptr;
  for (GameObject* o : w.objects())
    if (o->name() == "SuperPowerFx") fx = o;
  Vec3 at = fx->transform().position();
  EXPECT_TRUE(math::distance(at, a->transform().position()) < 1e-3f ||
              math::distance(at, b->transform().position()) < 1e-3f);
  EXPECT_TRUE(anim->getBool("hadu"));
  EXPECT_TRUE(GameConstants::isHadu);
  EXPECT_TRUE(player->powerRunning());
  // A second press while the power runs does nothing.
  pressA();
  EXPECT_EQ(spawned(), 1);
}

TEST_F(PowerTriggerWorld, PowerAnimationEndsAfterPointSevenSecondsAndThePowerIsReadyAgain) {
  enemy("enemy", {1, 0, 1});
  steps(2);
  pressA();
  seconds(0.66f);
  EXPECT_TRUE(anim->getBool("hadu"));
  seconds(0.08f);
  EXPECT_FALSE(anim->getBool("hadu"));
  EXPECT_FALSE(GameConstants::isHadu);
  EXPECT_FALSE(player->powerRunning());
  pressA();
  EXPECT_EQ(spawned(), 2);
}

TEST_F(PowerTriggerWorld, NoEnemyInReachOrAnotherTagDoesNothing) {
  enemy("far", {0, 0, 10});
  enemy("officer", {1, 0, 1}, "police");
  steps(2);
  pressA();
  EXPECT_EQ(spawned(), 0);
  EXPECT_FALSE(anim->getBool("hadu"));
  EXPECT_FALSE(player->powerRunning());
}

TEST_F(PowerTriggerWorld, FireFromAboveIsGreyWhileThePowerRunsAndComesBackWhenItEnds) {
  GameConstants::activePower = 3;
  enemy("enemy", {1, 0, 1});
  steps(2);
  pressA();
  EXPECT_FALSE(fireBtn->getComponent<Button>()->interactable);
  EXPECT_TRUE(GameConstants::isRocket);
  seconds(0.5f);
  EXPECT_FALSE(fireBtn->getComponent<Button>()->interactable);
  seconds(0.3f);  // the power's 0.7 s are over
  EXPECT_FALSE(player->powerRunning());
  EXPECT_TRUE(fireBtn->getComponent<Button>()->interactable);
  EXPECT_FALSE(GameConstants::isRocket);
  // A second use greys it again and gives it back again.
  pressA();
  EXPECT_FALSE(fireBtn->getComponent<Button>()->interactable);
  seconds(0.8f);
  EXPECT_TRUE(fireBtn->getComponent<Button>()->interactable);
  // restoreRocket alone still clears the flag.
  GameConstants::isRocket = true;
  player->restoreRocket();
  EXPECT_FALSE(GameConstants::isRocket);
}

TEST_F(PowerTriggerWorld, OtherPowersLeaveTheFireButtonAlone) {
  GameConstants::activePower = 2;
  enemy("enemy", {1, 0, 1});
  steps(2);
  pressA();
  EXPECT_TRUE(fireBtn->getComponent<Button>()->interactable);
  EXPECT_FALSE(GameConstants::isRocket);
}

TEST_F(PowerTriggerWorld, SecondTogglePowerEndsTheAnimation) {
  player->togglePower(true);
  EXPECT_TRUE(anim->getBool("hadu"));
  player->togglePower(true);
  EXPECT_FALSE(anim->getBool("hadu"));
  EXPECT_FALSE(GameConstants::isHadu);
}

TEST_F(PowerTriggerWorld, HeroDeathFailsTheLevel) {
  steps(1);
  ASSERT_FALSE(GameConstants::isLevelFail);
  controller->TakeDamage(1000);
  steps(3);
  EXPECT_TRUE(controller->isDead());
  EXPECT_TRUE(GameConstants::isLevelFail);
  // The gameplay controller turns it into the failure sequence.
  EXPECT_TRUE(gpm->isInvoking("GameOver"));
}

}  // namespace
}  // namespace sky::test
