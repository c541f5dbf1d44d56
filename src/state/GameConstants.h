// The game's shared state: the player's choices, the per-play counters and flags, the settings-store key
// names and the store links. One static copy for the whole run of the app; it survives every scene
// change and is never saved. Game code reads and assigns the members directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/scene.h"

namespace sky {

struct GameConfig;

// A member's value as the runner's dump and scripts see it: null (no object), a bool, an integer, a
// text, or (for an object member) the object's path from the scene root.
using GameConstantValue = std::variant<std::nullptr_t, bool, int64_t, std::string>;

enum class GameConstantKind {
  Int,  // 32-bit signed integer
  Bool,
  Key,     // settings-store key name (read-only)
  Text,    // store link
  Object,  // reference to a scene object
};

class GameConstants {
 public:
  GameConstants() = delete;

  // Choices and progress.
  static int32_t activeLevel;          // story level 1..13, or the accepted free-mode mission number
  static int32_t activeMode;           // 1 free mode, 2 story mode
  static int32_t activePower;          // 1..5
  static int32_t carDestructionCount;  // cars destroyed this play
  static int32_t rateUsCount;          // completions since the rate prompt was last considered
  static int32_t missionCount;         // index of the free-mode mission template spawned last
  static int32_t policeCarMax;         // police cars the spawner may keep
  static int32_t swatCarMax;           // SWAT cars the spawner may keep
  static int32_t civilianDeadCount;    // civilians and civilian cars killed this play
  static int32_t policeDeadCount;      // police officers killed this play
  static int32_t starCount;            // wanted level 0..5
  static int32_t activeCar;            // 1 the large car, 2 the small car
  static int32_t activeCharacter;      // hero 1..5

  // Settings-store key names; the value of each is the key itself.
  static constexpr std::string_view unlockedLevels = "unlockedLevels";
  static constexpr std::string_view rateUs = "rateUs";
  static constexpr std::string_view currency = "currency";
  static constexpr std::string_view car1 = "car1";
  static constexpr std::string_view car2 = "car2";
  static constexpr std::string_view car3 = "car3";
  static constexpr std::string_view car4 = "car4";
  static constexpr std::string_view power1 = "power1";
  static constexpr std::string_view power2 = "power2";
  static constexpr std::string_view power3 = "power3";
  static constexpr std::string_view privacy = "privacy";
  static constexpr std::string_view savedTime = "savedTime";
  static constexpr std::string_view isDailyRewardGiven = "isDailyRewardGiven";
  static constexpr std::string_view lastDailyReward = "lastDailyReward";
  static constexpr std::string_view firstTimeDailyReward = "firstTimeDailyReward";

  // Store links, from data/config.json at app start (built-in values until then).
  static std::string packageName;
  static std::string moreAppsLink;
  static std::string rateUsLink;  // app-details link prefix + packageName

  // Per-play flags and the remaining counters.
  static bool isLevelComplete;
  static bool isLevelFail;
  static int32_t enemyDeadCount;
  static bool isRocket;
  static bool isGun;
  static bool pauseCheck;
  static bool isHeli;
  static bool isTank;
  static bool isMissionStarted;
  static bool hideSpeedMeter;
  static bool isDead;
  static bool isHadu;
  static bool isStafing;
  static bool isSwinging;
  static bool resetGrapling;
  static bool firstTimeCheck;
  static bool swingCheck;
  static Ref<GameObject> activePassenger;  // passenger, garbage bag or drop-off point of the running job

  // App start: reads <data root>/config.json (a missing or broken file logs a line and keeps the
  // built-in values) and joins the store links once.
  static void loadAppConfig();
  // Sets the store links from a configuration: rateUsLink = appDetailsLinkPrefix + packageName.
  static void applyConfig(const GameConfig& config);
  // Every member back to its app-start value, links from the current configuration (tests).
  static void resetToAppStart();

  // Members by name, for the runner's dump and scripts. Names in declaration order.
  static const std::vector<std::string>& memberNames();
  static std::optional<GameConstantKind> memberKind(std::string_view name);
  // The member's value; empty for an unknown name.
  static std::optional<GameConstantValue> readMember(std::string_view name);
  // Assigns a member: an integer (in 32-bit range) to an integer, a bool to a flag, a text to a link,
  // an object path (found in the current world, inactive objects included) or null to an object.
  // Key names are read-only. False with the reason in `error` on an unknown name, a wrong type or an
  // unknown object.
  static bool assignMember(std::string_view name, const GameConstantValue& value,
                           std::string* error = nullptr);
};

}  // namespace sky
