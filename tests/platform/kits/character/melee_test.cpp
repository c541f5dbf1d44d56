// Punches and kicks with the hero's figure and real trigger volumes.
#include "platform/animation.h"
#include "platform/input.h"
#include "platform/kits/character/health_controller.h"
#include "platform/kits/character/hit_effect.h"
#include "platform/kits/character/melee.h"
#include "platform/kits/character/third_person_controller.h"
#include "platform/physics.h"

#include <gtest/gtest.h>

namespace sky {
namespace {

// Sets up a hero and an opponent within arm's reach. A punch or kick goes the whole way through
// the physics: a hit volume on the limb touches the dummy's capsule, which has both health and a
// hit effect to record the outcome.
class MeleeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Input::reset();
    // The names must match those in the TemplateRefs used below. The registry is outside the
    // world, so TearDown empties it.
    Templates::registerTemplate("sparks", [](World& w) { return w.createObject("sparks"); });
    Templates::registerTemplate("kickSparks", [](World& w) { return w.createObject("kickSparks"); });
    GameObject* ground = world.createObject("ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = {50, 1, 50};

    hero = world.createObject("hero");
    hero->setTag("Player");
    ThirdPersonController::addBody(*hero);
    anim = hero->addComponent<Animator>();
    anim->controller = "Hero";
    // The figure goes on before the melee component, whose hit volumes hang from its hands and
    // feet.
    FigureRig::build(*hero);
    hero->addComponent<ThirdPersonController>();
    melee = hero->addComponent<MeleeCombat>();

    // A dummy 0.8 m in front: a kinematic capsule with health and a hit-effect behaviour.
    dummy = world.createObject("dummy");
    dummy->setTag("Enemy2");
    dummy->transform().setPosition({0, 0, 0.8f});
    dummy->transform().setRotation(math::euler(0, 180, 0));
    auto* c = dummy->addComponent<CapsuleCollider>();
    c->radius = 0.3f;
    c->height = 1.8f;
    c->center = {0, 0.9f, 0};
    // A kinematic body is not moved by forces or collisions, so the dummy stays at 0.8 m however
    // often it is struck.
    dummy->addComponent<Rigidbody>()->isKinematic = true;
    dummyHealth = dummy->addComponent<HealthController>();
    effect = dummy->addComponent<HitEffect>();
    effect->defaultEffect = TemplateRef{"sparks"};
    world.step(10, 0.02f);
  }
  void TearDown() override {
    Input::reset();
    Templates::clearRegistry();
  }

