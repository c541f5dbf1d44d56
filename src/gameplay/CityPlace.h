// Puts its object at a named place of the generated city ("Shanti Roof", "Mission Start 3") when it
// wakes, so that the scene file can say where its points stand without repeating the city's numbers.
// The offset is in the place's own frame (x right, z forward of the place's heading).
#pragma once

#include "platform/scene.h"

#include <string>

namespace sky {

class CityPlace : public Behaviour {
  SKY_TYPE(CityPlace, Behaviour)

  std::string place;
  Vec3 offset{0};
  float yaw = 0;              // added to the place's heading, degrees
  bool faceThePlace = false;  // turn to look at the place itself (a start point facing its objective)

  // Moves the object now; false (with a log line) when the city has no such place.
  bool snap();

  void awake() override;
};

}  // namespace sky
