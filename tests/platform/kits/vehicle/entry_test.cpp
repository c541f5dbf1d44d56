// The vehicle-entry behaviour on a hero in a small world: the prompt at the door handle, the stages and
// animator values on the way in and out, the hand-over of the controls and the camera, and the hooks.
#include "platform/animation.h"
#include "platform/input.h"
#include "platform/kits/character/third_person_camera.h"
#include "platform/kits/character/third_person_controller.h"
#include "platform/kits/vehicle/vehicle_camera.h"
#include "platform/kits/vehicle/vehicle_entry.h"
#include "support/car_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sky::testing {

// Records the hooks in order, with the car's name.
class HookLog : public VehicleEntry {
  SKY_TYPE(HookLog, VehicleEntry)
 public:
  // Plain strings hold the car's name as it was at the call, so the record doesn't depend on the
  // car still existing when a test reads it.
  std::vector<std::string> calls;

 protected:
  // These overrides replace the base hooks without calling them; each only appends one entry, so
  // the order in `calls` is the order in which the hooks ran.
  void carTaken(VehicleController& c) override { calls.push_back("taken:" + c.gameObject().name()); }
  void entryStarted(VehicleController& c) override { calls.push_back("started:" + c.gameObject().name()); }
  void satDown(VehicleController& c) override { calls.push_back("satDown:" + c.gameObject().name()); }
  void gotOut(VehicleController& c) override { calls.push_back("gotOut:" + c.gameObject().name()); }
  void exitComplete(VehicleController& c) override { calls.push_back("exitComplete:" + c.gameObject().name()); }
};
void HookLog::reflect(Reflector<HookLog>&) {}
SKY_REGISTER(HookLog)

namespace {

using Stage = VehicleEntry::Stage;

// The hero starts six metres to the left of a taxi at the origin, which faces +Z. Tests either
// move him to the door or call enter() directly.
class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Input::reset();
    groundBox(w);
    w.beginConstruction();
    cam = w.createObject("MainCamera");
    follow = cam->addComponent<ThirdPersonCamera>();
    vcam = cam->addComponent<VehicleCamera>();
    // Both cameras sit on one object and only the follow camera starts enabled; the tests check
    // that the two swap on sitting down and swap back on getting out.
    vcam->setEnabled(false);
    hero = w.createObject("Hero");
    hero->setTag("Player");
    hero->transform().setPosition({-6, 0, 0});
    ThirdPersonController::addBody(*hero);
    auto* a = hero->addComponent<Animator>();
    a->controller = "Hero";
    hero->addComponent<ThirdPersonController>();
    follow->target = hero;
    prompt = w.createObject("Prompt");
    onFoot = w.createObject("OnFoot");
    drivingUi = w.createObject("Driving");
    entry = hero->addComponent<HookLog>();
    entry->enterPrompt = prompt;
    entry->onFootControls = onFoot;
    entry->drivingControls = drivingUi;
    entry->mainCamera = cam;
    w.endConstruction();
    car = makeCar(w, {0, 0.05f, 0}, 0, VehicleController::CarType::Taxi, "Taxi");
    // 25 steps let the car settle on its springs before a test reads any position.
    run(0.5f);
  }
  // Rounds to whole steps, with halves going up: 0.05 s is 2.5 steps and runs as 3. Truncating
  // could lose a step when the float quotient falls just short of a whole number.
  void run(float seconds) { w.step(static_cast<int>(std::lround(seconds / 0.02f)), 0.02f); }
  Animator* animator() { return hero->getComponent<Animator>(); }

  World w;
  // Unset until SetUp fills them. The objects are created in `w`, so a pointer must not be used
  // once its object has been destroyed there.
  GameObject *cam, *hero, *prompt, *onFoot, *drivingUi;
  ThirdPersonCamera* follow;
  VehicleCamera* vcam;
  HookLog* entry;
  VehicleController* car;
};

TEST_F(EntryTest, PromptShowsAtTheHandleAndTheEnterInputTakesTheCar) {
  EXPECT_FALSE(prompt->activeSelf());
  hero->transform().setPosition({-1.2f, 0, 0.3f});  // at the driver's door
  run(0.1f);
  EXPECT_TRUE(prompt->activeSelf());
  EXPECT_EQ(entry->carInReach(), car);
  EXPECT_EQ(entry->status, Stage::Idle);
  Input::pressButton(Input::Source::Script, "EnterVehicle");
  run(0.1f);
  EXPECT_FALSE(prompt->activeSelf());
  EXPECT_NE(entry->status, Stage::Idle);
  EXPECT_EQ(entry->car(), car);
  ASSERT_FALSE(entry->calls.empty());
  // Only the first entry is checked, because later hooks may already have run within the five
  // steps.
  EXPECT_EQ(entry->calls[0], "taken:Taxi");
}

TEST_F(EntryTest, LeavingTheHandleHidesThePrompt) {
  hero->transform().setPosition({-1.2f, 0, 0.3f});
  run(0.1f);
  ASSERT_TRUE(prompt->activeSelf());
  hero->transform().setPosition({-8, 0, 0});
  run(0.1f);
  EXPECT_FALSE(prompt->activeSelf());
  EXPECT_EQ(entry->carInReach(), nullptr);
}

