// A point of a story level or of the city whose kind is the tag of its own object: a car to batter until
// it blows up ("Vehicle"), a route point that finishes levels 1 and 10 ("ways"), the pick-up ("next") and
// the hospital ("end") of an injured-civilian rescue, a health pick-up ("health"), the doors of the
// costume ("shirt") and power ("power") shops, and a debugging marker ("Particle"). Every kind but the
// pick-up and the two doors is a target: it turns the objective arrow towards itself when it starts.
#pragma once

#include "platform/scene.h"

namespace sky {

class GamePlayManager;
class Text;

class ObjectivePosition : public Behaviour {
  SKY_TYPE(ObjectivePosition, Behaviour)

  Ref<GameObject> explosion;  // car: the blast; rescue pick-up: shown on pick-up; shop doors: the question
  Ref<GamePlayManager> gpm;
  Ref<Text> dialogTxt;        // the shop question's text
  int hitCount = 0;           // car: hits so far; rescue points: the index into gpm.injuredCivilian
  bool oneTimeCheck = false;  // the rescue points fire once

  static constexpr int kHitsBeforeBlast = 5;      // the sixth counted hit sets the car off
  static constexpr float kCarSeconds = 5;         // a blown-up car disappears this long after
  static constexpr float kHealthBackSeconds = 30; // a taken health pick-up comes back after this
  static constexpr float kPickUpSeconds = 0.1f;   // the rescue pick-up removes itself after this
  static constexpr float kDropOffSeconds = 0.4f;  // and the hospital point after this

  void destroyCar();
  void showDialog();
  void showDialog2();
  void showCostumeShop();
  void showPowerShop();
  void showHealth();

  void start() override;
  void onCollisionEnter(const Collision& collision) override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  void carHit();
  void openShop(size_t page);
};

}  // namespace sky
