/*
 * Turns its object while an arrow key is held, at a rate independent of frame length; both keys
 * together cancel out.
 */
#include "weapons/PointLight.h"

#include "platform/input.h"

namespace sky {

void PointLight::reflect(Reflector<PointLight>&) {}
SKY_REGISTER(PointLight)

void PointLight::update() {
  float turn = 0;
  if (Input::getKey("Left")) turn += kDegreesPerSecond;
  if (Input::getKey("Right")) turn -= kDegreesPerSecond;
  if (turn != 0) transform().rotate(Vec3(0, turn * Time::deltaTime(), 0));
}

}  // namespace sky