TEST_F(EntryTest, StagesRunInOrderWithTheAnimatorValuesAndHooks) {
  // Called with the hero still six metres away, so neither the prompt nor the input takes part.
  ASSERT_TRUE(entry->enter(*car));
  // Seeded with the stage enter() leaves behind, since the loop records only changes.
  std::vector<Stage> seen{entry->status};
  std::vector<float> statuses;
  // The cap of 400 steps is 8 s, so a stage that never ends fails the expectations below instead
  // of hanging the test.
  for (int i = 0; i < 400 && entry->status != Stage::Sit; ++i) {
    run(0.02f);
    if (entry->status != seen.back()) {
      seen.push_back(entry->status);
      statuses.push_back(animator()->getFloat("CarStatus"));
    }
  }
  EXPECT_EQ(seen, (std::vector<Stage>{Stage::OpenDoor, Stage::inCar, Stage::RollDoor, Stage::Sit}));
  // One value fewer than the stages: 2, 3 and 4 were read on reaching inCar, RollDoor and Sit,
  // while the value during OpenDoor is not sampled.
  EXPECT_EQ(statuses, (std::vector<float>{2, 3, 4}));
  EXPECT_TRUE(animator()->getBool("DriveCar"));
  EXPECT_FALSE(animator()->getBool("hover"));
  EXPECT_EQ(entry->calls, (std::vector<std::string>{"taken:Taxi", "started:Taxi", "satDown:Taxi"}));
  // Seated: the car is the player's, the driving controls and the car camera are on.
  EXPECT_TRUE(car->controllable);
  EXPECT_FALSE(onFoot->activeSelf());
  EXPECT_TRUE(drivingUi->activeSelf());
  EXPECT_TRUE(vcam->enabled());
  EXPECT_FALSE(follow->enabled());
  EXPECT_EQ(vcam->target.get(), &car->gameObject());
  EXPECT_LT(math::distance(hero->transform().position(), car->seat->transform().position()), 0.05f);
  EXPECT_TRUE(hero->getComponent<ThirdPersonController>()->movementLocked());

  // The hero stays in his seat as the car drives.
  car->setInput(1, 0);
  run(2);
  // The tolerance is wider than the 0.05 m used at rest because the car is now moving.
  EXPECT_LT(math::distance(hero->transform().position(), car->seat->transform().position()), 0.6f);
  // Back throttle brakes a car rolling forward and then reverses it, so the car need not be at
  // rest when exit() is called.
  car->setInput(-1, 0);
  run(3);

  ASSERT_TRUE(entry->exit());
  // Checked before any step runs: exit() itself takes the controls away, not a later stage.
  EXPECT_FALSE(car->controllable);
  for (int i = 0; i < 400 && entry->status != Stage::Idle; ++i) run(0.02f);
  EXPECT_EQ(entry->status, Stage::Idle);
  // The record runs on from the way in, so comparing all of it also shows that no hook fired
  // twice.
  EXPECT_EQ(entry->calls, (std::vector<std::string>{"taken:Taxi", "started:Taxi", "satDown:Taxi", "gotOut:Taxi",
                                                    "exitComplete:Taxi"}));
  EXPECT_FALSE(animator()->getBool("DriveCar"));
  EXPECT_FLOAT_EQ(animator()->getFloat("CarStatus"), 0);
  EXPECT_TRUE(onFoot->activeSelf());
  EXPECT_FALSE(drivingUi->activeSelf());
  EXPECT_TRUE(follow->enabled());
  EXPECT_FALSE(vcam->enabled());
  EXPECT_FALSE(hero->getComponent<ThirdPersonController>()->movementLocked());
  EXPECT_TRUE(hero->getComponent<Rigidbody>()->enabled());
  // He stands beside the driver's door.
  EXPECT_LT(math::distance(hero->transform().position(), car->exitPoint->transform().position()), 0.1f);
}

TEST_F(EntryTest, TheEnterInputWhileDrivingStartsTheWayOut) {
  ASSERT_TRUE(entry->enter(*car));
  for (int i = 0; i < 400 && entry->status != Stage::Sit; ++i) run(0.02f);
  ASSERT_EQ(entry->status, Stage::Sit);
  Input::pressButton(Input::Source::Script, "EnterVehicle");
  // Three steps are enough for the press to be seen, yet short enough to catch the first stage of
  // the way out.
  run(0.05f);
  EXPECT_EQ(entry->status, Stage::OutCar);
}

TEST_F(EntryTest, TakeOnContactNeedsNoInput) {
  // Set before the hero moves, so that reaching the door is what takes the car; no button is
  // pressed in this test.
  entry->takeOnContact = true;
  hero->transform().setPosition({-1.2f, 0, 0.3f});
  run(0.1f);
  EXPECT_FALSE(prompt->activeSelf());
  EXPECT_EQ(entry->car(), car);
}

TEST_F(EntryTest, AWreckRemovedUnderTheHeroLeavesHimOnHisFeet) {
  ASSERT_TRUE(entry->enter(*car));
  for (int i = 0; i < 400 && entry->status != Stage::Sit; ++i) run(0.02f);
  // `car` dangles from here on, so the expectations below look only at the hero, the entry and the
  // camera.
  w.destroy(&car->gameObject());
  run(0.1f);
  EXPECT_EQ(entry->status, Stage::Idle);
  EXPECT_TRUE(hero->activeInHierarchy());
  EXPECT_FALSE(hero->getComponent<ThirdPersonController>()->movementLocked());
  EXPECT_TRUE(follow->enabled());
}

}  // namespace
}  // namespace sky::testing
