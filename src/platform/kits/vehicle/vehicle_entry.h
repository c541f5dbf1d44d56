// Getting into, driving and leaving a vehicle, on the hero.
//
// Contract:
// - Taking a car: while the hero's collider stays in a car's door-handle trigger (tag "HandleTrigger", under
//   an object with a VehicleController), `enterPrompt` is shown; the enter input (`enterButton`, key F or the
//   on-screen enter button) takes the car. With `takeOnContact` the car is taken at once, without prompt or
//   input. enter(car) takes one directly (scripts, tests). Leaving the trigger hides the prompt.
// - Stages (`status`, values 0..6): Idle, OpenDoor (walks to the door, opens it), inCar (climbs in),
//   RollDoor (closes the door from inside), Sit (drives), OutCar (opens the door, climbs out), CloseDoor
//   (closes it from outside), then Idle again. They advance every physics step. The animator float
//   "CarStatus" follows the stage (1 to 6), "DriveCar" is true from getting in to the end of the way out and
//   "hover" with it in a hover car; a bike uses "BikeStatus" and "DriveBike" instead.
// - While in the car the hero's own movement is locked, his body kinematic and his colliders off, and he
//   sits at the car's seat; the car is `controllable`, the on-foot controls are hidden and the driving
//   controls shown, and the main camera's VehicleCamera follows the car instead of its ThirdPersonCamera.
//   While seated the exit input starts the way out (exit() does the same). Leaving restores all of it, the
//   hero standing at the car's exit point.
// - Hooks for the game, each with the car: carTaken (the car was taken, before the stages run),
//   entryStarted (stage Idle left), satDown (RollDoor -> Sit, once per entry), gotOut (OutCar -> CloseDoor),
//   exitComplete (CloseDoor -> Idle, the hero on his feet again), carLost (the car was destroyed under him;
//   he is on his feet where he was). Bikes have no doors: no satDown or gotOut, but ridingStep every physics
//   step while ridden and exitComplete when he is off.
#pragma once

#include "platform/kits/vehicle/vehicle_controller.h"
#include "platform/scene.h"

#include <string>

namespace sky {

class Collider;

class VehicleEntry : public Behaviour {
  SKY_TYPE(VehicleEntry, Behaviour)

  enum class Stage { Idle, OpenDoor, inCar, RollDoor, Sit, OutCar, CloseDoor };

  // Scene data.
  bool takeOnContact = false;          // take a car on touching its handle, without prompt or input
  std::string enterButton = "EnterVehicle";
  Ref<GameObject> enterPrompt;         // shown while a car can be taken
  Ref<GameObject> onFootControls;      // hidden while driving
  Ref<GameObject> drivingControls;     // shown while driving
  Ref<GameObject> mainCamera;          // carries the ThirdPersonCamera and the VehicleCamera
  float walkSpeed = 3;                 // m/s to the door
  float openDoorTime = 0.5f;           // seconds per stage
  float getInTime = 0.8f;
  float rollDoorTime = 0.4f;
  float getOutTime = 0.8f;
  float closeDoorTime = 0.4f;
  float doorAngle = 65;                // degrees the door swings open

  Stage status = Stage::Idle;

  // Takes `car` now (as the enter input would); false when already busy with a car or the car cannot be
  // driven.
  bool enter(VehicleController& car);
  // Takes the nearest car whose door handle is within `reach` metres (scripts); false when none.
  bool enterNearest(float reach);
  void enterNearestOp() { enterNearest(6); }
  // Starts the way out while seated; false otherwise.
  bool exit();
  void exitOp() { exit(); }

  // The car being taken, driven or left; nullptr on foot.
  VehicleController* car() const { return car_.get(); }
  // The car whose handle the hero stands at (nullptr when none).
  VehicleController* carInReach() const { return reach_.get(); }
  bool driving() const { return status == Stage::Sit; }
  bool inVehicle() const { return status != Stage::Idle; }
  float stageTime() const { return stageTime_; }

  void start() override;
  void update() override;
  void fixedUpdate() override;
  void lateUpdate() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;
  void onDisable() override;

 protected:
  // Game hooks (see above); the defaults do nothing.
  virtual void carTaken(VehicleController&) {}
  virtual void entryStarted(VehicleController&) {}
  virtual void satDown(VehicleController&) {}
  virtual void gotOut(VehicleController&) {}
  virtual void exitComplete(VehicleController&) {}
  virtual void ridingStep(VehicleController&) {}
  virtual void carLost() {}

 private:
  void setStage(Stage s);
  void advance(float dt);
  void seatHero(bool seated);
  void switchControls(bool driving);
  void animate();
  void showPrompt(bool show);
  Vec3 doorPoint() const;
  void swingDoor(float open);

  Ref<VehicleController> car_;
  Ref<VehicleController> reach_;
  float stageTime_ = 0;
  bool reachSeen_ = false;  // the handle was touched in this physics step
};

}  // namespace sky
