// The gameplay scene shows the car chosen in the vehicle selection: the large car for car 1, the small
// car otherwise.
#pragma once

#include "platform/scene.h"

namespace sky {

class SelectVehicle : public Behaviour {
  SKY_TYPE(SelectVehicle, Behaviour)

  Ref<GameObject> largeCar;
  Ref<GameObject> smallCar;

  void start() override;
};

}  // namespace sky
