// The scene "VehicleSelection": one of two cars before play, kept in GameConstants::activeCar.
#pragma once

#include "platform/scene.h"

namespace sky {

class AudioSource;
class Text;

class VehicleSelection : public Behaviour {
  SKY_TYPE(VehicleSelection, Behaviour)

  Ref<AudioSource> btnSound;
  Ref<GameObject> largeCar;
  Ref<GameObject> smallCar;
  Ref<Text> carName;
  int currentCar = 1;

  void nextCar();  // wraps from 2 to 1
  void prevCar();  // stays at 1
  void toLevelSelection();
  void toMainMenu();

  void start() override;
  void update() override;
};

}  // namespace sky
