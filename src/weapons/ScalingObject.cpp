/*
 * Keeps a size factor and the scale it stands for, and moves the object's scale towards that
 * target each frame. Reaching a target picks the next one.
 */
#include "weapons/ScalingObject.h"

#include <algorithm>

namespace sky {

namespace {
// The engine's approximate equality of two vectors.
bool same(const Vec3& a, const Vec3& b) { return math::sqrLength(a - b) < 1e-10f; }
}  // namespace

void ScalingObject::reflect(Reflector<ScalingObject>& r) {
  r.field("startSize", &ScalingObject::startSize);
  r.field("minSize", &ScalingObject::minSize);
  r.field("maxSize", &ScalingObject::maxSize);
  r.field("speed", &ScalingObject::speed);
  r.bind("ChangeSize", &ScalingObject::ChangeSize);
}
SKY_REGISTER(ScalingObject)

void ScalingObject::awake() {
  baseScale = transform().localScale();
  transform().setLocalScale(baseScale * startSize);
  currScale = startSize;
  targetScale = baseScale * startSize;
}

void ScalingObject::ChangeSize(bool bigger) {
  // The inner max keeps the bounds in order when maxSize is below minSize, as std::clamp requires.
  currScale = std::clamp(currScale + (bigger ? 1.0f : -1.0f), minSize, std::max(minSize, maxSize));
  targetScale = baseScale * currScale;
}

void ScalingObject::update() {
  Vec3 scale = math::moveTowards(transform().localScale(), targetScale, speed * Time::deltaTime());
  transform().setLocalScale(scale);
  // With the defaults, at scale 1 the step down is clamped to 1, then the second test raises the
  // target to 2.
  if (same(scale, targetScale)) ChangeSize(false);
  if (same(scale, baseScale)) ChangeSize(true);
}

}  // namespace sky
