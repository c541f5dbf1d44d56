// The city's traffic manager: the traffic kit's spawner with the game's additions. It runs in the free mode
// only, and it joins the destructible cars' despawn to the kit (their player, and their removal lowering
// the kit's counts, which follow the live cars and pedestrians by themselves).
#pragma once

#include "platform/kits/traffic/traffic_spawner.h"

namespace sky {

class CityTraffic : public TrafficSpawner {
  SKY_TYPE(CityTraffic, TrafficSpawner)

  bool freeModeOnly = true;

  void start() override;
  void update() override;
  void onDestroy() override;
};

}  // namespace sky
