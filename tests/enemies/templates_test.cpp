// The enemy templates as the levels use them: each one fights the hero, shows its health over its head,
// reacts visibly and audibly to a hit, and wears its own look.
#include "enemies/AICharacter.h"
#include "enemies/EnemyHealthBar.h"
#include "enemy_world.h"
#include "platform/scene/data/scene_data.h"
#include "weapons/MuzzleFire.h"

namespace sky::testing {
namespace {

// Spawns each enemy by template name and runs it through one common scenario: check the bar at
// full health, let it hurt the hero, then hit it once and look for the reaction. The components
// differ between templates, so the fixture's helpers hide which one takes the damage. The expected
// values come from the case table, and the last test covers what only the RobotGorilla has.
struct TemplateCase {
  const char* name;
  const char* tag;
  float health;       // the bar's full value
  float height;       // top of the figure's head, metres
};

class EnemyTemplateTest : public EnemyWorld, public ::testing::WithParamInterface<TemplateCase> {
 protected:
  void SetUp() override {
    EnemyWorld::SetUp();
    scenedata::installProviders();
  }
  // Tries each of the four enemy components, so one call serves every template in the table.
  // AICharacter differs from the rest in taking a damage record instead of a number.
  static void hit(GameObject& o, int amount) {
    if (auto* b = o.getComponent<EnemyBrawler>()) b->Damage(amount);
    if (auto* g = o.getComponent<EnemyAI>()) g->Damage(amount);
    if (auto* r = o.getComponent<RobotController>()) r->Damage(amount);
    if (auto* a = o.getComponent<AICharacter>()) a->takeDamage(sky::Damage(amount, "", nullptr));
  }
  static bool hitSoundPlaying(GameObject& o) {
    for (AudioSource* s : o.getComponentsInChildren<AudioSource>(true))
      if (s->isPlaying() && (s->clip == "punch")) return true;
    return false;
  }
};

TEST_P(EnemyTemplateTest, ItFightsTheHeroAndShowsItsHealthAndItsHits) {
  const TemplateCase& c = GetParam();
  GameObject* e = Templates::spawn(c.name, {0, 0, 0}, math::identity());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->tag(), c.tag);
  // An EnemyAI is engaged by hand, while the other kinds must notice the hero 6 m away themselves.
  if (auto* g = e->getComponent<EnemyAI>()) g->playerDetected = true;
  placeHero({0, 0, 6});
  world.step(2);

  auto* rig = e->getComponent<FigureRig>();
  ASSERT_NE(rig, nullptr);
  Transform* head = rig->part(FigureJoint::Head);
  ASSERT_NE(head, nullptr);
  auto* bar = e->getComponentInChildren<EnemyHealthBar>();
  ASSERT_NE(bar, nullptr);
  auto* slider = bar->gameObject().getComponent<Slider>();
  EXPECT_FLOAT_EQ(slider->maxValue, c.health);
  EXPECT_FLOAT_EQ(bar->shownFraction(), 1);
  EXPECT_GT(bar->transform().position().y, head->position().y) << "the bar floats over the head";
  // The bar's centre is expected 0.2 m above the figure's top, give or take 0.35 m: for the
  // IceMonster's 2.1 m that is 1.95 to 2.65 m.
  EXPECT_NEAR(bar->transform().position().y, c.height + 0.2f, 0.35f);

  float before = heroHealth->getCurrentHealth();
  world.advance(8, 0.02f);
  EXPECT_LT(heroHealth->getCurrentHealth(), before) << c.name << " hurt the hero";

  // The hero is healed and moved far off, and half a second passes, so the hit is judged apart
  // from the fight.
  heroHealth->resetHealth();
  placeHero({0, 0, 40});
  world.advance(0.5f, 0.02f);
  // One point kills none of them: a Gunman with 3 drops to two thirds of its bar, an Orc with 100
  // to 99 hundredths.
  hit(*e, 1);
  world.step(1, 0.02f);
  EXPECT_LT(bar->shownFraction(), 1) << "the bar drops with the hit";
  EXPECT_TRUE(hitSoundPlaying(*e)) << "every hit is heard";
  EXPECT_EQ(rig->actionPose(), "hit") << "and seen";
}

INSTANTIATE_TEST_SUITE_P(
    Enemies, EnemyTemplateTest,
    ::testing::Values(TemplateCase{"IceMonster", "Enemy", 100, 2.1f},
                      TemplateCase{"Orc", "Enemy", 100, 2.3f},
                      TemplateCase{"Punk", "Enemy", 100, 1.8f},
                      TemplateCase{"Gangster", "Enemy2", 100, 1.8f},
                      TemplateCase{"Gunman", "police", 3, 1.8f},
                      TemplateCase{"ArmedOfficer", "police", 3, 1.8f},
                      TemplateCase{"AlienRobot", "robot", 100, 2.0f},
                      TemplateCase{"RobotGorilla", "robot", 150, 2.6f}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Shares the parameterised fixture for its template setup but is a plain TEST_F, so it must not
// call GetParam().
TEST_F(EnemyTemplateTest, TheRobotGorillaFiresFromThreeMuzzles) {
  GameObject* e = Templates::spawn("RobotGorilla", {0, 0, 0}, math::identity());
  ASSERT_NE(e, nullptr);
  auto* r = e->getComponent<RobotController>();
  EXPECT_EQ(r->laserSP.size(), 3u);
  EXPECT_TRUE(r->isMech);
  EXPECT_TRUE(r->walkSOund);
  placeHero({0, 0, 8});
  // Two short frames are enough for the first volley and too few for a second, so three muzzles
  // mean exactly three shots.
  world.step(2, 0.02f);
  int shots = 0;
  for (GameObject* o : world.objects()) shots += o->getComponent<RobotController>() == nullptr && o->name() == "LaserShot";
  EXPECT_EQ(shots, 3);
}

}  // namespace
}  // namespace sky::testing
