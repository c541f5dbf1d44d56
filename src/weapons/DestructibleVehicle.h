// A city car (or a traffic pedestrian) that can be wrecked. Three light hits (laser shots, fire effects)
// or one heavy hit (a missile, a power bolt) throw it with an explosion and set it burning; it is removed
// three seconds later. Every wreck counts as a civilian death for the wanted level and as a destroyed car.
//
// The traffic kit's side: while the kit has a player, a car or pedestrian farther than `clearDistance`
// from him and out of every camera's sight is removed (`myRoot`) and the kit's count of live cars or
// pedestrians goes down by one. The kit is joined through the static hooks below; a car that stands
// parked (no kit player) never despawns.
#pragma once

#include "platform/scene.h"

#include <functional>

namespace sky {

class MeshRenderer;

class DestructibleVehicle : public Behaviour {
  SKY_TYPE(DestructibleVehicle, Behaviour)

  // Scene data, in declaration order.
  float clearDistance = 150;    // metres from the player beyond which the traffic kit removes it
  Ref<GameObject> myRoot;       // what the despawn removes (the car's own object when not set)
  Ref<MeshRenderer> myBody;     // the body whose visibility the despawn tests
  TemplateRef explosion;        // spawned at the car when it explodes
  Ref<GameObject> fire;         // the burning effect, inactive until the car explodes
  bool human = false;           // a traffic pedestrian (counted by the traffic kit)
  bool vehicle = false;         // a traffic car (counted by the traffic kit)

  // Explosion numbers.
  static constexpr float kExplosionForce = 70000;
  static constexpr float kExplosionRadius = 6;
  static constexpr float kExplosionLifetime = 3;   // seconds the explosion effect stays
  static constexpr float kRemoveAfter = 3;         // seconds from the explosion to destroyCar
  static constexpr float kLightHitRemoveAfter = 5;  // a light-hit wreck is also destroyed after this

  // The traffic kit's hooks: the player the despawn distance is measured from (none: no despawn), and
  // its counts of live cars and pedestrians, lowered by one for every one removed.
  struct TrafficHooks {
    std::function<GameObject*()> player;
    std::function<void()> carRemoved;
    std::function<void()> humanRemoved;
  };
  static TrafficHooks& traffic();

  // A light hit: the third one wrecks the car.
  void explode();
  // A heavy hit: wrecks the car at once.
  void explodeMissile();
  // Removes the car (the delayed call "destroyCar").
  void destroyCar();

  bool wrecked() const { return oneTimeCheck; }
  int lightHits() const { return hitCount; }

  void update() override;

 private:
  void explosionSteps();
  bool seenByACamera() const;

  int hitCount = 0;
  bool oneTimeCheck = false;
};

}  // namespace sky
