/*
 * Defines the shared game state and gives access to it by member name. One macro list names each
 * member with its kind, and the five macros passed to it, one per kind, turn it into definitions,
 * assignments or table rows. Each row pairs an untyped pointer with a kind, from which readMember
 * and assignMember choose the cast. The links hold built-in values from static initialisation
 * until a configuration is applied.
 */
#include "state/GameConstants.h"

#include <fmt/format.h>

#include <limits>

#include "state/GameConfig.h"

namespace sky {

// Every member with its app-start value, in declaration order. The definitions, the reset and the
// by-name table below are all made from this one list.
#define SKY_GAME_CONSTANTS(INT, KEY, TEXT, BOOL, OBJECT)             \
  INT(activeLevel, 1)                                                \
  INT(activeMode, 2)                                                 \
  INT(activePower, 1)                                                \
  INT(carDestructionCount, 0)                                        \
  INT(rateUsCount, 0)                                                \
  INT(missionCount, 0)                                               \
  INT(policeCarMax, 0)                                               \
  INT(swatCarMax, 0)                                                 \
  INT(civilianDeadCount, 0)                                          \
  INT(policeDeadCount, 0)                                            \
  INT(starCount, 0)                                                  \
  INT(activeCar, 1)                                                  \
  INT(activeCharacter, 1)                                            \
  KEY(unlockedLevels)                                                \
  KEY(rateUs)                                                        \
  KEY(currency)                                                      \
  KEY(car1)                                                          \
  KEY(car2)                                                          \
  KEY(car3)                                                          \
  KEY(car4)                                                          \
  KEY(power1)                                                        \
  KEY(power2)                                                        \
  KEY(power3)                                                        \
  KEY(privacy)                                                       \
  KEY(savedTime)                                                     \
  KEY(isDailyRewardGiven)                                            \
  KEY(lastDailyReward)                                               \
  KEY(firstTimeDailyReward)                                          \
  TEXT(packageName, config.packageName)                              \
  TEXT(moreAppsLink, config.moreAppsLink)                            \
  TEXT(rateUsLink, config.appDetailsLinkPrefix + config.packageName) \
  BOOL(isLevelComplete, false)                                       \
  BOOL(isLevelFail, false)                                           \
  INT(enemyDeadCount, 0)                                             \
  BOOL(isRocket, false)                                              \
  BOOL(isGun, false)                                                 \
  BOOL(pauseCheck, false)                                            \
  BOOL(isHeli, false)                                                \
  BOOL(isTank, false)                                                \
  BOOL(isMissionStarted, false)                                      \
  BOOL(hideSpeedMeter, false)                                        \
  BOOL(isDead, false)                                                \
  BOOL(isHadu, false)                                                \
  BOOL(isStafing, true)                                              \
  BOOL(isSwinging, false)                                            \
  BOOL(resetGrapling, false)                                         \
  BOOL(firstTimeCheck, false)                                        \
  BOOL(swingCheck, false)                                            \
  OBJECT(activePassenger)

// Swallows its arguments, so a use of the list can pass over the kinds it does not need.
#define SKY_NONE(...)

// Definitions. The links start from the built-in configuration until loadAppConfig reads the file.
#define SKY_DEFINE_INT(name, start) int32_t GameConstants::name = start;
#define SKY_DEFINE_BOOL(name, start) bool GameConstants::name = start;
#define SKY_DEFINE_OBJECT(name) Ref<GameObject> GameConstants::name;
// Keys need no definition here, since static constexpr members are already defined in the class.
// Links are left out because their list entries refer to a variable named config, which does not
// exist at this scope; they are defined by hand below.
SKY_GAME_CONSTANTS(SKY_DEFINE_INT, SKY_NONE, SKY_NONE, SKY_DEFINE_BOOL, SKY_DEFINE_OBJECT)
std::string GameConstants::packageName = GameConfig{}.packageName;
std::string GameConstants::moreAppsLink = GameConfig{}.moreAppsLink;
// Uses fresh GameConfig objects, so the start value does not depend on the shared configuration
// having been set up.
std::string GameConstants::rateUsLink = GameConfig{}.appDetailsLinkPrefix + GameConfig{}.packageName;

// The parameter has to be called config, because the TEXT entries of the list expand to
// expressions that use that name.
void GameConstants::applyConfig(const GameConfig& config) {
#define SKY_APPLY_TEXT(name, value) GameConstants::name = value;
  SKY_GAME_CONSTANTS(SKY_NONE, SKY_NONE, SKY_APPLY_TEXT, SKY_NONE, SKY_NONE)
}

void GameConstants::loadAppConfig() {
  // The configuration is made current before it is applied, so a later resetToAppStart restores
  // these same links without reading the file again. A failed load still returns built-in values,
  // so there is no error to handle here.
  GameConfig::setCurrent(GameConfig::load(Application::dataRoot() + "/config.json"));
  applyConfig(GameConfig::current());
}

// Puts integers and flags back to the list's start values, for example activeMode to 2 and
// isStafing to true, and empties the object reference. Links are skipped in the list because
// applyConfig sets them afterwards.
void GameConstants::resetToAppStart() {
#define SKY_RESET_VALUE(name, start) GameConstants::name = start;
#define SKY_RESET_OBJECT(name) GameConstants::name.reset();
  SKY_GAME_CONSTANTS(SKY_RESET_VALUE, SKY_NONE, SKY_NONE, SKY_RESET_VALUE, SKY_RESET_OBJECT)
  applyConfig(GameConfig::current());
}

namespace {

// One row of the by-name table. Nothing checks the cast from value, so kind must match the type it
// points to; the pointers lead to static members and stay valid for the whole run.
struct Member {
  const char* name;
  GameConstantKind kind;
  void* value;  // int32_t*, bool*, const std::string_view*, std::string* or Ref<GameObject>*
};

const std::vector<Member>& members() {
#define SKY_ROW_INT(name, start) {#name, GameConstantKind::Int, &GameConstants::name},
// The const_cast only lets the address fit the void pointer. The keys are constant and must not be
// written through it: readMember only reads them and assignMember refuses them.
#define SKY_ROW_KEY(name) {#name, GameConstantKind::Key, const_cast<std::string_view*>(&GameConstants::name)},
#define SKY_ROW_TEXT(name, value) {#name, GameConstantKind::Text, &GameConstants::name},
#define SKY_ROW_BOOL(name, start) {#name, GameConstantKind::Bool, &GameConstants::name},
#define SKY_ROW_OBJECT(name) {#name, GameConstantKind::Object, &GameConstants::name},
  // Filled on the first call, so it can be used regardless of the order in which files initialise
  // their statics.
  static const std::vector<Member> table = {
      SKY_GAME_CONSTANTS(SKY_ROW_INT, SKY_ROW_KEY, SKY_ROW_TEXT, SKY_ROW_BOOL, SKY_ROW_OBJECT)};
  return table;
}

// Compares names exactly, including case, by a scan in declaration order. The result points into
// the static table, so callers may keep it; null means no such member.
const Member* findMember(std::string_view name) {
  for (const Member& m : members())
    if (name == m.name) return &m;
  return nullptr;
}

const char* kindName(GameConstantKind k) {
  switch (k) {
    case GameConstantKind::Int:
      return "an integer";
    case GameConstantKind::Bool:
      return "a bool";
    case GameConstantKind::Key:
      return "a key name";
    case GameConstantKind::Text:
      return "a text";
    case GameConstantKind::Object:
      return "an object reference";
  }
  // Reached only by a value outside the enumeration, since each kind returns above.
  return "?";
}

const char* valueTypeName(const GameConstantValue& v) {
  // The numbers follow the order of alternatives in GameConstantValue: 0 null, 1 bool, 2 integer,
  // 3 text. Reordering the variant means changing these cases too.
  switch (v.index()) {
    case 0:
      return "null";
    case 1:
      return "a bool";
    case 2:
      return "an integer";
    default:
      return "a text";
  }
}

}  // namespace

const std::vector<std::string>& GameConstants::memberNames() {
  // The lambda runs once, on the first call; later calls return the same vector.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const Member& m : members()) out.emplace_back(m.name);
    return out;
  }();
  return names;
}

