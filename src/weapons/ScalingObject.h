// A pulsing size for power effects: the object starts at `startSize` times its own scale and moves its
// scale at `speed` towards a target size, one size step smaller each time it gets there, down to
// `minSize`; from its own scale it grows a step again. With the defaults it starts three times as large,
// shrinks to twice and once its size and then pulses between once and twice.
#pragma once

#include "platform/scene.h"

namespace sky {

class ScalingObject : public Behaviour {
  SKY_TYPE(ScalingObject, Behaviour)

  float startSize = 3;
  float minSize = 1;
  float maxSize = 6;
  float speed = 2;  // scale units per second

  // One size step bigger or smaller, within [minSize, maxSize].
  void ChangeSize(bool bigger);
  float currentSize() const { return currScale; }
  Vec3 target() const { return targetScale; }

  void awake() override;
  void update() override;

 private:
  Vec3 targetScale{1};
  Vec3 baseScale{1};
  float currScale = 3;
};

}  // namespace sky
