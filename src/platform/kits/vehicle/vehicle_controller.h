// A drivable vehicle: one controller for every kind, with a drive model per kind on the physics layer's
// WheeledVehicle (a car; a bike or bicycle, whose chassis the controller keeps upright on a stance of
// invisible wheels while its drawn body `leanBody` leans into the turns as far as the turn at that speed
// needs, within `maxLean`, the rider on its seat leaning with it; a hover car on long
// invisible springs, a tracked tank on three unsteered wheel pairs that turns by its tracks, on the spot
// if need be).
//
// Contract:
// - The object carries a Rigidbody, its solid colliders (the chassis) and this controller; the controller
//   adds the WheeledVehicle and its wheels from the layout fields at awake, and sets the body's mass from
//   `mass` (or the car type's mass when 0).
// - Whoever drives it gives intents: with `controllable` set the controller reads the player's controls
//   itself every physics step (throttle "Throttle" axis or the "Accelerate"/"Brake" buttons or a
//   controller's triggers; steering "Steer"; "Handbrake"); otherwise setInput (traffic, scripts, tests).
//   Throttle against the motion brakes; held at a standstill it reverses.
// - Steering eases with speed: full lock at rest, `highSpeedSteerAngle` from `steerEaseSpeed` on.
// - The parts (door handle trigger, seat, door, exit point) are read by VehicleEntry; `dropOffPoint`,
//   `minimapIcon` and `body` are scene references for whoever needs them (riders, the map, visibility).
// - `carType` ("type" in data) is the car's kind; it sets the default mass and is what the game's hooks decide by.
// - The game may set one rule that runs for every vehicle when it first becomes active (at its start), for
//   its own additions such as showing the car's map icon: setFirstActiveHook.
#pragma once

#include "platform/scene.h"

#include <functional>
#include <string>

namespace sky {

class Rigidbody;
class WheeledVehicle;

class VehicleController : public Behaviour {
  SKY_TYPE(VehicleController, Behaviour)

  // The kind of car (values 0..6).
  enum class CarType { Taxi, Bus, Ambulance, GarbageTruck, Police, Hover, none };
  // How it moves.
  enum class DriveModel { Car, Bike, Hover, Tracked };

  // The car's kind; named "type" in scene data (`type()` is the component's reflection).
  CarType carType = CarType::none;
  DriveModel drive = DriveModel::Car;
  bool isCycle = false;       // a bike that is a bicycle (pedalled: slower, no engine)
  bool controllable = false;  // the player drives it with the controls

  // Dynamics; 0 picks the value for the car type.
  float mass = 0;              // kilograms
  float maxEngineForce = 0;    // newtons at full throttle
  float maxBrakeForce = 0;     // newtons per wheel at full brake
  float handbrakeForce = 0;    // newtons per rear wheel
  float topSpeed = 0;          // m/s forward
  float reverseSpeed = 6;      // m/s backwards
  float maxSteerAngle = 32;    // degrees at a standstill
  float highSpeedSteerAngle = 7;  // degrees at steerEaseSpeed and above
  float steerEaseSpeed = 22;   // m/s
  float steerRate = 120;       // degrees per second the wheels turn towards the wanted angle
  float coastBrake = 0.015f;   // rolling resistance with no pedal, as a fraction of the full brake
  // Tracked: degrees per second it turns at full steer standing still, and at its top speed.
  float trackTurnRate = 40;
  float trackTurnRateAtSpeed = 18;
  // Bike: the most it leans into a turn, degrees, and how fast the lean follows the turn.
  float maxLean = 35;
  float leanRate = 90;  // degrees per second

  // Wheel layout in the object's frame (origin on the ground under the car's centre, +Z forward).
  float wheelBase = 2.6f;      // front axle to rear axle, metres
  float track = 1.55f;         // left wheel to right wheel, metres
  float wheelRadius = 0.36f;
  float suspensionRest = 0.3f; // metres of spring at rest above the wheel's centre
  float frontOffset = 0;       // the axles' midpoint ahead of the origin, metres

  // Parts.
  Ref<GameObject> doorHandle;  // trigger tagged "HandleTrigger" by the driver's door
  Ref<GameObject> seat;        // where the driver sits
  Ref<GameObject> door;        // swings open about its own Y axis while getting in or out (may be empty)
  Ref<GameObject> exitPoint;   // where the driver stands after getting out (beside the door)
  Ref<GameObject> dropOffPoint;  // where a rider gets out
  Ref<GameObject> minimapIcon;   // the car's icon on the map
  Ref<GameObject> body;          // the drawn body (visibility checks)
  Ref<GameObject> leanBody;      // bike: the drawn part that leans (a child at the wheels' ground line)

  // Input names.
  std::string throttleAxis = "Throttle", steerAxis = "Steer";
  std::string accelerateButton = "Accelerate", brakeButton = "Brake", handbrakeButton = "Handbrake";

  // Intents for a driver other than the player: throttle and steer in [-1, 1], the handbrake.
  void setInput(float throttle, float steer, bool handbrake = false);
  // Full brake until the next setInput.
  void stop() { setInput(0, 0, true); }
  float throttleInput() const { return throttle_; }
  float steerInput() const { return steerIn_; }
  bool handbrakeInput() const { return handbrake_; }

  // Forward speed, m/s (negative backwards) and km/h.
  float speed() const;
  float speedKmh() const { return speed() * 3.6f; }
  // The steering angle the wheels have now, degrees (positive right).
  float steerAngle() const { return steer_; }
  // The largest steering angle at `speed` m/s: full lock easing to the high-speed angle.
  float steerLimit(float speed) const;
  // How far a bike leans to its right now, degrees (negative: to its left): its drawn lean and whatever
  // roll its chassis has.
  float lean() const;
  // The chassis' own roll to the right, degrees.
  float roll() const;
  // The lean a bike wants now: the angle at which gravity balances the turn it makes at its speed.
  float wantedLean() const;
  bool isBike() const { return drive == DriveModel::Bike; }
  bool isTracked() const { return drive == DriveModel::Tracked; }
  bool isHover() const { return drive == DriveModel::Hover || carType == CarType::Hover; }

  // Mass of a car type, kilograms.
  static float massFor(CarType t);
  // The values in use (the fields, or the car type's when they are 0).
  float effectiveMass() const;
  float effectiveEngineForce() const;
  float effectiveBrakeForce() const;
  float effectiveTopSpeed() const;

  Rigidbody* rigidbody() const;
  WheeledVehicle* wheels() const;

  // The game's rule for a vehicle that has just become active for the first time (empty: none).
  using FirstActiveHook = std::function<void(VehicleController&)>;
  static void setFirstActiveHook(FirstActiveHook hook);

  void awake() override;
  void start() override;
  void fixedUpdate() override;

 protected:
  // Reads the player's controls into the intents (when controllable).
  virtual void readControls();
  // Turns the intents into engine, brake and steering for this step.
  virtual void applyDrive(float dt);

 private:
  void buildWheels();
  void steerByTracks(float dt);
  void balance(float dt);
  void settle(float dt);
  float throttle_ = 0, steerIn_ = 0;
  float rest_ = 0;  // seconds a bike or tank has stood idle
  bool handbrake_ = false;
  float steer_ = 0;
  float lean_ = 0;  // the drawn lean, degrees
  float drawnLean_ = 0;  // the lean last put on leanBody
  float yawRate_ = 0;  // rad/s about the world's up, smoothed
  // Found once (they are asked for several times every step, by every driver).
  mutable Ref<Rigidbody> body_;
  mutable Ref<WheeledVehicle> wheels_;
};

}  // namespace sky