std::optional<GameConstantKind> GameConstants::memberKind(std::string_view name) {
  if (const Member* m = findMember(name)) return m->kind;
  return std::nullopt;
}

// Two kinds of nothing can come back: an empty optional for an unknown name, and an optional
// holding null for an object member that refers to no object.
std::optional<GameConstantValue> GameConstants::readMember(std::string_view name) {
  const Member* m = findMember(name);
  if (!m) return std::nullopt;
  switch (m->kind) {
    case GameConstantKind::Int:
      // Widened to 64 bits because that is the variant's only integer alternative.
      return GameConstantValue(int64_t{*static_cast<int32_t*>(m->value)});
    case GameConstantKind::Bool:
      return GameConstantValue(*static_cast<bool*>(m->value));
    case GameConstantKind::Key:
      // Copied into a std::string, since the variant has no string_view alternative.
      return GameConstantValue(std::string(*static_cast<std::string_view*>(m->value)));
    case GameConstantKind::Text:
      return GameConstantValue(*static_cast<std::string*>(m->value));
    case GameConstantKind::Object: {
      GameObject* o = static_cast<Ref<GameObject>*>(m->value)->get();
      if (!o) return GameConstantValue(nullptr);
      return GameConstantValue(o->path());
    }
  }
  return std::nullopt;
}

