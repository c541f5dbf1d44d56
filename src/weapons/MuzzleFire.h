// The gun of a gunman or police officer. Every `interval` seconds the cycle alternates between its show
// half, which fires when the owner allows it (`shouldShow`) and `fireRate` has passed, and its hide half.
// A shot turns the aim (`fpsCam`) at the hero's body, flashes the tracer from the muzzle for 0.07 s with
// the gun sound, hurts the hero by 7 if the ray finds him and pushes whatever body it hits.
#pragma once

#include "platform/kits/character/damage.h"
#include "platform/scene.h"

namespace sky {

class AudioSource;
class GamePlayManager;
class LineRenderer;

class MuzzleFire : public Behaviour {
  SKY_TYPE(MuzzleFire, Behaviour)

  // Scene data, in declaration order.
  Ref<GamePlayManager> gpm;     // found when the scene starts
  Ref<GameObject> muzzleFire;
  float interval = 0.5f;        // seconds per half of the cycle
  bool shouldShow = false;      // firing allowed; the owning gunman sets it
  Damage gunDamage;
  float fireRate = 0.25f;       // seconds at least between two shots
  float weaponRange = 50;       // metres
  float hitForce = 100;
  Ref<GameObject> gunEnd;       // the muzzle, where the tracer starts
  Ref<GameObject> fpsCam;       // the aiming origin, turned towards the hero
  Ref<AudioSource> gunAudio;
  Ref<LineRenderer> laserLine;  // the tracer, two points
  Ref<GameObject> sineObj;
  TemplateRef hitEffect;        // shown where the tracer lands (sparks and the sound of the hit)

  static constexpr int kHeroDamage = 7;
  static constexpr float kShotDuration = 0.07f;  // seconds the tracer shows
  static constexpr float kHitEffectLifetime = 1;
  // A shorter half cycle (0 or negative in scene data) would re-arm within one frame without end.
  static constexpr float kMinInterval = 0.02f;

  void showMuzzleFire();
  void hideMuzzleFire();

  // Shots fired so far (tests, the runner's dump).
  int shotCount() const { return shots_; }

  void start() override;
  void onDestroy() override;

 private:
  void shoot();
  void showHit(const Vec3& at);
  float halfCycle();

  // One copy of the hit effect per gun, moved to each hit and played again: a shot comes at most every
  // 2 x kMinInterval and the sparks last 0.15 s, and a copy made and removed per shot made the world sweep
  // its object lists for every shot of every gunman.
  Ref<GameObject> hit_;

  float nextFire = 0;
  Vec3 pos{0};
  int shots_ = 0;
};

}  // namespace sky
