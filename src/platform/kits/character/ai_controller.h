// AI characters of the kit (enemies tagged "Enemy2", people in the city): they walk on the navigation mesh
// with a NavMeshAgent, idle or wander about their home, chase and punch the hero when hostile, flee when
// hurt if they are members of the public, and share the kit's health, take-damage and death. At death the
// agent stops and the body falls like a rag doll (pushed away from the blow, then lying on the ground).
//
// The agent plans the way; the character's animation update moves the body along it. While the movement
// is locked (the game sets this while paused) nothing moves the character.
#pragma once

#include "platform/kits/character/health_controller.h"
#include "platform/scene.h"

#include <functional>
#include <string>

namespace sky {

class NavMeshAgent;
class MeleeCombat;

enum class AIState { Idle, Wander, Chase, Attack, Flee, Dead };
const char* aiStateName(AIState s);

class AIController : public HealthController {
  SKY_TYPE(AIController, HealthController)

  // Scene data.
  bool wander = true;            // walks about its home when it has nothing else to do
  bool hostile = false;          // chases and attacks the hero
  bool fleeWhenHurt = false;     // runs away after a hit (members of the public)
  std::string targetTag = "Player";
  float wanderRadius = 15;       // metres around home
  float wanderPauseMin = 1, wanderPauseMax = 4;  // seconds standing between walks
  float detectionRange = 12;     // a hostile character notices the hero within this
  float loseRange = 30;          // and gives up beyond this
  float attackRange = 1.6f;      // metres from the hero at which it strikes
  float attackInterval = 1.2f;   // seconds between strikes
  float walkSpeed = 1.4f;        // m/s
  float runSpeed = 4.5f;
  float fleeTime = 6;            // seconds of running away after a hit
  float fleeDistance = 18;       // metres
  float removeAfterDeath = 0;    // seconds until the body is removed; 0 keeps it
  bool lockMovement = false;     // nothing moves the character (the game sets it while paused)

  // Hook: true while the character must not move (checked with `lockMovement`).
  std::function<bool()> movementLockedHook;
  virtual bool isMovementLocked() const { return lockMovement || (movementLockedHook && movementLockedHook()); }

  AIState state() const { return state_; }
  Vec3 home() const { return home_; }
  void setHome(const Vec3& p) { home_ = p; }
  NavMeshAgent* agent() const;
  GameObject* currentTarget() const { return target_.get(); }

  // Sends the character to a random walkable point near home; false when none was found this time.
  virtual bool wanderSomewhere();
  // The fall at death; also for the game's own knock-overs (a car hit). `push` in m/s.
  void ragdollFall(const Vec3& push);

  void takeDamage(const Damage& damage) override;
  void awake() override;
  void start() override;
  void update() override;
  void onAnimatorUpdate() override;

 protected:
  void onDeath() override;
  void onControlLost() override;
  // One decision; runs a few times a second.
  virtual void think();
  // Moves the body to where the agent has got to (the animation's motion).
  virtual void applyMotion(float dt);

 private:
  void setState(AIState s);
  GameObject* findTarget() const;

  AIState state_ = AIState::Idle;
  Vec3 home_{0};
  bool homeSet_ = false;
  Ref<GameObject> target_;
  double nextThink_ = 0, nextWander_ = 0, fleeUntil_ = -1, nextAttack_ = 0;
  bool wasLocked_ = false;
  Vec3 fleeFrom_{0};
  Vec3 lastPos_{0};
};

}  // namespace sky
