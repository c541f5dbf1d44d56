// The helicopter kit's airframe: flight physics on the helicopter's rigid body, the input controller
// that turns the player's controls into actions every physics step, and the player controller that
// spins the rotors, shows the exhaust and dust, tunes the engine sound and hands weapon actions on.
//
// Flight: the rotor's thrust acts along the body's up axis and grows with the square of the engine value
// (the rotor speed, 0 to 1, spooling up and down). The collective sets the wanted climb rate (0 holds
// the height), the cyclic tilts the body (pitch forward to fly forward, roll to slide sideways), the
// pedals turn it about the vertical. Near the ground the rotor gets more lift (ground effect) and the
// descent is slowed to a gentle touch-down, so it settles on its skids.
//
// With `attitude` off another movement mode (a fly mode under the behaviour manager) turns and tilts the
// body and the flight only lifts: collective, hover, ground effect, touch-down, and the pedals turn the
// heading that mode keeps. While the body's gravity is off (that mode carries the weight) the rotor steers
// the climb rate both ways.
#pragma once

#include "platform/math.h"
#include "platform/scene.h"

#include <functional>
#include <string>
#include <vector>

namespace sky {

class AudioSource;
class ParticleSystem;
class Rigidbody;
class WeaponController;

class HelicopterFlight : public Behaviour {
  SKY_TYPE(HelicopterFlight, Behaviour)

  // Controls, each in [-1, 1] (set by the player controller or by code).
  float collective = 0;  // climb (+) or descend (-); 0 holds the height
  float pitch = 0;       // nose down (+) to fly forward
  float roll = 0;        // bank right (+)
  float yaw = 0;         // turn right (+)
  bool engineOn = false;

  // Scene data.
  float spoolTime = 3;          // seconds from a stopped rotor to full speed
  float maxThrust = 2.2f;       // full-rotor thrust in multiples of the weight
  float maxClimbSpeed = 8;      // metres per second at full collective
  float verticalResponse = 2;   // how quickly the climb rate follows the collective (per second)
  float maxTilt = 25;           // degrees of pitch and roll at full cyclic
  float tiltResponse = 4;       // how quickly the body follows the cyclic (per second)
  float yawRate = 60;           // degrees per second at full pedal
  float rotorDiameter = 10;     // ground effect and the landing flare act within this height
  float groundEffect = 0.15f;   // extra lift right at the ground, fraction of the thrust
  float touchDownSpeed = 1;     // metres per second of descent at the ground
  float skidHeight = 0;         // height of the object's origin above the skids' soles
  bool attitude = true;         // the flight turns and tilts the body (off: another mode does)

  // Rotor speed, 0 to 1.
  float engineValue() const { return engine_; }
  // Metres from the skids down to whatever is below (infinity over nothing).
  float groundDistance() const { return ground_; }
  bool grounded() const { return ground_ < 0.15f; }
  void startEngine() {
    engineOn = true;
    landing_ = false;
  }
  void stopEngine() { engineOn = false; }
  // Goes down at full collective, touches down on the skids and then stops the engine.
  void land();
  bool landing() const { return landing_; }

  void fixedUpdate() override;

 private:
  float measureGround() const;
  void turnHeading(float degrees);
  float engine_ = 0;
  float ground_ = 0;
  float heading_ = 0;
  bool headingSet_ = false;
  bool landing_ = false;
  float settled_ = 0;  // seconds standing on the skids while landing
};

// Action codes the input controller hands on (12 to 14 reach the weapon controller).
namespace helicopter_action {
constexpr int kCollective = 0;
constexpr int kPitch = 1;
constexpr int kRoll = 2;
constexpr int kYaw = 3;
constexpr int kEngine = 4;  // value 1 starts the engine, 0 stops it
constexpr int kFire = 12;
constexpr int kPreviousWeapon = 13;
constexpr int kNextWeapon = 14;
}  // namespace helicopter_action

struct HelicopterAction {
  int id = 0;
  float value = 0;
};

enum class HelicopterInputModel { Mobile, Keyboard };

// Collects the current actions every physics step from its input model and hands the list to its
// subscriber. Mobile reads the on-screen sticks and buttons by their axis and button names; Keyboard
// reads W/S (collective), A/D (pedals), the arrow keys (cyclic), the fire button and Tab / Q for the
// weapons. A controller's sticks arrive through the axis names (the on-screen sticks take them); its
// right trigger adds climb and its left trigger descent to the collective.
class HelicopterInput : public Behaviour {
  SKY_TYPE(HelicopterInput, Behaviour)

  HelicopterInputModel model = HelicopterInputModel::Mobile;
  std::string collectiveAxis = "Collective";
  std::string pitchAxis = "Vertical";
  std::string rollAxis = "Horizontal";
  std::string yawAxis = "Yaw";
  std::string fireButton = "Fire1";
  std::string nextWeaponButton = "NextWeapon";
  std::string previousWeaponButton = "PreviousWeapon";

  // The subscriber (the player controller); one at a time.
  std::function<void(const std::vector<HelicopterAction>&)> subscriber;
  const std::vector<HelicopterAction>& lastActions() const { return actions_; }

  void fixedUpdate() override;

 private:
  std::vector<HelicopterAction> actions_;
};

class HelicopterPlayerController : public Behaviour {
  SKY_TYPE(HelicopterPlayerController, Behaviour)

  // Scene data.
  Ref<GameObject> mainRotor;              // spun about its up axis
  Ref<GameObject> tailRotor;              // spun about its right axis
  std::vector<Ref<GameObject>> exhaust;   // shown while the engine turns
  Ref<ParticleSystem> dust;               // blown up from the ground under the rotor
  float dustHeight = 12;                  // metres above the ground where the dust starts
  Ref<AudioSource> engineSound;
  Ref<WeaponController> weaponController;
  bool controllable = true;               // takes the input controller's actions
  // Without flight physics on the body (another mode flies it), the controller spools its own engine.
  bool engineOn = false;
  float spoolTime = 2;

  // Starts the rotor and takes the controls, or lets go of them and lands (with flight physics) or
  // spools the rotor down.
  void setEngine(bool on);

  // The engine value (rotor speed 0 to 1): the flight physics' when there is one, else its own.
  float engineValue() const;

  void start() override;
  void fixedUpdate() override;
  void onDestroy() override;
  // Applies one step's actions (the input controller calls this).
  virtual void handleActions(const std::vector<HelicopterAction>& actions);

 protected:
  HelicopterFlight* flight() const;

 private:
  float engine_ = 0;
};

}  // namespace sky
