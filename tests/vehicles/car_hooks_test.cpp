// The game's rules in the vehicle-entry behaviour, in the small gameplay scene with a real car: side jobs
// by car type, the car camera, the crosshair, the tags, the speed meter and the strafing flag.
#include "gameplay/MiniGamePlay.h"
#include "platform/input.h"
#include "platform/kits/character/third_person_controller.h"
#include "platform/kits/vehicle/vehicle_camera.h"
#include "support/car_world.h"
#include "vehicles/HeroVehicleEntry.h"
#include "vehicles/VehicleDisplay.h"
#include "platform/kits/traffic/traffic_driver.h"
#include "platform/scene/data/scene_data.h"

namespace sky::testing {
namespace {

using CarType = VehicleController::CarType;
using Stage = VehicleEntry::Stage;

// Fixture for one hero and one car. The pointers below stay null until start() has run, so each
// test calls it first; sitDown() and getOut() then drive the entry behaviour through its stages by
// stepping the world.
class CarHooksTest : public GamePlayTest {
 protected:
  // Builds the scene in dependency order: the hero gets his body and animator parameters before
  // the entry behaviour is added, and the display is wired to that behaviour. The car comes last,
  // six metres from the hero along x, so the two start apart.
  void start(int mode, CarType type) {
    play(mode, 1);
    World& w = world;
    groundBox(w);
    GameObject* hero = gpm().player.get();
    hero->transform().setPosition({-6, 0, 0});
    ThirdPersonController::addBody(*hero);
    auto* animator = hero->getComponent<Animator>();
    for (const char* b : {"DriveCar", "hover", "DriveBike"}) animator->addParameter(b, AnimatorParameterType::Bool, 0);
    for (const char* f : {"CarStatus", "BikeStatus"}) animator->addParameter(f, AnimatorParameterType::Float, 0);
    entry = hero->addComponent<HeroVehicleEntry>();
    entry->mainCamera = gpm().mainCam;
    vcam = gpm().mainCam->addComponent<VehicleCamera>();
    // Starts switched off; the tests read only the distance, height and angle that the entry
    // behaviour writes into it.
    vcam->setEnabled(false);
    // The panel starts inactive, so a test that finds it active knows the display switched it on.
    GameObject* panel = child(w, "SpeedPanel", gpm().mainCanvas.get(), false);
    GameObject* meter = child(w, "SpeedMeter", nullptr);
    display = meter->addComponent<VehicleDisplay>();
    display->entry = entry;
    display->panel = panel;
    display->text = textObject(w, "Speed", panel);
    car = makeCar(w, {0, 0.05f, 0}, 0, type, "JobCar");
    // Ten steps of 0.02 s give the car 0.2 s of physics before a test touches it.
    world.step(10, 0.02f);
  }
  void sitDown() {
    // A fatal assertion in a helper returns from the helper only, so after a failure here the
    // calling test still runs its remaining lines.
    ASSERT_TRUE(entry->enter(*car));
    // Entry takes several frames, so this polls the stage, with a cap of 400 steps of 0.02 s, or 8
    // simulated seconds, to keep a stuck entry from hanging the test.
    for (int i = 0; i < 400 && entry->status != Stage::Sit; ++i) world.step(1, 0.02f);
    ASSERT_EQ(entry->status, Stage::Sit);
  }
  void getOut() {
    ASSERT_TRUE(entry->exit());
    for (int i = 0; i < 400 && entry->status != Stage::Idle; ++i) world.step(1, 0.02f);
    ASSERT_EQ(entry->status, Stage::Idle);
  }
  // Packs the three camera settings as distance, height, angle, so one comparison covers them all;
  // the order must match the expected vectors in the tests.
  Vec3 camera() const { return {vcam->newDistance, vcam->newHeight, vcam->newAngle}; }

