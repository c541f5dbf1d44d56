#include "weapons/DestructibleVehicle.h"

#include "gameplay/GamePlayManager.h"
#include "platform/physics.h"
#include "platform/render_components.h"
#include "state/GameConstants.h"

namespace sky {

void DestructibleVehicle::reflect(Reflector<DestructibleVehicle>& r) {
  r.field("clearDistance", &DestructibleVehicle::clearDistance);
  r.field("myRoot", &DestructibleVehicle::myRoot);
  r.field("myBody", &DestructibleVehicle::myBody);
  r.field("explosion", &DestructibleVehicle::explosion);
  r.field("fire", &DestructibleVehicle::fire);
  r.field("human", &DestructibleVehicle::human);
  r.field("vehicle", &DestructibleVehicle::vehicle);
  r.bind("explode", &DestructibleVehicle::explode);
  r.bind("explodeMissile", &DestructibleVehicle::explodeMissile);
  r.bind("destroyCar", &DestructibleVehicle::destroyCar);
}
SKY_REGISTER(DestructibleVehicle)

DestructibleVehicle::TrafficHooks& DestructibleVehicle::traffic() {
  static TrafficHooks hooks;
  return hooks;
}

void DestructibleVehicle::explode() {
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
    body->isKinematic = false;
    body->addExplosionForce(kExplosionForce, t.position(), kExplosionRadius);
  }
  if (!explosion.empty())
    if (GameObject* blast = Templates::spawn(explosion, t.position(), t.rotation()))
      gameObject().world().destroy(blast, kExplosionLifetime);
  if (fire) fire->setActive(true);
  invoke("destroyCar", kRemoveAfter);
  ++GameConstants::civilianDeadCount;
  if (auto* gpm = gameObject().world().findObjectOfType<GamePlayManager>()) {
    gpm->isSet = false;
    gpm->handleStars();
  }
  ++GameConstants::carDestructionCount;
}

void DestructibleVehicle::destroyCar() {
  if (gameObject().destroyRequested()) return;
  gameObject().world().destroy(&gameObject());
  if (vehicle && traffic().carRemoved) traffic().carRemoved();
}

bool DestructibleVehicle::seenByACamera() const {
  const MeshRenderer* body = myBody.get();
  if (!body) return false;
  Bounds b = body->worldBounds();
  for (Camera* cam : gameObject().world().findObjectsOfType<Camera>()) {
    // Inside the view cone with a margin of the body's size: seen (no occlusion test).
    Vec3 to = b.center - cam->transform().position();
    float dist = math::length(to);
    if (dist > cam->farClipPlane + math::length(b.extents)) continue;
    if (dist <= math::length(b.extents)) return true;
    float cosView = math::dot(to / dist, cam->transform().forward());
    float halfAngle = cam->fieldOfView * 0.5f * 1.8f * math::kDeg2Rad;  // wide screens see more sideways
    if (cosView >= std::cos(std::min(halfAngle, math::kPi * 0.5f))) return true;
  }
  return false;
}

void DestructibleVehicle::update() {
  const TrafficHooks& kit = traffic();
  if (!kit.player || oneTimeCheck) return;
  GameObject* player = kit.player();
  if (!player) return;
  if (math::distance(transform().position(), player->transform().position()) <= clearDistance) return;
  if (seenByACamera()) return;
  GameObject* root = myRoot ? myRoot.get() : &gameObject();
  if (root->destroyRequested()) return;
  gameObject().world().destroy(root);
  if (human && kit.humanRemoved) kit.humanRemoved();
  if (vehicle && kit.carRemoved) kit.carRemoved();
}

}  // namespace sky
