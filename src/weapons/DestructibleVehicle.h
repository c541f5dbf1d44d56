// A city car (or a traffic pedestrian) that can be wrecked. Three light hits (laser shots, fire effects)
// or one heavy hit (a missile, a power bolt) throw it with an explosion and set it burning; it is removed
// three seconds later. Every wreck counts as a civilian death for the wanted level and as a destroyed car.
//
// It is a member of the traffic kit: the kit's despawn (far from the player and out of sight) and its
// counts of live cars and pedestrians come from TrafficMember, so a wreck cleared away lowers the count
// by one like a despawn does. A parked car (no traffic spawner in the scene) never despawns.
#pragma once

#include "platform/kits/traffic/traffic_member.h"
#include "platform/scene.h"

namespace sky {

class DestructibleVehicle : public TrafficMember {
  SKY_TYPE(DestructibleVehicle, TrafficMember)

  // Scene data besides the kit's (clearDistance, myRoot, myBody, human, vehicle).
  TemplateRef explosion;   // spawned at the car when it explodes
  Ref<GameObject> fire;    // the burning effect, inactive until the car explodes

  // Explosion numbers.
  static constexpr float kExplosionForce = 70000;
  static constexpr float kExplosionRadius = 6;
  static constexpr float kExplosionLifetime = 3;    // seconds the explosion effect stays
  static constexpr float kRemoveAfter = 3;          // seconds from the explosion to destroyCar
  static constexpr float kLightHitRemoveAfter = 5;  // a light-hit wreck is also destroyed after this

  // A light hit: the third one wrecks the car.
  void explode();
  // A heavy hit: wrecks the car at once.
  void explodeMissile();
  // Removes the car (the delayed call "destroyCar").
  void destroyCar();

  bool wrecked() const { return oneTimeCheck; }
  int lightHits() const { return hitCount; }

 private:
  void explosionSteps();

  int hitCount = 0;
  bool oneTimeCheck = false;
};

}  // namespace sky
