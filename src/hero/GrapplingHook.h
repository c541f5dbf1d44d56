// The hero's rope: draws the swing rope, shoots a rope at the building under the screen centre and flies
// the hero along it, clings to walls and crawls over them, releases him at the top edge, pulls enemies and
// objects towards his hand, and resets all of it on the reset control.
//
// Everything moves in the physics step; the hand aiming runs in the animator's IK pass. The flags other
// behaviours read live in GameConstants (isSwinging, swingCheck, resetGrapling, isStafing).
#pragma once

#include "platform/physics.h"
#include "platform/scene.h"

#include <string>

namespace sky {

class Animator;
class AudioSource;
class GamePlayManager;
class LineRenderer;
class ParticleSystem;

class GrapplingHook : public Behaviour {
  SKY_TYPE(GrapplingHook, Behaviour)

  // Scene data and state, in the order the rope's rules name them.
  Ref<GameObject> cam;           // the gameplay camera, whose forward aims both "grab" rays (empty: the one that draws)
  RaycastHit hit2;               // last grapple-ray hit
  RaycastHit playerHit;          // last wall-probe hit
  int whatToGrapple = -1;        // layer mask the rope attaches to (bits of layers; -1 all)
  float maxDistance = 120;       // reach of the grapple ray, metres
  bool isFlying = false;         // flying along the rope to `loc`
  Vec3 loc{0};                   // the grapple point
  float speed = 5;               // flight and pull speed, m/s
  Ref<GameObject> hand;          // where the grapple and pull rope leaves the hero
  Ref<GameObject> player;        // the hero's body (defaults to this object)
  Ref<LineRenderer> LR;          // the rope: point 0 at the hand, point 1 at the far end
  bool isSwinging = false;       // a rope shot is under way (not GameConstants::isSwinging)
  Ref<GameObject> rightHandIK, leftHandIK;
  Ref<Animator> anim;            // found on this object at start
  Ref<Rigidbody> rb;             // found on this object at start
  float playerRayDistance = 1;   // crawl speed, m/s per unit of stick
  Ref<GameObject> moveJoyStick;  // the walking stick
  Ref<GameObject> crawlJoyStick; // the crawl stick ("Mouse X1", "Mouse Y1")
  Ref<GameObject> bringPosition; // where pulled things are brought
  Ref<ParticleSystem> ps;        // trail while flying
  Ref<GameObject> directionVector;
  Ref<GamePlayManager> gpm;
  Ref<AudioSource> graplingSound;
  Ref<GameObject> rightHandSP, leftHandSP;
  Ref<GameObject> finalSP;       // the hand the swing rope leaves from
  Ref<GameObject> topRopeSP;     // the upper end of the swing rope
  bool oneTimeCheck = false;     // guard of the wall trigger (never set)
  Ref<GameObject> buildingHit;
  bool flyCheck = false;         // attached to a wall

  // Casts the grapple ray and, on a hit, starts the rope shot.
  void findSpot();
  // Starts the flight along the rope (the delayed call "startFlying").
  void startFlying();
  // One flight step.
  void flying();
  // Turns the hero to lie on the wall and sets "crawl".
  void workingRotation();
  // Heading snap: pitched for crawling / upright.
  void rotateHero();
  void rotateHero2();
  // Arms the top-of-wall release (the delayed call "setSwingCheck").
  void setSwingCheck();
  // Animation events.
  void changeAnimBool(bool val);
  void setRightSP();
  void setLeftSP();
  void startCrawling() {}

  // The yaw the heading snap gives for a yaw in [0, 360), and the row it took ("1" ... "5", "...").
  static float snapYaw(float yaw, const char** row = nullptr);
  // The local yaw the heading snap reads, in [0, 360).
  static float headingOf(const Transform& t);

  // The pulled object, while a pull runs.
  GameObject* pulled() const { return pulledChar.get(); }
  bool isPulling() const { return pulling; }
  Vec3 crawlStep() const { return moveDir; }

  void start() override;
  void fixedUpdate() override;
  void onAnimatorIK(int layer) override;
  void onTriggerEnter(Collider& other) override;

 private:
  void BringIt();
  void resetRope();
  void crawlMove();
  void wallProbe();
  void pullStep();
  void ropeDisplay();
  void showRope(bool shown);
  void setRope(int index, const Vec3& p);
  void showJoysticks(bool crawling);
  void trail(bool on);
  void setBool(const char* name, bool value);
  void setKinematic(bool k);
  Transform& body();
  bool ownCollider(const Collider* c) const;
  bool castFromCamera(float distance, uint32_t mask, RaycastHit& out) const;

  Vec3 moveDir{0};
  Ref<GameObject> pulledChar;
  bool pulling = false;
};

}  // namespace sky
