/*
 * Moves and spins an object at constant rates, multiplying both by the frame's length so that
 * speed does not depend on frame rate.
 */
#include "gameplay/AutoMoveAndRotate.h"

namespace sky {

void AutoMoveAndRotate::reflect(Reflector<AutoMoveAndRotate>& r) {
  r.field("moveUnitsPerSecond", &AutoMoveAndRotate::moveUnitsPerSecond);
  r.field("moveRelativeToSelf", &AutoMoveAndRotate::moveRelativeToSelf);
  r.field("rotateDegreesPerSecond", &AutoMoveAndRotate::rotateDegreesPerSecond);
  r.field("rotateRelativeToSelf", &AutoMoveAndRotate::rotateRelativeToSelf);
  r.field("ignoreTimescale", &AutoMoveAndRotate::ignoreTimescale);
}
SKY_REGISTER(AutoMoveAndRotate)

void AutoMoveAndRotate::update() {
  const float dt = ignoreTimescale ? Time::unscaledDeltaTime() : Time::deltaTime();
  // With the scaled clock a pause gives 0 here, and the object holds still.
  if (dt <= 0) return;
  transform().translate(moveUnitsPerSecond * dt, moveRelativeToSelf ? Space::Self : Space::World);
  // Turning comes after moving, so a self-relative move follows the heading from before this
  // frame's turn.
  transform().rotate(rotateDegreesPerSecond * dt, rotateRelativeToSelf ? Space::Self : Space::World);
}

}  // namespace sky
