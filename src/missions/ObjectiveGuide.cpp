/*
 * Walks the object tree below its own transform on a timer, picks the closest object that passes
 * the standing test and makes it the target of the arrow's MyLookAt. update() counts the wait down
 * and calls guide(), which measures from the arrow's position, not from the hero's. When no enemy
 * stands, the arrow keeps the target and visibility it had.
 */
#include "missions/ObjectiveGuide.h"

#include "enemies/EnemyAI.h"
#include "enemies/EnemyBrawler.h"
#include "enemies/RobotController.h"
#include "gameplay/GamePlayManager.h"
#include "platform/kits/character/health_controller.h"
#include "weapons/MyLookAt.h"

#include <limits>

namespace sky {

void ObjectiveGuide::reflect(Reflector<ObjectiveGuide>& r) {
  r.field("gpm", &ObjectiveGuide::gpm);
  r.field("interval", &ObjectiveGuide::interval);
  r.bind("guide", &ObjectiveGuide::guide);
}
SKY_REGISTER(ObjectiveGuide)

namespace {

// Alive and still to be beaten: a brawler, gunman or robot not dead, or a kit character of the level's
// enemies ("Enemy2") with health left.
bool standing(const GameObject& o) {
  if (!o.activeInHierarchy() || o.destroyRequested()) return false;
  // The first of these components found decides alone: a dead brawler is not standing, whatever
  // else it carries.
  if (auto* b = o.getComponent<EnemyBrawler>()) return !b->isDead;
  if (auto* g = o.getComponent<EnemyAI>()) return !g->isDead;
  if (auto* r = o.getComponent<RobotController>()) return !r->isDead;
  if (o.compareTag("Enemy2"))
    if (auto* h = o.getComponent<HealthController>()) return !h->isDead();
  return false;
}

// Depth-first search; best and bestDistance are passed by reference, so every branch competes with
// the nearest enemy found so far. On equal distances the one met first stays.
void collect(const Transform& t, const Vec3& from, GameObject*& best, float& bestDistance) {
  for (size_t i = 0; i < t.childCount(); ++i) {
    GameObject& c = t.child(i)->gameObject();
    if (standing(c)) {
      const float d = math::distance(from, c.transform().position());
      if (d < bestDistance) {
        bestDistance = d;
        best = &c;
      }
      continue;  // an enemy's own parts are not enemies
    }
    collect(c.transform(), from, best, bestDistance);
  }
}

}  // namespace

GameObject* ObjectiveGuide::nearestEnemy(const Vec3& from) const {
  GameObject* best = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  collect(transform(), from, best, bestDistance);
  return best;
}

void ObjectiveGuide::start() {
  if (!gpm) gpm = World::current().findObjectOfType<GamePlayManager>(true);
}

void ObjectiveGuide::update() {
  // wait_ starts at 0, so the first update already looks.
  wait_ -= Time::deltaTime();
  if (wait_ > 0) return;
  wait_ = interval;
  guide();
}

void ObjectiveGuide::guide() {
  if (!gpm || !gpm->arrow) return;
  GameObject& arrow = *gpm->arrow;
  auto* look = arrow.getComponent<MyLookAt>();
  if (!look) return;
  const Vec3 from = arrow.transform().position();
  GameObject* enemy = nearestEnemy(from);
  if (!enemy) return;
  look->target = enemy;
  // Within the hiding distance the arrow's visibility is left alone, as showing it there would
  // undo its own hiding.
  if (math::distance(from, enemy->transform().position()) > MyLookAt::kHideDistance) arrow.setActive(true);
}

}  // namespace sky
