// The hero's vehicle-entry behaviour with the game's rules: side jobs started and ended by the car he sits
// down in, the car camera per car type, the crosshair, the tags that make his car count as the player,
// the shared strafing and speed-meter flags, and the showcase mode in which he takes a car on contact and
// it then drives itself.
//
// Contract for other behaviours: `isMission` is true from a side job's start (sitting down in a job car in
// free mode) until he gets out of a job car; the side-job controller clears it when a job ends.
#pragma once

#include "platform/kits/vehicle/vehicle_entry.h"

namespace sky {

class GamePlayManager;

class HeroVehicleEntry : public VehicleEntry {
  SKY_TYPE(HeroVehicleEntry, VehicleEntry)

  bool isMM = false;       // showcase mode
  bool isMission = false;  // a side job runs from a car
  Ref<GamePlayManager> gpm;

  // The car camera (distance, height, angle) for a car type.
  static Vec3 cameraFor(VehicleController::CarType type);

  void start() override;

 protected:
  void carTaken(VehicleController& car) override;
  void entryStarted(VehicleController& car) override;
  void satDown(VehicleController& car) override;
  void gotOut(VehicleController& car) override;
  void exitComplete(VehicleController& car) override;
  void ridingStep(VehicleController& bike) override;
  void carLost() override;

 private:
  void setRope(bool on);
  void showCrosshair(bool show);
  void tagCar(VehicleController& car, const char* tag);
};

}  // namespace sky
