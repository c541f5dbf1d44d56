// A trigger volume of a level or of the city whose kind is the tag of its own object and of what enters
// it: fail zones (the hero in "Water", cargo on burning "Grass", "sno" in "Heli"), volumes that wake the
// alien robot they belong to ("target", "Enemy"), a volume the hero disarms ("Enemy2"), coin pick-ups
// ("cash"), and a creature whose health is a slider that scene events wear down (spiderDamage), which
// counts as a defeated enemy when it dies. Complete and Fail are entry points for the scene's own events.
#pragma once

#include "platform/scene.h"

namespace sky {

class GamePlayManager;

class DestinationPoint : public Behaviour {
  SKY_TYPE(DestinationPoint, Behaviour)

  Ref<GamePlayManager> gpm;
  Ref<GameObject> nextDestination;  // coin: the object whose sound plays on pick-up; spider: its health slider
  Ref<GameObject> objHide;          // spider: the object whose sound plays at its death
  bool oneTimeCheck = false;        // disarms every guarded kind of this point once one has fired
  bool completeTimeCheck = false;   // Complete acts once

  static constexpr int kCoinsMin = 23;      // a coin pick-up pays kCoinsMin..kCoinsMax inclusive
  static constexpr int kCoinsMax = 77;
  static constexpr float kCoinSeconds = 1;  // a taken coin is removed after this
  static constexpr float kSpiderHit = 10;   // slider value one spiderDamage takes
  static constexpr float kSpiderDeadAt = 5; // the spider dies when its slider is at or below this
  static constexpr float kSpiderSeconds = 3;

  void spiderDamage();
  void die();
  void destroyEnemy();
  void Complete();
  void Fail();
  void startFade() {}
  void lastScene() {}
  void level3DumpTruck() {}

  void start() override;
  void onTriggerEnter(Collider& other) override;

 private:
  void wakeRobot();
  void pickUpCoins();
};

}  // namespace sky
