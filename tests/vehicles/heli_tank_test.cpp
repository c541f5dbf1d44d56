// The helicopter's fly mode, its weapon buttons and the tank's turret, in small worlds with real
// physics.
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/kits/helicopter/behaviour_manager.h"
#include "platform/kits/helicopter/helicopter.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "state/GameConstants.h"
#include "vehicles/FlyBehaviour.h"
#include "vehicles/TankTurretController.h"
#include "weapons/HeliWeaponController.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sky {
namespace {

constexpr float kFrame = 1.0f / 30;

class HeliWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Input::reset();
    GameConstants::resetToAppStart();
    GameObject* ground = w.createObject("ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = {300, 1, 300};

    cam = w.createObject("heliCam");
    cam->transform().setPosition({0, 3, -8});
    heli = w.createObject("heli");
    heli->transform().setPosition({0, 1.01f, 0});  // the capsule's foot just above the ground
    rb = heli->addComponent<Rigidbody>();
    rb->mass = 1500;
    rb->drag = 1;
    rb->freezeRotationX = rb->freezeRotationZ = true;  // upright on its capsule, as in the game
    capsule = heli->addComponent<CapsuleCollider>();
    capsule->radius = 1;
    capsule->height = 4;
    capsule->center = {0, 1, 0};
    auto* zone = heli->addComponent<SphereCollider>();
    zone->isTrigger = true;
    zone->radius = 5;
    manager = heli->addComponent<BehaviourManager>();
    manager->playerCamera = cam;
    controller = heli->addComponent<HelicopterPlayerController>();
    // The kit's lift under the fly mode, set up as the game's helicopter has it.
    flight = heli->addComponent<HelicopterFlight>();
    flight->attitude = false;
    flight->skidHeight = 1;
    flight->maxClimbSpeed = 10;
    auto* in = heli->addComponent<HelicopterInput>();
    in->collectiveAxis = "Collective";
    in->yawAxis = "Yaw";
    in->pitchAxis = in->rollAxis = in->fireButton = "";
    sound = heli->addComponent<AudioSource>();
    sound->clip = "engine";
    button = w.createObject("enterHeliBtn");
    button->setActive(false);
    fly = heli->addComponent<FlyBehaviour>();
    fly->heliSound = sound;
    fly->enterHeliBtn = button;
    w.step(2, kFrame);
  }
  void TearDown() override {
    w.clear();
    Input::reset();
    GameConstants::resetToAppStart();
  }
  void seconds(float s) { w.advance(s, kFrame); }
  float height() const { return heli->transform().position().y; }

  World w;
  GameObject *cam = nullptr, *heli = nullptr, *button = nullptr;
  Rigidbody* rb = nullptr;
  CapsuleCollider* capsule = nullptr;
  BehaviourManager* manager = nullptr;
  HelicopterPlayerController* controller = nullptr;
  HelicopterFlight* flight = nullptr;
  AudioSource* sound = nullptr;
  FlyBehaviour* fly = nullptr;
};

TEST_F(HeliWorld, TakesOffHalfASecondAfterTheRequestAndLiftsAboutThreeMetresAtThirtyFps) {
  float h0 = height();
  fly->flyHeli();
  seconds(0.4f);
  EXPECT_FALSE(fly->fly);
  EXPECT_TRUE(rb->useGravity);
  seconds(0.2f);
  EXPECT_TRUE(fly->fly);
  EXPECT_TRUE(fly->initialFlight);
  EXPECT_FALSE(rb->useGravity);
  EXPECT_TRUE(manager->isCurrentBehaviour(fly->behaviourCode));
  EXPECT_TRUE(sound->isPlaying());
  EXPECT_TRUE(controller->engineOn);
  seconds(1.2f);
  EXPECT_FALSE(fly->initialFlight);
  EXPECT_NEAR(height() - h0, 3.0f, 0.5f);  // 0.1 m in each of the lift phase's 30 frames
}

TEST_F(HeliWorld, LandingGivesBackGravityStopsTheSoundAndFallsBackToTheDefault) {
  float h0 = height();
  fly->flyHeli();
  seconds(2);
  fly->flyHeli();
  seconds(0.6f);
  EXPECT_FALSE(fly->fly);
  EXPECT_TRUE(rb->useGravity);
  EXPECT_FALSE(sound->isPlaying());
  EXPECT_FALSE(manager->isCurrentBehaviour(fly->behaviourCode));
  EXPECT_EQ(capsule->axis, CapsuleAxis::Y);
  seconds(3);
  EXPECT_LT(height() - h0, 0.3f);  // fell back onto the ground after the lift phase
}

