#include "gameplay/MiniGamePlay.h"

namespace sky::testing {
namespace {

class TimerTest : public GamePlayTest {
 protected:
  // A level timer on the heads-up canvas, active from the start.
  Timer* levelTimer() {
    GameObject* o = world.createObject("LevelTimer", &world.find("Canvas")->transform());
    auto* t = o->addComponent<Timer>();
    t->gpm = &gpm();
    t->text = textObject(world, "Text", o);
    return t;
  }
};

TEST_F(TimerTest, LevelLimitsByLevel) {
  struct Case {
    int level;
    float seconds;
  } cases[] = {{1, 120}, {2, 120}, {3, 150}, {5, 150}, {6, 180}, {7, 240}, {9, 240},
               {10, 200}, {11, 300}, {12, 360}, {13, 300}, {0, 300}, {-1, 300}};
  for (const Case& c : cases) EXPECT_EQ(Timer::levelLimit(c.level), c.seconds) << c.level;
}

TEST_F(TimerTest, Level1StartsAt159AndFailsAtOneSecondLeft) {
  play(2, 1);
  Timer* t = levelTimer();
  world.step(1);
  EXPECT_EQ(t->text->text, "1:59");
  EXPECT_FALSE(gpm().adCheck);
  // Nothing happens while more than one second is left; the game over comes in the frame that reaches it.
  while (t->timeLeft > 1.0f) {
    ASSERT_FALSE(gpm().adCheck) << t->timeLeft;
    world.step(1);
  }
  EXPECT_TRUE(gpm().adCheck);  // GameOver ran
  EXPECT_TRUE(GameConstants::isDead);
  EXPECT_EQ(t->text->text, "0:01");
  // It keeps counting to zero and stops there.
  world.advance(2);
  EXPECT_TRUE(t->stop);
  EXPECT_EQ(t->text->text, "0:00");
}

TEST_F(TimerTest, TheDisplayRoundsCappedSeconds) {
  play(2, 1);
  Timer* t = levelTimer();
  world.step(1);
  world.time().timeScale = 0;  // a step then subtracts nothing
  world.step(1);
  struct Case {
    float left;
    const char* shown;
  } cases[] = {{59.6f, "0:59"}, {119.4f, "1:59"}, {125, "2:05"}, {60, "1:00"}, {0.5f, "0:01"}, {600, "10:00"}};
  for (const Case& c : cases) {
    t->startTimer(c.left);
    EXPECT_EQ(t->text->text, c.shown) << c.left;
  }
  EXPECT_EQ(Timer::format(2, 5), "2:05");
}

TEST_F(TimerTest, PausedTimeDoesNotCount) {
  play(2, 3);
  Timer* t = levelTimer();
  world.step(2);
  const float left = t->timeLeft;
  gpm().pauseGame();
  world.advance(10);
  EXPECT_FLOAT_EQ(t->timeLeft, left);
  gpm().resumeGame();
  world.advance(1);
  EXPECT_NEAR(t->timeLeft, left - 1, 0.05f);
}

TEST_F(TimerTest, EndingAJobLeavesTheTextAtZerosWithNoGameOver) {
  play(1, 0);
  Timer* job = gpm().jobTime.get();
  job->gameObject().setActive(true);
  job->startTimer(150);
  world.advance(1);
  gpm().endMission();
  world.advance(3);
  EXPECT_TRUE(job->stop);
  EXPECT_EQ(job->text->text, "00:00");
  EXPECT_EQ(text("Canvas/JobText"), "MISSION FAILED!");
  // A job timer restarted with 2 seconds would run out; a stopped one never does.
  world.advance(200);
  EXPECT_FALSE(gpm().adCheck);
  EXPECT_EQ(job->text->text, "00:00");
}

TEST_F(TimerTest, ARestartContinuesFromTheNewLimit) {
  play(1, 0);
  Timer* job = gpm().jobTime.get();
  job->gameObject().setActive(true);
  job->startTimer(150);
  world.advance(20);
  job->startTimer(300);
  world.advance(1);
  EXPECT_NEAR(job->timeLeft, 299, 0.1f);
  EXPECT_EQ(job->text->text, "4:59");
}

TEST_F(TimerTest, ATimerThatRunsOutEndsThePlay) {
  play(1, 0);
  Timer* job = gpm().jobTime.get();
  job->gameObject().setActive(true);
  job->startTimer(2);
  world.advance(1.2f);
  EXPECT_TRUE(GameConstants::isDead);
  world.advance(5);
  EXPECT_TRUE(shown("Canvas/LevelFailPanel"));
}

}  // namespace
}  // namespace sky::testing
