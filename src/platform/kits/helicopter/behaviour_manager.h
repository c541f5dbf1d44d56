// Movement modes under one manager: a body (a hero, a helicopter) has several behaviours (walk, fly,
// ...) of which one is current at a time; the manager reads the move axes and the sprint button every
// frame, calls the current behaviour's fixed step, and falls back to its default behaviour when the
// current one unregisters. A behaviour registers by the code the manager gave it when it subscribed.
#pragma once

#include "platform/math.h"
#include "platform/scene.h"

#include <string>
#include <vector>

namespace sky {

class Animator;
class BehaviourManager;
class Rigidbody;

// Base of every mode the manager runs.
class GenericBehaviour : public Behaviour {
  SKY_TYPE(GenericBehaviour, Behaviour)

  Ref<BehaviourManager> behaviourManager;  // set by subscribe
  int behaviourCode = 0;                   // given by the manager

  // Every physics step while this behaviour is the current one.
  virtual void localFixedUpdate() {}
  // When this behaviour becomes the current one, taking over from `previous` (0 when none).
  virtual void onTakeOver(int /*previous*/) {}
};

class BehaviourManager : public Behaviour {
  SKY_TYPE(BehaviourManager, Behaviour)

  // Scene data.
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  std::string sprintButton = "Sprint";
  Ref<GameObject> playerCamera;  // the flight and walk directions follow its view
  float turnSmoothing = 0.06f;   // fraction of the way turned towards the wanted heading per step
  Vec3 lastDirection{0, 0, 1};   // the heading kept when the body stops

  // Adds a behaviour to the manager and returns its code (codes start at 1).
  int subscribeBehaviour(GenericBehaviour& b);
  // The behaviour the manager falls back to; it becomes current if nothing else is.
  void registerDefaultBehaviour(int code);
  // Makes `code` the current behaviour (ignored while another one holds a lock).
  void registerBehaviour(int code);
  // Leaves `code`: if it was current, the default behaviour takes over.
  void unregisterBehaviour(int code);
  // A temporary lock keeps `code` current against other registrations until unlocked.
  void lockTempBehaviour(int code);
  void unlockTempBehaviour(int code);
  bool isCurrentBehaviour(int code) const { return current_ == code && code != 0; }
  bool isOverriding() const { return current_ != defaultCode_; }
  int currentBehaviour() const { return current_; }
  int defaultBehaviour() const { return defaultCode_; }

  float getH() const { return h_; }
  float getV() const { return v_; }
  bool isMoving() const;
  bool isSprinting() const { return sprint_ && isMoving(); }
  Rigidbody* getRigidBody() const;
  Animator* getAnim() const;
  Transform* camera() const { return playerCamera ? &playerCamera->transform() : nullptr; }
  // Turns the body upright about its heading (after a flight tipped it).
  void repositioning();

  void update() override;
  void fixedUpdate() override;

 private:
  GenericBehaviour* behaviour(int code) const;
  void makeCurrent(int code);
  std::vector<Ref<GenericBehaviour>> behaviours_;  // index = code - 1
  int current_ = 0, defaultCode_ = 0, locked_ = 0;
  float h_ = 0, v_ = 0;
  bool sprint_ = false;
};

}  // namespace sky
