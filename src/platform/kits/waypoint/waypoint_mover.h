// A path follower: moves its object through the points of a path (the children of `path`, in order) at
// `speed` metres per second of game time, turned along its way when `faceDirection` is set. A kinematic
// body on the object follows, so its triggers and colliders move with it.
//
// Contract: with `playOnStart` it starts at the first point when it starts. At the last point it stops
// (`Once`), goes on from the first (`Loop`) or turns back (`PingPong`). stop() ends the move and forgets
// where it was (startMove() begins again at the first point); pause() holds it where it stands and
// resume() goes on from there towards the same point. A disabled mover does not move.
#pragma once

#include "platform/scene.h"

#include <vector>

namespace sky {

class WaypointMover : public Behaviour {
  SKY_TYPE(WaypointMover, Behaviour)

  enum class LoopType { Once, Loop, PingPong };

  Ref<GameObject> path;  // its children are the points
  float speed = 3;
  LoopType loopType = LoopType::Loop;
  bool playOnStart = true;
  bool faceDirection = true;

  void startMove();
  void stop();
  void pause();
  void resume();

  bool isMoving() const { return moving_ && !paused_; }
  bool isPaused() const { return paused_; }
  // The index of the point it is heading for, -1 when stopped.
  int targetPoint() const { return moving_ ? target_ : -1; }

  void start() override;
  void update() override;

 private:
  std::vector<Vec3> points() const;
  void advance(int count);
  int target_ = 0;
  int step_ = 1;  // +1 forwards, -1 back on a ping-pong path
  bool moving_ = false;
  bool paused_ = false;
};

}  // namespace sky
