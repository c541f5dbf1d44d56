// A cooling zone (a garage): a wanted hero who stays inside sees the cooling ring fill for 10 s, after
// which the stars and the chasing police are cleared. Each zone clears only once per play.
#pragma once

#include "platform/scene.h"

namespace sky {

class Collider;
class GamePlayManager;

class CoolDown : public Behaviour {
  SKY_TYPE(CoolDown, Behaviour)

  Ref<GamePlayManager> gpm;
  Ref<GameObject> doorAnim, doorCam;

  bool cleared() const { return oneTimeCheck; }

  void start() override;
  void onTriggerStay(Collider& other) override;

 private:
  bool updateCheck = false;
  bool oneTimeCheck = false;
};

}  // namespace sky
