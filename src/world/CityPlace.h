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
  // More than 0: once the city's bodies are in place (start, or settle() before), a point whose spot is
  // taken by a wall, a crawl volume or a prop turns its offset about the place, then draws it closer,
  // until a body of this radius stands clear.
  float clearance = 0;

  // Moves the object now; false (with a log line) when the city has no such place.
  bool snap();
  // The clearance step; does its work once.
  void settle();
  bool settled() const { return settled_; }

  void awake() override;
  void start() override;

 private:
  bool blockedAt(const Vec3& feet) const;
  void standAt(const Vec3& position, const Transform& at);
  bool settled_ = false;
};

}  // namespace sky
