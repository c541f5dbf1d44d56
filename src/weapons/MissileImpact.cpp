/*
 * Sweeps a sphere for colliders when the burst arrives, reduces them to their owning objects and
 * offers each owner to the damage helpers until one accepts.
 */
#include "weapons/MissileImpact.h"

#include "platform/physics.h"
#include "weapons/DamageByTag.h"

#include <unordered_set>

namespace sky {

void MissileImpact::OnBurst() {
  std::unordered_set<GameObject*> done;
  for (Collider* c : Physics::overlapSphere(transform().position(), radius)) {
    GameObject* o = &c->gameObject();
    // Colliders of one rigid body count as that body's object, so a car with five colliders is hit
    // once; a collider without a body stands for itself.
    if (Rigidbody* rb = c->attachedRigidbody()) o = &rb->gameObject();
    if (!done.insert(o).second || o->compareTag("Player")) continue;
    // The || stops at the first taker, so an object that is a car gets no enemy damage as well.
    bool hit = damage_by_tag::hitVehicle(*o, true) || damage_by_tag::hurtEnemy(*o, damage) ||
               (o->compareTag("Enemy2") && damage_by_tag::hurtKit(*o, damage, &gameObject()));
    if (hit) ++hits_;
  }
}

void MissileImpact::reflect(Reflector<MissileImpact>& r) {
  r.field("radius", &MissileImpact::radius);
  r.field("damage", &MissileImpact::damage);
  r.bind("OnBurst", &MissileImpact::OnBurst);
}
SKY_REGISTER(MissileImpact)

}  // namespace sky
