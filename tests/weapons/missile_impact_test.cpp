// The tank's and the helicopter's missiles from their templates: a burst wrecks a car in the blast
// once, hurts an enemy by its tag, and spares the hero.
#include "weapon_world.h"

#include "platform/kits/character/health_controller.h"
#include "platform/kits/helicopter/weapons.h"
#include "weapons/MissileImpact.h"

namespace sky::test {
namespace {

class MissileImpactTest : public WeaponWorld {};

TEST_F(MissileImpactTest, ABurstWrecksTheCarItHitsOnceAndSparesTheHero) {
  for (const char* missile : {"TankMissile", "HeliRocket"}) {
    SCOPED_TRACE(missile);
    w.clear();
    GameConstants::resetToAppStart();
    manager();
    DestructibleVehicle* v = car({0, 0, 30});
    ASSERT_NE(v, nullptr);
    GameObject* hero = make("Hero", {3, 0, 26});
    hero->setTag("Player");
    hero->addComponent<BoxCollider>()->size = {0.6f, 1.8f, 0.6f};
    hero->addComponent<Rigidbody>()->isKinematic = true;
    auto* health = hero->addComponent<HealthController>();
    steps(1);
    GameObject* m = spawn(missile, {0, 1, 0});
    ASSERT_NE(m, nullptr);
    auto* impact = m->getComponent<MissileImpact>();
    ASSERT_NE(impact, nullptr);
    steps(60);  // flies into the car and bursts there
    EXPECT_TRUE(v->wrecked());
    EXPECT_EQ(GameConstants::carDestructionCount, 1);
    EXPECT_EQ(GameConstants::civilianDeadCount, 1);
    EXPECT_EQ(health->getCurrentHealth(), health->getMaxHealth());  // 4 m from the burst, unhurt
    EXPECT_TRUE(w.findObjectsOfType<Missile>().empty());
  }
}

}  // namespace
}  // namespace sky::test