// Works by checking first and writing last, so a failed call leaves the member as it was. The
// error text is written only on failure and only when a pointer is given; success does not clear
// an older message.
bool GameConstants::assignMember(std::string_view name, const GameConstantValue& value, std::string* error) {
  // Returns false itself, so each check can store its reason and leave in one statement.
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  const Member* m = findMember(name);
  if (!m) return fail(fmt::format("GameConstants has no member \"{}\"", name));
  auto wrongType = [&] {
    return fail(fmt::format("GameConstants.{} is {}; cannot assign {}", m->name, kindName(m->kind),
                            valueTypeName(value)));
  };
  switch (m->kind) {
    case GameConstantKind::Int: {
      // get_if matches the exact alternative and converts nothing: true is refused for an integer
      // member, just as 1 is refused for a flag.
      auto* n = std::get_if<int64_t>(&value);
      if (!n) return wrongType();
      // Compared in 64 bits before narrowing, so 2147483648 is reported as out of range and does
      // not wrap to a negative number.
      if (*n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<int32_t>::max())
        return fail(fmt::format("GameConstants.{} is a 32-bit integer; {} is out of range", m->name, *n));
      *static_cast<int32_t*>(m->value) = static_cast<int32_t>(*n);
      return true;
    }
    case GameConstantKind::Bool: {
      auto* b = std::get_if<bool>(&value);
      if (!b) return wrongType();
      *static_cast<bool*>(m->value) = *b;
      return true;
    }
    // Refused whatever the type of the value, so a key never gives the wrong-type message.
    case GameConstantKind::Key:
      return fail(fmt::format("GameConstants.{} is a settings key name and cannot be assigned", m->name));
    // Writes just the named link. Assigning packageName does not rebuild rateUsLink, which is
    // joined only in applyConfig.
    case GameConstantKind::Text: {
      auto* s = std::get_if<std::string>(&value);
      if (!s) return wrongType();
      *static_cast<std::string*>(m->value) = *s;
      return true;
    }
    case GameConstantKind::Object: {
      auto& ref = *static_cast<Ref<GameObject>*>(m->value);
      // Handled before the world is looked up, so the reference can be cleared even when no world
      // exists.
      if (std::holds_alternative<std::nullptr_t>(value)) {
        ref.reset();
        return true;
      }
      auto* path = std::get_if<std::string>(&value);
      if (!path) return wrongType();
      World* world = World::currentOrNull();
      if (!world) return fail(fmt::format("GameConstants.{}: no world to find \"{}\" in", m->name, *path));
      GameObject* o = world->find(*path, true);
      // An unknown path leaves the previous reference in place.
      if (!o) return fail(fmt::format("GameConstants.{}: no object \"{}\" in the scene", m->name, *path));
      ref = Ref<GameObject>(o);
      return true;
    }
  }
  return fail("unknown member kind");
}

}  // namespace sky
