/*
 * Tracks one tagged target at a time and fires at it. Each update looks the target up, lets go of
 * one that left reach or changed, turns the aim by a limited step and shoots when both delay and
 * tolerance are met. The target's alarm, tracked_ and trackedFor_ are reset together in release,
 * which also runs on disable.
 */
#include "weapons/AirDefence.h"

#include "platform/kits/helicopter/weapons.h"

namespace sky {

namespace {
WeaponAlarm* alarmOf(GameObject* o) { return o ? o->getComponentInChildren<WeaponAlarm>() : nullptr; }
}  // namespace

void AirDefence::release() {
  if (WeaponAlarm* a = alarmOf(tracked_.get())) a->setAimedAt(gameObject(), false);
  tracked_ = nullptr;
  trackedFor_ = 0;
}

void AirDefence::onDisable() { release(); }

void AirDefence::update() {
  GameObject* t = targetTag.empty() ? nullptr : gameObject().world().findWithTag(targetTag);
  const Vec3 site = transform().position();
  bool inReach = t && math::distance(t->transform().position(), site) <= range &&
                 t->transform().position().y - site.y >= minHeight;
  // A change of target also releases, so the old alarm goes off and the first-shot delay starts
  // again from 0.
  if (!inReach || t != tracked_.get()) release();
  if (!inReach) return;
  if (!tracked_) {
    tracked_ = t;
    if (WeaponAlarm* a = alarmOf(t)) a->setAimedAt(gameObject(), true);
  }
  trackedFor_ += Time::deltaTime();

  Transform& aim = turret ? turret->transform() : transform();
  Vec3 to = t->transform().position() - aim.position();
  if (math::sqrLength(to) < 1e-4f) return;
  Quat want = math::lookRotation(math::normalize(to), math::up());
  // At the default 60 degrees a second, a quarter turn takes 1.5 seconds, which counts towards the
  // 2.5 seconds of firstShotDelay.
  aim.setRotation(math::rotateTowards(aim.rotation(), want, turnRate * Time::deltaTime()));
  if (trackedFor_ >= firstShotDelay && math::angle(aim.forward(), to) <= aimTolerance)
    if (Launcher* l = launcher.get()) l->shoot();
}

void AirDefence::reflect(Reflector<AirDefence>& r) {
  r.field("targetTag", &AirDefence::targetTag);
  r.field("range", &AirDefence::range);
  r.field("minHeight", &AirDefence::minHeight);
  r.field("turret", &AirDefence::turret);
  r.field("launcher", &AirDefence::launcher);
  r.field("turnRate", &AirDefence::turnRate);
  r.field("aimTolerance", &AirDefence::aimTolerance);
  r.field("firstShotDelay", &AirDefence::firstShotDelay);
}
SKY_REGISTER(AirDefence)

}  // namespace sky
