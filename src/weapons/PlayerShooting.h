// A two-button launcher: while "Fire1" is held it spawns a `bullet` every `timeBetweenBullets`, while
// "Fire2" is held a `missile` every `timeBetweenMissile`, both at `startPosition` and removed after 10 s
// (their flight and hits are their own behaviours). A paused game fires nothing. Each shot flashes the
// muzzle line for a moment with the gun sound.
#pragma once

#include "platform/scene.h"

namespace sky {

class AudioSource;
class LineRenderer;

class PlayerShooting : public Behaviour {
  SKY_TYPE(PlayerShooting, Behaviour)

  int damagePerShot = 20;
  float timeBetweenBullets = 0.15f;
  float timeBetweenMissile = 0.15f;
  float range = 100;
  Ref<GameObject> startPosition;  // where shots appear; carries the muzzle line and the gun sound
  Ref<GameObject> cam;
  TemplateRef bullet;
  TemplateRef missile;
  TemplateRef gunExplosion;

  static constexpr float kShotLifetime = 10;
  static constexpr float kFlashLength = 1.5f;  // metres of the muzzle line

  // Hides the muzzle line.
  void DisableEffects();

  uint32_t shootableMask() const { return shootableMask_; }

  void awake() override;
  void update() override;

 private:
  void shoot(const TemplateRef& shot, float& sinceLast);

  float timer = 0, timer2 = 0;
  uint32_t shootableMask_ = 0;
  Ref<LineRenderer> gunLine;
  Ref<AudioSource> gunAudio;
  float effectsDisplayTime = 0.2f;
};

}  // namespace sky
