// A street walker: a person of the city on the character kit's AI who wanders to random points anywhere
// on the navigation mesh's walkable area. A vehicle that hits it faster than `fallSpeed` (10 m/s) knocks
// it over: its AI, movement and agent stop, and its body falls as a ragdoll (the figure's parts as rigid
// bodies on joints, taking over from the animation at the pose of the hit); it stays down and is
// removed 10 s later. Run down so by the car the hero drives, it counts as a killed person (a civilian
// death on the wanted level); knocked over by the traffic or the police, it does not.
#pragma once

#include "platform/scene.h"

namespace sky {

class AIController;
class NavMeshAgent;
struct Collision;

class My_AI_Controller : public Behaviour {
  SKY_TYPE(My_AI_Controller, Behaviour)

  Ref<NavMeshAgent> agent;
  Ref<AIController> character;
  Ref<GameObject> playerRoot;  // the figure: its parts carry the ragdoll
  Vec3 minBoundsPoint{0}, maxBoundsPoint{0};
  float boundsSize = -math::kInfinity;
  // Designer values.
  float fallSpeed = 10;    // m/s a vehicle must beat to knock the walker over
  float removeAfter = 10;  // seconds from the fall
  float ragdollMass = 70;  // kilograms of the ragdoll made from the figure when it has none

  // Sends the walker to a new random point.
  virtual void MuckAbout();
  // A random point of the walkable mesh, or a point at infinity when none lies near the point drawn.
  Vec3 GetRandomTargetPoint();
  // The ragdoll on (bodies dynamic, colliders on) or off (bodies kinematic, colliders off).
  void DisableRagdoll(bool active);

  bool fallen() const { return fallen_; }

  void start() override;
  void update() override;
  void onCollisionEnter(const Collision& collision) override;

 private:
  void fall(const Vec3& push);
  bool fallen_ = false;
};

}  // namespace sky
