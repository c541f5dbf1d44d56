// A power bolt (hero 2's ice ball, hero 4's electric bolt): it flies straight along its forward axis at
// `Speed` and, on a collision or when something enters its trigger volume, hurts it by tag, plays its
// hit sound, disappears and is removed two seconds later.
//
//   "Vehicle"  the car's heavy hit (one bolt wrecks it)
//   "Enemy" 34 (a brawler), "Enemy2" 34 (a kit enemy), "robot" 34
//   "Untagged", "grap", "Grass": stopped, no damage (walls, roofs)
// Any other tag lets the bolt fly on: the hero who throws it, gunmen ("police"), the ground, triggers.
//
// The hit sound (`explosionSound`) may sit on the bolt or one of its children: its object is then left
// behind where the bolt hit, so that switching the bolt off does not cut the sound, and its particle
// effects play there as the hit's burst.
#pragma once

#include "platform/scene.h"

namespace sky {

class AudioSource;
class Collider;
class GamePlayManager;
struct Collision;

class Particle : public Behaviour {
  SKY_TYPE(Particle, Behaviour)

  Ref<GamePlayManager> gpm;  // found when the object is created
  Ref<AudioSource> explosionSound;
  float Speed = 100;  // m/s

  static constexpr int kDamage = 34;
  static constexpr float kRemoveAfter = 2;  // seconds from the hit to the bolt's removal

  // What the bolt does to an object with this tag; false when it flies on.
  bool hit(GameObject& other);
  bool spent() const { return oneTimeCheck; }

  void awake() override;
  void update() override;
  void onTriggerEnter(Collider& other) override;
  void onCollisionEnter(const Collision& collision) override;

 private:
  bool oneTimeCheck = false;
};

}  // namespace sky