TEST_F(HeliWorld, TwoRequestsWithinHalfASecondEndWhereItStarted) {
  fly->flyHeli();
  seconds(0.2f);
  fly->flyHeli();
  seconds(2.5f);
  EXPECT_FALSE(fly->fly);
  EXPECT_TRUE(rb->useGravity);
  EXPECT_FALSE(manager->isCurrentBehaviour(fly->behaviourCode));
}

TEST_F(HeliWorld, StickDeflectionLaysTheColliderAlongTheFlightAndSprintDoublesTheForce) {
  fly->flyHeli();
  seconds(2);
  struct Case {
    float v;
    bool sprint;
    CapsuleAxis axis;
    float speedFactor;  // of the full-stick speed gain
  } cases[] = {{0, false, CapsuleAxis::Y, 0}, {0.15f, false, CapsuleAxis::Y, 0.15f},
               {1, false, CapsuleAxis::Z, 1}, {1, true, CapsuleAxis::Z, 2}};
  float fullGain = 0;
  for (const Case& c : cases) {
    rb->setVelocity({0, 0, 0});
    Input::setAxis(Input::Source::Script, "Vertical", c.v);
    Input::setButton(Input::Source::Script, "Sprint", c.sprint);
    w.step(1, kFrame);  // the manager reads the stick
    Vec3 before = rb->velocity();
    w.step(1, 0.02f);   // exactly one physics step
    float gain = math::length(rb->velocity() - before);
    EXPECT_EQ(capsule->axis, c.axis) << "v " << c.v;
    if (c.speedFactor == 1 && !c.sprint) fullGain = gain;
    if (c.speedFactor == 0) {
      EXPECT_LT(gain, 0.01f);
    } else if (c.sprint) {
      EXPECT_NEAR(gain, 2 * fullGain, 0.3f * fullGain);
    } else if (c.speedFactor < 1) {
      EXPECT_GT(gain, 0.01f);
    }
  }
  EXPECT_GT(fullGain, 5);  // 4 x 100 m/s2 for one 0.02 s step, less the drag
}

// The flight the player gets: the fly mode with the kit's lift, driven by the lift stick's axes and a
// controller's triggers.
TEST_F(HeliWorld, CollectiveClimbsAndReleasedHoversWithinHalfAMetreForTenSeconds) {
  fly->flyHeli();
  seconds(2);
  struct Control {
    const char* name;
    bool raw;  // a controller's trigger rather than the lift stick
    float sign;
  } controls[] = {{"Collective", false, 1}, {"Pad righttrigger", true, 1}, {"Pad lefttrigger", true, -1}};
  for (const Control& c : controls) {
    float h0 = height();
    if (c.raw) Input::setRawAxis(c.name, 1);
    else Input::setAxis(Input::Source::Script, c.name, 1);
    seconds(2);
    float rate = (height() - h0) / 2 * c.sign;
    EXPECT_GT(rate, 3) << c.name;  // metres a second up (or down for the left trigger)
    if (c.raw) Input::setRawAxis(c.name, 0);
    else Input::setAxis(Input::Source::Script, c.name, 0);
    if (c.sign > 0) seconds(0.5f);
  }
  ASSERT_GT(height(), 8);
  seconds(1);  // the climb settles
  float h0 = height(), lo = h0, hi = h0;
  for (int i = 0; i < 300; ++i) {
    w.step(1, kFrame);
    lo = std::min(lo, height());
    hi = std::max(hi, height());
  }
  EXPECT_LT(hi - h0, 0.5f);
  EXPECT_LT(h0 - lo, 0.5f);
}

TEST_F(HeliWorld, PedalsTurnItOnTheSpotAndTheFlyModeKeepsTheNewHeading) {
  fly->flyHeli();
  seconds(2);
  float yaw0 = math::eulerAngles(heli->transform().rotation()).y;
  Input::setAxis(Input::Source::Script, "Yaw", 1);
  seconds(1);
  Input::setAxis(Input::Source::Script, "Yaw", 0);
  seconds(2);  // stick released: the fly mode levels the body about its kept heading
  float turned = math::deltaAngle(yaw0, math::eulerAngles(heli->transform().rotation()).y);
  EXPECT_NEAR(turned, flight->yawRate, 12);
  EXPECT_LT(math::length(rb->velocity()), 0.5f);  // on the spot
}

