/*
 * Checks how the level loader sets up a play, for the story levels, the free mode and the test
 * mode. Each test picks a mode and level through play, which loads the small built scene and runs
 * one frame, and then looks at the objects, the texts and the shared GameConstants. Those
 * constants outlive a scene load, which is how a game over in one play reaches the next. Tests
 * that need another scene replace the registered builder, or change giverCount and run SetUp
 * again, before they call play.
 */
#include "gameplay/MiniGamePlay.h"

namespace sky::testing {
namespace {

TEST_F(GamePlayTest, Level7SetUp) {
  play(2, 7);
  for (int i = 1; i <= 13; ++i) EXPECT_EQ(shown(("Levels/Level" + std::to_string(i)).c_str()), i == 7) << i;
  const Transform& hero = world.find("Player")->transform();
  const Transform& start = world.find("StartingPoints/Start7")->transform();
  EXPECT_NEAR(math::distance(hero.position(), start.position()), 0, 1e-4f);
  EXPECT_NEAR(hero.eulerAngles().y, start.eulerAngles().y, 1e-3f);
  EXPECT_TRUE(shown("Canvas/MissionDialog"));
  EXPECT_EQ(text("Canvas/MissionDialog/Text"), "Defeat Five Orc Monsters Near Old Castle!");
  EXPECT_FALSE(shown("Canvas/Minimap"));
  EXPECT_TRUE(shown("MainCamera/Arrow"));
  EXPECT_FLOAT_EQ(world.find("Player")->getComponent<HealthController>()->getMaxHealth(), 150);
  EXPECT_FLOAT_EQ(world.find("Player")->getComponent<HealthController>()->getCurrentHealth(), 150);
  // One frame after the load the delayed setCamDistance call must still be pending.
  EXPECT_TRUE(lm().isInvoking("setCamDistance"));
}

TEST_F(GamePlayTest, EveryLevelShowsItsObjective) {
  for (int level = 1; level <= 13; ++level) {
    // Each pass reloads the scene in the same world, so the text must come from the new level and
    // not linger from the one before.
    play(2, level);
    EXPECT_EQ(text("Canvas/MissionDialog/Text"), LevelManager::objectiveText(level));
    EXPECT_FALSE(std::string(LevelManager::objectiveText(level)).empty());
  }
  EXPECT_STREQ(LevelManager::objectiveText(3), "Stop Three Orc Monsters on Shanti Building Roof");
}

TEST_F(GamePlayTest, ALevelOutsideTheStoryLoadsNothingButStillSetsUpTheHud) {
  // One past the last of the 13 story levels.
  play(2, 14);
  for (int i = 1; i <= 13; ++i) EXPECT_FALSE(shown(("Levels/Level" + std::to_string(i)).c_str()));
  EXPECT_FALSE(shown("Canvas/MissionDialog"));
  EXPECT_FALSE(shown("Canvas/Minimap"));
  EXPECT_TRUE(shown("MainCamera/Arrow"));
  EXPECT_FLOAT_EQ(world.find("Player")->getComponent<HealthController>()->getMaxHealth(), 150);
}

TEST_F(GamePlayTest, FreeModeAfterAGameOverStartsAtTheHospital) {
  // A story level lost, then the free mode: the loader sees the game over although the controller
  // clears isDead in its own start.
  play(2, 3);
  // GameOver sets isDead in the constants, and the flag has to survive the scene load below for
  // the loader to see it.
  gpm().GameOver();
  ASSERT_TRUE(GameConstants::isDead);
  GameConstants::activeMode = 1;
  ASSERT_TRUE(world.loadSceneNow("GamePlay"));
  world.step(1);
  EXPECT_FALSE(GameConstants::isDead);
  EXPECT_NEAR(math::distance(world.find("Player")->transform().position(), Vec3(-120, 0, 40)), 0, 1e-4f);
  // After a completed play he starts where the scene puts him.
  gpm().LevelComplete();
  // The mode is still 1 here, so only the cleared game over makes the difference between the
  // hospital and the scene's own place.
  ASSERT_TRUE(world.loadSceneNow("GamePlay"));
  world.step(1);
  EXPECT_NEAR(math::distance(world.find("Player")->transform().position(), Vec3(0)), 0, 1e-4f);
}

TEST_F(GamePlayTest, TheStartOrderDoesNotMatterForTheHospitalRespawn) {
  // The loader on its own object created after the controller's.
  SceneManager::registerScene("GamePlay", [](World& w) {
    // Builds the usual scene and then hands the loader's work to a second LevelManager on a later
    // object. It borrows only the hospital, the start points and the givers, which is what this
    // free mode play uses.
    buildMiniGamePlay(w, 7);
    GameObject* controller = w.find("GameController");
    auto* gpm = controller->getComponent<GamePlayManager>();
    auto* old = controller->getComponent<LevelManager>();
    w.beginConstruction();
    auto* lm = w.createObject("LateLoader")->addComponent<LevelManager>();
    lm->gpm = gpm;
    lm->ambulanceDest = old->ambulanceDest;
    lm->missionStartPoints = old->missionStartPoints;
    lm->missionDestinations = old->missionDestinations;
    // The first loader is switched off so that the late one alone sets up the play.
    old->setEnabled(false);
    gpm->lm = lm;
    w.endConstruction();
  });
  // Set before play, which changes the mode and the level but leaves isDead alone.
  GameConstants::isDead = true;
  play(1, 0);
  EXPECT_NEAR(math::distance(world.find("Player")->transform().position(), Vec3(-120, 0, 40)), 0, 1e-4f);
}

TEST_F(GamePlayTest, FreeModeSpreadsSevenMissionGivers) {
  giverCount = 10;
  // The fixture's own SetUp has already registered a scene with the default count, so it is run
  // again to register one with 10.
  SetUp();
  play(1, 0);
  // The ten originals lie under an inactive parent and are not found by tag, so the seven found
  // are the copies.
  auto givers = world.findAllWithTag("MissionGiver");
  ASSERT_EQ(givers.size(), 7u);
  // Copies of the scene's givers, at the root and with what is below them.
  for (int i = 0; i < 7; ++i) {
    GameObject* copy = world.find(("Giver" + std::to_string(i)).c_str());
    ASSERT_NE(copy, nullptr) << i;
    EXPECT_EQ(copy->transform().parent(), nullptr);
    EXPECT_NE(copy->transform().find("Marker"), nullptr);
  }
  // The index of the last giver placed, counted from 0.
  EXPECT_EQ(GameConstants::missionCount, 6);
  // Each stands at one of the start points.
  for (GameObject* g : givers) {
    bool atAPoint = false;
    for (Transform* p : world.find("MissionStartPoints")->transform().children())
      atAPoint |= math::distance(p->position(), g->transform().position()) < 1e-4f;
    EXPECT_TRUE(atAPoint);
  }
  EXPECT_TRUE(shown("Canvas/Minimap"));  // the story set-up is not run
}

TEST_F(GamePlayTest, TheNextMissionGiverWrapsAroundTheList) {
  giverCount = 10;
  SetUp();
  play(1, 0);
  GameConstants::missionCount = 6;
  gpm().showNextMission();
  EXPECT_EQ(GameConstants::missionCount, 7);
  EXPECT_NE(world.find("Giver7"), nullptr);
  GameConstants::missionCount = 9;
  gpm().showNextMission();
  // Index 9 is the last of ten, so the next one is 0 again.
  EXPECT_EQ(GameConstants::missionCount, 0);
  // The seven from the set-up plus the two added here, Giver7 and a second Giver0.
  EXPECT_EQ(world.findAllWithTag("MissionGiver").size(), 9u);
}

TEST_F(GamePlayTest, FewerThanSevenGiversCannotBeSetUp) {
  giverCount = 5;
  SetUp();
  play(1, 0);
  // With five givers none is placed, rather than the five there are.
  EXPECT_TRUE(world.findAllWithTag("MissionGiver").empty());
  EXPECT_TRUE(Log::contains("free mode needs 7 mission givers"));
}

TEST_F(GamePlayTest, TestModeOverridesThePlayersChoices) {
  SceneManager::registerScene("GamePlay", [](World& w) {
    buildMiniGamePlay(w, 7);
    auto* lm = w.find("GameController")->getComponent<LevelManager>();
    lm->testMode = true;
    lm->mode = 2;
    lm->level = 9;
    lm->character = 3;
    lm->power = 4;
  });
  // Asks for free mode and level 2, so every value checked below can only have come from the
  // loader's own fields.
  play(1, 2);
  EXPECT_EQ(GameConstants::activeMode, 2);
  EXPECT_EQ(GameConstants::activeLevel, 9);
  EXPECT_EQ(GameConstants::activeCharacter, 3);
  EXPECT_EQ(GameConstants::activePower, 4);
  EXPECT_TRUE(shown("Levels/Level9"));
  EXPECT_TRUE(shown("Canvas/FireFromAboveBtn"));  // hero 3's power button
  // The analytics event must carry the overridden level too, so the override has to happen before
  // the event is sent.
  EXPECT_EQ(designEvents().front(), "LevelStart:LevelMode:9");
}

}  // namespace
}  // namespace sky::testing
