// The analytics service's scene object, spawned by the privacy panel once the player accepted. It makes
// sure the service runs; a second copy removes itself, so one instance runs at a time.
#pragma once

#include "platform/scene.h"

namespace sky {

class GameAnalytics : public Behaviour {
  SKY_TYPE(GameAnalytics, Behaviour)

  void awake() override;
};

}  // namespace sky