TEST_F(HeliWorld, LeavingLandsItOnItsSkidsWithoutBouncingAndStopsTheRotor) {
  // Left in the air, and left standing where it was set down (the lift phase raises it once more).
  for (float climb : {4.0f, 0.0f}) {
    SCOPED_TRACE(climb);
    fly->flyHeli();
    seconds(2);
    Input::setAxis(Input::Source::Script, "Collective", climb > 0 ? 1 : -1);
    seconds(climb > 0 ? climb : 3);
    Input::setAxis(Input::Source::Script, "Collective", 0);
    if (climb > 0) ASSERT_GT(height(), 15);
    else ASSERT_TRUE(flight->grounded());
    fly->flyHeli();  // the hero gets out
    bool left = false, touched = false, poweredAtTouchDown = false;
    float touchDown = 0, highestAfter = 0;
    for (int i = 0; i < 30 * 20; ++i) {
      w.step(1, kFrame);
      left = left || !flight->grounded();
      if (left && !touched && flight->grounded()) {
        touched = true;
        touchDown = -rb->velocity().y;
        poweredAtTouchDown = flight->engineOn;
      }
      if (touched) highestAfter = std::max(highestAfter, flight->groundDistance());
    }
    ASSERT_TRUE(touched);
    EXPECT_LT(touchDown, 2.0f);      // set down, not dropped
    EXPECT_TRUE(poweredAtTouchDown);  // the rotor stops only once it stands
    EXPECT_LT(highestAfter, 0.3f);  // and it stays down
    EXPECT_FALSE(flight->engineOn);
    EXPECT_FALSE(controller->controllable);  // the kit's controls no longer reach it
  }
}

TEST_F(HeliWorld, TheMouseButtonFiresTheCurrentWeaponOnlyWhileTheHeroFliesIt) {
  // As the game's helicopter has it: the fire button is "Fire1" (the window's left mouse button) and
  // the controls are the hero's only from take-off to landing.
  heli->getComponent<HelicopterInput>()->fireButton = "Fire1";
  controller->controllable = false;
  auto* gun = w.createObject("gun", &heli->transform())->addComponent<Launcher>();
  gun->fireInterval = 0.1f;
  gun->infiniteAmmo = true;
  auto* rockets = w.createObject("rockets", &heli->transform())->addComponent<Launcher>();
  rockets->fireInterval = 1;
  rockets->infiniteAmmo = true;
  auto* weapons = heli->addComponent<HeliWeaponController>();
  controller->weaponController = weapons;
  w.step(1, kFrame);
  auto hold = [&](float s) {
    Input::setButton(Input::Source::Mouse, "Fire1", true);
    seconds(s);
    Input::setButton(Input::Source::Mouse, "Fire1", false);
    seconds(0.5f);
  };
  hold(1);  // standing on the helipad: the hero is not in it
  EXPECT_EQ(gun->shotsFired(), 0);
  fly->flyHeli();
  seconds(2);
  hold(1);
  EXPECT_NEAR(gun->shotsFired(), 10, 1);  // the gun, at its rate while held
  EXPECT_EQ(rockets->shotsFired(), 0);
  weapons->SwitchWeaponUp();  // Tab: the rockets
  hold(1.5f);
  EXPECT_EQ(rockets->shotsFired(), 2);  // one a second
  int shots = gun->shotsFired() + rockets->shotsFired();
  fly->flyHeli();  // out again
  seconds(1);
  hold(1);
  EXPECT_EQ(gun->shotsFired() + rockets->shotsFired(), shots);
}

TEST_F(HeliWorld, EnterButtonFollowsTheHeroInAndOutOfTheVolume) {
  GameObject* hero = w.createObject("hero");
  hero->setTag("Player");
  hero->transform().setPosition({20, 1, 0});
  hero->addComponent<CapsuleCollider>();
  hero->addComponent<Rigidbody>()->isKinematic = true;
  w.step(3, kFrame);
  EXPECT_FALSE(button->activeSelf());
  hero->transform().setPosition({2, 1, 0});
  w.step(3, kFrame);
  EXPECT_TRUE(button->activeSelf());
  hero->transform().setPosition({20, 1, 0});
  w.step(3, kFrame);
  EXPECT_FALSE(button->activeSelf());
}

class TankWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Input::reset();
    GameConstants::resetToAppStart();
    Templates::registerTemplate("TankMissile", [](World& world) { return world.createObject("TankMissile"); });
    tank = w.createObject("tank");
    tank->transform().setPosition({0, 2, 0});
    turretCtl = tank->addComponent<TankTurretController>();
    turretCtl->turret = w.createObject("turret", &tank->transform());
    turretCtl->gunPipe = w.createObject("gun", &turretCtl->turret->transform());
    turretCtl->missileObj = TemplateRef{"TankMissile"};
    turretCtl->missileProgressBar = w.createObject("bar");
    turretCtl->missileProgressBar->setActive(false);
    turretCtl->missileLoadingBar = w.createObject("fill")->addComponent<Image>();
    turretCtl->missileLoadingBar->fillAmount = 0;
    turretCtl->missileBtn = w.createObject("missileBtn")->addComponent<Button>();
    w.step(1, kFrame);
  }
  void TearDown() override {
    w.clear();
    Templates::clearRegistry();
    Input::reset();
    GameConstants::resetToAppStart();
  }
  size_t missiles() const {
    size_t n = 0;
    for (GameObject* o : w.objects())
      if (o->name() == "TankMissile" && !o->destroyRequested()) ++n;
    return n;
  }

  World w;
  GameObject* tank = nullptr;
  TankTurretController* turretCtl = nullptr;
};

TEST_F(TankWorld, OneMissilePerTwoSecondReloadAndNoneDuringIt) {
  turretCtl->toggleRocket(false);
  EXPECT_EQ(missiles(), 0u);
  turretCtl->toggleRocket(true);
  EXPECT_EQ(missiles(), 1u);
  EXPECT_TRUE(GameConstants::isRocket);
  EXPECT_FALSE(turretCtl->missileBtn->interactable);
  w.advance(1, kFrame);
  EXPECT_TRUE(turretCtl->missileProgressBar->activeSelf());
  EXPECT_NEAR(turretCtl->missileLoadingBar->fillAmount, 0.5f, 0.05f);
  turretCtl->toggleRocket(true);  // still reloading
  EXPECT_EQ(missiles(), 1u);
  Time::setTimeScale(0);
  w.advance(2, kFrame);  // paused: the bar holds
  EXPECT_NEAR(turretCtl->missileLoadingBar->fillAmount, 0.5f, 0.05f);
  Time::setTimeScale(1);
  w.advance(1.1f, kFrame);
  EXPECT_FALSE(GameConstants::isRocket);
  EXPECT_TRUE(turretCtl->missileBtn->interactable);
  EXPECT_FLOAT_EQ(turretCtl->missileLoadingBar->fillAmount, 0);
  turretCtl->toggleRocket(true);
  EXPECT_EQ(missiles(), 2u);
  w.advance(8.5f, kFrame);  // each missile is gone 8 s after its launch
  EXPECT_EQ(missiles(), 0u);
}

TEST_F(TankWorld, PowerCoolDownBlocksTheMissileButton) {
  GameConstants::isRocket = true;  // the fire-from-above power is cooling down
  turretCtl->toggleRocket(true);
  EXPECT_EQ(missiles(), 0u);
  w.advance(3, kFrame);
  EXPECT_TRUE(GameConstants::isRocket);  // the tank's bar does not end the power's cool-down
}

