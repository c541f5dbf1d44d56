// The game's single entry point to the analytics service: level start, completion and failure, the
// minutes played, leaving the app and the rewarded-video skip, as design, progression and advert events.
#pragma once

#include <cstdint>
#include <string>

namespace sky {

class Analytics {
 public:
  Analytics() = delete;

  // Starts the analytics service (the advert service's initialisation calls it with true).
  static void initialize(bool val);

  // A design event named category:name:value, the value in its shortest decimal form (3.0 -> "3").
  static void LogEvent(const std::string& eventCategory, const std::string& eventName, float value);
  // Progression and design events for the current mode (nothing outside free and story mode).
  static void LogLevelStart(int32_t levelNo);
  static void LogLevelComplete(int32_t levelNo);
  static void LogLevelFail(int32_t levelNo);
  // Advert events for the rewarded video: not shown, or watched and rewarded.
  static void rewardedVideoFailed(const std::string& scene, int32_t value);
  static void rewardGivenToUser(const std::string& scene, int32_t value);
  // Ends the analytics service's current period of use.
  static void GameOver();

  // "FreeMode" for mode 1, "LevelMode" for mode 2, nullptr otherwise.
  static const char* modeName(int32_t mode);
  // The value as a design event writes it.
  static std::string formatValue(float value);
};

}  // namespace sky
