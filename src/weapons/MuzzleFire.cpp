/*
 * Runs an endless cycle of two delayed calls: showMuzzleFire fires if it may and schedules
 * hideMuzzleFire, which only schedules the next show. The cycle keeps turning while shouldShow is
 * false, so allowing fire takes effect at the next show without a restart. A shot turns the aim,
 * casts one ray, and uses its result for the damage, the push, the hit effect and the end of the
 * tracer. The calls are found by name, so the strings in reflect and invoke must agree.
 */
#include "weapons/MuzzleFire.h"

#include "gameplay/GamePlayManager.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render_components.h"
#include "weapons/DamageByTag.h"

namespace sky {

void MuzzleFire::reflect(Reflector<MuzzleFire>& r) {
  r.field("gpm", &MuzzleFire::gpm);
  r.field("muzzleFire", &MuzzleFire::muzzleFire);
  r.field("interval", &MuzzleFire::interval);
  r.field("shouldShow", &MuzzleFire::shouldShow);
  reflectDamage(r, "gunDamage", &MuzzleFire::gunDamage);
  r.field("fireRate", &MuzzleFire::fireRate);
  r.field("weaponRange", &MuzzleFire::weaponRange);
  r.field("hitForce", &MuzzleFire::hitForce);
  r.field("gunEnd", &MuzzleFire::gunEnd);
  r.field("fpsCam", &MuzzleFire::fpsCam);
  r.field("gunAudio", &MuzzleFire::gunAudio);
  r.field("laserLine", &MuzzleFire::laserLine);
  r.field("sineObj", &MuzzleFire::sineObj);
  r.field("hitEffect", &MuzzleFire::hitEffect);
  r.bind("showMuzzleFire", &MuzzleFire::showMuzzleFire);
  r.bind("hideMuzzleFire", &MuzzleFire::hideMuzzleFire);
}
SKY_REGISTER(MuzzleFire)

void MuzzleFire::start() {
  if (!gpm) gpm = gameObject().world().findObjectOfType<GamePlayManager>(true);
  if (laserLine) laserLine->setEnabled(false);
  // Starts the cycle and must run once only: each further call from outside would add another
  // chain of delayed calls.
  showMuzzleFire();
}

void MuzzleFire::showMuzzleFire() {
  // Shows come two half cycles apart. With interval 0.1 that is 0.2 s, so a fireRate of 0.25 lets
  // only every second one shoot; with interval 0.5 they are 1 s apart and the limit does not bite.
  if (shouldShow && Time::time() > nextFire) {
    nextFire = Time::time() + fireRate;
    shoot();
  }
  invoke("hideMuzzleFire", halfCycle());
}

void MuzzleFire::hideMuzzleFire() { invoke("showMuzzleFire", halfCycle()); }

float MuzzleFire::halfCycle() {
  if (interval < kMinInterval) {
    Log::warning(gameObject().path() + ": MuzzleFire interval " + std::to_string(interval) + " s is below " +
                 std::to_string(kMinInterval) + " s; using that");
    // The corrected value is stored, so the warning appears once rather than in every half cycle.
    interval = kMinInterval;
  }
  return interval;
}

void MuzzleFire::shoot() {
  ++shots_;
  if (gunAudio) gunAudio->play();
  if (laserLine) {
    laserLine->setEnabled(true);
    // The routine holds its own Ref and tests it, because the line may be gone by the time the
    // tracer is due to vanish.
    Ref<LineRenderer> line = laserLine;
    startRoutine(routineSequence({{kShotDuration, [line] {
                                     if (line) line->setEnabled(false);
                                   }}}));
  }
  Transform* aim = fpsCam ? &fpsCam->transform() : &transform();
  GamePlayManager* g = gpm.get();
  // The aim goes to the player's first child. With no manager, player or child, the shot follows
  // the direction the aim already has.
  if (g && g->player && g->player->transform().childCount() > 0)
    aim->lookAt(*g->player->transform().child(0));
  Vec3 origin = aim->position(), forward = aim->forward();
  // The tracer runs to full range unless the ray hits something nearer.
  Vec3 end = origin + forward * weaponRange;
  RaycastHit hit;
  if (Physics::raycast(origin, forward, hit, weaponRange)) {
    end = hit.point;
    if (GameObject* o = hit.gameObject.get()) {
      // The hero loses the fixed kHeroDamage, not the amount in gunDamage.
      if (o->compareTag("Player")) damage_by_tag::hurtKit(*o, kHeroDamage, &gameObject());
    }
    // The surface normal points out of the body, so its negative pushes the body away from the
    // shooter's side.
    if (Rigidbody* body = hit.rigidbody.get()) body->addForce(-hit.normal * hitForce);
    showHit(hit.point);
  }
  if (laserLine) {
    laserLine->setPositionCount(2);
    laserLine->setPosition(0, gunEnd ? gunEnd->transform().position() : transform().position());
    laserLine->setPosition(1, end);
  }
}

void MuzzleFire::showHit(const Vec3& at) {
  if (hitEffect.empty()) return;
  // One copy is kept and replayed; a new one is spawned on the first hit, or when the old copy no
  // longer exists.
  if (GameObject* fx = hit_.get()) {
    // Moved before playing, so the new sparks start at this hit and not at the previous one.
    fx->transform().setPosition(at);
    for (ParticleSystem* p : fx->getComponentsInChildren<ParticleSystem>()) p->play();
    for (AudioSource* s : fx->getComponentsInChildren<AudioSource>()) s->play();
    return;
  }
  hit_ = Templates::spawn(hitEffect, at, math::identity());  // plays on its own the first time
}

void MuzzleFire::onDestroy() {
  // The sparks of the last shot play out, then go with the gun.
  if (GameObject* fx = hit_.get()) gameObject().world().destroy(fx, kHitEffectLifetime);
}

}  // namespace sky
