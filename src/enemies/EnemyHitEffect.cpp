/*
 * Turns the kit's default hit into a fixed loss of health, reading only the damage type from the
 * hit. isBrawler is tested first, so it wins when both flags are set. An object without the
 * component its branch looks for takes nothing.
 */
#include "enemies/EnemyHitEffect.h"

#include "enemies/EnemyBrawler.h"
#include "enemies/RobotController.h"
#include "platform/kits/character/health_controller.h"

namespace sky {

namespace {
constexpr int kBrawlerHit = 20, kBrawlerKick = 25;
constexpr float kPublicHit = 25;
constexpr int kRobotHit = 20;
}  // namespace

void EnemyHitEffect::reflect(Reflector<EnemyHitEffect>& r) {
  r.field("isBrawler", &EnemyHitEffect::isBrawler);
  r.field("isPublic", &EnemyHitEffect::isPublic);
}
SKY_REGISTER(EnemyHitEffect)

void EnemyHitEffect::onDefaultEffect(const sky::Damage& hit) {
  if (isBrawler) {
    auto* brawler = gameObject().getComponent<EnemyBrawler>();
    if (!brawler || brawler->downCheck) return;
    if (hit.damageType == "big") brawler->kickDamage(kBrawlerKick);
    else brawler->Damage(kBrawlerHit);
  } else if (isPublic) {
    // changeHealth adds a signed amount, hence the minus.
    if (auto* health = gameObject().getComponent<HealthController>()) health->changeHealth(-kPublicHit);
  } else if (auto* robot = gameObject().getComponent<RobotController>()) {
    robot->Damage(kRobotHit);
  }
}

}  // namespace sky
