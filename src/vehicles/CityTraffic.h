// The city's traffic manager: the traffic kit's spawner, in the free mode only, finding the city's walking
// paths by name (the city is built after the scene's references are resolved).
#pragma once

#include "platform/kits/traffic/traffic_spawner.h"

namespace sky {

class CityTraffic : public TrafficSpawner {
  SKY_TYPE(CityTraffic, TrafficSpawner)

  bool freeModeOnly = true;

  void start() override;
  void update() override;
};

}  // namespace sky
