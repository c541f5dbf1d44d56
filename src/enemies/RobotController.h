// A ranged robot enemy of the story levels (tag "robot"): it may walk a patrol path until it notices the
// hero (within its look radius, through a detection volume, by his touch or by a hit), then turns to him,
// follows him on its agent and, within the agent's stopping distance, stands and fires a volley of laser
// shots, one from every muzzle, every `fireRate` seconds. Mechanical robots play a walking sound while
// they walk. A robot takes at most one hit per 0.33 s; its death counts towards the level's target.
#pragma once

#include "platform/scene.h"

#include <string>
#include <vector>

namespace sky {

class Animator;
class AudioSource;
class Collider;
class GamePlayManager;
class NavMeshAgent;
class Slider;

class RobotController : public Behaviour {
  SKY_TYPE(RobotController, Behaviour)

  // Scene data, in declaration order.
  bool isMech = false;
  bool isMoving = false;
  Ref<GamePlayManager> gpm;
  int currentHealth = 100;
  TemplateRef laserObj;
  std::vector<Ref<GameObject>> laserSP;
  float distance = 0;
  bool playerDetected = false;
  bool isDead = false;
  Ref<AudioSource> deathSound;
  Ref<AudioSource> walkSOund;
  Ref<AudioSource> hitSound;  // played on each accepted hit
  Ref<Animator> anim;
  Ref<Slider> healthBar;
  float fireRate = 0.5f;
  Ref<NavMeshAgent> agent;
  float lookRadius = 10;

  void Damage(int damageAmount);
  void changeAnimatorBool(const std::string& boolName, bool state);
  // The two per-frame modes of an engaged robot.
  void shoot();
  void chase();
  // Fires one volley when in range and the rate allows.
  void shootLaser();
  void die();
  void destroyEnemy();
  void resetDamage();
  void mechWalkPlay();
  void mechWalkStop();
  void lookAtTarget();
  // Entries for scene events.
  void patrol();
  void startUpAndDown();
  void startCrouch();

  bool walkSoundOn() const { return walkChek; }
  int volleysFired() const { return volleys_; }

  void start() override;
  void update() override;
  void onTriggerEnter(Collider& other) override;
  void onParticleCollision(GameObject& other) override;

 private:
  bool detectionCheck = false;
  float nextFire = 0;
  bool walkChek = false;
  bool damageCheck = false;
  int volleys_ = 0;
};

}  // namespace sky
