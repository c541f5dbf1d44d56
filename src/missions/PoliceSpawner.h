// The police spawner on the main camera: the game's fleet on the traffic kit's spawner. While the wanted
// level allows it (GameConstants.policeCarMax / swatCarMax), it places police and SWAT cars on the city's
// road nodes 200 to 250 m from the camera that the camera cannot see, every 3 s from 1 s after the start,
// under the scene object tagged "system" (where the cool-down removes them). It spawns no ordinary traffic.
// "resetAICounts" (sent by the wanted-star logic) lets it place a fresh batch up to the new limits.
#pragma once

#include "platform/kits/traffic/traffic_spawner.h"

namespace sky {

class PoliceSpawner : public TrafficSpawner {
  SKY_TYPE(PoliceSpawner, TrafficSpawner)

  TemplateRef policeCar;
  TemplateRef swatCar;
  int policeAICount = 0;  // police cars placed since the last reset
  int swatAICount = 0;
  bool freeModeOnly = true;  // the city's police answers the free mode's wanted level
  float firstCheck = 1;      // seconds after the start
  float checkEvery = 3;      // seconds between placements
  float nearestNode = 200;   // metres from the camera: nodes closer than this are too near ...
  float farthestNode = 250;  // ... and nodes this far or farther too far
  float searchRange = 300;   // metres: the nodes looked at

  void resetAICounts();
  // One round of placing cars (run every `checkEvery` seconds).
  void placePolice();
  // Cars placed by the last round, for tests and the log.
  int placedLastRound() const { return placedLastRound_; }

  void start() override;
  void update() override {}

 protected:
  int wantedCars() const override { return 0; }
  TemplateRef choosePedestrian() override { return {}; }

 private:
  bool place(const TemplateRef& t, const Vec3& node, GameObject* under, const char* log);
  int placedLastRound_ = 0;
};

}  // namespace sky
