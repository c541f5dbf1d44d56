// The play pauses itself when the app loses the screen or the back key is pressed, and goes on only
// when the player resumes.
#include "gameplay/MiniGamePlay.h"
#include "platform/input.h"

namespace sky::testing {
namespace {

TEST_F(GamePlayTest, LeavingTheAppPausesAndOnlyResumeGoesOn) {
  play(2, 1);
  world.applicationPause(true);
  EXPECT_EQ(Time::timeScale(), 0);
  EXPECT_TRUE(shown("Canvas/PausePanel"));
  world.applicationPause(false);  // coming back does not resume by itself
  world.step(3);
  EXPECT_EQ(Time::timeScale(), 0);
  gpm().resumeGame();
  EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(GamePlayTest, LeavingOverAResultPanelChangesNothing) {
  play(2, 1);
  gpm().LevelComplete();
  world.applicationPause(true);
  EXPECT_FALSE(shown("Canvas/PausePanel"));
}

TEST_F(GamePlayTest, TheBackKeyPausesARunningPlay) {
  play(2, 1);
  Input::setKey("Escape", true);
  world.step();
  Input::setKey("Escape", false);
  world.step();
  EXPECT_TRUE(shown("Canvas/PausePanel"));
  EXPECT_EQ(Time::timeScale(), 0);
  Time::setTimeScale(1);
}

}  // namespace
}  // namespace sky::testing
