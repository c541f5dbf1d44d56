/*
 * Checks the life of one play, from the scene's start to completion, failure, pause or quitting,
 * and what it leaves in the settings store, the analytics records and the adverts. Each play call
 * starts the scene for a mode and a level; the tests then set the static GameConstants that the
 * manager watches frame by frame, or call its button handlers directly, and advance world time
 * past its delays. GameConstants and the stored settings outlive a scene, so values carry over
 * from one play to the next within a test, and some tests rely on that.
 */
#include "gameplay/MiniGamePlay.h"

#include "services/AdHandler.h"

namespace sky::testing {
namespace {

using What = AdHistoryEntry::What;

// Dirty values are planted before the scene starts, to separate what a start resets from what it
// leaves alone. The level number also ends up as the score of the first analytics record and as
// the last part of the design event.
TEST_F(GamePlayTest, SceneStartResetsThePlayAndReportsTheLevel) {
  GameConstants::isLevelComplete = true;
  GameConstants::enemyDeadCount = 4;
  GameConstants::starCount = 3;
  GameConstants::isStafing = false;
  GameConstants::isSwinging = true;  // kept across plays
  GameConstants::pauseCheck = true;  // kept across plays
  play(2, 4);
  EXPECT_FALSE(GameConstants::isLevelComplete);
  EXPECT_EQ(GameConstants::enemyDeadCount, 0);
  EXPECT_EQ(GameConstants::starCount, 0);
  EXPECT_TRUE(GameConstants::isStafing);
  EXPECT_TRUE(GameConstants::isSwinging);
  EXPECT_TRUE(GameConstants::pauseCheck);
  EXPECT_EQ(Application::targetFrameRate(), 30);
  ASSERT_FALSE(AnalyticsService::records().empty());
  EXPECT_EQ(AnalyticsService::records()[0].kind, AnalyticsRecord::Kind::Progression);
  EXPECT_EQ(AnalyticsService::records()[0].names, (std::vector<std::string>{"GamePlay", "LevelMode"}));
  EXPECT_EQ(AnalyticsService::records()[0].score, 4);
  EXPECT_EQ(designEvents(), std::vector<std::string>{"LevelStart:LevelMode:4"});
  // The hero's power button is shown (hero 1: air throw) and the next button stays for level 4.
  EXPECT_TRUE(shown("Canvas/AirThrowBtn"));
  EXPECT_TRUE(gpm().nextBtn->activeSelf());
}

// Levels 12 and 13 are the two sides of the limit. The button is decided at the start of the
// scene, while its panel is still closed, which is why activeSelf is read first.
TEST_F(GamePlayTest, OnlyTheLastLevelHasNoNextButton) {
  for (int level : {12, 13}) {
    play(2, level);
    EXPECT_EQ(gpm().nextBtn->activeSelf(), level != 13) << "level " << level;
    gpm().LevelComplete();
    // Completing level 12 has already moved activeLevel to 13, yet the button must stay: it goes
    // by the level that was played, not by the new number.
    EXPECT_EQ(shown("Canvas/LevelCompletePanel/NextBtn"), level != 13) << "level " << level;
  }
}

// Level 1 needs two enemies. The frame that sees the count sets oneTimeCheck and schedules the
// completion, so the panel is still closed after 0.9 s and open after 1.1 s. Reward, unlock and
// the step to level 2 come with the panel.
TEST_F(GamePlayTest, Level1CompletesOneSecondAfterTheTargetIsMet) {
  play(2, 1);
  GameConstants::enemyDeadCount = 1;
  world.advance(2);
  EXPECT_FALSE(shown("Canvas/LevelCompletePanel"));
  GameConstants::enemyDeadCount = 2;
  world.step(1);  // the frame that sees the count
  EXPECT_TRUE(gpm().oneTimeCheck);
  world.advance(0.9f);
  EXPECT_FALSE(shown("Canvas/LevelCompletePanel"));
  world.advance(0.2f);
  EXPECT_TRUE(shown("Canvas/LevelCompletePanel"));
  EXPECT_TRUE(GameConstants::isLevelComplete);
  EXPECT_FALSE(shown("Canvas/Crosshair"));
  EXPECT_EQ(text("Canvas/LevelCompletePanel/Reward"), "Reward Given: 200 Coins!");
  EXPECT_EQ(coins(), 200);
  EXPECT_EQ(GameConstants::activeLevel, 2);
  EXPECT_EQ(SettingsStore::getInt(GameConstants::unlockedLevels, 0), 2);
  EXPECT_TRUE(Log::contains("Level Complete"));
  EXPECT_EQ(designEvents().back(), "LevelComplete:LevelMode:1");
  // The coin display follows the store.
  world.step(1);
  EXPECT_EQ(text("Canvas/Coins"), "200");
}

// The count is compared for equality with the target: 3 is not level 1's 2, so nothing is
// scheduled and oneTimeCheck stays clear.
TEST_F(GamePlayTest, ACountAboveTheTargetDoesNotComplete) {
  play(2, 1);
  GameConstants::enemyDeadCount = 3;
  world.advance(3);
  EXPECT_FALSE(shown("Canvas/LevelCompletePanel"));
  EXPECT_FALSE(gpm().oneTimeCheck);
}

// Holds each count from 0 to 6 long enough for a frame to see it, then waits 2 s, longer than the
// completion delay, so that a completion scheduled by the last count would show too. Level 0 has
// the target -1, which a count that starts at zero and goes up does not meet.
TEST_F(GamePlayTest, RescueLevelsNeverCompleteFromTheEnemyCount) {
  for (int level : {2, 5, 9}) {
    play(2, level);
    for (int count = 0; count <= 6; ++count) {
      GameConstants::enemyDeadCount = count;
      world.advance(0.2f);
    }
    world.advance(2);
    EXPECT_FALSE(shown("Canvas/LevelCompletePanel")) << "level " << level;
  }
  EXPECT_EQ(GamePlayManager::completionTarget(0), -1);
}

// Levels up to 12 pay 200 coins times the level, so level 12 gives 2400, while level 13 pays
// nothing. The unlock becomes the larger of the stored value and level + 1, capped at 13: level 3
// with 8 stored keeps 8, level 7 with 0 stored gives 8, and level 13 stays at 13.
TEST_F(GamePlayTest, RewardsAndUnlocksByLevel) {
  struct Case {
    int level, storedUnlock, coins, unlockAfter;
  } cases[] = {{12, 12, 2400, 13}, {12, 5, 2400, 13}, {3, 8, 600, 8}, {13, 13, 0, 13}, {13, 12, 0, 13}, {7, 0, 1400, 8}};
  for (const Case& c : cases) {
    // Emptying the store also removes the coins of the case before, so each expected amount is one
    // reward alone.
    SettingsStore::deleteAll();
    SettingsStore::setInt(GameConstants::unlockedLevels, c.storedUnlock);
    SettingsStore::save();
    play(2, c.level);
    gpm().LevelComplete();
    EXPECT_EQ(coins(), c.coins) << "level " << c.level;
    EXPECT_EQ(SettingsStore::getInt(GameConstants::unlockedLevels, 0), c.unlockAfter) << "level " << c.level;
    // activeLevel has no such cap: it reads 14 after level 13.
    EXPECT_EQ(GameConstants::activeLevel, c.level + 1);
  }
}

// 2147483000 + 2400 would be 2147485400, above the largest 32-bit int, so the sum must stop at
// 2147483647 instead of wrapping to a negative balance. A full purse stays full after the 300 of
// free mode, and a negative one is simply added to: -5 + 200 = 195.
TEST_F(GamePlayTest, CoinsStopAtTheIntegerLimit) {
  struct Case {
    int mode, level, before, after;
  } cases[] = {{2, 12, 2147483000, 2147483647}, {1, 0, 2147483647, 2147483647}, {2, 1, -5, 195}};
  for (const Case& c : cases) {
    SettingsStore::deleteAll();
    SettingsStore::setInt(GameConstants::currency, c.before);
    SettingsStore::save();
    play(c.mode, c.level);
    gpm().LevelComplete();
    EXPECT_EQ(coins(), c.after) << "from " << c.before;
    // Opening the store again reads it back from its folder, which shows that the reward was
    // written out and not just held in memory.
    SettingsStore::open(dir_.string());  // what was saved
    EXPECT_EQ(coins(), c.after) << "saved, from " << c.before;
  }
}

// Follows the two stages of a failure. The frame that sees isLevelFail schedules GameOver for one
// second later, and GameOver then starts its own clock for the fail camera and the panel. The
// world is advanced in pieces that end shortly before or after each of these moments.
TEST_F(GamePlayTest, TheFailureTimeline) {
  play(2, 3);
  GameConstants::isLevelFail = true;
  world.step(1);
  ASSERT_TRUE(gpm().oneTimeCheck);
  world.advance(1.0f);  // GameOver runs one second after the death is seen
  EXPECT_TRUE(GameConstants::isDead);
  EXPECT_TRUE(Log::contains("Game Over"));
  EXPECT_FALSE(shown("FailCamera"));
  world.advance(1.05f);  // fail camera at +1 s
  EXPECT_TRUE(shown("FailCamera"));
  EXPECT_FALSE(shown("MainCamera"));
  EXPECT_FALSE(shown("Canvas/LevelFailPanel"));
  // The fail camera circles until the panel opens.
  Quat before = world.find("FailCamera")->transform().rotation();
  // 1.05 + 2.9 = 3.95 s after GameOver, just short of the panel; the next 0.2 s reach 4.15 s.
  world.advance(2.9f);
  EXPECT_FALSE(shown("Canvas/LevelFailPanel"));
  EXPECT_NE(world.find("FailCamera")->transform().rotation(), before);
  world.advance(0.2f);  // panel at +4 s
  EXPECT_TRUE(shown("Canvas/LevelFailPanel"));
  EXPECT_FALSE(shown("Canvas/Crosshair"));
  EXPECT_FALSE(world.find("FailCamera")->getComponent<AutoMoveAndRotate>()->enabled());
  EXPECT_EQ(designEvents().back(), "LevelFail:LevelMode:3");
  // No completion afterwards.
  GameConstants::enemyDeadCount = 3;
  world.advance(2);
  EXPECT_FALSE(shown("Canvas/LevelCompletePanel"));
  EXPECT_EQ(coins(), 0);
}

// Whichever result comes first locks the other out, both when it is called directly and when it
// was already scheduled. The 5 s waits outlast the four seconds the fail panel needs and the one
// second of a delayed completion.
TEST_F(GamePlayTest, TheFirstOfCompletionAndFailureWins) {
  // Completion first: a later death changes nothing.
  play(2, 1);
  gpm().LevelComplete();
  gpm().GameOver();
  world.advance(5);
  EXPECT_TRUE(shown("Canvas/LevelCompletePanel"));
  EXPECT_FALSE(shown("Canvas/LevelFailPanel"));
  EXPECT_FALSE(GameConstants::isDead);
  // Failure first: the delayed completion does nothing.
  const int before = coins();
  play(2, 1);
  GameConstants::enemyDeadCount = 2;
  world.step(1);  // LevelComplete scheduled
  gpm().GameOver();
  world.advance(5);
  EXPECT_FALSE(shown("Canvas/LevelCompletePanel"));
  EXPECT_TRUE(shown("Canvas/LevelFailPanel"));
  EXPECT_EQ(coins(), before);
}

// Completion has already moved activeLevel on to 5, so a retry must step back to 4, while the
// unlock that was earned stays at 5. A failure does not move the number, so the same button must
// not step back there.
TEST_F(GamePlayTest, RetryAfterACompletionReplaysTheSameLevel) {
  play(2, 4);
  gpm().LevelComplete();
  ASSERT_EQ(GameConstants::activeLevel, 5);
  gpm().restartGame();
  world.step(2);
  EXPECT_EQ(GameConstants::activeLevel, 4);
  EXPECT_EQ(SettingsStore::getInt(GameConstants::unlockedLevels, 0), 5);
  EXPECT_TRUE(shown("Level4"));
  EXPECT_FALSE(GameConstants::isLevelComplete);
  // A retry after a failure keeps the level too.
  gpm().GameOver();
  gpm().restartGame();
  world.step(2);
  EXPECT_EQ(GameConstants::activeLevel, 4);
}

// LevelComplete has already set activeLevel to 5, and completeContinue loads the same scene again,
// which then builds level 5 with its objective.
TEST_F(GamePlayTest, NextLevelLoadsTheFollowingLevel) {
  play(2, 4);
  gpm().LevelComplete();
  gpm().completeContinue();
  world.step(2);
  EXPECT_EQ(world.sceneName(), "GamePlay");
  EXPECT_TRUE(shown("Level5"));
  EXPECT_EQ(text("Canvas/MissionDialog/Text"), LevelManager::objectiveText(5));
}

// Both missions run in one scene without a new play call, so the manager has to be ready for
// another completion once the first panel is closed. The reward is a flat 300 here and not a
// multiple of the mission number, which makes 600 in the end.
TEST_F(GamePlayTest, FreeModeCompletionsPay300AndPlayGoesOn) {
  play(1, 0);
  for (int mission : {3, 7}) {
    GameConstants::activeLevel = mission;  // a mission giver was accepted
    GameConstants::isMissionStarted = true;
    // Taking the target from the manager keeps the loop free of each mission's number of enemies;
    // 1.2 s then covers the one-second delay.
    GameConstants::enemyDeadCount = GamePlayManager::completionTarget(mission);
    world.advance(1.2f);
    ASSERT_TRUE(shown("Canvas/LevelCompletePanel")) << mission;
    EXPECT_EQ(text("Canvas/LevelCompletePanel/Reward"), "Reward Given: 300 Coins!");
    EXPECT_FALSE(shown("Canvas/LevelCompletePanel/MainMenuBtn"));
    EXPECT_FALSE(shown("Canvas/LevelCompletePanel/RestartBtn"));
    EXPECT_FALSE(shown("Canvas/LevelFailPanel/SkipBtn"));
    EXPECT_EQ(GameConstants::activeLevel, 0);
    EXPECT_FALSE(GameConstants::isMissionStarted);
    EXPECT_FALSE(gpm().adCheck);
    EXPECT_TRUE(shown("Canvas/NativeAd"));  // the result panel's adverts (online)
    EXPECT_TRUE(shown("Canvas/IconAd"));
    gpm().completeContinue();
    EXPECT_FALSE(shown("Canvas/LevelCompletePanel"));
    EXPECT_EQ(world.sceneName(), "GamePlay");
    // Play resumes without the adverts over it, for good.
    world.advance(2);
    EXPECT_FALSE(shown("Canvas/NativeAd")) << mission;
    EXPECT_FALSE(shown("Canvas/IconAd")) << mission;
  }
  EXPECT_EQ(coins(), 600);
  // The number is one less than activeLevel after the completion: level mode goes from 1 to 2 and
  // reports 1, free mode falls back to 0 and reports -1.
  EXPECT_EQ(designEvents().back(), "LevelComplete:FreeMode:-1");
}

// Pausing sets the time scale to 0, so whatever runs on scaled time stands still, including a
// completion whose target is met during the pause. pauseCheck outlasts the pause by 0.4 s, so it
// is no measure of whether time is running.
TEST_F(GamePlayTest, PauseStopsTheWorldAndTheTimer) {
  play(2, 1);
  GameObject* timerObject = world.createObject("LevelTimer");
  auto* timer = timerObject->addComponent<Timer>();
  world.step(1);
  float left = timer->timeLeft;
  gpm().pauseGame();
  EXPECT_TRUE(shown("Canvas/PausePanel"));
  EXPECT_TRUE(GameConstants::pauseCheck);
  EXPECT_EQ(Time::timeScale(), 0);
  GameConstants::enemyDeadCount = 2;
  world.advance(5);
  EXPECT_FLOAT_EQ(timer->timeLeft, left);
  EXPECT_FALSE(shown("Canvas/LevelCompletePanel"));  // the delayed completion waits too
  gpm().resumeGame();
  EXPECT_FALSE(shown("Canvas/PausePanel"));
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_TRUE(GameConstants::pauseCheck);  // until 0.4 s later
  world.advance(0.5f);
  EXPECT_FALSE(GameConstants::pauseCheck);
  EXPECT_LT(timer->timeLeft, left);
  // With the 0.5 s above this makes 1.5 s of running time since the resume, enough for the
  // one-second completion delay.
  world.advance(1);
  EXPECT_TRUE(shown("Canvas/LevelCompletePanel"));
}

// toMainMenu must put the time scale back itself, or the menu would start with time stopped. It
// leaves pauseCheck set, since the delayed clearing belongs to resumeGame.
TEST_F(GamePlayTest, LeavingToTheMainMenuWhilePausedKeepsPauseCheck) {
  AdHandler::initializeSDK(true);
  play(2, 1);
  gpm().pauseGame();
  gpm().toMainMenu();
  EXPECT_EQ(Time::timeScale(), 1);
  world.step(2);
  EXPECT_EQ(world.sceneName(), "MainMenu");
  EXPECT_TRUE(GameConstants::pauseCheck);
  EXPECT_TRUE(AdService::bannerRequested());
}

// Each round builds the scene anew, so the count of completions has to live outside the manager
// for the prompt to alternate. After RateUs the stored rateUs value of 1 silences it for all four
// further rounds.
TEST_F(GamePlayTest, TheRatePromptShowsOnEverySecondCompletionUntilRated) {
  std::vector<bool> prompts;
  for (int i = 0; i < 4; ++i) {
    play(2, 1);
    gpm().LevelComplete();
    prompts.push_back(shown("Canvas/RateUsPanel"));
  }
  EXPECT_EQ(prompts, (std::vector<bool>{false, true, false, true}));
  std::vector<std::string> opened;
  // Stands in for the platform's link opening and records the address; the comma expression stores
  // it and then returns true.
  Device::setLinkOpener([&](const std::string& url) { return opened.push_back(url), true; });
  gpm().RateUs();
  EXPECT_FALSE(shown("Canvas/RateUsPanel"));
  EXPECT_EQ(SettingsStore::getInt(GameConstants::rateUs, 0), 1);
  EXPECT_EQ(opened, std::vector<std::string>{GameConstants::rateUsLink});
  prompts.clear();
  for (int i = 0; i < 4; ++i) {
    play(2, 1);
    gpm().LevelComplete();
    prompts.push_back(shown("Canvas/RateUsPanel"));
  }
  EXPECT_EQ(prompts, (std::vector<bool>(4, false)));
}

// The two panels are exclusive, and closing the confirm panel brings up the failed panel even
// though no failure happened in this play.
TEST_F(GamePlayTest, TheConfirmPanelTakesThePlaceOfTheFailedPanel) {
  play(2, 1);
  gpm().toggleConfirmPanel(true);
  EXPECT_TRUE(shown("Canvas/ConfirmPanel"));
  EXPECT_FALSE(shown("Canvas/LevelFailPanel"));
  gpm().toggleConfirmPanel(false);
  EXPECT_FALSE(shown("Canvas/ConfirmPanel"));
  EXPECT_TRUE(shown("Canvas/LevelFailPanel"));
}

// Compares the same completion online and offline. The steps after initializeSDK come before play,
// so that an interstitial is ready when the level is completed.
TEST_F(GamePlayTest, ResultAdvertsNeedTheInternet) {
  AdHandler::initializeSDK(true);
  world.step(2);
  play(2, 1);
  gpm().LevelComplete();
  EXPECT_TRUE(shown("Canvas/NativeAd"));
  EXPECT_TRUE(shown("Canvas/IconAd"));
  EXPECT_TRUE(AdService::bannerRequested());
  // An interstitial was ready at the success placement: it is on screen.
  ASSERT_TRUE(AdService::fullscreen());
  EXPECT_EQ(AdService::fullscreen()->placement, AdHandler::placementId(AdHandler::Placement::Success));

  // The advert from the first half must go, or the later check that none is on screen would see
  // this one.
  AdService::closeFullscreen();
  Device::setOnline(false);
  play(2, 1);
  Log::clear();
  gpm().LevelComplete();
  EXPECT_FALSE(shown("Canvas/NativeAd"));
  EXPECT_TRUE(Log::contains("Error. Check internet connection!"));
  // No interstitial ready: a load at the default placement is asked for and the panel opens anyway.
  EXPECT_FALSE(AdService::fullscreen());
  EXPECT_GE(AdService::count(What::Load, AdKind::Interstitial, AdHandler::placementId(AdHandler::Placement::Default)), 1);
  EXPECT_TRUE(shown("Canvas/LevelCompletePanel"));
}

// The advert SDK is not initialised in this test, so there is no video to show. The placement of
// the record is the level number as text.
TEST_F(GamePlayTest, NoRewardedVideoShowsAMessageAndReportsIt) {
  play(2, 4);
  gpm().ShowRewardedAd();
  EXPECT_EQ(text("Canvas/LevelFailPanel/RewardText"), "No Reward At the Moment or No Internet Available!");
  const AnalyticsRecord& r = AnalyticsService::records().back();
  EXPECT_EQ(r.kind, AnalyticsRecord::Kind::Ad);
  EXPECT_EQ(r.action, AdEventAction::FailedShow);
  EXPECT_EQ(r.placement, "4");
  EXPECT_EQ(GameConstants::activeLevel, 4);  // not skipped
}

// The reward does the work of a completion without its coins or panel: the level and the unlock go
// from 4 to 5, and the next frame loads the level selection. The events still name level 4, the
// one that was skipped.
TEST_F(GamePlayTest, TheRewardedSkipUnlocksTheNextLevelAndOpensLevelSelection) {
  AdHandler::initializeSDK(true);
  world.step(2);
  SettingsStore::setInt(GameConstants::unlockedLevels, 4);
  play(2, 4);
  world.advance(2.1f);  // the reward listener subscribes 2 s after the start
  ASSERT_TRUE(AdHandler::isRewardedAvailable());
  gpm().ShowRewardedAd();
  ASSERT_TRUE(AdService::fullscreen());
  // The video runs on world time, and its reward arrives within these 5.1 s.
  world.advance(5.1f);
  EXPECT_EQ(GameConstants::activeLevel, 5);
  EXPECT_EQ(SettingsStore::getInt(GameConstants::unlockedLevels, 0), 5);
  world.step(1);
  EXPECT_EQ(world.sceneName(), "LevelSelection");
  auto events = designEvents();
  EXPECT_EQ(events.back(), "RewardedVideo:Highway:skipLevel:4");
  EXPECT_EQ(AnalyticsService::records().back().action, AdEventAction::RewardReceived);
  EXPECT_EQ(AnalyticsService::records().back().placement, "4");
}

// If the destroyed manager still listened, one video would be handled twice: activeLevel would go
// from 4 to 6 and two reward records would appear.
TEST_F(GamePlayTest, OnlyTheCurrentControllerReceivesTheReward) {
  AdHandler::initializeSDK(true);
  world.step(2);
  play(2, 4);
  world.advance(2.1f);
  gpm().restartGame();  // a new controller; the old one is destroyed with its subscription
  world.step(1);
  // The new manager also subscribes two seconds after its own start, so the wait has to be
  // repeated after the restart.
  world.advance(2.1f);
  SettingsStore::setInt(GameConstants::unlockedLevels, 4);
  gpm().ShowRewardedAd();
  world.advance(5.1f);
  EXPECT_EQ(GameConstants::activeLevel, 5);  // advanced once, not twice
  int rewards = 0;
  for (const auto& r : AnalyticsService::records())
    if (r.kind == AnalyticsRecord::Kind::Ad && r.action == AdEventAction::RewardReceived) ++rewards;
  EXPECT_EQ(rewards, 1);
}

// A bucket names the largest whole number strictly below the minutes played: 5.0 is still Four,
// 5.01 is Five and 1.0 is Zero. Zero minutes are above no limit and give an empty name.
TEST_F(GamePlayTest, PlayTimeBuckets) {
  struct Case {
    float minutes;
    const char* bucket;
  } cases[] = {{5.0f, "MinutesPlayed:GreaterThanFour"}, {5.01f, "MinutesPlayed:GreaterThanFive"},
               {3.5f, "MinutesPlayed:GreaterThanThree"}, {0.5f, "MinutesPlayed:GreaterThanZero"},
               {1.0f, "MinutesPlayed:GreaterThanZero"}, {0.0f, ""}};
  for (const Case& c : cases) EXPECT_EQ(GamePlayManager::minutesBucket(c.minutes), c.bucket) << c.minutes;
}

TEST_F(GamePlayTest, QuittingReportsTheMinutesPlayedThenTheExit) {
  play(2, 1);
  // World time is in seconds: 210 s are 3.5 minutes, which fall in the GreaterThanThree bucket.
  world.time().time = 3.5 * 60;
  world.applicationQuit();
  auto events = designEvents();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], "GamePlay:MinutesPlayed:GreaterThanThree:1");
  EXPECT_EQ(events.back(), "GameExitted:GamePlay:1");
}

