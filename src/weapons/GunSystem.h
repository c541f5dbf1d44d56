// A hit-scan gun aimed by a camera: the pointer (touch or mouse) fires, held down when `allowButtonHold`
// or one tap at a time otherwise; a tap fires `bulletsPerTap` rays `timeBetweenShots` apart from a
// magazine of `magazineSize`, R reloads in `reloadTime`. Each ray spreads by up to `spread` sideways and
// up, draws the tracer from the gun to where it lands and leaves an impact effect on brawlers, walls,
// grass and cars. It hurts nobody.
#pragma once

#include "platform/physics.h"
#include "platform/scene.h"

namespace sky {

class AudioSource;
class Camera;
class LineRenderer;

class GunSystem : public Behaviour {
  SKY_TYPE(GunSystem, Behaviour)

  // Scene data.
  int damage = 0;
  float timeBetweenShooting = 0.2f;  // seconds from a shot until the gun is ready again
  float spread = 0;
  float range = 100;                 // metres
  float reloadTime = 1.5f;           // seconds
  float timeBetweenShots = 0.05f;    // seconds between the shots of one tap
  int magazineSize = 10;
  int bulletsPerTap = 1;
  bool allowButtonHold = false;
  Ref<Camera> fpsCam;                // the aim
  Ref<GameObject> attackPoint;
  int whatIsEnemy = 0;  // layer mask
  Ref<LineRenderer> gunLine;         // the tracer
  Ref<AudioSource> gunAudio;
  TemplateRef gunExplosion;          // the impact effect

  static constexpr float kImpactLifetime = 3;

  void Shoot();
  void ResetShot();
  void ReloadFinished();

  int bulletsLeft() const { return bulletsLeft_; }
  bool reloading() const { return reloading_; }
  bool readyToShoot() const { return readyToShoot_; }
  const RaycastHit& rayHit() const { return rayHit_; }

  void awake() override;
  void update() override;

 private:
  int bulletsLeft_ = 0, bulletsShot_ = 0;
  bool shooting_ = false, readyToShoot_ = true, reloading_ = false;
  RaycastHit rayHit_;
};

}  // namespace sky
