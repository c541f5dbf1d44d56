// The people and things the side jobs revolve around, and the city's pedestrians. The kind is the tag of
// the civilian's own object:
//   "civilian"   a pedestrian on its walking path (the traffic kit's PathWalker, or a bare agent): when the
//                hero comes near it stops and flinches, and walks on 2 s later;
//   "passenger"  someone waiting for a taxi, bus, ambulance or police car: when the hero's vehicle comes
//                near, the passenger walks up to it over the navigation mesh; touching the vehicle starts
//                the ride (a drop-off point appears, the job line changes and the countdown restarts);
//   "garbage"    a pile for the garbage truck: driving into it loads it, which works like boarding.
// Contacts are recognised by the tag "Player", which the hero carries on foot and the car he drives
// carries while he drives it.
#pragma once

#include "platform/scene.h"

#include <string>

namespace sky {

class GamePlayManager;

class Civilian : public Behaviour {
  SKY_TYPE(Civilian, Behaviour)

  Ref<GamePlayManager> gpm;
  Ref<GameObject> passengerDest;  // where the ride ends; set on the template by the side job
  TemplateRef passengerDestObj;   // the drop-off point spawned there when the ride starts
  std::string passengerTxt;       // the job line once the ride has started
  Ref<GameObject> otherObj;       // the last "Player" object that came near
  bool oneTimeCheck = false;      // the passenger has noticed the hero
  bool taxiFound = false;         // the passenger walks towards the hero

  static constexpr float kApproachRange = 15;   // a passenger walks up to a hero closer than this, m
  static constexpr float kApproachSpeed = 1.5f; // m/s
  static constexpr float kNoticeDelay = 0.5f;   // seconds from noticing the hero to the marker and arrow
  static constexpr float kResumeDelay = 2;      // seconds a pedestrian stands after a fright
  static constexpr float kShortRideSeconds = 150;
  static constexpr float kLongRideSeconds = 300;  // rides from pick-up points 7 to 10
  // The countdown of a ride from pick-up point `index`.
  static float rideSeconds(int index);

  void dropPassenger();
  void pickGarbage();
  void startMove();
  void resumeMove();
  // An entry for scene events: ends the play.
  void civicHit();

  void start() override;
  void update() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
  void onCollisionEnter(const Collision& collision) override;

 private:
  void startRide();
  void walkTowards(const Vec3& target);
  void standStill();
  void setPaused(bool paused);
  void setAnimatorBool(const char* name, bool value);
  bool rideStarted_ = false;
};

}  // namespace sky
