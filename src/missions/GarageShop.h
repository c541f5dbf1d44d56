// A garage of the free-mode city. It parks a randomly chosen vehicle inside at the start, opens its gate
// when the hero comes and closes it when he (or a vehicle) leaves, parks a new vehicle 3 s after one has
// been driven out, and cools a wanted hero down: 10 s inside fill the cooling ring, then the wanted level
// is cleared, once per garage.
#pragma once

#include "platform/scene.h"

#include <vector>

namespace sky {

class Animator;
class Collider;
class GamePlayManager;

class GarageShop : public Behaviour {
  SKY_TYPE(GarageShop, Behaviour)

  Ref<GamePlayManager> gpm;
  Ref<Animator> gate;
  Ref<GameObject> instantPoint;
  std::vector<TemplateRef> vehicles;

  static constexpr float kNextVehicleAfter = 3;
  static constexpr float kStiffness = 30;

  void showVehicle();

  bool gateOpen() const { return oneTimeCheck; }
  bool vehiclePlaced() const { return instanceCheck; }
  bool cooled() const { return coolDownCheck; }
  GameObject* parkedVehicle() const { return parked_.get(); }

  void start() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  void openGate();
  bool oneTimeCheck = false;
  bool instanceCheck = false;
  bool coolDownCheck = false;
  Ref<GameObject> parked_;
};

}  // namespace sky
