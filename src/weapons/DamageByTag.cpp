/*
 * Carries a hit from a weapon to the component that can take it. The lookups climb from the struck
 * object to its parents, so a hit on a child part still reaches its owner. The hurt and hit
 * functions return whether a receiver was found, which lets a caller chain them with || until one
 * accepts. Nothing is stored between calls.
 */
#include "weapons/DamageByTag.h"

#include "enemies/EnemyAI.h"
#include "enemies/EnemyBrawler.h"
#include "enemies/RobotController.h"
#include "platform/kits/character/health_controller.h"
#include "weapons/DestructibleVehicle.h"

namespace sky::damage_by_tag {

bool tagIn(const GameObject& o, std::initializer_list<std::string_view> tags) {
  for (std::string_view t : tags)
    if (o.tag() == t) return true;
  return false;
}

HealthController* kitHealth(GameObject& o) { return o.getComponentInParent<HealthController>(); }

DestructibleVehicle* vehicle(GameObject& o) { return o.getComponentInParent<DestructibleVehicle>(); }

bool hurtKit(GameObject& o, int amount, GameObject* from) {
  HealthController* health = kitHealth(o);
  if (!health) return false;
  Damage d(amount, {}, from);
  // The hit is placed where its dealer stands, or at the struck object itself when `from` is null.
  d.hitPosition = from ? from->transform().position() : o.transform().position();
  health->takeDamage(d);
  return true;
}

namespace {
template <class Enemy>
bool hurt(GameObject& o, int amount) {
  Enemy* e = o.getComponentInParent<Enemy>();
  if (!e) return false;
  e->Damage(amount);
  return true;
}
}  // namespace

bool hurtEnemy(GameObject& o, int amount) {
  // The tag alone settles the type: an object tagged "police" without an EnemyAI gives false and
  // is not tried as a robot.
  if (o.compareTag("Enemy")) return hurt<EnemyBrawler>(o, amount);
  if (o.compareTag("police")) return hurt<EnemyAI>(o, amount);
  if (o.compareTag("robot")) return hurt<RobotController>(o, amount);
  return false;
}

void particleHit(GameObject& target, GameObject& effect) {
  Ref<GameObject> from = &effect;
  std::vector<Component*> listeners;
  // Listeners are gathered before the first is called, because a handler may change the component
  // list being walked.
  for (const auto& c : target.components())
    if (c->isActiveAndEnabled()) listeners.push_back(c.get());
  for (Component* c : listeners)
    if (from) c->onParticleCollision(effect);
}

bool hitVehicle(GameObject& o, bool heavy) {
  DestructibleVehicle* car = vehicle(o);
  if (!car) return false;
  if (heavy) car->explodeMissile();
  else car->explode();
  return true;
}

}  // namespace sky::damage_by_tag
