// Completion and failure of a play: rewards, unlocks, the result panels with their adverts, the
// rewarded-video skip and the play-time report.
#include "gameplay/GamePlayManager.h"

#include "gameplay/AutoMoveAndRotate.h"
#include "gameplay/LevelManager.h"
#include "platform/ads.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "services/AdHandler.h"
#include "services/Analytics.h"
#include "state/GameConstants.h"

#include <algorithm>

namespace sky {

// Ends a play and settles its consequences. LevelComplete and GameOver share the adCheck guard, so
// whichever comes first shuts out the other until resetComplete clears it. A story win pays coins
// and then advances activeLevel, while a free-mode win pays a flat sum and resets the counters. A
// loss runs through two delayed calls, showFailCam and showFailDialog, before its panel appears. A
// watched rewarded video arrives as a callback and reaches testReward, which advances the level
// without paying coins. The strings given to invoke match names bound here.
void GamePlayManager::reflectCompletion(Reflector<GamePlayManager>& r) {
  r.bind("LevelComplete", &GamePlayManager::LevelComplete);
  r.bind("GameOver", &GamePlayManager::GameOver);
  r.bind("giveReward", &GamePlayManager::giveReward);
  r.bind("resetComplete", &GamePlayManager::resetComplete);
  r.bind("nextLevel", &GamePlayManager::nextLevel);
  r.bind("showFailCam", &GamePlayManager::showFailCam);
  r.bind("showFailDialog", &GamePlayManager::showFailDialog);
  r.bind("ShowRewardedAd", &GamePlayManager::ShowRewardedAd);
  r.bind("failure", &GamePlayManager::failure);
  r.bind("loadRewardedVideo", &GamePlayManager::loadRewardedVideo);
  r.bind("loadRewardListener", &GamePlayManager::loadRewardListener);
  r.bind("testReward", &GamePlayManager::testReward);
}

namespace {
// Unassigned references are skipped, so a scene that lacks one of these objects still runs the
// rest of the sequence.
void setActive(const Ref<GameObject>& o, bool active) {
  if (o) o->setActive(active);
}
void setText(const Ref<Text>& t, const std::string& s) {
  if (t) t->setText(s);
}
const char* const kNoReward = "No Reward At the Moment or No Internet Available!";
}  // namespace

// Number of opponents the level's objective asks for: level 6 names four monsters and gives 4.
// Levels 2, 5 and 9, and numbers outside the list, give -1.
int GamePlayManager::completionTarget(int level) {
  switch (level) {
    case 1: case 10: return 2;
    case 3: case 4: case 12: return 3;
    case 6: case 11: return 4;
    case 7: case 8: case 13: return 5;
    default: return -1;  // rescue levels end at the hospital
  }
}

// Level 5 pays 1000 and level 12 pays 2400. A number outside 1 to 12 gives 0, which giveReward
// takes as nothing to pay.
int GamePlayManager::levelReward(int level) { return level >= 1 && level <= 12 ? level * 200 : 0; }

void GamePlayManager::LevelComplete() {
  if (adCheck) return;
  adCheck = true;
  if (GameConstants::activeMode == 1) {
    setActive(skipBtn, false);
    setActive(LCMMBtn, false);
    setActive(LCRestartBtn, false);
    setActive(arrow, false);
    // The amount in this text and the one added below are separate literals and have to be changed
    // together.
    setText(completionRewardTxt, "Reward Given: 300 Coins!");
    SettingsStore::addInt(GameConstants::currency, 300);
    SettingsStore::save();
    // This sets activeLevel to 0, which is where the -1 reported at the end comes from. It also
    // clears adCheck, so free mode can accept another completion.
    resetComplete();
  } else {
    // The reward is worked out from activeLevel, so it has to be paid before nextLevel raises that
    // number. The other way round, level 3 would pay 800 instead of 600.
    giveReward();
    nextLevel();
  }
  setActive(levelCompletePanel, true);
  toggleRatePanel(true);
  setActive(crosshair, false);
  GameConstants::isLevelComplete = true;
  AdHandler::showSuccessInterstitial();
  AdHandler::showBanner();
  showResultAdverts();
  Log::info("Level Complete");
  // The completed level's number in story mode (nextLevel has advanced it), -1 in free mode.
  Analytics::LogLevelComplete(GameConstants::activeLevel - 1);
}

void GamePlayManager::giveReward() {
  const int coins = levelReward(GameConstants::activeLevel);
  // With no reward the label keeps its earlier text and the store is not written.
  if (coins <= 0) return;
  setText(completionRewardTxt, "Reward Given: " + std::to_string(coins) + " Coins!");
  SettingsStore::addInt(GameConstants::currency, coins);
  SettingsStore::save();
}

void GamePlayManager::nextLevel() {
  const int stored = SettingsStore::getInt(GameConstants::unlockedLevels, 0);
  // Replaying an already passed level moves on without touching the stored progress: with 5
  // stored, finishing level 3 makes activeLevel 4 and leaves 5. Finishing level 5 takes the path
  // below and stores 6.
  if (GameConstants::activeLevel < stored) {
    GameConstants::activeLevel += 1;
    return;
  }
  GameConstants::activeLevel += 1;
  Log::info("temp: " + std::to_string(GameConstants::activeLevel));
  // Past the last level there is nothing more to unlock; the advanced activeLevel still lets a retry
  // step back to the level just played.
  SettingsStore::setInt(GameConstants::unlockedLevels, std::min(GameConstants::activeLevel, LevelManager::kLevelCount));
  SettingsStore::save();
}

// Free-mode cleanup after a completion. Story completions don't come through here, so their
// adCheck stays set and activeLevel keeps the advanced value.
void GamePlayManager::resetComplete() {
  oneTimeCheck = false;
  adCheck = false;
  if (objectiveTxt) objectiveTxt->gameObject().setActive(false);
  GameConstants::enemyDeadCount = 0;
  GameConstants::activeLevel = 0;
  GameConstants::isMissionStarted = false;
}

void GamePlayManager::GameOver() {
  if (adCheck) return;
  adCheck = true;
  // Set at once, not with the dialog. LevelManager::awake reads it on the next load to decide
  // whether free mode starts at the hospital.
  GameConstants::isDead = true;
  invoke("showFailCam", 1);
  Log::info("Game Over");
}

void GamePlayManager::showFailCam() {
  setActive(failCam, true);
  setActive(mainCam, false);
  // Together with the delay of 1 in GameOver, the fail panel comes up 4 after the death.
  invoke("showFailDialog", 3);
}

void GamePlayManager::showFailDialog() {
  if (failCam)
    if (auto* circling = failCam->getComponent<AutoMoveAndRotate>()) circling->setEnabled(false);
  setActive(levelFailPanel, true);
  setActive(crosshair, false);
  AdHandler::showFailureInterstitial();
  AdHandler::showBanner();
  showResultAdverts();
  // A failure leaves activeLevel alone, so it is reported as it stands, without the subtraction
  // LevelComplete needs.
  Analytics::LogLevelFail(GameConstants::activeLevel);
}

// ---- The rewarded-video skip -------------------------------------------------------------------------

void GamePlayManager::loadRewardedVideo() {
  AdHandler::loadRewardedVideo();
  AdHandler::hideBanner();
  invoke("loadRewardListener", 2);
}

void GamePlayManager::loadRewardListener() {
  // A second subscription would run testReward twice for one video and skip two levels. The
  // handler holds a plain pointer to this controller, so the subscription must not outlive it.
  if (rewardSubscription_) return;  // subscribed once per controller
  rewardSubscription_ = AdService::onRewardedVideoCompleted(
      [this](const std::string& placement) { testReward(AdHandler::placementNumber(placement)); }, this);
}

// Starting the video grants nothing yet; the skip happens when the completion callback fires. With
// no video ready the player gets the message from failure instead.
void GamePlayManager::ShowRewardedAd() {
  if (AdHandler::isRewardedAvailable()) {
    AdHandler::showRewardedVideo();
    return;
  }
  failure();
}

void GamePlayManager::failure() {
  setText(rewardText, kNoReward);
  Analytics::rewardedVideoFailed("GamePlay", GameConstants::activeLevel);
}

void GamePlayManager::testReward(int /*placement*/) {
  Log::info("1");
  // Advancing first is why both reports below subtract 1: skipping level 4 makes activeLevel 5 and
  // reports 4.
  nextLevel();
  Log::info("2");
  gotoLevelSelection();
  Log::info("3");
  Analytics::LogEvent("RewardedVideo", "Highway:skipLevel", static_cast<float>(GameConstants::activeLevel - 1));
  Analytics::rewardGivenToUser("GamePlay", GameConstants::activeLevel - 1);
}

// ---- Play time ---------------------------------------------------------------------------------------

std::string GamePlayManager::minutesBucket(float m) {
  // Tested from the top, so the highest bound passed wins: 3.5 gives GreaterThanThree, and exactly
  // 5 gives GreaterThanFour. Zero or less falls through to an empty string, for which logGameTime
  // sends no event.
  if (m > 5) return "MinutesPlayed:GreaterThanFive";
  if (m > 4) return "MinutesPlayed:GreaterThanFour";
  if (m > 3) return "MinutesPlayed:GreaterThanThree";
  if (m > 2) return "MinutesPlayed:GreaterThanTwo";
  if (m > 1) return "MinutesPlayed:GreaterThanOne";
  if (m > 0) return "MinutesPlayed:GreaterThanZero";
  return {};
}

// After 90 seconds m is 1.5 and the event sent is MinutesPlayed:GreaterThanOne.
void GamePlayManager::logGameTime() {
  // Game time since the app started.
  const float m = Time::time() / 60.0f;
  Log::info("min: " + Analytics::formatValue(m));
  const std::string bucket = minutesBucket(m);
  if (!bucket.empty()) Analytics::LogEvent("GamePlay", bucket, 1);
}

}  // namespace sky
