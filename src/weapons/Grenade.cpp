/*
 * Counts down by frame time and bursts when the count runs out; explode is also bound by name, so
 * it can be triggered earlier. explode sets hasExploded, which keeps update from bursting again
 * while the grenade awaits removal. The effect is spawned as a separate object with its own
 * lifetime.
 */
#include "weapons/Grenade.h"

#include "platform/physics.h"

#include <algorithm>

namespace sky {

void Grenade::reflect(Reflector<Grenade>& r) {
  r.field("delayTime", &Grenade::delayTime);
  r.field("explosionEffect", &Grenade::explosionEffect);
  r.field("blastRadius", &Grenade::blastRadius);
  r.field("blastForce", &Grenade::blastForce);
  r.bind("explode", &Grenade::explode);
}
SKY_REGISTER(Grenade)

void Grenade::awake() { countdown = delayTime; }

void Grenade::update() {
  countdown -= Time::deltaTime();
  // With delayTime 3 and frames of 0.5 s, the sixth update brings the countdown to 0 and bursts.
  if (countdown <= 0 && !hasExploded) {
    explode();
    hasExploded = true;
  }
}

void Grenade::explode() {
  hasExploded = true;
  World& w = gameObject().world();
  Vec3 at = transform().position();
  if (!explosionEffect.empty())
    if (GameObject* fx = Templates::spawn(explosionEffect, at, transform().rotation())) w.destroy(fx, kEffectLifetime);
  // A body with several colliders in reach is thrown once.
  std::vector<Rigidbody*> thrown;
  for (Collider* c : Physics::overlapSphere(at, blastRadius)) {
    Rigidbody* body = c->attachedRigidbody();
    // Colliders without a rigid body, such as plain scenery, have nothing to throw.
    if (!body || std::find(thrown.begin(), thrown.end(), body) != thrown.end()) continue;
    if (body->gameObject().transform().isChildOf(transform())) continue;  // the grenade's own body
    thrown.push_back(body);
    // A kinematic body ignores forces, so the flag is cleared before the push; nothing here sets
    // it again.
    body->isKinematic = false;
    body->addExplosionForce(blastForce, at, blastRadius);
  }
  w.destroy(&gameObject());
}

}  // namespace sky
