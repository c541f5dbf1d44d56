// The hit of a fire or electric power effect (hero 3's fire from above, the close-range power). On every
// collision, or when something enters its trigger volume, the effect's own impact (`CollisionHandler`)
// flares at the contact; a car takes a light hit; a brawler, kit enemy or robot is hurt by the chosen
// hero's amount (heroes 1 and 2: 34, hero 3: 51, others none) and frozen for half a second: its
// animation at quarter speed, its body tinted blue and its animator bool "isAttacked" set. "resumePlay"
// gives colour and speed back to the last enemy frozen, so of two enemies hit within the half second
// only the second one thaws. An effect tagged "Fire" also reaches what it touches as a fire particle
// (gunmen and brawlers burn from those).
//
// An effect removed while a thaw is pending thaws its last enemy on the way out, so that no enemy stays
// frozen because the effect that froze it is gone.
#pragma once

#include "platform/scene.h"

namespace sky {

class Collider;
struct Collision;

class FireCollisionForwardScript : public Behaviour {
  SKY_TYPE(FireCollisionForwardScript, Behaviour)

  // The effect's own impact: moved to the contact point, where its particle effects replay and its sound
  // plays.
  Ref<GameObject> CollisionHandler;
  int hitCount = 0;

  static constexpr float kFreezeTime = 0.5f;
  static constexpr float kFrozenSpeed = 0.25f;

  // The damage of a fire hit for a hero (0 for none).
  static int damageFor(int hero);

  void resumePlay();
  // Handles one contact with `other` at `point`.
  void hit(GameObject& other, const Vec3& point);
  GameObject* lastFrozen() const { return other.get(); }

  void onTriggerEnter(Collider& other) override;
  void onCollisionEnter(const Collision& collision) override;
  void onDestroy() override;

 private:
  void impact(const Vec3& point);
  void hitByTag(GameObject& target);
  Ref<GameObject> other;
  bool thawPending_ = false;
};

}  // namespace sky
