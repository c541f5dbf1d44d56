// The traffic manager: keeps a city's worth of traffic cars and pedestrians around the player.
//
// Contract:
// - `player` is the object traffic is kept around (and the default player of every TrafficDriver).
// - Cars: while fewer than wantedCars() members with `vehicle` live within `viewRange` of the player, up to
//   `spawnsPerFrame` new ones are spawned per frame from chooseCar() on a road node between
//   `spawnMinDistance` and `viewRange` from the player that no camera sees, facing along its lane, with a
//   clear lane ahead; beyond maxCars none are spawned.
// - Pedestrians: the same for `pedestrians` members with `human`, on the walking paths below `walkingPaths`.
// - Removal is the spawned objects' own (TrafficMember, or the game's own despawn: far and out of sight).
//   The counts are of the spawned cars and pedestrians (and registered members) that still exist, so
//   whatever removes one lowers its count by one.
// - Policy hooks for a subclass (the same code spawns other fleets): wantedCars, chooseCar, spawnedCar,
//   choosePedestrian, spawnedPedestrian.
#pragma once

#include "platform/kits/traffic/road_graph.h"
#include "platform/scene.h"

#include <memory>
#include <vector>

namespace sky {

struct Bounds;
class TrafficMember;

class TrafficSpawner : public Behaviour {
  SKY_TYPE(TrafficSpawner, Behaviour)

  Ref<GameObject> player;
  std::vector<TemplateRef> carTemplates;
  std::vector<TemplateRef> pedestrianTemplates;
  Ref<GameObject> walkingPaths;  // root of the walking network
  std::string roadTag = "ways";
  int minCars = 15;
  int maxCars = 25;
  int pedestrians = 30;
  float viewRange = 150;         // metres: the traffic kept around the player
  float spawnMinDistance = 60;   // metres: nothing appears closer than this
  int spawnsPerFrame = 2;
  Ref<GameObject> parent;        // spawned objects go under it (the scene root when empty)

  // Live members (cars with `vehicle`, pedestrians with `human`), and those within viewRange.
  int liveCars() const;
  int livePedestrians() const;
  int carsInView() const;
  // The road and walking graphs (read at start).
  std::shared_ptr<const RoadGraph> roads() const { return roads_; }
  std::shared_ptr<const RoadGraph> walks() const { return walks_; }
  // True when any active camera could see a box (a frustum test of its bounds).
  static bool seenByCamera(const Bounds& worldBounds);
  static bool seenByCamera(const Vec3& point, float radius);

  // Members register themselves at start (counted like spawned objects) and leave when destroyed.
  void addMember(TrafficMember& m);
  void removeMember(TrafficMember& m);
  // The cars and pedestrians counted now.
  std::vector<GameObject*> cars() const;
  std::vector<GameObject*> people() const;

  void start() override;
  void update() override;

 protected:
  virtual int wantedCars() const;
  virtual TemplateRef chooseCar();
  virtual void spawnedCar(GameObject&) {}
  virtual TemplateRef choosePedestrian();
  virtual void spawnedPedestrian(GameObject&) {}

 private:
  bool spawnCar();
  bool spawnPedestrian();
  int countIn(bool vehicles, float range) const;
  void prune();
  std::shared_ptr<const RoadGraph> roads_, walks_;
  std::vector<Ref<GameObject>> cars_, people_;
};

}  // namespace sky
