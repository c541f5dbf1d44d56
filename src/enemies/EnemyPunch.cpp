/*
 * Passes a blow to the hero's HealthController when a volume tagged "punch" meets the "Player"
 * tag. attackCheck closes the volume at the first accepted contact, and the delayed reset opens it
 * again after waitTime. The particle and the rest follow even when the hero has no
 * HealthController.
 */
#include "enemies/EnemyPunch.h"

#include "enemies/EnemyBrawler.h"
#include "platform/kits/character/health_controller.h"
#include "platform/physics.h"

namespace sky {

namespace {
constexpr float kEffectLifetime = 2;  // seconds a hit effect stays
}

void EnemyPunch::reflect(Reflector<EnemyPunch>& r) {
  r.field("hitParticle", &EnemyPunch::hitParticle);
  reflectDamage(r, "damage", &EnemyPunch::damage);
  r.field("waitTime", &EnemyPunch::waitTime);
  r.field("attackCheck", &EnemyPunch::attackCheck);
  r.bind("reset", &EnemyPunch::reset);
}
SKY_REGISTER(EnemyPunch)

void EnemyPunch::reset() { attackCheck = false; }

void EnemyPunch::onTriggerEnter(Collider& other) {
  if (!gameObject().compareTag("punch") || !other.gameObject().compareTag("Player") || attackCheck) return;
  attackCheck = true;
  if (auto* hero = other.gameObject().getComponent<HealthController>()) {
    sky::Damage d = damage;
    auto* owner = gameObject().getComponentInParent<EnemyBrawler>();
    // The brawler is named as the sender, not this hit volume, which stands in only when no
    // brawler is above it.
    d.sender = owner ? &owner->gameObject() : &gameObject();
    d.hitPosition = transform().position();
    hero->takeDamage(d);
  }
  if (!hitParticle.empty())
    if (GameObject* fx = Templates::spawn(hitParticle, transform().position(), transform().rotation()))
      gameObject().world().destroy(fx, kEffectLifetime);
  invoke("reset", waitTime);
}

}  // namespace sky
