// The analytics service: a local event log. Every event becomes one JSON object on its own line of
// analytics.jsonl in the player's data folder (Application::persistentDataPath()), stamped with the game
// time and the session id; past 10 MB the file is moved to analytics.1.jsonl and a new one begun.
// The records of this run are also kept in memory for the headless runner's dump and for tests.
//
// Line shapes (keys in this order):
//   {"time": 0.0, "session": "4f1c...", "kind": "design", "name": "LevelStart:LevelMode:1"}
//   {"time": 0.0, "session": "4f1c...", "kind": "progression", "status": "start",
//    "names": ["GamePlay", "LevelMode"], "score": 1}
//   {"time": 9.0, "session": "4f1c...", "kind": "ad", "action": "reward_received",
//    "type": "rewarded_video", "network": "GamePlay", "placement": "4"}
//   {"time": 60.0, "session": "4f1c...", "kind": "session_end"}
// The dump writes the same objects without "session".
//
// Events sent before initialize() are dropped (one log line says so): the service starts only when the
// player's privacy choice has been made. While suspended (a demo the game plays by itself) design,
// progression and ad events are dropped too: they are not the player's. Everything runs on the game thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sky {

enum class ProgressionStatus { Start, Complete, Fail };
enum class AdEventAction { Clicked, Show, FailedShow, RewardReceived, Request, Loaded };
enum class AdEventType { Video, RewardedVideo, Playable, Interstitial, OfferWall, Banner };

const char* progressionStatusName(ProgressionStatus s);  // "start", "complete", "fail"
const char* adEventActionName(AdEventAction a);          // "clicked", "show", "failed_show", ...
const char* adEventTypeName(AdEventType t);              // "video", "rewarded_video", ...

// One event as logged.
struct AnalyticsRecord {
  enum class Kind { Design, Progression, Ad, SessionEnd };
  double time = 0;  // game time (Time::time()) when sent; 0 without a world
  std::string session;
  Kind kind = Kind::Design;
  std::string name;                  // design: the colon-separated event name
  ProgressionStatus status{};        // progression
  std::vector<std::string> names;    // progression: one or two names
  int32_t score = 0;                 // progression
  AdEventAction action{};            // ad
  AdEventType adType{};              // ad
  std::string network;               // ad
  std::string placement;             // ad

  // The record as one line of JSON (no newline); `withSession` false leaves out the session id.
  std::string toJson(bool withSession = true) const;
};

class AnalyticsService {
 public:
  AnalyticsService() = delete;

  // Starts a session with a new id; later calls while a session runs do nothing.
  static void initialize();
  static bool initialized();
  static const std::string& sessionId();

  static void designEvent(const std::string& name);
  static void progressionEvent(ProgressionStatus status, const std::string& name1, const std::string& name2,
                               int32_t score);
  static void adEvent(AdEventAction action, AdEventType type, const std::string& network,
                      const std::string& placement);
  // Suspends or resumes the design, progression and ad events; the session goes on. reset() resumes.
  static void setSuspended(bool suspended);
  static bool suspended();
  // Ends the current period of use (a "session_end" record); the next initialize() starts a new one.
  static void endSession();

  // Every record sent in this run of the app, oldest first (the runner's dump reads these).
  static const std::vector<AnalyticsRecord>& records();
  // The log file written now: <persistentDataPath>/analytics.jsonl.
  static std::string logFilePath();
  static constexpr const char* kFileName = "analytics.jsonl";
  static constexpr const char* kRotatedFileName = "analytics.1.jsonl";
  static constexpr uint64_t kDefaultMaxFileBytes = 10ull * 1024 * 1024;
  // Size past which the file is rotated (tests make it small).
  static void setMaxFileBytes(uint64_t bytes);

  // Forgets the session, the records and the open file (tests; the runner between runs).
  static void reset();
};

}  // namespace sky
