/*
 * Counts time for two independent triggers and fires through one shared routine. update() advances
 * both timers and picks the template; shoot() resets the timer it was given, plays the sound,
 * draws the muzzle line and spawns the shot. The line and sound are looked up once, in awake(), on
 * the start position's object.
 */
#include "weapons/PlayerShooting.h"

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/render_components.h"

namespace sky {

void PlayerShooting::reflect(Reflector<PlayerShooting>& r) {
  r.field("damagePerShot", &PlayerShooting::damagePerShot);
  r.field("timeBetweenBullets", &PlayerShooting::timeBetweenBullets);
  r.field("timeBetweenMissile", &PlayerShooting::timeBetweenMissile);
  r.field("range", &PlayerShooting::range);
  r.field("startPosition", &PlayerShooting::startPosition);
  r.field("cam", &PlayerShooting::cam);
  r.field("bullet", &PlayerShooting::bullet);
  r.field("missile", &PlayerShooting::missile);
  r.field("gunExplosion", &PlayerShooting::gunExplosion);
  r.bind("DisableEffects", &PlayerShooting::DisableEffects);
}
SKY_REGISTER(PlayerShooting)

void PlayerShooting::awake() {
  shootableMask_ = Layers::mask({"Shootable"});
  if (GameObject* at = startPosition.get()) {
    gunLine = at->getComponent<LineRenderer>();
    gunAudio = at->getComponent<AudioSource>();
  }
}

void PlayerShooting::update() {
  timer += Time::deltaTime();
  timer2 += Time::deltaTime();
  // Buttons can still be held while time stands still, and a timer may already be full, so the
  // time scale is checked as well.
  bool running = Time::timeScale() != 0;
  if (Input::getButton("Fire1") && timer >= timeBetweenBullets && running) shoot(bullet, timer);
  if (Input::getButton("Fire2") && timer2 >= timeBetweenMissile && running) shoot(missile, timer2);
  // With the defaults this is 0.15 * 0.2 = 0.03 seconds after a bullet.
  if (timer >= timeBetweenBullets * effectsDisplayTime) DisableEffects();
}

void PlayerShooting::shoot(const TemplateRef& shot, float& sinceLast) {
  // Starts again from zero instead of carrying the excess over: with frames of 0.04 s, an interval
  // of 0.15 s gives a shot every 0.16 s.
  sinceLast = 0;
  if (gunAudio) gunAudio->play();
  GameObject* at = startPosition ? startPosition.get() : &gameObject();
  const Transform& t = at->transform();
  if (LineRenderer* line = gunLine.get()) {
    line->setPositionCount(2);
    line->setPosition(0, t.position());
    line->setPosition(1, t.position() + t.forward() * kFlashLength);
    line->setEnabled(true);
  }
  // Without a template the sound and the flash still happen, but nothing is spawned.
  if (shot.empty()) return;
  if (GameObject* copy = Templates::spawn(shot, t.position(), t.rotation()))
    gameObject().world().destroy(copy, kShotLifetime);
}

void PlayerShooting::DisableEffects() {
  if (LineRenderer* line = gunLine.get()) line->setEnabled(false);
}

}  // namespace sky
