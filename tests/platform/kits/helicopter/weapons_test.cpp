// Launchers, homing missiles, explosive damage, hit points, warnings, the weapon controller and the
// flight display, in small worlds with real physics.
#include "platform/input.h"
#include "platform/kits/helicopter/flight_display.h"
#include "platform/kits/helicopter/weapons.h"
#include "platform/physics.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

namespace sky {
namespace {

// Counts the "ApplyDamage" messages it receives.
class DamageProbe : public Behaviour {
  SKY_TYPE(DamageProbe, Behaviour)
  int hits = 0;
  // The sum is kept apart from the count, so a test can tell one hit of 40 from two hits of 20.
  int total = 0;
  int deaths = 0;
  void ApplyDamage(int amount) {
    ++hits;
    total += amount;
  }
  void OnDead() { ++deaths; }
};
// The bound strings are the names the messages are sent under. Damage code such as
// applyExplosiveDamage is handed no probe, so a name that differs here would leave the counters at
// zero.
void DamageProbe::reflect(Reflector<DamageProbe>& r) {
  r.bind("ApplyDamage", &DamageProbe::ApplyDamage);
  r.bind("OnDead", &DamageProbe::OnDead);
}
SKY_REGISTER(DamageProbe)

class WeaponsTest : public ::testing::Test {
 protected:
  // Log, Input and Templates are static state that outlives a test, so they are reset here. The
  // world is a fixture member and starts fresh for each test.
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    Input::reset();
    Templates::registerTemplate("TestMissile", [](World& w) {
      GameObject* o = w.createObject("missile");
      o->addComponent<Missile>();
      return o;
    });
  }
  void TearDown() override { Templates::clearRegistry(); }

  // A box target with a probe, tagged `tag`, at `p`.
  GameObject* target(const Vec3& p, const std::string& tag = "target", bool dynamic = false) {
    GameObject* o = world.createObject("target");
    o->setTag(tag);
    o->transform().setPosition(p);
    o->addComponent<BoxCollider>()->size = {2, 2, 2};
    // Without gravity a moving target keeps its height and the velocity a test gives it, so a
    // later change of velocity points to a push.
    if (dynamic) {
      auto* rb = o->addComponent<Rigidbody>();
      rb->useGravity = false;
      rb->mass = 10;
    } else {
      o->addComponent<Rigidbody>()->isKinematic = true;
    }
    o->addComponent<DamageProbe>();
    return o;
  }
  // The launcher stands unturned at the origin and faces +z, so targets at positive z are in front
  // of it. Zero spread keeps its shots on that axis, and only the tag "target" is listed for it to
  // aim at.
  Launcher* launcher(const std::string& projectile = "") {
    GameObject* o = world.createObject("launcher");
    o->setTag("Player");
    auto* l = o->addComponent<Launcher>();
    l->projectile = TemplateRef{projectile};
    l->spread = 0;
    l->targetTags = {"target"};
    return l;
  }