// An empty bucket name must suppress the minutes event altogether, not send it with a blank part.
TEST_F(GamePlayTest, QuittingAtOnceSendsNoBucket) {
  play(2, 1);
  world.time().time = 0;
  world.applicationQuit();
  EXPECT_EQ(designEvents().back(), "GameExitted:GamePlay:1");
  EXPECT_EQ(designEvents().size(), 2u);  // the level start and the exit
}

// The buttons swap with the animator's IsGrounded: swing in the air, jump on the ground. While
// isSwinging is set they are left alone, so touching the ground during a swing does not take the
// swing button away.
TEST_F(GamePlayTest, TheSwingAndJumpButtonsFollowTheGround) {
  play(2, 1);
  auto* animator = world.find("Player")->getComponent<Animator>();
  animator->setBool("IsGrounded", false);
  world.step(1);
  EXPECT_TRUE(shown("Canvas/SwingBtn"));
  EXPECT_FALSE(shown("Canvas/JumpBtn"));
  animator->setBool("IsGrounded", true);
  GameConstants::isSwinging = true;  // grounded while swinging: left as they are
  world.step(1);
  EXPECT_TRUE(shown("Canvas/SwingBtn"));
  GameConstants::isSwinging = false;
  world.step(1);
  EXPECT_FALSE(shown("Canvas/SwingBtn"));
  EXPECT_TRUE(shown("Canvas/JumpBtn"));
}

