// The army base's air defence against a helicopter in a small world: it leaves a landed one alone,
// tracks a flying one in range (its radar warning), fires homing missiles after a moment of tracking
// (its rocket warning) that bring its hit points down, and lets go when it flies out of range.
#include "platform/kits/helicopter/weapons.h"
#include "platform/physics.h"
#include "weapons/AirDefence.h"

#include <gtest/gtest.h>

namespace sky {
namespace {

class AirDefenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Templates::registerTemplate("TestSam", [](World& w) {
      GameObject* o = w.createObject("sam");
      auto* m = o->addComponent<Missile>();
      m->damage = 40;
      m->explosionRadius = 5;
      return o;
    });
    GameObject* ground = world.createObject("ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = {800, 1, 800};

    GameObject* site = world.createObject("site");
    defence = site->addComponent<AirDefence>();
    GameObject* turret = world.createObject("turret", &site->transform());
    turret->transform().setLocalPosition({0, 2, 0});
    defence->turret = turret;
    launcher = turret->addComponent<Launcher>();
    launcher->projectile = TemplateRef{"TestSam"};
    launcher->targetTags = {"Heli"};
    launcher->spread = 0;
    launcher->fireInterval = 5;
    launcher->infiniteAmmo = true;
    defence->launcher = launcher;

    heli = world.createObject("heli");
    heli->setTag("Heli");
    heli->addComponent<BoxCollider>()->size = {3, 2, 6};
    heli->addComponent<Rigidbody>()->isKinematic = true;
    alarm = heli->addComponent<WeaponAlarm>();
    hp = heli->addComponent<DamageManager>();
    hp->maxHitPoints = hp->hitPoints = 400;
    world.step(1, 0.02f);
  }
  void TearDown() override {
    world.clear();
    Templates::clearRegistry();
  }
  void place(const Vec3& p) { heli->transform().setPosition(p); }
  size_t missiles() { return world.findObjectsOfType<Missile>().size(); }

  World world;
  AirDefence* defence = nullptr;
  Launcher* launcher = nullptr;
  GameObject* heli = nullptr;
  WeaponAlarm* alarm = nullptr;
  DamageManager* hp = nullptr;
};

TEST_F(AirDefenceTest, LeavesALandedHelicopterAndOneOutOfRangeAlone) {
  struct Case {
    Vec3 at;
    const char* what;
  } cases[] = {{{60, 1, 40}, "landed"}, {{300, 40, 0}, "out of range"}};
  for (const Case& c : cases) {
    place(c.at);
    world.advance(6, 0.02f);
    EXPECT_FALSE(alarm->radarWarning()) << c.what;
    EXPECT_EQ(defence->tracking(), nullptr) << c.what;
    EXPECT_EQ(launcher->shotsFired(), 0) << c.what;
  }
}

TEST_F(AirDefenceTest, TracksAFlyingHelicopterThenItsMissilesHitAndItLetsGoOutOfRange) {
  place({80, 40, 60});
  world.advance(0.5f, 0.02f);
  EXPECT_TRUE(alarm->radarWarning());
  EXPECT_EQ(defence->tracking(), heli);
  EXPECT_EQ(launcher->shotsFired(), 0);  // not before it has tracked it a while

  bool followed = false;
  for (int i = 0; i < 150 && !followed; ++i) {  // up to 3 s
    world.step(1, 0.02f);
    followed = alarm->rocketWarning();
  }
  EXPECT_TRUE(followed);
  EXPECT_EQ(launcher->shotsFired(), 1);
  world.advance(3, 0.02f);  // the missile meets it
  EXPECT_EQ(missiles(), 0u);
  EXPECT_EQ(hp->hitPoints, 360);
  EXPECT_FALSE(alarm->rocketWarning());

  place({400, 40, 60});
  world.step(2, 0.02f);
  EXPECT_FALSE(alarm->radarWarning());
  EXPECT_EQ(defence->tracking(), nullptr);
}

}  // namespace
}  // namespace sky