TEST(TankTurretTest, ClampAngleKeepsTheGunBetweenTwentyUpAndFiveDown) {
  struct Case { float in, out; } cases[] = {
      {0, 0}, {3, 3}, {5, 5}, {30, 5}, {179, 5}, {-10, 350}, {-20, 340}, {-40, 340}, {350, 350}, {200, 340}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(TankTurretController::ClampAngle(c.in, -20, 5), c.out) << c.in;
}

TEST_F(TankWorld, CameraStickTurnsTheTurretAndPitchesTheGunWithinItsLimits) {
  turretCtl->rotationSpeed = 2;
  Input::setAxis(Input::Source::Script, "Camera X", 1);
  w.step(3, kFrame);
  // 2 x 0.5 per unit of the turret's 2 m height, per frame.
  EXPECT_NEAR(math::eulerAngles(turretCtl->turret->transform().rotation()).y, 3 * 2.0f, 0.5f);
  Input::setAxis(Input::Source::Script, "Camera X", 0);
  Input::setAxis(Input::Source::Script, "Camera Y", 1);  // raise the gun
  w.step(30, kFrame);
  EXPECT_NEAR(turretCtl->gunPipe->transform().eulerAngles().x, 340, 0.01f);
  Input::setAxis(Input::Source::Script, "Camera Y", -1);
  w.step(60, kFrame);
  EXPECT_NEAR(turretCtl->gunPipe->transform().eulerAngles().x, 5, 0.01f);
}

TEST_F(TankWorld, TheMouseButtonFiresOncePerPressAndNotBeforeTheReloadOnlyWithTheHeroInside) {
  auto click = [&] {
    Input::setButton(Input::Source::Mouse, "Fire1", true);
    w.step(3, kFrame);  // held over several frames: still one press
    Input::setButton(Input::Source::Mouse, "Fire1", false);
    w.step(1, kFrame);
  };
  click();  // on foot: the same button is no tank's
  EXPECT_EQ(missiles(), 0u);
  EXPECT_FALSE(GameConstants::isRocket);
  GameConstants::isTank = true;
  click();
  EXPECT_EQ(missiles(), 1u);
  EXPECT_TRUE(GameConstants::isRocket);
  EXPECT_FALSE(turretCtl->missileBtn->interactable);
  w.advance(1, kFrame);
  click();  // a second press during the reload
  EXPECT_EQ(missiles(), 1u);
  w.advance(1.2f, kFrame);
  EXPECT_FALSE(GameConstants::isRocket);
  click();
  EXPECT_EQ(missiles(), 2u);
}

TEST_F(TankWorld, MouseMotionTurnsTheTurretAndPitchesTheGunOnlyWithTheHeroInside) {
  turretCtl->mouseTurnSpeed = 3;
  turretCtl->mousePitchSpeed = 2;
  auto yaw = [&] { return math::deltaAngle(0, math::eulerAngles(turretCtl->turret->transform().rotation()).y); };
  auto pitch = [&] { return math::deltaAngle(0, turretCtl->gunPipe->transform().eulerAngles().x); };
  auto move = [&](float x, float y, int frames) {
    for (int i = 0; i < frames; ++i) {
      Input::setAxis(Input::Source::Mouse, "Mouse X", x);
      Input::setAxis(Input::Source::Mouse, "Mouse Y", y);
      w.step(1, kFrame);
    }
    Input::setAxis(Input::Source::Mouse, "Mouse X", 0);
    Input::setAxis(Input::Source::Mouse, "Mouse Y", 0);
    w.step(1, kFrame);
  };
  move(0.5f, 0.5f, 4);  // on foot the mouse turns the hero's camera, not the turret
  EXPECT_NEAR(yaw(), 0, 1e-3f);
  EXPECT_NEAR(pitch(), 0, 1e-3f);
  GameConstants::isTank = true;
  move(0.5f, 0, 4);  // right: 4 frames x 0.5 x 3 degrees, whatever the turret's height
  EXPECT_NEAR(yaw(), 6, 0.05f);
  move(-1, 0, 2);  // back left
  EXPECT_NEAR(yaw(), 0, 0.05f);
  move(0, 0.5f, 3);  // up: the gun rises 3 degrees
  EXPECT_NEAR(pitch(), -3, 0.05f);
  move(0, -1, 20);  // down as far as it goes
  EXPECT_NEAR(pitch(), 5, 0.05f);
}

TEST(HeliWeaponTest, HeldGunFiresAtItsRateAndRocketFiresOnce) {
  Log::setEcho(false);
  GameConstants::resetToAppStart();
  World w;
  GameObject* heli = w.createObject("heli");
  auto* gun = w.createObject("gun", &heli->transform())->addComponent<Launcher>();
  gun->fireInterval = 0.1f;
  gun->infiniteAmmo = true;
  auto* rocket = w.createObject("rocket", &heli->transform())->addComponent<Launcher>();
  rocket->fireInterval = 1;
  auto* wc = heli->addComponent<HeliWeaponController>();
  w.step(1, 0.02f);
  wc->shootGun(true);
  EXPECT_TRUE(GameConstants::isGun);
  w.advance(1.0f, 0.02f);
  EXPECT_NEAR(gun->shotsFired(), 10, 1);
  wc->shootGun(false);
  int fired = gun->shotsFired();
  w.advance(1.0f, 0.02f);
  EXPECT_EQ(gun->shotsFired(), fired);  // released: stops at once
  wc->shootRocket();
  EXPECT_EQ(wc->CurrentWeapon, 1);
  EXPECT_EQ(rocket->shotsFired(), 1);
  w.advance(0.5f, 0.02f);
  EXPECT_EQ(wc->CurrentWeapon, 1);  // stays on the rockets until the next gun press
  wc->Weapons.pop_back();
  wc->shootRocket();  // no launcher 1: nothing happens
  EXPECT_EQ(rocket->shotsFired(), 1);
  GameConstants::resetToAppStart();
}

}  // namespace
}  // namespace sky
