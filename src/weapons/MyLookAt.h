// The heads-up objective arrow: points at its target and shows the distance; within 10 m of the target
// it hides itself until someone aims it again.
#pragma once

#include "platform/scene.h"

namespace sky {

class Text;

class MyLookAt : public Behaviour {
  SKY_TYPE(MyLookAt, Behaviour)

  Ref<GameObject> target;  // what the arrow points at
  Ref<Text> distTxt;       // "Targets: 125 M"
  bool isCS = false;

  static constexpr float kHideDistance = 10;
  // "Targets: " + the distance rounded to whole metres + " M".
  static std::string distanceText(float metres);
  float distance() const { return distance_; }

  void lateUpdate() override;

 private:
  float distance_ = 0;
};

}  // namespace sky
