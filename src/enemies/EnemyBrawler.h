// An unarmed melee enemy of the story levels (tag "Enemy"): it notices the hero within its detection
// radius, turns to him, walks up on its navigation agent if it has one and, in range, punches or kicks
// every `attackDelay` seconds, each attack switching on one of four hit volumes for `colliderTime`.
// It takes at most one hit per 0.5 s, every second kick knocks it down for a while, and its death counts
// towards the level's target.
#pragma once

#include "platform/scene.h"

#include <string>

namespace sky {

class Animator;
class AudioSource;
class BoxCollider;
class GamePlayManager;
class Slider;

class EnemyBrawler : public Behaviour {
  SKY_TYPE(EnemyBrawler, Behaviour)

  // Scene data, in declaration order.
  bool isNavMesh = false;
  Ref<GamePlayManager> gpm;
  int currentHealth = 100;
  Ref<GameObject> player;
  float distance = 0;
  float stopDistance = 0;
  float detectionDistance = 20;
  bool playerDetected = false;
  bool isDead = false;
  Ref<AudioSource> deathSound;
  Ref<AudioSource> hitSound;
  Ref<Animator> anim;
  Ref<Slider> healthBar;
  Ref<BoxCollider> leftPunchCollider, rightPunchCollider, leftKickCollider, rightKickhCollider;
  float attackDelay = 3;
  bool attackCheck = false;
  float colliderTime = 1.2f;
  bool downCheck = false;
  bool damageCheck = false;

  // A hit of `damageAmount` health points; ignored within 0.5 s of the last accepted one.
  void Damage(int damageAmount);
  // A kick: the first of each pair does nothing, the second knocks the brawler down and hurts.
  void kickDamage(int damageAmount);
  void die();
  void destroyEnemy();
  // Steps run as delayed calls.
  void attackPlayer();
  void resetColliders();
  void resumeHit();
  void getUp();
  void resumeAttack();
  void setAttackColliders(bool val);
  void lookAtTarget();
  void changeAnimatorBool(const std::string& boolName, bool state);

  int kicksSinceKnockDown() const { return downCounter; }

  void start() override;
  void update() override;
  void onParticleCollision(GameObject& other) override;

 private:
  int downCounter = 0;
};

}  // namespace sky