  HeroVehicleEntry* entry = nullptr;
  VehicleCamera* vcam = nullptr;
  VehicleDisplay* display = nullptr;
  VehicleController* car = nullptr;
};

TEST_F(CarHooksTest, FreeModeTaxiStartsItsJobOnceWhenSeatedEndsItOnGettingOutAndAgainOnGettingIn) {
  start(1, CarType::Taxi);
  EXPECT_TRUE(GameConstants::isStafing);
  sitDown();
  EXPECT_FALSE(GameConstants::isStafing);
  EXPECT_TRUE(entry->isMission);
  // The job is checked as a pending delayed call on the game manager, not by its effects.
  EXPECT_TRUE(gpm().isInvoking("taxiMission"));
  EXPECT_EQ(camera(), Vec3(8.5f, 2.5f, 4));
  EXPECT_EQ(car->gameObject().tag(), "Player");
  EXPECT_FALSE(gpm().crosshair->activeSelf());

  getOut();
  EXPECT_FALSE(entry->isMission);
  EXPECT_EQ(text("Canvas/JobText"), "MISSION FAILED!");
  EXPECT_FALSE(gpm().isInvoking("taxiMission") && entry->isMission);
  EXPECT_EQ(car->gameObject().tag(), "Vehicle");
  EXPECT_TRUE(gpm().crosshair->activeSelf());
  EXPECT_TRUE(GameConstants::isStafing);

  // Clears any call still pending from the first ride, so the last check can pass only if the
  // second seat schedules the job afresh.
  gpm().cancelInvoke("taxiMission");
  sitDown();
  EXPECT_TRUE(entry->isMission);
  EXPECT_TRUE(gpm().isInvoking("taxiMission"));
}

TEST_F(CarHooksTest, AJobRunningKeepsASecondSeatFromStartingAnother) {
  start(1, CarType::Taxi);
  entry->isMission = true;  // a job from an earlier car still runs
  sitDown();
  // The flag set above was already true, so only the missing scheduled call shows that no second
  // job began.
  EXPECT_FALSE(gpm().isInvoking("taxiMission"));
}

TEST_F(CarHooksTest, StoryModeBusStartsNoJobButUsesTheBusCameraAndIsThePlayerUntilLeft) {
  start(2, CarType::Bus);
  sitDown();
  EXPECT_FALSE(entry->isMission);
  EXPECT_FALSE(gpm().isInvoking("busMission"));
  EXPECT_EQ(camera(), Vec3(14, 5, 12));
  EXPECT_EQ(car->gameObject().tag(), "Player");
  EXPECT_EQ(car->gameObject().getComponent<BoxCollider>()->gameObject().tag(), "Player");
  getOut();
  EXPECT_FALSE(entry->isMission);
  EXPECT_FALSE(gpm().jobTxt->gameObject().activeSelf());  // no job line in story mode
  EXPECT_EQ(car->gameObject().tag(), "Vehicle");
}

TEST_F(CarHooksTest, HoverCarHidesTheSpeedMeterWhileSeatedAndShowsItAgainAfter) {
  start(1, CarType::Hover);
  sitDown();
  world.step(1);
  EXPECT_TRUE(GameConstants::hideSpeedMeter);
  EXPECT_FALSE(display->shown());
  EXPECT_FALSE(entry->isMission);
  getOut();
  EXPECT_FALSE(GameConstants::hideSpeedMeter);
}

TEST_F(CarHooksTest, AnOrdinaryCarShowsItsSpeed) {
  start(1, CarType::none);
  sitDown();
  car->controllable = false;
  car->setInput(1, 0);
  // 60 steps of 0.02 s are 1.2 s of full throttle, enough for a reading other than zero.
  world.step(60, 0.02f);
  EXPECT_TRUE(display->shown());
  EXPECT_TRUE(display->panel->activeSelf());
  EXPECT_EQ(display->text->text, SpeedMeter::format(car->speed()));
  // Without this check, a car that never moved would also match its own formatted speed.
  EXPECT_NE(display->text->text, "0 km/h");
}

TEST_F(CarHooksTest, ABicycleSetsTheBikeCameraAndHidesTheMeterWhileRiddenAndRestoresItAfter) {
  start(1, CarType::none);
  // The car type stays none, whose camera would be 8.5, 2.5, 4; the 8, 3, 8 expected below
  // therefore comes from these bike settings, which must be in place before the hero sits down.
  car->drive = VehicleController::DriveModel::Bike;
  car->isCycle = true;
  sitDown();
  world.step(2, 0.02f);
  EXPECT_EQ(camera(), Vec3(8, 3, 8));
  EXPECT_TRUE(GameConstants::hideSpeedMeter);
  EXPECT_FALSE(gpm().crosshair->activeSelf());
  EXPECT_FALSE(entry->isMission);
  Animator* a = gpm().player->getComponent<Animator>();
  EXPECT_TRUE(a->getBool("DriveBike"));
  EXPECT_FALSE(a->getBool("DriveCar"));
  getOut();
  EXPECT_FALSE(GameConstants::hideSpeedMeter);
  EXPECT_TRUE(gpm().crosshair->activeSelf());
  EXPECT_TRUE(GameConstants::isStafing);
  EXPECT_FALSE(a->getBool("DriveBike"));
}

TEST_F(CarHooksTest, TheCitysMotorbikeIsRiddenFromItsSaddleWithTheMeterShownAndTheOnFootButtonsAway) {
  start(1, CarType::none);
  scenedata::installProviders();
  // The fixture's car gives way to the spawned bike. The pointer is reassigned at once, because
  // sitDown() and getOut() work on whatever it holds.
  world.destroy(&car->gameObject());
  car = Templates::spawn("Bike", {0, 0, 0}, math::identity())->getComponent<VehicleController>();
  gpm().playerCanvas = child(world, "PlayerCanvas", nullptr);
  world.step(10, 0.02f);
  ASSERT_TRUE(car->isBike());
  ASSERT_FALSE(car->isCycle);
  sitDown();
  Input::setAxis(Input::Source::Script, "Throttle", 1);  // the rider's throttle
  world.step(50, 0.02f);
  // The throttle is let go before the two seconds of stepping further down, so the hero does not
  // get out under power.
  Input::releaseAll(Input::Source::Script);
  EXPECT_GT(car->speed(), 3.0f);
  // He sits on the saddle and moves with the bike.
  EXPECT_LT(math::distance(gpm().player->transform().position(), car->seat->transform().position()), 0.3f);
  EXPECT_EQ(camera(), Vec3(8, 3, 8));
  EXPECT_FALSE(GameConstants::hideSpeedMeter);  // an engine: the meter stays
  EXPECT_FALSE(gpm().playerCanvas->activeSelf());
  EXPECT_FALSE(gpm().crosshair->activeSelf());
  // 100 steps of 0.02 s without throttle pass before he gets out.
  world.step(100, 0.02f);
  getOut();
  EXPECT_TRUE(gpm().playerCanvas->activeSelf());
  EXPECT_TRUE(gpm().crosshair->activeSelf());
  EXPECT_TRUE(GameConstants::isStafing);
  EXPECT_FALSE(gpm().player->getComponent<Animator>()->getBool("DriveBike"));
}

TEST_F(CarHooksTest, ShowcaseModeTakesTheCarOnContactAndLetsItDriveItself) {
  start(1, CarType::Taxi);
  entry->isMM = true;
  entry->takeOnContact = true;
  auto* driver = car->gameObject().addComponent<TrafficDriver>();
  // Off beforehand, so finding it enabled once seated shows that the entry behaviour turned it on.
  driver->setEnabled(false);
  // Nothing calls enter() here: standing the hero at the door handle has to be enough to start the
  // entry.
  gpm().player->transform().setPosition(car->doorHandle->transform().position());
  for (int i = 0; i < 400 && entry->status != Stage::Sit; ++i) world.step(1, 0.02f);
  ASSERT_EQ(entry->status, Stage::Sit);
  EXPECT_TRUE(driver->enabled());
  EXPECT_FALSE(car->controllable);
  EXPECT_FALSE(entry->isMission);  // no job in the showcase
}

TEST_F(CarHooksTest, ACarTakenFromTheTrafficIsLeftByItsDriver) {
  start(1, CarType::none);
  // Left enabled, the reverse of the showcase test: here taking the seat must switch the driver
  // off and leave the car to the player.
  auto* driver = car->gameObject().addComponent<TrafficDriver>();
  world.step(2, 0.02f);
  sitDown();
  EXPECT_FALSE(driver->enabled());
  EXPECT_TRUE(car->controllable);
}

// One row of the table: a car type and its expected distance, height and angle.
struct CameraCase {
  CarType type;
  Vec3 camera;
};

TEST(CarCameraTest, DistancesByCarType) {
  // Bus and garbage truck share the farthest view, the ambulance has its own, and the other four
  // share the closest. The type's number is printed on failure, since the loop would not otherwise
  // tell which row broke.
  for (CameraCase c : {CameraCase{CarType::Taxi, {8.5f, 2.5f, 4}}, CameraCase{CarType::Bus, {14, 5, 12}},
                       CameraCase{CarType::Ambulance, {11, 4, 10}}, CameraCase{CarType::GarbageTruck, {14, 5, 12}},
                       CameraCase{CarType::Police, {8.5f, 2.5f, 4}}, CameraCase{CarType::Hover, {8.5f, 2.5f, 4}},
                       CameraCase{CarType::none, {8.5f, 2.5f, 4}}})
    EXPECT_EQ(HeroVehicleEntry::cameraFor(c.type), c.camera) << static_cast<int>(c.type);
}

}  // namespace
}  // namespace sky::testing

