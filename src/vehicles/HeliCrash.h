// The helicopter's end: when its hit points run out while the hero flies it, he is put out (the usual
// getting out, cameras and controls back) before the wreck is removed, so that he is not taken with it.
#pragma once

#include "platform/scene.h"

namespace sky {

class GamePlayManager;

class HeliCrash : public Behaviour {
  SKY_TYPE(HeliCrash, Behaviour)

  Ref<GamePlayManager> gpm;  // found at start when not set

  void start() override;
  // The hit-point holder's last message on this object.
  void OnDead();
};

}  // namespace sky