  World world;
};

TEST_F(WeaponsTest, GunFiresAtItsIntervalUntilEmptyThenReloads) {
  GameObject* t = target({0, 0, 30});
  Launcher* gun = launcher();
  // At 0.02 s a frame this is one shot in five frames: shots at about 0, 0.1, 0.2, 0.3 and 0.4 s.
  gun->fireInterval = 0.1f;
  gun->maxAmmo = gun->ammo = 5;
  gun->reloadTime = 2;
  gun->damage = 7;
  world.step(1, 0.02f);
  // Try to fire every frame for a second: the interval allows one shot per 0.1 s, the rounds five.
  for (int i = 0; i < 50; ++i) {
    gun->shoot();
    world.step(1, 0.02f);
  }
  EXPECT_EQ(gun->shotsFired(), 5);
  EXPECT_EQ(gun->ammo, 0);
  EXPECT_EQ(t->getComponent<DamageProbe>()->total, 35);
  EXPECT_TRUE(gun->reloading());
  // The reload has run from 0.4 s to 1.0 s, so progress is about 0.6 / 2 = 0.3. The lower bound
  // leaves room for frame rounding.
  EXPECT_GT(gun->reloadingProgress(), 0.2f);
  world.advance(0.9f, 0.02f);  // the reload started with the fifth shot, at 0.4 s, and takes 2 s
  EXPECT_FALSE(gun->shoot());
  // The two waits bracket the end of the reload: 0.6 + 0.9 = 1.5 s is still short of 2 s, and
  // another 0.6 s makes 2.1 s.
  world.advance(0.6f, 0.02f);
  EXPECT_FALSE(gun->reloading());
  EXPECT_EQ(gun->ammo, 5);
  // Progress falls back to 0 once the reload is done; it does not rest at 1.
  EXPECT_FLOAT_EQ(gun->reloadingProgress(), 0);
  EXPECT_TRUE(gun->shoot());
}

TEST_F(WeaponsTest, RayHitsSkipTheShootersOwnColliders) {
  Launcher* gun = launcher();
  // The box reaches 1.5 m ahead of the muzzle's origin, so a ray that did not skip it could stop
  // there and never reach the target at 20 m.
  gun->gameObject().addComponent<BoxCollider>()->size = {3, 3, 3};  // the launcher sits inside its own body
  gun->gameObject().addComponent<DamageProbe>();
  GameObject* t = target({0, 0, 20});
  world.step(1, 0.02f);
  ASSERT_TRUE(gun->shoot());
  // No step runs between the shot and this check: a ray shot delivers its damage within shoot().
  EXPECT_EQ(t->getComponent<DamageProbe>()->hits, 1);
  EXPECT_EQ(gun->gameObject().getComponent<DamageProbe>()->hits, 0);
}

TEST_F(WeaponsTest, MissileHomesOnAMovingTargetAndBurstsOnce) {
  // This position is about 22.6 degrees off the forward axis (25 across, 60 ahead), inside the
  // lock angle of 40 set below. The target then drifts towards the axis while the missile flies.
  GameObject* t = target({25, 0, 60}, "target", true);
  t->getComponent<Rigidbody>()->setVelocity({-6, 0, 0});
  Launcher* rockets = launcher("TestMissile");
  rockets->lockAngle = 40;
  world.step(1, 0.02f);
  ASSERT_TRUE(rockets->shoot());
  auto missiles = world.findObjectsOfType<Missile>();
  ASSERT_EQ(missiles.size(), 1u);
  EXPECT_EQ(missiles[0]->target.get(), t);
  world.advance(4, 0.02f);
  EXPECT_TRUE(world.findObjectsOfType<Missile>().empty());
  EXPECT_EQ(t->getComponent<DamageProbe>()->hits, 1);
  // The length of the difference is compared, so a push in whatever direction the burst gives
  // counts.
  EXPECT_GT(math::length(t->getComponent<Rigidbody>()->velocity() - Vec3(-6, 0, 0)), 1);  // pushed
}

TEST_F(WeaponsTest, NoLockOutsideTheConeOrRangeAndASharpTurnShakesTheMissileOff) {
  GameObject* behind = target({0, 0, -40});
  GameObject* far = target({0, 0, 400});
  Launcher* rockets = launcher("TestMissile");
  world.step(1, 0.02f);
  EXPECT_EQ(rockets->findTarget(), nullptr);
  (void)behind;
  (void)far;

  // A target crossing fast right in front: the missile cannot turn with it and loses it.
  GameObject* crosser = target({0, 0, 25}, "target", true);
  world.step(1, 0.02f);
  ASSERT_EQ(rockets->findTarget(), crosser);
  ASSERT_TRUE(rockets->shoot());
  Missile* m = world.findObjectsOfType<Missile>().at(0);
  // The turn rate is set on the flying missile, since the template builds it with its defaults. It
  // has to be in place before the target starts to move.
  m->turnRate = 20;
  // At 80 m/s the target moves 1.6 m a step. After one second it is 80 m aside and 25 m ahead of
  // the launcher, about 73 degrees off the axis.
  crosser->getComponent<Rigidbody>()->setVelocity({80, 0, 0});
  bool lost = false;
  for (int i = 0; i < 100 && !lost; ++i) {
    world.step(1, 0.02f);
    // Losing the target shows as an empty reference on the missile. The loop stops at that step,
    // or after 100 steps (2 s).
    lost = !m->target;
  }
  EXPECT_TRUE(lost);
}

TEST_F(WeaponsTest, ExplosiveDamageReachesEachObjectInTheRadiusOnceAndSkipsIgnoredTags) {
  GameObject* a = target({2, 0, 0});
  GameObject* b = target({-3, 0, 0}, "Player");
  GameObject* c = target({0, 0, 20});
  // The wing's box spans y from 1 to 2 at x = 2, so it also lies within the radius of 6. Counting
  // by collider instead of by object would damage the parent twice.
  GameObject* child = world.createObject("wing", &a->transform());  // a second collider of a
  child->transform().setLocalPosition({0, 1.5f, 0});
  child->addComponent<BoxCollider>()->size = {1, 1, 1};
  world.step(1, 0.02f);
  auto hit = applyExplosiveDamage({0, 0, 0}, 6, 40, 100, {"Player"});
  EXPECT_EQ(hit.size(), 1u);
  EXPECT_EQ(a->getComponent<DamageProbe>()->hits, 1);
  // The full 40 arrives although the object's centre is 2 m from the burst: damage does not fall
  // off with distance here.
  EXPECT_EQ(a->getComponent<DamageProbe>()->total, 40);
  EXPECT_EQ(b->getComponent<DamageProbe>()->hits, 0);
  EXPECT_EQ(c->getComponent<DamageProbe>()->hits, 0);
}

TEST_F(WeaponsTest, HitPointsClampAndDeathHappensOnce) {
  GameObject* o = world.createObject("heli");
  auto* dm = o->addComponent<DamageManager>();
  auto* probe = o->addComponent<DamageProbe>();
  dm->maxHitPoints = dm->hitPoints = 100;
  std::vector<float> seen;
  // The callback gets the fraction of full health: 100 - 30 gives 0.7, 70 + 50 is clamped to 100
  // and gives 1, and 100 - 250 is clamped to 0. The hit after death sends nothing, hence three
  // entries.
  dm->onHitPointsChanged([&](float f) { seen.push_back(f); });
  Ref<GameObject> ref(o);
  dm->ApplyDamage(30);
  dm->ApplyDamage(-50);  // a negative hit heals, but never past the full value
  dm->ApplyDamage(250);
  dm->ApplyDamage(10);   // already dead
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_FLOAT_EQ(seen[0], 0.7f);
  EXPECT_FLOAT_EQ(seen[1], 1.0f);
  EXPECT_FLOAT_EQ(seen[2], 0.0f);
  EXPECT_EQ(dm->hitPoints, 0);
  EXPECT_EQ(probe->deaths, 1);
  // The fatal hit leaves the object in place, so the probe can still be read above; the object is
  // gone after the next step, and the reference reads as empty.
  world.step(1, 0.02f);
  EXPECT_FALSE(ref);
}

TEST_F(WeaponsTest, WeaponControllerSwitchesWithWrapAndSignalsEachChange) {
  GameObject* heli = world.createObject("heli");
  for (int i = 0; i < 3; ++i) world.createObject("launcher", &heli->transform())->addComponent<Launcher>();
  auto* wc = heli->addComponent<WeaponController>();
  world.step(1, 0.02f);
  ASSERT_EQ(wc->Weapons.size(), 3u);
  EXPECT_EQ(wc->Weapons[0]->targetTags, (std::vector<std::string>{"Enemy", "Enemy2", "target"}));
  int changes = 0;
  wc->OnChangeCurrentWeapon([&] { ++changes; });
  // Starting from weapon 0, "previous" wraps to 2 and "next" from 2 wraps to 0. The remaining
  // steps walk 1, 2 and round to 0 again.
  struct Case { int action; int expect; } cases[] = {
      {WeaponController::kPreviousWeaponAction, 2}, {WeaponController::kNextWeaponAction, 0},
      {WeaponController::kNextWeaponAction, 1},     {WeaponController::kNextWeaponAction, 2},
      {WeaponController::kNextWeaponAction, 0}};
  for (const Case& c : cases) {
    wc->handleAction(c.action);
    EXPECT_EQ(wc->CurrentWeapon, c.expect);
  }
  EXPECT_EQ(changes, 5);
  // The index is a plain field that can be set past the list, so reading the current weapon has to
  // cope with 7 among three weapons.
  wc->CurrentWeapon = 7;
  EXPECT_EQ(wc->GetCurrentWeapon(), nullptr);
  wc->LaunchWeapon();  // out of range: nothing
  // Launching by index does not depend on the current weapon, which is still out of range here.
  wc->LaunchWeaponAt(1);
  EXPECT_EQ(wc->Weapons[1]->shotsFired(), 1);
}

TEST_F(WeaponsTest, AlarmWarnsWhileAimedAtAndWhileAMissileFollows) {
  GameObject* heli = target({0, 0, 40});
  auto* alarm = heli->addComponent<WeaponAlarm>();
  std::vector<bool> rocket, radar;
  alarm->onRocketWarning([&](bool on) { rocket.push_back(on); });
  alarm->onRadarWarning([&](bool on) { radar.push_back(on); });
  GameObject* gunner = world.createObject("gunner");
  alarm->setAimedAt(*gunner, true);
  // Repeating the same state for the same gunner sends no second signal: the listener hears
  // changes, not calls.
  alarm->setAimedAt(*gunner, true);
  alarm->setAimedAt(*gunner, false);
  EXPECT_EQ(radar, (std::vector<bool>{true, false}));

  Launcher* rockets = launcher("TestMissile");
  world.step(1, 0.02f);
  ASSERT_TRUE(rockets->shoot());
  // The warning is up as soon as shoot() returns, before the missile has moved.
  EXPECT_TRUE(alarm->rocketWarning());
  world.advance(3, 0.02f);  // it hits and is gone
  EXPECT_FALSE(alarm->rocketWarning());
  EXPECT_EQ(rocket, (std::vector<bool>{true, false}));
}

TEST_F(WeaponsTest, FlightDisplayShowsHealthWeaponAmmoAndAlarms) {
  GameObject* heli = world.createObject("heli");
  GameObject* gun = world.createObject("gun", &heli->transform());
  auto* l = gun->addComponent<Launcher>();
  l->weaponType = WeaponType::WeaponMinigun;
  l->maxAmmo = l->ammo = 200;
  GameObject* rocket = world.createObject("rocket", &heli->transform());
  auto* r = rocket->addComponent<Launcher>();
  r->weaponType = WeaponType::WeaponRocket;
  r->maxAmmo = r->ammo = 8;
  heli->addComponent<WeaponController>();
  auto* alarm = heli->addComponent<WeaponAlarm>();
  auto* dm = heli->addComponent<DamageManager>();

  GameObject* hud = world.createObject("hud");
  auto* display = hud->addComponent<FlightDisplay>();
  auto widget = [&](const char* name) { return world.createObject(name, &hud->transform()); };
  display->panel = widget("panel");
  display->healthText = widget("hp")->addComponent<Text>();
  display->healthFill = widget("hpBar")->addComponent<Image>();
  display->weaponIcon = widget("icon")->addComponent<Image>();
  display->ammoText = widget("ammo")->addComponent<Text>();
  display->rocketAlarm = widget("rocketAlarm");
  display->radarAlarm = widget("radarAlarm");
  world.step(1, 0.02f);
  EXPECT_FALSE(display->panel->activeSelf());  // nothing attached yet

  display->attach(*heli);
  EXPECT_TRUE(display->panel->activeSelf());
  EXPECT_FALSE(display->rocketAlarm->activeSelf());
  EXPECT_EQ(display->healthText->text, "100");
  EXPECT_FLOAT_EQ(display->healthFill->fillAmount, 1);
  // Icons are picked by weapon type, not by place in the weapon list: the rocket launcher further
  // down is the second weapon but shows icon 3.
  EXPECT_EQ(display->weaponIcon->icon, display->weaponIcons[0]);
  EXPECT_EQ(display->ammoText->text, "200/200");

  dm->ApplyDamage(25);
  // The text has changed without a step in between, so the display follows the damage signal and
  // does not wait for a frame.
  EXPECT_EQ(display->healthText->text, "75");
  EXPECT_FLOAT_EQ(display->healthFill->fillAmount, 0.75f);
  display->nextWeapon();
  EXPECT_EQ(display->weaponIcon->icon, display->weaponIcons[3]);
  EXPECT_EQ(display->ammoText->text, "8/8");
  alarm->setAimedAt(*hud, true);
  EXPECT_TRUE(display->radarAlarm->activeSelf());

  // Detaching must hide the radar alarm itself, because the aim set above is never lifted.
  display->detach();
  EXPECT_FALSE(display->panel->activeSelf());
  EXPECT_FALSE(display->radarAlarm->activeSelf());
  dm->ApplyDamage(25);  // no longer followed
  // The helicopter is down to 50 by now; the text keeps the last value it was given while
  // attached.
  EXPECT_EQ(display->healthText->text, "75");
}

TEST_F(WeaponsTest, FlightDisplayWarnsForEachPartTheHelicopterLacks) {
  GameObject* heli = world.createObject("bare");
  // None of the display's widgets are set here, so attaching and stepping must also work without
  // them.
  auto* display = world.createObject("hud")->addComponent<FlightDisplay>();
  world.step(1, 0.02f);
  display->attach(*heli);
  // The log was cleared in SetUp, so these warnings come from this attach; each starts with the
  // helicopter's object name.
  EXPECT_TRUE(Log::contains("bare has no weapon controller"));
  EXPECT_TRUE(Log::contains("bare has no weapon alarm"));
  EXPECT_TRUE(Log::contains("bare has no damage manager"));
  world.step(2, 0.02f);  // and keeps running without them
}

}  // namespace
}  // namespace sky
