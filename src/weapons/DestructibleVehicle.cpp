/*
 * Counts light hits and turns the third, or a single heavy one, into one shared wreck sequence.
 * Both entry points test oneTimeCheck, which explosionSteps sets and nothing here clears, so a car
 * goes through the sequence and into the statistics once. Removal runs through a delayed call by
 * name, so the string given to invoke must match the one bound in reflect.
 */
#include "weapons/DestructibleVehicle.h"

#include "gameplay/GamePlayManager.h"
#include "platform/physics.h"
#include "platform/render_components.h"
#include "state/GameConstants.h"

namespace sky {

namespace {
constexpr Color kWreckTint{0.32f, 0.3f, 0.28f, 1};  // the burnt shell
}  // namespace

void DestructibleVehicle::reflect(Reflector<DestructibleVehicle>& r) {
  r.field("explosion", &DestructibleVehicle::explosion);
  r.field("fire", &DestructibleVehicle::fire);
  r.bind("explode", &DestructibleVehicle::explode);
  r.bind("explodeMissile", &DestructibleVehicle::explodeMissile);
  r.bind("destroyCar", &DestructibleVehicle::destroyCar);
}
SKY_REGISTER(DestructibleVehicle)

void DestructibleVehicle::explode() {
  // The first two hits raise the count from 0 to 1 to 2 and return; the third finds 2 and goes on
  // to the wreck.
  if (hitCount < 2) {
    ++hitCount;
    return;
  }
  if (oneTimeCheck) return;
  explosionSteps();
  gameObject().world().destroy(&gameObject(), kLightHitRemoveAfter);
  hitCount = 0;
}

void DestructibleVehicle::explodeMissile() {
  if (oneTimeCheck) return;
  explosionSteps();
}

void DestructibleVehicle::explosionSteps() {
  oneTimeCheck = true;
  Transform& t = transform();
  if (auto* body = gameObject().getComponent<Rigidbody>()) {
    // Physics forces do not move a kinematic body, so it has to be released before the push.
    body->isKinematic = false;
    body->addExplosionForce(kExplosionForce, t.position(), kExplosionRadius);
  }
  if (!explosion.empty())
    if (GameObject* blast = Templates::spawn(explosion, t.position(), t.rotation()))
      gameObject().world().destroy(blast, kExplosionLifetime);
  if (fire) fire->setActive(true);
  if (MeshRenderer* body = myBody.get()) body->tint = kWreckTint;
  invoke("destroyCar", kRemoveAfter);
  // Raised before handleStars runs, so that call already finds this death counted.
  ++GameConstants::civilianDeadCount;
  if (auto* gpm = gameObject().world().findObjectOfType<GamePlayManager>()) {
    gpm->isSet = false;
    gpm->handleStars();
  }
  ++GameConstants::carDestructionCount;
}

void DestructibleVehicle::destroyCar() { gameObject().world().destroy(&gameObject()); }

}  // namespace sky
