// The hero on foot: a capsule rigid body with its rotation frozen that walks and runs relative to the
// camera's heading ("Horizontal", "Vertical"), runs when the stick is pushed past `runThreshold` or the
// run button is held, jumps ("Jump"), steers a little in the air, checks the ground every physics step
// (animator bool "IsGrounded"), climbs kerbs and stairs up to `stepOffset` and walks up slopes up to
// `slopeLimit`. It never moves through walls: all motion is the body's velocity, and a step is only taken
// where the space above it is free.
//
// Animator parameters written: "IsGrounded", "Forward" (0 idle, 0.5 walk, 1 run), "Turn", "Jump"
// (vertical speed). Health, hits and death come from HealthController.
#pragma once

#include "platform/kits/character/health_controller.h"
#include "platform/scene.h"

#include <string>

namespace sky {

class Rigidbody;
class CapsuleCollider;
class ThirdPersonCamera;

class ThirdPersonController : public HealthController {
  SKY_TYPE(ThirdPersonController, HealthController)

  // Scene data.
  float walkSpeed = 2.0f;        // m/s
  float runSpeed = 6.0f;         // m/s
  float runThreshold = 0.7f;     // stick deflection above which the hero runs
  float jumpHeight = 1.4f;       // metres the feet rise on a jump from standing
  float groundAcceleration = 30; // m/s^2 towards the wanted speed on the ground
  float airControl = 6;          // m/s^2 of steering in the air
  float turnSpeed = 720;         // deg/s turning towards the direction of motion
  float stepOffset = 0.4f;       // highest kerb or stair the hero walks up, metres
  float slopeLimit = 50;         // steepest walkable slope, degrees
  float groundCheckDistance = 0.15f;  // metres below the feet that still count as standing
  uint32_t groundLayers = ~(1u << 2);  // what the feet stand on and the step probes see
  Ref<GameObject> cameraTransform;     // the heading for the stick; by default the follow camera
  bool useInput = true;
  std::string horizontalAxis = "Horizontal", verticalAxis = "Vertical";
  std::string jumpButton = "Jump", runButton = "Run";

  // Intents, for whoever drives the hero besides the stick (a test, a cut-scene): a move direction in
  // world space with length 0..1, a run flag and a jump request for the next physics step.
  void setMoveInput(const Vec3& worldDirection, bool run = false);
  void requestJump() { jumpRequested_ = true; }
  // Stops and starts the hero's own control (input stops at death by itself).
  void lockMovement(bool locked) { locked_ = locked; }
  bool movementLocked() const { return locked_; }

  bool isGrounded() const { return grounded_; }
  Vec3 groundNormal() const { return groundNormal_; }
  float horizontalSpeed() const;
  bool isRunning() const { return running_; }

  // Makes the body the controller needs on its object when the scene did not give it one: a 70 kg
  // capsule 1.8 m tall (radius 0.3) with its feet at the object's origin.
  static void addBody(GameObject& hero);

  void awake() override;
  void start() override;
  void update() override;
  void fixedUpdate() override;

 protected:
  void onControlLost() override;
  // The direction the stick points in the world: the camera's flattened heading.
  virtual Vec3 cameraForward() const;
  virtual void checkGround();
  virtual void move(float dt);
  // Lifts the hero onto a kerb or stair in front of him; true when it did.
  bool stepUp(const Vec3& direction);

 private:
  Rigidbody* body() const;
  CapsuleCollider* capsule() const;
  Vec3 feet() const;
  // The scene's follow camera, looked up once and again only while there is none (a city has many
  // components to search).
  ThirdPersonCamera* followCamera() const;
  mutable Ref<ThirdPersonCamera> camera_;
  mutable double nextCameraLookup_ = 0;

  Vec3 scriptedMove_{0};
  bool scriptedRun_ = false, hasScriptedMove_ = false;
  Vec3 stick_{0};
  bool runHeld_ = false;
  bool jumpRequested_ = false;
  bool locked_ = false;
  bool grounded_ = false, running_ = false;
  Vec3 groundNormal_{0, 1, 0};
  double jumpedAt_ = -1e9;
  float turn_ = 0;
};

}  // namespace sky
