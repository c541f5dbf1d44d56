// Where a play begins in the real GamePlay scene: the hero stands clear of every collider at each story
// level's start, at the free mode's start and at its respawn after a game over, and the follow camera's
// first frame already shows him from a clear spot behind him.
#include "gameplay/GamePlayManager.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/scene/data/scene_data.h"
#include "platform/settings_store.h"
#include "state/GameConstants.h"
#include "support/app_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace sky {
namespace {

namespace fs = std::filesystem;

class StartPoints : public ::testing::Test {
  ::sky::test::KeepAppState keepAppState_;  // puts back the player's data folder set below, the game's frame-rate cap

 protected:
  void SetUp() override {
    Log::setEcho(false);
    home_ = fs::temp_directory_path() / ("sky_start_points_" + std::to_string(::getpid()));
    fs::remove_all(home_);
    Application::setPersistentDataPath(home_.string());
    SettingsStore::open(home_.string());
    GameConstants::resetToAppStart();
    scenedata::installProviders();
  }
  void TearDown() override {
    world.clear();
    SettingsStore::close();
    GameConstants::resetToAppStart();
    fs::remove_all(home_);
  }

  // What stands in the hero's body (his capsule, a little slimmer so that touching the ground or a
  // kerb does not count), other than the hero himself.
  std::string blockers(GameObject& hero) {
    std::string out;
    const Vec3 feet = hero.transform().position();
    for (float h : {0.45f, 0.9f, 1.35f})
      for (Collider* c : Physics::overlapSphere(feet + Vec3(0, h, 0), 0.28f, Layers::kAll, QueryTriggers::Ignore)) {
        const GameObject& o = c->gameObject();
        if (&o == &hero || o.transform().isChildOf(hero.transform())) continue;
        if (out.find(o.path()) == std::string::npos) out += " " + o.path();
      }
    return out;
  }

  // The first frame's view: the camera stands behind and above the hero at a useful distance, and
  // nothing lies between it and his chest.
  void expectClearFirstView(GameObject& hero, GameObject& cam, const std::string& what) {
    const Vec3 chest = hero.transform().position() + Vec3(0, 1.1f, 0);
    const Vec3 eye = cam.transform().position();
    const float dist = math::distance(eye, chest);
    EXPECT_GT(dist, 1.8f) << what << ": the camera is inside or against the hero";
    EXPECT_GT(eye.y, hero.transform().position().y + 1.0f) << what;
    RaycastHit hit;
    const Vec3 dir = (chest - eye) / dist;
    bool blocked = Physics::raycast(eye, dir, hit, dist - 0.5f, Layers::kAll, QueryTriggers::Ignore) &&
                   !(hit.gameObject && hit.gameObject->transform().isChildOf(hero.transform()));
    EXPECT_FALSE(blocked) << what << ": " << (hit.gameObject ? hit.gameObject->path() : "") << " is in the way";
    // The hero is ahead of the camera, roughly where it looks.
    EXPECT_GT(math::dot(cam.transform().forward(), dir), 0.8f) << what;
  }

  void play(int mode, int level, bool afterDeath = false) {
    GameConstants::activeMode = mode;
    GameConstants::activeLevel = level;
    GameConstants::isDead = afterDeath;
    ASSERT_TRUE(world.loadSceneNow("GamePlay"));
    world.step(1);
  }

  World world;
  fs::path home_;
};

TEST_F(StartPoints, EveryStartAndRespawnIsClearAndTheFirstViewSeesTheHero) {
  struct Case {
    int mode, level;
    bool afterDeath;
  };
  std::vector<Case> cases = {{1, 0, false}, {1, 0, true}};
  for (int level = 1; level <= 13; ++level) cases.push_back({2, level, false});
  for (const Case& c : cases) {
    const std::string what = c.mode == 1 ? (c.afterDeath ? "free mode after a game over" : "free mode")
                                         : "level " + std::to_string(c.level);
    play(c.mode, c.level, c.afterDeath);
    GamePlayManager* gpm = world.findObjectOfType<GamePlayManager>(true);
    ASSERT_TRUE(gpm && gpm->player && gpm->mainCam) << what;
    EXPECT_EQ(blockers(*gpm->player), "") << what << ": the hero starts inside these";
    expectClearFirstView(*gpm->player, *gpm->mainCam, what);
    // Still clear after the hero has settled on his feet.
    world.advance(1.0f);
    EXPECT_EQ(blockers(*gpm->player), "") << what << " after a second";
  }
}

}  // namespace
}  // namespace sky
