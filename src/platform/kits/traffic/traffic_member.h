// What the traffic kit knows of each car and pedestrian it spawned: its despawn distance, its root, the
// body whose visibility counts, and whether it is a car or a person.
//
// Contract: every frame, while the scene's TrafficSpawner is enabled and knows a player, an object farther than
// `clearDistance` from the player whose `myBody` no camera sees is removed (`myRoot`, or this object), after
// despawned() runs. A clearDistance of 0 or less keeps it however far (parked cars stay put). The spawner counts its live cars and pedestrians as the members with `vehicle` or
// `human` set that still exist, so whatever removes one (a wreck cleared away) lowers the count by one.
// The game's destructible cars derive from this.
#pragma once

#include "platform/scene.h"

namespace sky {

class MeshRenderer;
class TrafficSpawner;

class TrafficMember : public Behaviour {
  SKY_TYPE(TrafficMember, Behaviour)

  float clearDistance = 150;  // metres; 0 or less: never cleared for being far
  Ref<GameObject> myRoot;
  Ref<MeshRenderer> myBody;
  bool human = false;
  bool vehicle = false;

  // Removes the member now (end of frame) as the despawn does, without the distance test.
  void despawn();

  void start() override;
  void update() override;
  void onDestroy() override;

 protected:
  virtual void despawned() {}

 private:
  Ref<TrafficSpawner> spawner_;
  bool gone_ = false;
};

}  // namespace sky
