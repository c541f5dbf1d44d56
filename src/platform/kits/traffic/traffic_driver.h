// The driver of a traffic car: it follows the road graph in lane, picks a way on at each junction, keeps its
// distance and avoids obstacles by ray casts ahead, and brakes for the player.
//
// Contract:
// - The car carries a VehicleController (not controllable); the driver gives it throttle and steering every
//   physics step.
// - Route: from the road node nearest the car (or `startNode`), node to node along the links; at a node with
//   several ways on it picks one at random (Random::range), never straight back unless it must. The lane is
//   the line from node to node: the car steers for the point of it a short look-ahead on (pure pursuit
//   from its rear axle), so it keeps to the line round bends, slowing before a bend of more than 20 deg.
// - Bikes: the same on a VehicleController with the bike drive; `rider` (a figure) sits on its seat.
// - Speed: `cruiseSpeed`, at most a node's speed limit, slower before sharp turns.
// - Obstacles: three rays from `rayOrigin` (the car's front; the car itself without one) along its heading,
//   `lookAhead` metres long, on `obstacleLayers`: it slows for what it sees and stops `stopGap` metres short
//   of it.
// - The player rule: while `rayOrigin` is less than `playerBrakeDistance` (5 m) from `player`, the car
//   brakes fully; at that distance or more this rule does not hold it. `player` is set at start from
//   choosePlayer(), by default the player of the scene's TrafficSpawner (the game may override).
#pragma once

#include "platform/kits/traffic/road_graph.h"
#include "platform/scene.h"

#include <memory>

namespace sky {

class VehicleController;

class TrafficDriver : public Behaviour {
  SKY_TYPE(TrafficDriver, Behaviour)

  Ref<GameObject> rayOrigin;
  Ref<GameObject> player;
  Ref<GameObject> startNode;
  Ref<GameObject> rider;          // drawn on the vehicle's seat (put there at start); goes when the driver leaves
  float playerBrakeDistance = 5;  // metres from rayOrigin
  float cruiseSpeed = 11;         // m/s
  float lookAhead = 16;           // metres of ray ahead
  float stopGap = 3.5f;           // metres kept to what is ahead when stopped
  float nodeRadius = 5;           // metres: a node this near counts as reached
  uint32_t obstacleLayers = ~(1u << 2);
  std::string roadTag = "ways";

  // The graph to drive (by default the spawner's, or one read from the scene's road nodes).
  void setGraph(std::shared_ptr<const RoadGraph> g);
  const RoadGraph* graph() const { return graph_.get(); }
  // Drives on from node `i` (an index in the graph).
  void setRoute(int node);
  // Stops driving for good: the driver is switched off and its rider goes (someone took the vehicle).
  void leave();
  int targetNode() const { return target_; }

  VehicleController* car() const;
  bool braking() const { return braking_; }
  bool brakingForPlayer() const { return brakingForPlayer_; }
  // Distance to the nearest obstacle the rays saw in the last step (infinity when none).
  float obstacleDistance() const { return obstacle_; }
  // The braking rule alone: is `origin` close enough to `player` to hold the car?
  bool playerHolds(const Vec3& origin) const;

  void start() override;
  void fixedUpdate() override;

 protected:
  // The object the braking rule measures against, asked once at start.
  virtual GameObject* choosePlayer();
  // Picks the way on from node `at` (one of its next nodes), arriving from `from` (-1 when unknown).
  virtual int chooseNext(int at, int from);

 private:
  Vec3 origin() const;
  Vec3 laneStart() const;
  void advance();
  float bendAt(int node) const;
  Vec3 lanePoint(const Vec3& pos, float ahead) const;
  // The distance to what ray `ray` (0 the middle, 1 left, 2 right) meets in the lane, or infinity.
  float scanRay(int ray, const Vec3& from, const Vec3& heading, float range) const;
  std::shared_ptr<const RoadGraph> graph_;
  int target_ = -1, previous_ = -1, after_ = -1;
  Vec3 routeStart_{0};
  float bendFrom_ = 0;
  bool braking_ = false, brakingForPlayer_ = false;
  float obstacle_ = 1e30f;
  float rays_[3] = {1e30f, 1e30f, 1e30f};
  unsigned step_ = 0;
  mutable Ref<VehicleController> car_;
};

}  // namespace sky
