/*
 * Ties a car or person to a TrafficSpawner and removes it once it is far from the player and out
 * of sight. start() picks a spawner and registers, update() tests distance first and visibility
 * second, and despawn() destroys the root. onDestroy() takes the object off the spawner's lists,
 * so the count also falls when something other than despawn() removed it.
 */
#include "platform/kits/traffic/traffic_member.h"

#include "platform/kits/traffic/traffic_spawner.h"
#include "platform/render_components.h"

namespace sky {

void TrafficMember::reflect(Reflector<TrafficMember>& r) {
  r.field("clearDistance", &TrafficMember::clearDistance);
  r.field("myRoot", &TrafficMember::myRoot);
  r.field("myBody", &TrafficMember::myBody);
  r.field("human", &TrafficMember::human);
  r.field("vehicle", &TrafficMember::vehicle);
  r.bind("despawn", &TrafficMember::despawn);
}
SKY_REGISTER(TrafficMember)

void TrafficMember::start() {
  if (!myRoot) myRoot = &gameObject();
  // The spawner that keeps traffic around a player (a scene may hold other fleets on the kit's spawner).
  TrafficSpawner* chosen = nullptr;
  // The first spawner found is kept unless it has no player and a later one has.
  for (TrafficSpawner* s : gameObject().world().findObjectsOfType<TrafficSpawner>())
    if (!chosen || (!chosen->player && s->player)) chosen = s;
  if (chosen) {
    spawner_ = chosen;
    chosen->addMember(*this);
  }
}

void TrafficMember::update() {
  TrafficSpawner* s = spawner_.get();
  GameObject* p = s && s->isActiveAndEnabled() ? s->player.get() : nullptr;
  if (gone_ || !p || clearDistance <= 0) return;
  const Vec3 at = transform().position();
  if (math::distance(at, p->transform().position()) <= clearDistance) return;
  bool seen = false;
  if (MeshRenderer* b = myBody.get())
    seen = TrafficSpawner::seenByCamera(b->worldBounds());
  else
    seen = TrafficSpawner::seenByCamera(at, 3);
  if (!seen) despawn();
}

void TrafficMember::despawn() {
  if (gone_) return;
  // Set before the hook runs, so a repeated call cannot run despawned() twice.
  gone_ = true;
  despawned();
  GameObject* root = myRoot ? myRoot.get() : &gameObject();
  gameObject().world().destroy(root);
}

void TrafficMember::onDestroy() {
  if (TrafficSpawner* s = spawner_.get()) s->removeMember(*this);
}

}  // namespace sky
