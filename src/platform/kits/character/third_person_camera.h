// The follow camera on the main camera: it orbits the hero by "Mouse X" and "Mouse Y", keeps the distance,
// height and side offset of its current state (on foot or aiming), blends between states, pulls in when
// a wall comes between it and the hero so that it never ends inside a building, follows smoothly or
// snaps, turns the hero with the view while strafing, and can lock on to a target.
#pragma once

#include "platform/scene.h"

#include <functional>
#include <string>
#include <vector>

namespace sky {

// One way of framing the hero.
struct CameraState {
  std::string name;
  float defaultDistance = 3.5f;  // metres behind the pivot
  float minDistance = 1.5f;
  float maxDistance = 6;
  float height = 1.6f;           // pivot above the hero's origin
  float right = 0.35f;           // side offset of the view, metres (over the right shoulder)
  float xMouseSensitivity = 3;   // degrees per unit of "Mouse X" per frame
  float yMouseSensitivity = 2;
  float yMinLimit = -40;         // pitch limits, degrees (positive looks down)
  float yMaxLimit = 70;
  float smoothDamp = 8;          // follow speed (fraction per second); 0 snaps to the hero
  float fov = 60;
  bool useZoom = false;          // keeps its own distance between min and max; else the camera's myDistance
};

class ThirdPersonCamera : public Behaviour {
  SKY_TYPE(ThirdPersonCamera, Behaviour)

  // Scene data.
  Ref<GameObject> target;        // the hero
  std::string startState = "Default";
  float myDistance = 2.2f;       // distance in every state without zoom
  bool smoothMode = false;       // distances change smoothly instead of at once
  uint32_t cullingLayers = ~(1u << 2);  // what the camera may not pass through
  float clipPadding = 0.25f;     // how far the camera keeps from a wall it was pulled in by
  float clipRadius = 0.2f;       // size of the camera's own body for the wall test
  bool strafing = true;          // the hero turns with the view
  std::string lockOnButton = "LockOn";
  std::vector<std::string> lockOnTags = {"Enemy", "Enemy2", "police", "robot"};
  float lockOnRange = 25;        // metres
  bool lockOnTurnsHero = true;   // while locked, the hero faces the target
  float startPitch = 10;         // degrees down of the first view, taken behind the hero's back
  float pivotHeight = 1.6f;      // the on-foot state's pivot above the hero's feet, metres

  // The states; "Default" (on foot) and "Aiming" exist from the start.
  std::vector<CameraState> states;
  // The state the camera is in and the one it blends towards.
  CameraState currentState;
  CameraState lerpState;

  // Hooks: whether the hero turns with the view (default: `strafing`), a lock-on toggled by the player,
  // a locked target lost.
  std::function<bool()> strafeCondition;
  std::function<void(bool locked)> onLockOnToggled;
  std::function<void()> onLockOnLost;

  void changeState(const std::string& name, bool instant = false);
  void changeStateOp(const std::string& name) { changeState(name); }
  const CameraState* findState(const std::string& name) const;
  virtual bool isStrafing() const { return strafeCondition ? strafeCondition() : strafing; }

  // Lock-on: to the best target in view within range (true if one was found), or off.
  bool lockOn();
  void lockOff();
  void toggleLockOn();
  GameObject* lockTarget() const { return lock_.get(); }

  // Puts the camera at its place behind the hero now, without smoothing.
  void snap();
  // Looks from behind the hero along his heading, or from the side with the clearest view when a wall
  // stands right behind him, and places the camera there at once. The first frame does this, and so
  // does a frame after the hero was moved far at once (a start point, a respawn).
  void frameHero();
  // Look angles in degrees (yaw about up, pitch positive looking down).
  float yaw() const { return yaw_; }
  float pitch() const { return pitch_; }
  void setLookAngles(float yawDeg, float pitchDeg);
  // The distance used now (after a wall pulled the camera in) and the one wanted.
  float currentDistance() const { return distance_; }
  float wantedDistance() const { return wanted_; }
  bool culled() const { return culled_; }
  Vec3 pivot() const;

  void awake() override;
  void onEnable() override;
  void lateUpdate() override;

 protected:
  // Game additions run here, after the camera has placed itself (the strafing rule by default).
  virtual void afterCameraUpdate();
  virtual float stateDistance(const CameraState& s, float dt);

 private:
  void place(float dt, bool instant);
  float cullDistance(const Vec3& from, const Vec3& back, float wanted) const;
  void readAnglesFromTransform();

  float yaw_ = 0, pitch_ = 10;
  float distance_ = 2.2f, wanted_ = 2.2f;
  float stateBlend_ = 1;
  bool culled_ = false;
  bool placed_ = false;
  bool framed_ = false;  // the first view has been taken
  Vec3 followPivot_{0};
  Ref<GameObject> lock_;
  bool locked_ = false;  // a lock is held (so that a target destroyed outright is reported lost)
};

}  // namespace sky
