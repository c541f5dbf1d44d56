// The gunman's gun cycle, the two-button launcher, the hit-scan gun, grenades and the turret's laser.
#include "weapon_world.h"
#include "weapons/Grenade.h"
#include "weapons/GunSystem.h"
#include "weapons/Laser.h"
#include "weapons/MuzzleFire.h"
#include "weapons/PlayerShooting.h"

namespace sky::test {
namespace {

class GunTest : public WeaponWorld {
 protected:
  // A gunman's gun at the origin aiming at a hero 10 m ahead (kit health 200, his body as child 0).
  MuzzleFire* gunman(float interval, float fireRate) {
    hero = kitCharacter("Player", {0, 0, 10});
    // The chest is at the gun's height of 1.2 m, so a shot at it runs level along z.
    GameObject* chest = w.createObject("Chest", &hero->transform());
    chest->transform().setLocalPosition({0, 1.2f, 0});
    // The gun gets no reference to the hero below; he is made known through the manager alone.
    manager()->player = &hero->gameObject();
    GameObject* gun = make("Gun", {0, 1.2f, 0});
    auto* m = gun->addComponent<MuzzleFire>();
    m->interval = interval;
    m->fireRate = fireRate;
    // Aim and muzzle are the same object at z 0, so the z of a tracer's end is also its length
    // while the hero stands straight ahead.
    m->fpsCam = gun;
    m->gunEnd = gun;
    m->gunAudio = gun->addComponent<AudioSource>();
    m->gunAudio->clip = "gunshot";
    m->laserLine = gun->addComponent<LineRenderer>();
    return m;
  }
  // Filled by gunman() and left null in tests that do not call it. After w.clear() it is stale
  // until gunman() runs again.
  HealthController* hero = nullptr;
};

// shouldShow holds back the shots but not the cycle. Once it is set, a cycle of 2 x 0.5 s brings
// one check within the second, and one hit takes 7 health: 200 - 7 = 193.
TEST_F(GunTest, AGunmanHeldBackNeverFiresAndFiresWithinASecondOnceAllowed) {
  MuzzleFire* gun = gunman(0.5f, 0.25f);
  seconds(3);
  EXPECT_EQ(gun->shotCount(), 0);
  EXPECT_EQ(hero->currentHealth, 200);
  EXPECT_TRUE(gun->isInvoking()) << "the cycle keeps running";
  gun->shouldShow = true;
  seconds(1.0f);
  EXPECT_EQ(gun->shotCount(), 1);
  EXPECT_EQ(hero->currentHealth, 193);
}

// Shots in 10 s of firing: the cycle checks every 2 x interval, and fires when fireRate has passed.
TEST_F(GunTest, TheCycleSetsTheRate) {
  // A shot waits for the first check at which fireRate has passed. With 0.5 and 1.5 the checks
  // come 1 s apart, the first is too early and the second fires, so there is a shot every 2 s and
  // 5 in 10 s. With 0.25 and 0.25 there is a check every 0.5 s, which gives 20.
  struct Case {
    float interval, fireRate;
    int shots;
  } cases[] = {{0.5f, 0.25f, 10}, {0.25f, 0.25f, 20}, {0.5f, 1.5f, 5}, {1.0f, 0.25f, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.interval << " " << c.fireRate);
    w.clear();
    MuzzleFire* gun = gunman(c.interval, c.fireRate);
    gun->shouldShow = true;
    seconds(10);
    EXPECT_NEAR(gun->shotCount(), c.shots, 1);
    // The count may be off by one with the phase of the cycle, but the damage must match the shots
    // really fired. Even 21 shots take 147 of the 200, so the hero's health does not run out and
    // spoil the sum.
    EXPECT_EQ(hero->currentHealth, 200 - 7 * gun->shotCount());
  }
}

TEST_F(GunTest, AHalfCycleOfNothingIsRaisedToOneStepWithAWarning) {
  MuzzleFire* gun = gunman(0, 0);
  gun->shouldShow = true;
  seconds(1);
  EXPECT_FLOAT_EQ(gun->interval, MuzzleFire::kMinInterval);
  // 25 shots in a second are 0.04 s apart, which is two half cycles of 0.02 s.
  EXPECT_NEAR(gun->shotCount(), 25, 2);
  EXPECT_TRUE(Log::contains("MuzzleFire interval"));
}

TEST_F(GunTest, TheTracerFlashesFromTheMuzzleToTheHero) {
  MuzzleFire* gun = gunman(0.5f, 0.25f);
  gun->shouldShow = true;
  steps(1);
  seconds(0.02f);
  EXPECT_TRUE(gun->laserLine->enabled());
  EXPECT_TRUE(gun->gunAudio->isPlaying());
  // Point 1 is the tracer's far end. The hero stands at z 10 and his body reaches 0.4 m towards
  // the gun.
  EXPECT_NEAR(gun->laserLine->getPosition(1).z, 9.6f, 0.05f) << "the front of the hero's body";
  seconds(0.1f);
  EXPECT_FALSE(gun->laserLine->enabled());
}

TEST_F(GunTest, ATracerOnAParkedCarPushesButNeverWrecksIt) {
  MuzzleFire* gun = gunman(0.25f, 0.25f);
  DestructibleVehicle* v = car({0, 0, 5});
  // The crate hangs in the line of fire before the car and takes the first shot. It is made
  // non-kinematic so that a push can move it, and has no gravity so that it does not drop out of
  // the line.
  GameObject* crate = target("Untagged", {0, 1.2f, 2});
  crate->getComponent<BoxCollider>()->size = Vec3(0.8f);
  auto* body = crate->getComponent<Rigidbody>();
  body->isKinematic = false;
  body->useGravity = false;
  seconds(0.1f);
  gun->shouldShow = true;
  // Stepping up to the first shot, instead of waiting a fixed time, lets the speed be read just
  // after the push and before a second shot.
  for (int i = 0; i < 60 && gun->shotCount() == 0; ++i) steps(1);
  steps(2);
  ASSERT_EQ(gun->shotCount(), 1);
  EXPECT_GT(body->velocity().z, 1) << "pushed away from the gun";
  w.destroy(crate);
  seconds(3);
  // At least four shots with the first on the crate leave three or more for the car, enough to
  // wreck it if a tracer counted as a light hit.
  EXPECT_GT(gun->shotCount(), 3);
  EXPECT_FALSE(v->wrecked());
  EXPECT_EQ(v->lightHits(), 0);
  EXPECT_EQ(hero->currentHealth, 200) << "the car shields the hero";
}

// Each hit shows the sparks where the tracer lands; the gun keeps one copy of them and plays it again
// there, and the copy goes a second after the gun.
TEST_F(GunTest, TheHitSparksPlayWhereEachShotLandsAndGoWithTheGun) {
  MuzzleFire* gun = gunman(0.5f, 0.25f);
  gun->hitEffect = TemplateRef{"ShotHit"};
  // Finds the sprays by their parent's name, as the particle systems sit on children of the
  // ShotHit copy. The size of the list therefore tells whether a later shot made a second copy.
  auto sparks = [&] {
    std::vector<ParticleSystem*> out;
    for (ParticleSystem* p : w.findObjectsOfType<ParticleSystem>())
      if (Transform* up = p->transform().parent(); up && up->gameObject().name() == "ShotHit") out.push_back(p);
    return out;
  };
  gun->shouldShow = true;
  for (int i = 0; i < 60 && gun->shotCount() == 0; ++i) steps(1);
  ASSERT_EQ(gun->shotCount(), 1);
  steps(1);
  ASSERT_EQ(sparks().size(), 1u);
  EXPECT_NEAR(sparks()[0]->transform().position().z, 9.6f, 0.1f) << "on the front of the hero's body";
  EXPECT_TRUE(sparks()[0]->isPlaying());
  seconds(0.4f);
  EXPECT_FALSE(sparks()[0]->isPlaying()) << "a short spray";
  // He steps aside: the next shots land on him there, and there is still one spray.
  hero->transform().setPosition({3, 0, 10});
  const int before = gun->shotCount();
  for (int i = 0; i < 60 && gun->shotCount() == before; ++i) steps(1);
  steps(1);
  ASSERT_EQ(sparks().size(), 1u);
  // The shot now runs slantwise towards x 3, z 10 and stops about 0.4 m short of his middle, at x
  // of about 3 x 0.96 = 2.9.
  EXPECT_NEAR(sparks()[0]->transform().position().x, 2.9f, 0.3f);
  EXPECT_TRUE(sparks()[0]->isPlaying());
  EXPECT_EQ(hero->currentHealth, 200 - 7 * gun->shotCount());
  w.destroy(&gun->gameObject());
  seconds(0.5f);
  EXPECT_EQ(sparks().size(), 1u) << "the last spray plays out";
  seconds(0.6f);
  EXPECT_TRUE(sparks().empty());
}

// What stands between the gun and the hero takes the shot: a wall of the city, a garage's closed door
// (its door stops shots, not bodies). Under the door rolled up, the shots come through.
TEST_F(GunTest, AWallOrAClosedGarageDoorTakesTheShotAndAnOpenDoorLetsItThrough) {
  enum class Between { Nothing, Wall, ClosedDoor, OpenDoor };
  struct Case {
    const char* what;
    Between between;
    bool hurt;
    float tracerEnd;  // z where the tracer stops
  };
  // The wall is 0.5 m thick around z 5, so its near face is at 5 - 0.25 = 4.75. The garage is
  // placed to put its door at z 5 as well, and the door's near face lies 0.075 m before that.
  // Where nothing blocks, the tracer reaches the hero's front at 9.6.
  const Case cases[] = {
      {"nothing", Between::Nothing, true, 9.6f},
      {"a wall", Between::Wall, false, 4.75f},
      {"a closed garage door", Between::ClosedDoor, false, 4.925f},
      {"a garage door rolled up", Between::OpenDoor, true, 9.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.clear();
    MuzzleFire* gun = gunman(0.5f, 0.25f);
    if (c.between == Between::Wall) {
      GameObject* wall = make("Wall", {0, 3, 5});
      wall->setLayer(Layers::fromName("Building"));
      wall->addComponent<BoxCollider>()->size = {10, 6, 0.5f};
    } else if (c.between != Between::Nothing) {
      // The gun stands inside the garage, the hero outside in the street: the door (8.85 m ahead of the
      // garage's middle) is between them.
      GameObject* garage = spawn("CityGarage", {0, 0, 5 - 8.85f});
      ASSERT_NE(garage, nullptr);
      if (c.between == Between::OpenDoor) garage->getComponent<Animator>()->setBool("open", true);
    }
    seconds(1.5f);  // the door rolls up in under a second
    // Read while the gun is still held back, so the losses below come from the counted shots
    // alone.
    const int health = hero->currentHealth;
    gun->shouldShow = true;
    for (int i = 0; i < 60 && gun->shotCount() == 0; ++i) steps(1);
    ASSERT_EQ(gun->shotCount(), 1);
    EXPECT_NEAR(gun->laserLine->getPosition(1).z, c.tracerEnd, 0.05f);
    seconds(3);
    ASSERT_GE(gun->shotCount(), 3);
    if (c.hurt) EXPECT_EQ(hero->currentHealth, health - 7 * gun->shotCount());
    else EXPECT_EQ(hero->currentHealth, health) << "no shot reached him";
  }
}

class LauncherTest : public WeaponWorld {
 protected:
  void SetUp() override {
    WeaponWorld::SetUp();
    // Bullets and missiles share this bare object, so bullets() counts the shots of both buttons.
    Templates::registerTemplate("TestBullet", [](World& world) { return world.createObject("Bullet"); });
    GameObject* gun = make("Launcher", {0, 1, 0});
    GameObject* muzzle = make("Muzzle", {0, 1, 1});
    muzzle->addComponent<AudioSource>()->clip = "gunshot";
    muzzle->addComponent<LineRenderer>();
    shooting = gun->addComponent<PlayerShooting>();
    shooting->startPosition = muzzle;
    shooting->bullet = TemplateRef{"TestBullet"};
    shooting->missile = TemplateRef{"TestBullet"};
    // Called by hand after the fields are set and the muzzle has its sound and line, because
    // addComponent ran before any of that was in place. Keep it last.
    shooting->awake();
  }
  int bullets() {
    int n = 0;
    // An object whose removal has been requested can still be in the world's list, so it is left
    // out of the count.
    for (GameObject* o : w.objects())
      if (o->name() == "Bullet" && !o->destroyRequested()) ++n;
    return n;
  }
  PlayerShooting* shooting = nullptr;
};

TEST_F(LauncherTest, HeldFireSpawnsABulletEveryInterval) {
  // The count is the number of whole intervals in one second: 1 / 0.15 is 6.7 and gives 6, 1 / 0.5
  // gives 2 and 1 / 0.25 gives 4.
  struct Case {
    const char* button;
    float interval;
    int shotsInASecond;
  } cases[] = {{"Fire1", 0.15f, 6}, {"Fire1", 0.5f, 2}, {"Fire2", 0.25f, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    for (GameObject* o : w.objects())
      if (o->name() == "Bullet") w.destroy(o);
    steps(1);
    shooting->timeBetweenBullets = shooting->timeBetweenMissile = c.interval;
    Input::setButton(Input::Source::Script, c.button, true);
    w.step(30, 1.0f / 30);
    // A scripted button stays down until it is released, so without this the fire would run on
    // into the next case.
    Input::setButton(Input::Source::Script, c.button, false);
    EXPECT_EQ(bullets(), c.shotsInASecond);
  }
}

TEST_F(LauncherTest, APausedGameFiresNothing) {
  Time::setTimeScale(0);
  Input::setButton(Input::Source::Script, "Fire1", true);
  Input::setButton(Input::Source::Script, "Fire2", true);
  w.step(30, 1.0f / 30);
  // The time scale is global, so it is put back before the check and does not stay at 0 for later
  // tests.
  Time::setTimeScale(1);
  EXPECT_EQ(bullets(), 0);
}

class HitScanTest : public WeaponWorld {
 protected:
  void SetUp() override {
    WeaponWorld::SetUp();
    GameObject* camObj = make("Aim", {0, 1, 0});
    // The gun sits off the camera's axis, so a tracer that starts at the gun can be told from one
    // that starts at the camera.
    GameObject* gunObj = make("Gun", {0.3f, 0.8f, 0.5f});
    gun = gunObj->addComponent<GunSystem>();
    gun->fpsCam = camObj->addComponent<Camera>();
    gun->gunLine = gunObj->addComponent<LineRenderer>();
    gun->gunAudio = gunObj->addComponent<AudioSource>();
    gun->gunAudio->clip = "gunshot";
    gun->gunExplosion = TemplateRef{"ShotHit"};
    // Five rounds do not divide into bursts of three, which leaves a short second burst of two.
    gun->magazineSize = 5;
    gun->bulletsPerTap = 3;
    gun->timeBetweenShots = 0.05f;
    gun->timeBetweenShooting = 0.3f;
    gun->reloadTime = 1;
    gun->range = 50;
    gun->awake();
  }
  void tap() {
    Input::pressButton(Input::Source::Script, "Pointer");
    steps(1);
  }
  GunSystem* gun = nullptr;
};

// The magazine goes 5, 2, 0, and a tap on the empty one neither fires nor starts a reload. Each
// wait of 0.5 s outlasts the burst, with shots 0.05 s apart, and the 0.3 s rest after it. The
// reload takes 1 s, so it is still empty after 0.9 s and full after 1.1 s.
TEST_F(HitScanTest, ATapFiresItsBurstFromWhatIsLeftAndRReloads) {
  HealthController* enemy = kitCharacter("Enemy2", {0, 0, 12});
  tap();
  seconds(0.5f);
  EXPECT_EQ(gun->bulletsLeft(), 2);
  tap();
  seconds(0.5f);
  EXPECT_EQ(gun->bulletsLeft(), 0) << "two of the three shots, then the magazine is empty";
  tap();
  seconds(0.5f);
  EXPECT_EQ(gun->bulletsLeft(), 0);
  Input::setKey("R", true);
  steps(1);
  Input::setKey("R", false);
  EXPECT_TRUE(gun->reloading());
  seconds(0.9f);
  EXPECT_EQ(gun->bulletsLeft(), 0);
  seconds(0.2f);
  EXPECT_EQ(gun->bulletsLeft(), 5);
  EXPECT_EQ(enemy->currentHealth, 200) << "the gun hurts nobody";
}

TEST_F(HitScanTest, TheTracerEndsWhereTheRayLandsWithAnImpact) {
  target("Untagged", {0, 1, 20});
  gun->bulletsPerTap = 1;
  tap();
  EXPECT_TRUE(gun->gunLine->enabled());
  // The block's middle is at z 20 and its near face 1 m before it.
  EXPECT_NEAR(gun->gunLine->getPosition(1).z, 19, 0.01f);
  EXPECT_EQ(gun->gunLine->getPosition(0), Vec3(0.3f, 0.8f, 0.5f));
  EXPECT_NE(w.find("ShotHit"), nullptr);
  seconds(0.4f);
  EXPECT_FALSE(gun->gunLine->enabled());
  EXPECT_TRUE(gun->readyToShoot());
}

TEST_F(HitScanTest, HoldingFiresOnlyWhenAllowed) {
  struct Case {
    bool hold;
    // Without holding, one long press is one shot: 5 - 1 = 4. With holding, a shot every 0.25 s
    // makes four in the second: 5 - 4 = 1.
    int leftAfterASecond;
  } cases[] = {{false, 4}, {true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hold);
    gun->bulletsPerTap = 1;
    gun->timeBetweenShooting = 0.25f;
    gun->allowButtonHold = c.hold;
    gun->magazineSize = 5;
    // Fills the magazine to magazineSize at once, without the reload time, since the cases share
    // one gun.
    gun->ReloadFinished();
    Input::setButton(Input::Source::Script, "Pointer", true);
    seconds(1);
    Input::setButton(Input::Source::Script, "Pointer", false);
    // Gives the gun time to come to rest after the release, so that the next case starts ready to
    // fire.
    seconds(0.5f);
    EXPECT_EQ(gun->bulletsLeft(), c.leftAfterASecond);
  }
}

TEST_F(GunTest, AGrenadeBurstsAfterItsDelayAndThrowsOnlyWhatIsInReach) {
  struct Case {
    float delay;
  } cases[] = {{0}, {1}, {3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    w.clear();
    // Both blocks start kinematic, so the near one turning non-kinematic shows that the burst
    // reached it. The reach must lie between 3 m and 8 m for both checks to hold.
    GameObject* near = target("Untagged", {3, 1, 0});
    GameObject* far = target("Untagged", {8, 1, 0});
    GameObject* g = make("Grenade", {0, 1, 0});
    auto* grenade = g->addComponent<Grenade>();
    grenade->delayTime = c.delay;
    grenade->explosionEffect = TemplateRef{"Explosion"};
    grenade->awake();
    // The grenade's object is destroyed when it bursts, so from then on only this reference may be
    // asked about it, not the grenade pointer.
    Ref<GameObject> ref = g;
    if (c.delay > 0) {
      seconds(c.delay - 0.1f);
      EXPECT_FALSE(grenade->exploded());
      EXPECT_TRUE(near->getComponent<Rigidbody>()->isKinematic);
    }
    // From 0.1 s before the delay to 0.1 s after it. With a delay of 0 the block above is skipped,
    // as there is no time before the burst to look at.
    seconds(0.2f);
    EXPECT_EQ(ref, nullptr);
    ASSERT_NE(w.find("Explosion"), nullptr);
    seconds(0.1f);
    EXPECT_FALSE(near->getComponent<Rigidbody>()->isKinematic);
    EXPECT_GT(near->getComponent<Rigidbody>()->velocity().x, 0.1f);
    EXPECT_TRUE(far->getComponent<Rigidbody>()->isKinematic);
    EXPECT_EQ(far->transform().position(), Vec3(8, 1, 0));
    seconds(2);
    EXPECT_EQ(w.find("Explosion"), nullptr) << "the effect goes after 2 s";
  }
}

TEST_F(GunTest, TheTurretLaserEndsAtWhatItHitsAndTheCrosshairSitsThere) {
  GameObject* turret = make("Turret", {0, 2, 0});
  turret->addComponent<LineRenderer>();
  auto* laser = turret->addComponent<Laser>();
  laser->crosshair = make("Crosshair", {0, 0, 0});
  steps(2);
  // With nothing in the way the line runs straight ahead for 5000 m from the turret, keeping its
  // height of 2.
  EXPECT_EQ(laser->line()->getPosition(1), Vec3(0, 2, 5000));
  target("Untagged", {0, 2, 30});
  steps(2);
  EXPECT_NEAR(laser->line()->getPosition(1).z, 29, 0.01f);
  EXPECT_NEAR(laser->crosshair->transform().position().z, 29, 0.01f);
}

}  // namespace
}  // namespace sky::test
