// A police or SWAT car sent after a wanted hero: it drives to him on its navigation agent, re-aiming every
// 2 s. Its agent admits only the roads: off the road it aims at the road point nearest the hero and brakes
// so that it stops about as far from him as on the road. Once within 10 m it stops, its turning parts
// (wheels, light bar) stop, two officers get out at its exit points (under the scene object tagged
// "system") and the car is gone 6 s later. A hero farther than that from every road is met the same way
// once the car stands at the road point nearest him: the officers go the rest on foot.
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
  static constexpr float kRoadSearch = 30;  // metres around the hero searched for a road point
  static constexpr float kRoadSearchFar = 100;  // the second, wider search when no road is that near
  // Metres from the road point nearest the hero within which the car is as near him as the roads let it.
  static constexpr float kAtRoadPoint = 4;

  void setDestination();
  bool officersOut() const { return oneTimeCheck; }

  void start() override;

 private:
  void dropOfficers();
  // Sends the agent to the point nearest the hero that it may drive on.
  void aimAt(NavMeshAgent& agent, const Vec3& hero);
  // The car stands at the road point nearest the hero (the one it was last sent to).
  bool atNearestRoadPoint() const;
  bool oneTimeCheck = false;
  bool roadAim_ = false;  // the agent was last sent to a road point rather than to the hero himself
  Vec3 roadPoint_{0};
};

}  // namespace sky
