// Moves its object along a path of waypoints (the children of `path`, in child order) at a constant speed:
// in order, in reverse order, or to random waypoints, turning to face the one it approaches.
#pragma once

#include "platform/scene.h"

namespace sky {

class MyWayPoint : public Behaviour {
  SKY_TYPE(MyWayPoint, Behaviour)

  Ref<GameObject> path;
  int num = 0;            // the waypoint being approached
  float minDistance = 0;  // arrival radius, metres
  float speed = 0;        // metres per second
  bool rand = false;      // the next waypoint at random
  bool go = true;         // moving is on
  bool reverse = false;   // the waypoints in reverse order

  // One step towards the current waypoint.
  void Move();

  void start() override;
  void update() override;

 private:
  int count() const;
  Transform* waypoint(int i) const;
};

}  // namespace sky
