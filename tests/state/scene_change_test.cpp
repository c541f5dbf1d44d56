/*
 * Loads a scene whose object has a delayed call pending, switches to a second scene and lets time
 * pass. The old object and its call must be gone, while the values set in GameConstants carry
 * over.
 */
#include "platform/scene.h"
#include "state/GameConstants.h"

#include <gtest/gtest.h>

using namespace sky;

namespace {

int g_fired = 0;

class PendingCall : public Behaviour {
  SKY_TYPE(PendingCall, Behaviour)
  void start() override { invoke("Fire", 1.0f); }
  void Fire() { ++g_fired; }
};
void PendingCall::reflect(Reflector<PendingCall>& r) { r.bind("Fire", &PendingCall::Fire); }
SKY_REGISTER(PendingCall)

TEST(SceneChange, OldObjectsAndTheirCallsGoWhileSharedStateStays) {
  Log::setEcho(false);
  GameConstants::resetToAppStart();
  World world;
  SceneManager::registerScene("ChangeFrom", [](World& w) {
    w.createObject("Hub")->addComponent<PendingCall>();
  });
  SceneManager::registerScene("ChangeTo", [](World& w) { w.createObject("Other"); });
  ASSERT_TRUE(world.loadSceneNow("ChangeFrom"));
  world.step();  // start() schedules the call
  Ref<GameObject> hub(world.find("Hub"));
  ASSERT_TRUE(hub);

  GameConstants::activeLevel = 7;
  GameConstants::enemyDeadCount = 2;
  GameConstants::isSwinging = true;
  GameConstants::activePassenger = hub.get();
  SceneManager::load("ChangeTo");
  world.step();
  // Two seconds go past the one-second delay, so a call that outlived its object would have raised
  // g_fired by now.
  world.advance(2.0f);

  EXPECT_FALSE(hub);
  EXPECT_EQ(g_fired, 0);
  EXPECT_NE(world.find("Other"), nullptr);
  EXPECT_EQ(GameConstants::activeLevel, 7);
  EXPECT_EQ(GameConstants::enemyDeadCount, 2);
  EXPECT_TRUE(GameConstants::isSwinging);
  // The member still holds its handle, which now reads as no object.
  EXPECT_EQ(GameConstants::activePassenger, nullptr);
  // These values are static, so without the reset level 7 and the rest would carry into later
  // tests.
  GameConstants::resetToAppStart();
}

}  // namespace
