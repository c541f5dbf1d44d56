// The drop-off point of a vehicle side job. When the hero's vehicle drives into it, the passenger it
// carries gets out at the vehicle's door and walks off, the next job of the same kind starts and the job
// pays 300 coins. It pays once: the point switches itself off as soon as it has paid.
#pragma once

#include "platform/scene.h"

namespace sky {

class GamePlayManager;

class MissionDestination : public Behaviour {
  SKY_TYPE(MissionDestination, Behaviour)

  enum class CarType { Taxi = 0, Bus = 1, Ambulance = 2, GarbageTruck = 3, Police = 4, none = 5 };

  Ref<GamePlayManager> gpm;
  Ref<GameObject> passenger;  // the figure that gets out at the vehicle and walks off
  CarType carType = CarType::Taxi;  // which job this point ends; the data field "type"

  static constexpr int kReward = 300;
  static constexpr float kPassengerSeconds = 5;  // the passenger who got out is removed after this
  static constexpr float kPointSeconds = 6;      // and the point itself after this
  static constexpr float kWalkOffDistance = 6;   // metres the passenger walks away from the door

  void start() override;
  void onTriggerEnter(Collider& other) override;

 private:
  void letPassengerOut(GameObject& vehicle);
  bool paid_ = false;
};

}  // namespace sky
