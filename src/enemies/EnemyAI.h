// An armed human enemy (tag "police"): the gunmen of some story levels and the officers police cars drop
// in the city. It stands until provoked (or starts provoked), then runs at the hero and, within
// `stopDistance`, takes its firing stance while its gun shoots at him. Any death raises the wanted level;
// in levels 6 and 7 it also counts towards the level's target.
#pragma once

#include "platform/scene.h"

#include <string>

namespace sky {

class Animator;
class AudioSource;
class Collider;
class GamePlayManager;
class MuzzleFire;
class Slider;

class EnemyAI : public Behaviour {
  SKY_TYPE(EnemyAI, Behaviour)

  // Scene data, in declaration order.
  Ref<GamePlayManager> gpm;
  int currentHealth = 3;
  Ref<MuzzleFire> muzzleFire;
  float distance = 0;
  float stopDistance = 12;
  bool playerDetected = false;
  bool isDead = false;
  Ref<AudioSource> deathSound;
  Ref<AudioSource> hitSound;  // played on every hit
  Ref<Animator> anim;
  Ref<GameObject> rightIK, leftIK;
  Ref<Slider> healthBar;

  // Every kind of damage comes through here.
  void Damage(int damageAmount);
  void die();
  void destroyEnemy();
  void impact();
  void changeAnimatorBool(const std::string& boolName, bool state);

  void start() override;
  void update() override;
  void onAnimatorIK(int layer) override;
  void onTriggerEnter(Collider& other) override;
  void onParticleCollision(GameObject& other) override;

 private:
  void setFiring(bool on);
};

}  // namespace sky