TEST_F(GamePlayTest, TheMusicPlaysQuietly) {
  // Registered before play so that the scene already holds the music at full volume when the
  // manager starts; the manager then has to bring it down to 0.05.
  SceneManager::registerScene("GamePlay", [](World& w) {
    GameObject* music = w.createObject("Music");
    music->setTag("Music");
    music->addComponent<AudioSource>()->volume = 1;
    buildMiniGamePlay(w, 7);
  });
  play(2, 1);
  EXPECT_FLOAT_EQ(world.find("Music")->getComponent<AudioSource>()->volume, 0.05f);
}

}  // namespace
}  // namespace sky::testing

#include "platform/physics.h"

namespace sky::testing {
namespace {

// A swing replaces the body's velocity instead of adding to it. The initial sideways, upward and
// turning motion must vanish, leaving the hero's forward axis times force, which is 5 until the
// test changes it.
TEST_F(GamePlayTest, SwingingPushesTheHeroForwardEveryFrame) {
  play(2, 1);
  GameObject* hero = world.find("Player");
  hero->transform().setEulerAngles({0, 90, 0});  // facing +X
  auto* body = hero->addComponent<Rigidbody>();
  // Gravity would add a downward part to the velocity and spoil the exact comparison.
  body->useGravity = false;
  body->setVelocity({0, 3, 7});
  body->setAngularVelocity({1, 1, 1});
  GameConstants::isSwinging = true;
  world.step(1);
  // Along the hero's own forward axis (the old spin turned him a little in this frame's physics steps).
  const Vec3 forward = hero->transform().forward();
  EXPECT_GT(forward.x, 0.9f);
  EXPECT_NEAR(math::distance(body->velocity(), forward * 5.0f), 0, 1e-3f);
  EXPECT_NEAR(math::distance(body->angularVelocity(), Vec3(0)), 0, 1e-3f);
  gpm().force = 8;
  // Three frames still give a speed of 8, not 24, so the push does not build up. The axis is read
  // again afterwards, since the hero may have turned.
  world.step(3);
  EXPECT_NEAR(math::distance(body->velocity(), hero->transform().forward() * 8.0f), 0, 1e-3f);
  // A scene start keeps isSwinging, so it would otherwise carry over into later plays.
  GameConstants::isSwinging = false;
}

}  // namespace
}  // namespace sky::testing

