/*
 * Turns game events into calls on AnalyticsService. The three level functions share levelEvent,
 * which sends a progression event and then a design event through LogEvent; the rewarded-video
 * functions send advert events directly. Level events read the mode from GameConstants::activeMode
 * at the moment of the call, so it must be set before they are logged.
 */
#include "services/Analytics.h"

#include "platform/analytics.h"
#include "state/GameConstants.h"

#include <fmt/format.h>

namespace sky {

void Analytics::initialize(bool /*val*/) { AnalyticsService::initialize(); }

std::string Analytics::formatValue(float value) {
  // fmt writes the shortest text that reads back as the same float: 3 -> "3", 0.5 -> "0.5".
  return fmt::format("{}", value);
}

const char* Analytics::modeName(int32_t mode) {
  switch (mode) {
    case 1: return "FreeMode";
    case 2: return "LevelMode";
    default: return nullptr;
  }
}

void Analytics::LogEvent(const std::string& eventCategory, const std::string& eventName, float value) {
  // Category "LevelStart", name "LevelMode" and value 3 give "LevelStart:LevelMode:3".
  AnalyticsService::designEvent(eventCategory + ":" + eventName + ":" + formatValue(value));
}

namespace {
void levelEvent(ProgressionStatus status, const char* category, int32_t levelNo) {
  const char* mode = Analytics::modeName(GameConstants::activeMode);
  // Modes other than 1 and 2 have no name. Leaving here sends neither event and keeps a null
  // pointer from becoming LogEvent's std::string argument, which would be undefined behaviour.
  if (!mode) return;
  AnalyticsService::progressionEvent(status, "GamePlay", mode, levelNo);
  Analytics::LogEvent(category, mode, static_cast<float>(levelNo));
}
}  // namespace

void Analytics::LogLevelStart(int32_t levelNo) { levelEvent(ProgressionStatus::Start, "LevelStart", levelNo); }
void Analytics::LogLevelComplete(int32_t levelNo) {
  levelEvent(ProgressionStatus::Complete, "LevelComplete", levelNo);
}
void Analytics::LogLevelFail(int32_t levelNo) { levelEvent(ProgressionStatus::Fail, "LevelFail", levelNo); }

void Analytics::rewardedVideoFailed(const std::string& scene, int32_t value) {
  AnalyticsService::adEvent(AdEventAction::FailedShow, AdEventType::RewardedVideo, scene, std::to_string(value));
}

void Analytics::rewardGivenToUser(const std::string& scene, int32_t value) {
  AnalyticsService::adEvent(AdEventAction::RewardReceived, AdEventType::RewardedVideo, scene,
                            std::to_string(value));
}

void Analytics::GameOver() { AnalyticsService::endSession(); }

}  // namespace sky
