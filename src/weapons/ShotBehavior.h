// A straight-flying laser shot or missile (the robots' lasers, the tank's missiles): it flies along its
// forward axis at `laserSpeed` and, when something enters its trigger volume, hurts it by tag and is
// destroyed at once; a missile also leaves an explosion.
//
//   "Vehicle"  the car's light hit (laser) or heavy hit (missile)
//   "Enemy" 175, "police" 175, "Enemy2" 101, "Player" 8
//   "robot", "Untagged", "grap", "Grass": no damage (a robot's own kind is not hurt by its lasers)
// Any other tag (the ground, triggers of the city) lets the shot fly on.
#pragma once

#include "platform/kits/character/damage.h"
#include "platform/scene.h"

namespace sky {

class Collider;
class GamePlayManager;

class ShotBehavior : public Behaviour {
  SKY_TYPE(ShotBehavior, Behaviour)

  float laserSpeed = 100;  // m/s
  bool isMissile = false;
  TemplateRef explosion;   // spawned where a missile hits
  TemplateRef hitEffect;   // spawned where a laser shot ends (sparks and the sound of the hit)
  Ref<GamePlayManager> gpm;
  Damage damage;

  static constexpr int kEnemyDamage = 175;
  static constexpr int kKitEnemyDamage = 101;
  static constexpr int kHeroDamage = 8;
  static constexpr float kExplosionLifetime = 3;  // seconds a missile's explosion stays
  static constexpr float kHitEffectLifetime = 1;

  // What the shot does to an object with this tag; false when it flies on.
  bool hit(GameObject& other);

  void awake() override;
  void update() override;
  void onTriggerEnter(Collider& other) override;
};

}  // namespace sky
