// A police or SWAT car sent after a wanted hero: it drives to him on its navigation agent, re-aiming every
// 2 s; once within 10 m it stops, its turning parts (wheels, light bar) stop, two officers get out at its
// exit points (under the scene object tagged "system") and the car is gone 6 s later.
#pragma once

#include "platform/scene.h"

#include <vector>

namespace sky {

class GamePlayManager;
class NavMeshAgent;

class PoliceCar : public Behaviour {
  SKY_TYPE(PoliceCar, Behaviour)

  Ref<NavMeshAgent> navAgent;
  Ref<GamePlayManager> gpm;
  TemplateRef policeMan;
  std::vector<Ref<GameObject>> policeMenPOS;

  static constexpr float kStoppingDistance = 8;
  static constexpr float kArriveDistance = 10;
  static constexpr float kFirstCheck = 0.5f;
  static constexpr float kCheckEvery = 2;
  static constexpr float kRemoveAfter = 6;

  void setDestination();
  bool officersOut() const { return oneTimeCheck; }

  void start() override;

 private:
  void dropOfficers();
  bool oneTimeCheck = false;
};

}  // namespace sky
