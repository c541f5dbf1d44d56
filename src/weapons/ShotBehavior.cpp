/*
 * Flies a shot forward each frame and ends it at the first trigger contact whose tag it knows.
 * hit() filters the tag, applies damage, leaves the matching effect behind and destroys the shot.
 * The effects are separate objects with their own removal times, so they outlast it.
 */
#include "weapons/ShotBehavior.h"

#include "gameplay/GamePlayManager.h"
#include "platform/physics.h"
#include "weapons/DamageByTag.h"

namespace sky {

void ShotBehavior::reflect(Reflector<ShotBehavior>& r) {
  r.field("laserSpeed", &ShotBehavior::laserSpeed);
  r.field("isMissile", &ShotBehavior::isMissile);
  r.field("explosion", &ShotBehavior::explosion);
  r.field("hitEffect", &ShotBehavior::hitEffect);
  r.field("gpm", &ShotBehavior::gpm);
  reflectDamage(r, "damage", &ShotBehavior::damage);
}
SKY_REGISTER(ShotBehavior)

void ShotBehavior::awake() {
  if (!gpm) gpm = gameObject().world().findObjectOfType<GamePlayManager>(true);
}

void ShotBehavior::update() { transform().translate(transform().forward() * laserSpeed * Time::deltaTime(), Space::World); }

void ShotBehavior::onTriggerEnter(Collider& other) { hit(other.gameObject()); }

bool ShotBehavior::hit(GameObject& other) {
  // Several contacts can arrive before a requested destruction takes effect; this lets just the
  // first accepted one count.
  if (gameObject().destroyRequested()) return false;
  if (!damage_by_tag::tagIn(other, {"Untagged", "Vehicle", "grap", "Grass", "police", "Enemy", "Enemy2", "Player",
                                     "robot"}))
    return false;
  const std::string& tag = other.tag();
  // Listed tags without a branch here, such as "grap" or "robot", take no damage but still use up
  // the shot.
  if (tag == "Vehicle") damage_by_tag::hitVehicle(other, isMissile);
  else if (tag == "Enemy" || tag == "police") damage_by_tag::hurtEnemy(other, kEnemyDamage);
  else if (tag == "Enemy2") damage_by_tag::hurtKit(other, kKitEnemyDamage, &gameObject());
  else if (tag == "Player") damage_by_tag::hurtKit(other, kHeroDamage, &gameObject());
  // A missile leaves only the explosion and a laser only the hit effect; an empty template leaves
  // nothing.
  if (isMissile && !explosion.empty())
    if (GameObject* blast = Templates::spawn(explosion, transform().position(), transform().rotation()))
      gameObject().world().destroy(blast, kExplosionLifetime);
  if (!isMissile && !hitEffect.empty())
    if (GameObject* fx = Templates::spawn(hitEffect, transform().position(), transform().rotation()))
      gameObject().world().destroy(fx, kHitEffectLifetime);
  // No delay is given here, unlike for the effects, and the request is also what the check at the
  // top of this method looks for.
  gameObject().world().destroy(&gameObject());
  return true;
}

}  // namespace sky
