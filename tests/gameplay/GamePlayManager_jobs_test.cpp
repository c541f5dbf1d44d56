/*
 * Runs the timed jobs and the tank and helicopter hand-overs of the play's manager in a small
 * free-mode scene. A job is asked for while the hero's isMission flag is set, waits three seconds
 * of world time, then brings out a passenger, a text and a timer; endMission undoes this or stops
 * a pending start. Entering a vehicle makes the inactive hero its child and swaps cameras, and
 * leaving reverses both. The tests move world time in steps that stop just before and just after a
 * delay, and read results from the scene and from the static GameConstants.
 */
#include "gameplay/MiniGamePlay.h"
#include "missions/Civilian.h"
#include "platform/input.h"
#include "platform/kits/helicopter/behaviour_manager.h"
#include "platform/kits/helicopter/weapons.h"
#include "platform/kits/vehicle/vehicle_controller.h"
#include "platform/physics.h"
#include "vehicles/FlyBehaviour.h"
#include "vehicles/HeliCrash.h"
#include "vehicles/HeroVehicleEntry.h"

namespace sky::testing {
namespace {

// Adds to the shared play fixture what the jobs need: a rider template, the hero's entry behaviour
// and four pick-up points paired by index with four destinations.
class JobsTest : public GamePlayTest {
 protected:
  // The order matters: play builds the scene, and only then can the Player be found and the
  // scene's level data filled. Taxi and ambulance share one rider template, so the tests tell the
  // jobs apart by text and destination.
  void SetUp() override {
    GamePlayTest::SetUp();
    Templates::registerTemplate("TaxiRider", [](World& w) {
      GameObject* o = w.createObject("TaxiRider");
      o->addComponent<Civilian>();
      return o;
    });
    play(1, 0);
    flag = world.find("Player")->addComponent<HeroVehicleEntry>();
    lm().taxiPassengers = TemplateRef{"TaxiRider"};
    lm().ambulancePassengers = TemplateRef{"TaxiRider"};
    for (int i = 0; i < 4; ++i) {
      GameObject* pick = world.createObject("Pick" + std::to_string(i));
      // The x coordinate carries the index, so a rider's position reveals the chosen point: a
      // rider at x = 102 stands at Pick2 and must be bound for Drop2.
      pick->transform().setPosition({100.0f + i, 0, 0});
      lm().taxiPassengerSP.push_back(pick);
      lm().taxiPassengerDest.push_back(world.createObject("Drop" + std::to_string(i)));
    }
  }
  HeroVehicleEntry* flag = nullptr;  // the hero's vehicle-entry behaviour, holding isMission
};

// Looks at 2.9 s and again at 3.1 s, on either side of the start delay. The manager keeps its
// random choice in tmpRand, and the rider's place and destination must both agree with that index.
TEST_F(JobsTest, ATaxiJobStartsThreeSecondsAfterGettingIn) {
  flag->isMission = true;
  gpm().startTaxiMission();
  world.advance(2.9f);
  EXPECT_FALSE(shown("Canvas/JobText"));
  world.advance(0.2f);
  EXPECT_TRUE(shown("Canvas/JobText"));
  EXPECT_EQ(text("Canvas/JobText"), "Job: Pick Up Waiting Passenger for a Taxi!");
  Timer* timer = gpm().jobTime.get();
  EXPECT_TRUE(timer->gameObject().activeSelf());
  // The timer begins with the job and not with the request: about 0.1 s of the 150 has gone by
  // now, within the 0.2 tolerance.
  EXPECT_NEAR(timer->timeLeft, 150, 0.2f);
  GameObject* rider = GameConstants::activePassenger.get();
  ASSERT_NE(rider, nullptr);
  const int i = gpm().tmpRand;
  ASSERT_GE(i, 0);
  ASSERT_LT(i, 4);
  EXPECT_NEAR(rider->transform().position().x, 100.0f + i, 1e-4f);
  EXPECT_EQ(rider->getComponent<Civilian>()->passengerDest.get(), lm().taxiPassengerDest[static_cast<size_t>(i)].get());
}

// Unlike the taxi's, this destination is the single ambulanceDest and depends on no index.
TEST_F(JobsTest, TheAmbulanceTakesItsPassengerToTheHospital) {
  flag->isMission = true;
  gpm().startAmbulanceMission();
  world.advance(3.1f);
  EXPECT_EQ(text("Canvas/JobText"), "Job: Pick Up Injured Civilian & drop to Hospital!");
  ASSERT_TRUE(GameConstants::activePassenger);
  EXPECT_EQ(GameConstants::activePassenger->getComponent<Civilian>()->passengerDest.get(), lm().ambulanceDest.get());
}

// endMission clears isMission but the delayed start is still due, so the start has to look at the
// flag again when its time comes.
TEST_F(JobsTest, LeavingTheCarDuringTheStartDelayStartsNoJob) {
  flag->isMission = true;
  gpm().startTaxiMission();
  world.advance(1);
  gpm().endMission();  // got out
  EXPECT_FALSE(flag->isMission);
  EXPECT_EQ(text("Canvas/JobText"), "MISSION FAILED!");
  EXPECT_TRUE(shown("Canvas/JobText"));
  // 1 s before getting out plus 2.1 s now makes 3.1 s, past the moment the job would have started.
  // A start that ignored the flag would have left a passenger by now.
  world.advance(2.1f);
  EXPECT_FALSE(shown("Canvas/JobText"));  // hidden 2 s later
  EXPECT_FALSE(GameConstants::activePassenger);  // the delayed taxiMission did nothing
}

// Ends a job that is already running, so there is a rider to remove and a timer to stop. The
// passenger is checked after one more frame, and the text and stop flag show that the timer was
// cleared as well.
TEST_F(JobsTest, GettingOutRemovesTheWaitingPassenger) {
  flag->isMission = true;
  gpm().startTaxiMission();
  world.advance(3.1f);
  GameObject* rider = GameConstants::activePassenger.get();
  ASSERT_NE(rider, nullptr);
  gpm().endMission();
  world.step(1);
  EXPECT_FALSE(GameConstants::activePassenger);
  EXPECT_EQ(gpm().jobTime->text->text, "00:00");
  EXPECT_TRUE(gpm().jobTime->stop);
  EXPECT_FALSE(shown("MainCamera/Arrow"));
}

TEST_F(JobsTest, WhenTheHeroIsNotOnAJobNoneRuns) {
  flag->isMission = false;
  gpm().startBusMission();
  world.advance(3.5f);
  EXPECT_FALSE(shown("Canvas/JobText"));
}

// Index 0 reaches the object just pushed, so the list holds one element and index 3 lies outside
// it.
TEST_F(JobsTest, TheInjuredCivilianIsShownAndHiddenByIndex) {
  GameObject* carried = world.createObject("Carried");
  carried->setActive(false);
  gpm().injuredCivilian.push_back(carried);
  gpm().toggleInjuredCivilian(0, true);
  EXPECT_TRUE(carried->activeSelf());
  gpm().toggleInjuredCivilian(0, false);
  EXPECT_FALSE(carried->activeSelf());
  gpm().toggleInjuredCivilian(3, true);  // no such element: nothing happens
}

// The hero is inactive while he rides, hence the find with true. As a child of the tank he moves
// along with it, and leaving must unparent him without losing the position he reached.
TEST_F(JobsTest, TheTankAndTheHelicopterSwitchCamerasCanvasesAndTheHero) {
  GameObject* tank = world.createObject("Tank");
  GameObject* tankCam = world.createObject("TankCam");
  tankCam->setActive(false);
  gpm().tank = tank;
  gpm().tankCam = tankCam;
  // Set before entering, because parenting fixes the hero's offset from the tank at this point. A
  // hero at x = 0 would be 50 behind it, so moving the tank to 100 puts him at 50, which is startX
  // + 50.
  tank->transform().setPosition({50, 0, 0});
  const float startX = world.find("Player")->transform().position().x;
  gpm().enterTank();
  EXPECT_TRUE(tankCam->activeSelf());
  EXPECT_FALSE(shown("Player"));
  EXPECT_FALSE(shown("MainCamera"));
  EXPECT_TRUE(GameConstants::isTank);
  EXPECT_TRUE(GameConstants::hideSpeedMeter);
  EXPECT_EQ(world.find("Player", true)->transform().parent(), &tank->transform());
  tank->transform().setPosition({100, 0, 0});  // drives 50 m
  gpm().exitTank();
  EXPECT_TRUE(shown("Player"));
  EXPECT_TRUE(shown("MainCamera"));
  EXPECT_FALSE(tankCam->activeSelf());
  EXPECT_FALSE(GameConstants::isTank);
  EXPECT_EQ(world.find("Player")->transform().parent(), nullptr);
  EXPECT_NEAR(world.find("Player")->transform().position().x, startX + 50, 1e-3f);  // where the tank took him
}

// Drives with real physics at a fixed step of 0.02 s. The throttle stays at 1 after the exit, so
// the tank can come to rest only if leaving cuts the driver's input off from it.
TEST_F(JobsTest, TheTankLeftWithTheThrottleHeldStopsWhereItIs) {
  GameObject* ground = world.createObject("TankGround");
  ground->transform().setPosition({0, -0.5f, 300});
  // One unit high and centred at y = -0.5, the box has its top surface at y = 0.
  ground->addComponent<BoxCollider>()->size = {200, 1, 200};
  world.beginConstruction();
  GameObject* tank = world.createObject("Tank");
  tank->transform().setPosition({0, 0.3f, 300});
  tank->addComponent<Rigidbody>();
  auto* hull = tank->addComponent<BoxCollider>();
  hull->size = {3.4f, 1.6f, 6.6f};
  hull->center = {0, 1.2f, 0};
  auto* drive = tank->addComponent<VehicleController>();
  drive->drive = VehicleController::DriveModel::Tracked;
  drive->mass = 30000;
  // 180000 over a mass of 30000 gives an acceleration of 6, so without losses the top speed of 12
  // takes about 2 s. The 4 s of throttle below therefore leave room to pass 8.
  drive->maxEngineForce = 180000;
  drive->maxBrakeForce = 60000;
  drive->topSpeed = 12;
  drive->controllable = false;
  world.endConstruction();
  gpm().tank = tank;
  world.advance(1, 0.02f);

  gpm().enterTank();
  Input::setAxis(Input::Source::Script, "Throttle", 1);
  world.advance(4, 0.02f);
  ASSERT_GT(drive->speed(), 8);  // under way
  gpm().exitTank();  // the throttle still held
  world.advance(3, 0.02f);
  EXPECT_LT(std::fabs(drive->speed()), 0.3f);
  float z = tank->transform().position().z;
  world.advance(2, 0.02f);
  EXPECT_NEAR(tank->transform().position().z, z, 0.2f);  // and stays there
  // Input axes are static and do not belong to this world, so a held throttle could reach the next
  // test.
  Input::setAxis(Input::Source::Script, "Throttle", 0);
}

// The body is kinematic, so neither gravity nor forces move the helicopter and the positions set
// here stay exact. Take-off and landing are both delayed, so each is checked 0.6 s after its
// request.
TEST_F(JobsTest, TheHelicopterTakesTheHeroAndHisCamerasAndGivesThemBack) {
  GameObject* heli = world.createObject("Helicopter");
  heli->addComponent<Rigidbody>()->isKinematic = true;
  heli->addComponent<BehaviourManager>();
  auto* fly = heli->addComponent<FlyBehaviour>();
  fly->enterHeliBtn = world.createObject("EnterHeliBtn");
  GameObject* heliCam = world.createObject("HeliCam");
  GameObject* heliCanvas = world.createObject("HeliCanvas");
  heliCam->setActive(false);
  heliCanvas->setActive(false);
  gpm().heli = heli;
  gpm().heliCam = heliCam;
  gpm().heliCanvas = heliCanvas;
  heli->transform().setPosition({30, 0, 0});
  world.step(1);

  gpm().enterHeli();
  EXPECT_TRUE(shown("HeliCam"));
  EXPECT_TRUE(shown("HeliCanvas"));
  EXPECT_FALSE(shown("Player"));
  EXPECT_FALSE(shown("MainCamera"));
  EXPECT_FALSE(fly->enterHeliBtn->activeSelf());
  EXPECT_TRUE(GameConstants::isHeli);
  EXPECT_TRUE(GameConstants::hideSpeedMeter);
  EXPECT_EQ(world.find("Player", true)->transform().parent(), &heli->transform());
  world.advance(0.6f, 1.0f / 30);
  EXPECT_TRUE(fly->fly);  // took off half a second after the request

  heli->transform().setPosition({30, 40, 80});  // flown somewhere
  gpm().exitHeli();
  EXPECT_FALSE(shown("HeliCam"));
  EXPECT_FALSE(shown("HeliCanvas"));
  EXPECT_TRUE(shown("Player"));
  EXPECT_TRUE(shown("MainCamera"));
  EXPECT_FALSE(GameConstants::isHeli);
  EXPECT_FALSE(GameConstants::hideSpeedMeter);
  GameObject* hero = world.find("Player");
  EXPECT_EQ(hero->transform().parent(), nullptr);
  EXPECT_GT(hero->transform().position().z, 70);  // left where the helicopter took him
  world.advance(0.6f, 1.0f / 30);
  EXPECT_FALSE(fly->fly);  // and it lands
}

// The hero is a child of the helicopter while flying, and destroying a parent takes its children
// along. The crash must therefore put him out first, which also restores the camera and isHeli.
TEST_F(JobsTest, AHelicopterShotDownPutsTheHeroOutBeforeTheWreckGoes) {
  GameObject* heli = world.createObject("Helicopter");
  heli->addComponent<Rigidbody>()->isKinematic = true;
  heli->addComponent<BehaviourManager>();
  heli->addComponent<FlyBehaviour>();
  auto* hp = heli->addComponent<DamageManager>();
  hp->maxHitPoints = hp->hitPoints = 50;
  heli->addComponent<HeliCrash>();
  GameObject* heliCam = world.createObject("HeliCam");
  gpm().heli = heli;
  gpm().heliCam = heliCam;
  heli->transform().setPosition({0, 30, 40});
  world.step(1);
  gpm().enterHeli();
  world.advance(1, 1.0f / 30);

  // 50 points survive the first hit of 30 with 20 left, and the second hit takes them below zero.
  hp->ApplyDamage(30);
  world.step(2);
  EXPECT_TRUE(GameConstants::isHeli);  // still flying it
  hp->ApplyDamage(30);
  world.step(2);
  EXPECT_EQ(world.find("Helicopter", true), nullptr);  // the wreck is gone
  GameObject* hero = world.find("Player", true);
  ASSERT_NE(hero, nullptr);  // but not the hero
  EXPECT_TRUE(hero->activeInHierarchy());
  EXPECT_EQ(hero->transform().parent(), nullptr);
  EXPECT_TRUE(shown("MainCamera"));
  EXPECT_FALSE(heliCam->activeSelf());
  EXPECT_FALSE(GameConstants::isHeli);
}

}  // namespace
}  // namespace sky::testing