  World world;
  GameObject* hero = nullptr;
  Animator* anim = nullptr;
  MeleeCombat* melee = nullptr;
  GameObject* dummy = nullptr;
  HealthController* dummyHealth = nullptr;
  HitEffect* effect = nullptr;
};

TEST_F(MeleeTest, HitVolumesNamedHitBoxSitOnTheFistsAndFeetSwitchedOff) {
  for (MeleeLimb l : {MeleeLimb::LeftHand, MeleeLimb::RightHand, MeleeLimb::LeftFoot, MeleeLimb::RightFoot}) {
    GameObject* b = melee->hitBox(l);
    // An assertion, since the lines after it use the pointer.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name(), "hitBox");
    // This asks for the box's own switch, so the state of its parents has no influence.
    EXPECT_FALSE(b->activeSelf());
  }
  auto* rig = hero->getComponent<FigureRig>();
  // The argument selects the side: true is left and false is right. Being a child of the limb is
  // what makes the volume travel with the swing.
  EXPECT_TRUE(melee->hitBox(MeleeLimb::LeftHand)->transform().isChildOf(*rig->hand(true)));
  EXPECT_TRUE(melee->hitBox(MeleeLimb::RightFoot)->transform().isChildOf(*rig->foot(false)));
}

TEST_F(MeleeTest, APunchButtonSwitchesTheFistOnForAMomentAndHurtsOnce) {
  Input::pressButton(Input::Source::Script, "Punch");
  bool sawOn = false;
  // Half a second in single frames, because the volume is on for just part of the swing and a
  // check at the end would miss it.
  for (int i = 0; i < 25; ++i) {
    world.runFrame(0.02f);
    sawOn = sawOn || melee->hitBox(MeleeLimb::LeftHand)->activeSelf();
  }
  EXPECT_TRUE(sawOn);
  EXPECT_FALSE(melee->hitBox(MeleeLimb::LeftHand)->activeSelf()) << "off again after the swing";
  // Exactly one punch is taken off, even if the fist touches the capsule for several frames.
  EXPECT_FLOAT_EQ(dummyHealth->getCurrentHealth(), 100 - melee->punchDamage.amount);
  EXPECT_EQ(effect->hitCount(), 1);
  EXPECT_EQ(effect->lastDamageType(), "");
  // The damage names the hero as its sender, not the hit box that made contact.
  EXPECT_EQ(dummyHealth->lastDamage().sender.get(), hero);
}

TEST_F(MeleeTest, AKicksDamageTypeReachesTheHitEffectAsBig) {
  std::vector<std::string> relayed;
  effect->afterDefaultEffect = [&](const Damage& d) { relayed.push_back(d.damageType); };
  Input::pressButton(Input::Source::Script, "Kick");
  // Long enough for the whole kick, so the same button can start another one below.
  world.advance(0.8f, 0.02f);
  ASSERT_EQ(effect->hitCount(), 1);
  EXPECT_EQ(effect->lastDamageType(), "big");
  // No effect is listed for "big" yet, so the default one is used, and that is what runs the
  // relay.
  EXPECT_EQ(relayed, std::vector<std::string>{"big"});
  EXPECT_FLOAT_EQ(dummyHealth->getCurrentHealth(), 100 - melee->kickDamage.amount);

  // A kick has its own effect once one is listed for "big"; then the relay does not run.
  effect->damageTypes = {"big"};
  effect->effects = {TemplateRef{"kickSparks"}};
  Input::pressButton(Input::Source::Script, "Kick");
  world.advance(0.8f, 0.02f);
  EXPECT_EQ(effect->hitCount(), 2);
  EXPECT_EQ(effect->lastEffect(), "kickSparks");
  // Still the one entry from the first kick, as the list is not cleared in between.
  EXPECT_EQ(relayed.size(), 1u);
}

TEST_F(MeleeTest, NothingHappensWhenNoOneIsInReachOrTheHeroIsDead) {
  dummy->transform().setPosition({0, 0, 4});
  // Lets the physics take over the dummy's new position before the punch starts.
  world.step(2, 0.02f);
  Input::pressButton(Input::Source::Script, "Punch");
  world.advance(0.6f, 0.02f);
  EXPECT_EQ(effect->hitCount(), 0);
  // A swing that meets nothing still counts as an attack.
  EXPECT_EQ(melee->attackCount(), 1);
  hero->getComponent<ThirdPersonController>()->takeDamage(Damage(1000));
  // Here the method is called directly: a dead hero is refused at the start, and the return value
  // says so.
  EXPECT_FALSE(melee->punch());
}

// Calls strike directly in a world without colliders, so the rules on who may be hit are tested
// apart from the physics.
TEST(MeleeHitBox, StrikesEachCharacterOncePerSwingAndNeverItsOwner) {
  Log::setEcho(false);
  World world;
  GameObject* target = world.createObject("target");
  auto* effect = target->addComponent<HitEffect>();
  GameObject* hero = world.createObject("hero");
  auto* targetHealth = target->addComponent<HealthController>();
  GameObject* box = world.createObject("hitBox", &hero->transform());
  auto* hb = box->addComponent<MeleeHitBox>();
  hb->attacker = hero;
  hb->damage = Damage(15, "big");
  // The hero has health too, so the refusal below comes from his being the attacker and not from
  // his having nothing to hurt.
  hero->addComponent<HealthController>();
  // The arm has no health of its own, so striking it must reach the character it belongs to.
  GameObject* limb = world.createObject("arm", &target->transform());

  EXPECT_FALSE(hb->strike(*hero)) << "never its own character";
  EXPECT_TRUE(hb->strike(*limb)) << "a part of the target counts as the target";
  EXPECT_FALSE(hb->strike(*target)) << "once per swing";
  // Three strikes were tried and one counted: 100 - 15 = 85.
  EXPECT_FLOAT_EQ(targetHealth->getCurrentHealth(), 85);
  EXPECT_EQ(effect->lastDamageType(), "big");
  EXPECT_EQ(targetHealth->lastDamage().sender.get(), hero);
  // Switching the box off and on again is what begins a new swing and makes those already hit open
  // to a hit once more.
  box->setActive(false);
  box->setActive(true);
  EXPECT_TRUE(hb->strike(*target)) << "a new swing hits again";
}

}  // namespace
}  // namespace sky