#include "gameplay/DeveloperKeys.h"
#include "platform/input.h"

namespace sky::testing {
namespace {

// The keys write the same state the game does: K raises the enemy count and J sets isLevelFail,
// and the manager reacts as usual. N opens the completion panel without waiting for the delay.
TEST_F(GamePlayTest, DeveloperKeysCountAnEnemyCompleteAndFail) {
  play(2, 1);
  world.createObject("Dev")->addComponent<DeveloperKeys>();
  Input::reset();
  // Holds the key for one frame and releases it for one, so that two taps in a row count as two
  // presses.
  auto tap = [&](const char* key) {
    Input::setKey(key, true);
    world.step(1);
    Input::setKey(key, false);
    world.step(1);
  };
  tap("K");
  EXPECT_EQ(GameConstants::enemyDeadCount, 1);
  gpm().pauseGame();
  tap("K");  // not while paused
  EXPECT_EQ(GameConstants::enemyDeadCount, 1);
  gpm().resumeGame();
  // Works straight after the resume, though pauseCheck stays set for another 0.4 s; the key
  // therefore does not wait for that flag.
  tap("K");
  EXPECT_EQ(GameConstants::enemyDeadCount, 2);
  world.advance(1.2f);
  EXPECT_TRUE(shown("Canvas/LevelCompletePanel"));
  play(2, 3);
  // The earlier Dev object belonged to the scene that play has just replaced.
  world.createObject("Dev")->addComponent<DeveloperKeys>();
  tap("N");
  EXPECT_TRUE(shown("Canvas/LevelCompletePanel"));
  play(2, 3);
  world.createObject("Dev")->addComponent<DeveloperKeys>();
  tap("J");
  EXPECT_TRUE(GameConstants::isLevelFail);
  Input::reset();
}

}  // namespace
}  // namespace sky::testing
