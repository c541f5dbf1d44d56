// Put on an objective: makes itself the objective arrow's target when the scene starts.
#pragma once

#include "platform/scene.h"

namespace sky {

class GamePlayManager;

class LookAtMe : public Behaviour {
  SKY_TYPE(LookAtMe, Behaviour)

  Ref<GamePlayManager> gpm;

  void start() override;
};

}  // namespace sky
