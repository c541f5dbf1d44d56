/*
 * Polls the pointer each frame and starts a burst when the gun is ready, not reloading and has
 * rounds left. Shoot fires one ray and schedules itself again while both the burst and the
 * magazine last. ResetShot and ReloadFinished are delayed calls that lift the two blocks,
 * readyToShoot_ and reloading_. All three are invoked by name, so the strings bound in reflect
 * must stay equal to those passed to invoke.
 */
#include "weapons/GunSystem.h"

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/render_components.h"
#include "weapons/DamageByTag.h"


namespace sky {

void GunSystem::reflect(Reflector<GunSystem>& r) {
  r.field("damage", &GunSystem::damage);
  r.field("timeBetweenShooting", &GunSystem::timeBetweenShooting);
  r.field("spread", &GunSystem::spread);
  r.field("range", &GunSystem::range);
  r.field("reloadTime", &GunSystem::reloadTime);
  r.field("timeBetweenShots", &GunSystem::timeBetweenShots);
  r.field("magazineSize", &GunSystem::magazineSize);
  r.field("bulletsPerTap", &GunSystem::bulletsPerTap);
  r.field("allowButtonHold", &GunSystem::allowButtonHold);
  r.field("fpsCam", &GunSystem::fpsCam);
  r.field("attackPoint", &GunSystem::attackPoint);
  r.field("whatIsEnemy", &GunSystem::whatIsEnemy);
  r.field("gunLine", &GunSystem::gunLine);
  r.field("gunAudio", &GunSystem::gunAudio);
  r.field("gunExplosion", &GunSystem::gunExplosion);
  r.bind("Shoot", &GunSystem::Shoot);
  r.bind("ResetShot", &GunSystem::ResetShot);
  r.bind("ReloadFinished", &GunSystem::ReloadFinished);
}
SKY_REGISTER(GunSystem)

void GunSystem::awake() {
  readyToShoot_ = true;
  bulletsLeft_ = magazineSize;
  if (gunLine) gunLine->setEnabled(false);
}

void GunSystem::update() {
  shooting_ = allowButtonHold ? Input::pointerHeld() : Input::getButtonDown("Pointer");
  Log::info(allowButtonHold ? "1" : "2");
  // R does nothing with a full magazine or during a reload, so pressing it again does not restart
  // the wait.
  if (Input::getKeyDown("R") && bulletsLeft_ < magazineSize && !reloading_) {
    reloading_ = true;
    invoke("ReloadFinished", reloadTime);
  }
  if (readyToShoot_ && shooting_ && !reloading_ && bulletsLeft_ > 0) {
    // bulletsShot_ holds the shots still to come in this burst. With bulletsPerTap 3 and 2 rounds
    // left, the first shot leaves 2 to come and 1 round, the second leaves 1 and 0, and the burst
    // ends there.
    bulletsShot_ = bulletsPerTap;
    Shoot();
  }
}

void GunSystem::Shoot() {
  readyToShoot_ = false;
  if (gunAudio) gunAudio->play();
  if (LineRenderer* line = gunLine.get()) {
    line->setPositionCount(2);
    line->setPosition(0, transform().position());
    line->setEnabled(true);
  }
  Log::info("3");
  const Transform& aim = fpsCam ? fpsCam->transform() : transform();
  // The offset is added to a unit vector, so it works as a slope: aiming along z with spread 0.1,
  // the far end at 100 m shifts by up to about 10 m on each axis.
  Vec3 direction = aim.forward() + Vec3(Random::range(-spread, spread), Random::range(-spread, spread), 0);
  // Assumes a miss until the raycast says otherwise. Adding the spread changes the vector's
  // length, so it is normalised before being scaled to the range.
  Vec3 end = aim.position() + math::normalize(direction) * range;
  // Emptied before each ray, so that rayHit() does not go on reporting an earlier shot's hit after
  // a miss.
  rayHit_ = RaycastHit{};
  if (Physics::raycast(aim.position(), direction, rayHit_, range)) {
    end = rayHit_.point;
    if (Collider* c = rayHit_.collider.get()) {
      Log::info(c->name());
      // The tags decide only whether an impact effect appears; on a "police" or "robot" object the
      // tracer still ends at the hit, without one.
      bool impact = damage_by_tag::tagIn(c->gameObject(), {"Enemy", "Grass", "grap", "Untagged", "Vehicle"});
      if (impact && !gunExplosion.empty())
        if (GameObject* fx = Templates::spawn(gunExplosion, rayHit_.point, c->transform().rotation()))
          gameObject().world().destroy(fx, kImpactLifetime);
    }
  }
  // The ray starts at the aim but the tracer at the gun, so this second point waits until the
  // landing place is known.
  if (LineRenderer* line = gunLine.get()) line->setPosition(1, end);
  --bulletsLeft_;
  --bulletsShot_;
  invoke("ResetShot", timeBetweenShooting);
  if (bulletsShot_ > 0 && bulletsLeft_ > 0) invoke("Shoot", timeBetweenShots);
}

void GunSystem::ResetShot() {
  readyToShoot_ = true;
  // The tracer has no timer of its own, so timeBetweenShooting also sets how long it stays visible
  // after a single shot.
  if (gunLine) gunLine->setEnabled(false);
}

void GunSystem::ReloadFinished() {
  bulletsLeft_ = magazineSize;
  reloading_ = false;
}

}  // namespace sky
