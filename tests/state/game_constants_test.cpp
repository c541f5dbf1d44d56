/*
 * Checks the static game constants, their access by name, the JSON config that supplies their text
 * values and the settings store that uses the key constants. The table kMembers holds the expected
 * name, kind and start value of each member, and several tests loop over it. The constants, the
 * current config and the data root are shared by the whole process, so the fixtures put them back
 * around each test. Text values travel from config.json under the data root through loadAppConfig
 * into GameConfig::current() and the constants, so a test must set the root before it loads.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <type_traits>

#include "platform/scene.h"
#include "platform/settings_store.h"
#include "state/GameConfig.h"
#include "state/GameConstants.h"

using namespace sky;
namespace fs = std::filesystem;

namespace {

// Member types as declared.
static_assert(std::is_same_v<decltype(GameConstants::activeLevel), int32_t>);
// The integer members are 32 bits wide while by-name values carry int64_t, which is why
// assignMember has a range to check.
static_assert(std::is_same_v<decltype(GameConstants::activeMode), int32_t>);
static_assert(std::is_same_v<decltype(GameConstants::activePower), int32_t>);
static_assert(std::is_same_v<decltype(GameConstants::carDestructionCount), int32_t>);
static_assert(std::is_same_v<decltype(GameConstants::rateUsCount), int32_t>);
static_assert(std::is_same_v<decltype(GameConstants::missionCount), int32_t>);
static_assert(std::is_same_v<decltype(GameConstants::policeCarMax), int32_t>);
static_assert(std::is_same_v<decltype(GameConstants::swatCarMax), int32_t>);
static_assert(std::is_same_v<decltype(GameConstants::civilianDeadCount), int32_t>);
static_assert(std::is_same_v<decltype(GameConstants::policeDeadCount), int32_t>);
static_assert(std::is_same_v<decltype(GameConstants::starCount), int32_t>);
static_assert(std::is_same_v<decltype(GameConstants::activeCar), int32_t>);
static_assert(std::is_same_v<decltype(GameConstants::activeCharacter), int32_t>);
// A settings key is a constant view, so no code can assign to it; assignMember refuses keys as
// well.
static_assert(std::is_same_v<decltype(GameConstants::currency), const std::string_view>);
static_assert(std::is_same_v<decltype(GameConstants::packageName), std::string>);
static_assert(std::is_same_v<decltype(GameConstants::moreAppsLink), std::string>);
static_assert(std::is_same_v<decltype(GameConstants::rateUsLink), std::string>);
static_assert(std::is_same_v<decltype(GameConstants::isLevelComplete), bool>);
static_assert(std::is_same_v<decltype(GameConstants::enemyDeadCount), int32_t>);
static_assert(std::is_same_v<decltype(GameConstants::isStafing), bool>);
static_assert(std::is_same_v<decltype(GameConstants::swingCheck), bool>);
// A Ref rather than a plain pointer: it reads as null once the object has been destroyed, as the
// passenger test below shows.
static_assert(std::is_same_v<decltype(GameConstants::activePassenger), Ref<GameObject>>);
// The members are used through the class name, so no object of the class should be created.
static_assert(!std::is_default_constructible_v<GameConstants>);

using V = GameConstantValue;
using K = GameConstantKind;

// One row of the table. Comparing variants looks at the type held as well as the value, so start
// must use the exact type readMember returns: int64_t{1} matches an integer member, a plain int
// would not do. For a key, start is the key's text, and for the object reference it is null.
struct Expected {
  const char* name;
  K kind;
  V start;
};

// Must stay above kMembers, which copies its strings. Globals in one source file are initialised
// from top to bottom, so moving it below would read strings that are not built yet.
const GameConfig kBuiltIn;

// Every member in declaration order with its kind and its value at app start.
const std::vector<Expected> kMembers = {
    {"activeLevel", K::Int, int64_t{1}},
    {"activeMode", K::Int, int64_t{2}},
    {"activePower", K::Int, int64_t{1}},
    {"carDestructionCount", K::Int, int64_t{0}},
    {"rateUsCount", K::Int, int64_t{0}},
    {"missionCount", K::Int, int64_t{0}},
    {"policeCarMax", K::Int, int64_t{0}},
    {"swatCarMax", K::Int, int64_t{0}},
    {"civilianDeadCount", K::Int, int64_t{0}},
    {"policeDeadCount", K::Int, int64_t{0}},
    {"starCount", K::Int, int64_t{0}},
    {"activeCar", K::Int, int64_t{1}},
    {"activeCharacter", K::Int, int64_t{1}},
    {"unlockedLevels", K::Key, std::string("unlockedLevels")},
    {"rateUs", K::Key, std::string("rateUs")},
    {"currency", K::Key, std::string("currency")},
    {"car1", K::Key, std::string("car1")},
    {"car2", K::Key, std::string("car2")},
    {"car3", K::Key, std::string("car3")},
    {"car4", K::Key, std::string("car4")},
    {"power1", K::Key, std::string("power1")},
    {"power2", K::Key, std::string("power2")},
    {"power3", K::Key, std::string("power3")},
    {"privacy", K::Key, std::string("privacy")},
    {"savedTime", K::Key, std::string("savedTime")},
    {"isDailyRewardGiven", K::Key, std::string("isDailyRewardGiven")},
    {"lastDailyReward", K::Key, std::string("lastDailyReward")},
    {"firstTimeDailyReward", K::Key, std::string("firstTimeDailyReward")},
    {"packageName", K::Text, kBuiltIn.packageName},
    {"moreAppsLink", K::Text, kBuiltIn.moreAppsLink},
    {"rateUsLink", K::Text, kBuiltIn.appDetailsLinkPrefix + kBuiltIn.packageName},
    {"isLevelComplete", K::Bool, false},
    {"isLevelFail", K::Bool, false},
    {"enemyDeadCount", K::Int, int64_t{0}},
    {"isRocket", K::Bool, false},
    {"isGun", K::Bool, false},
    {"pauseCheck", K::Bool, false},
    {"isHeli", K::Bool, false},
    {"isTank", K::Bool, false},
    {"isMissionStarted", K::Bool, false},
    {"hideSpeedMeter", K::Bool, false},
    {"isDead", K::Bool, false},
    {"isHadu", K::Bool, false},
    {"isStafing", K::Bool, true},
    {"isSwinging", K::Bool, false},
    {"resetGrapling", K::Bool, false},
    {"firstTimeCheck", K::Bool, false},
    {"swingCheck", K::Bool, false},
    {"activePassenger", K::Object, nullptr},
};

// Starts each test with an empty log, the built-in config and the start values, and puts config
// and constants back afterwards.
class GameConstantsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    // The default config goes in before the reset, so that the texts the reset restores are the
    // built-in ones the table expects, even after a test that loaded its own config.
    GameConfig::setCurrent(GameConfig{});
    GameConstants::resetToAppStart();
  }
  void TearDown() override {
    GameConfig::setCurrent(GameConfig{});
    GameConstants::resetToAppStart();
  }
};

// Checked before any test changes a member: the values the process starts with.
TEST(GameConstantsAtStart, ProcessStartsWithTheTableValues) {
  // This is a plain TEST because the GameConstantsTest fixture would reset the members first and
  // so hide a wrong initial value.
  for (const Expected& e : kMembers)
    EXPECT_EQ(GameConstants::readMember(e.name), std::optional<V>(e.start)) << e.name;
  // Reads three members directly, so the check does not rest on by-name access alone.
  EXPECT_EQ(GameConstants::activeMode, 2);
  EXPECT_TRUE(GameConstants::isStafing);
  EXPECT_FALSE(GameConstants::activePassenger);
}

TEST_F(GameConstantsTest, NamesKindsAndStartValuesInDeclarationOrder) {
  const auto& names = GameConstants::memberNames();
  // Stops the test when the sizes differ, because the loop indexes names by positions in kMembers
  // and could run past its end.
  ASSERT_EQ(names.size(), kMembers.size());
  for (size_t i = 0; i < kMembers.size(); ++i) {
    EXPECT_EQ(names[i], kMembers[i].name) << "position " << i;
    EXPECT_EQ(GameConstants::memberKind(kMembers[i].name), kMembers[i].kind) << kMembers[i].name;
    EXPECT_EQ(GameConstants::readMember(kMembers[i].name), std::optional<V>(kMembers[i].start))
        << kMembers[i].name;
  }
}

TEST_F(GameConstantsTest, ByNameReadsAndWritesTheRealMembers) {
  // Writes directly and reads by name here, then writes by name and reads directly below. Together
  // the two directions show that both ways reach the same storage and not a copy.
  GameConstants::activeLevel = 9;
  GameConstants::isHeli = true;
  EXPECT_EQ(GameConstants::readMember("activeLevel"), std::optional<V>(int64_t{9}));
  EXPECT_EQ(GameConstants::readMember("isHeli"), std::optional<V>(true));

  EXPECT_TRUE(GameConstants::assignMember("starCount", int64_t{4}));
  EXPECT_TRUE(GameConstants::assignMember("isStafing", false));
  EXPECT_TRUE(GameConstants::assignMember("moreAppsLink", std::string("market://dev")));
  EXPECT_EQ(GameConstants::starCount, 4);
  EXPECT_FALSE(GameConstants::isStafing);
  EXPECT_EQ(GameConstants::moreAppsLink, "market://dev");
}

TEST_F(GameConstantsTest, ResetAfterChangingEverythingGivesTheTableBack) {
  World world;
  for (const Expected& e : kMembers) {
    V changed = e.start;
    // 77 differs from every integer start value in the table, which are 0, 1 and 2. Bools are
    // flipped, so isStafing goes to false while the others go to true.
    if (e.kind == K::Int) changed = int64_t{77};
    if (e.kind == K::Bool) changed = !std::get<bool>(e.start);
    if (e.kind == K::Text) changed = std::string("changed");
    if (e.kind == K::Int || e.kind == K::Bool || e.kind == K::Text) {
      ASSERT_TRUE(GameConstants::assignMember(e.name, changed)) << e.name;
    }
  }
  // The reference is set directly because by name it takes an object's path, not an object. The
  // world is a local of this test, so the reset below clears the reference while the object still
  // exists.
  GameConstants::activePassenger = world.createObject("Passenger");
  for (const Expected& e : kMembers) {
    // Proves that each change took hold; otherwise the comparison after the reset could pass
    // without the reset doing anything. Keys are left out because they cannot change.
    if (e.kind != K::Key) {
      EXPECT_NE(GameConstants::readMember(e.name), std::optional<V>(e.start)) << e.name;
    }
  }
  GameConstants::resetToAppStart();
  for (const Expected& e : kMembers)
    EXPECT_EQ(GameConstants::readMember(e.name), std::optional<V>(e.start)) << e.name;
}

// One assignment that must fail. errorHas is only a part of the expected message, so the rest of
// the wording may change.
struct BadAssign {
  const char* name;
  V value;
  const char* errorHas;
};

TEST_F(GameConstantsTest, AssignRejectsUnknownNamesWrongTypesAndKeys) {
  // The two range cases lie one step outside 32 bits: 2147483648 is INT32_MAX + 1 and -2147483649
  // is INT32_MIN - 1. "Nobody" fails with "no world" because this test creates no World; with one,
  // an unknown path gives the "no object" message instead.
  const BadAssign cases[] = {
      {"noSuchMember", int64_t{1}, "no member \"noSuchMember\""},
      {"ActiveLevel", int64_t{1}, "no member"},  // names are case-sensitive
      {"activeLevel", true, "activeLevel is an integer; cannot assign a bool"},
      {"activeLevel", std::string("3"), "cannot assign a text"},
      {"activeLevel", nullptr, "cannot assign null"},
      {"activeLevel", int64_t{1} << 31, "out of range"},
      {"activeLevel", -(int64_t{1} << 31) - 1, "out of range"},
      {"isStafing", int64_t{1}, "isStafing is a bool; cannot assign an integer"},
      {"packageName", int64_t{3}, "packageName is a text"},
      {"currency", std::string("coins"), "currency is a settings key name"},
      {"activePassenger", int64_t{1}, "activePassenger is an object reference"},
      {"activePassenger", std::string("Nobody"), "no world"},
  };
  for (const BadAssign& c : cases) {
    // A fresh string for each case, so a message left by the previous one cannot satisfy the
    // search.
    std::string error;
    EXPECT_FALSE(GameConstants::assignMember(c.name, c.value, &error)) << c.name;
    EXPECT_NE(error.find(c.errorHas), std::string::npos) << c.name << ": " << error;
  }
  EXPECT_FALSE(GameConstants::assignMember("noSuchMember", int64_t{1}));  // no error text wanted
  EXPECT_EQ(GameConstants::readMember("noSuchMember"), std::nullopt);
  EXPECT_EQ(GameConstants::memberKind("noSuchMember"), std::nullopt);
  // Nothing was changed by the failed assignments.
  for (const Expected& e : kMembers)
    EXPECT_EQ(GameConstants::readMember(e.name), std::optional<V>(e.start)) << e.name;
}

TEST_F(GameConstantsTest, IntegerLimitsAreAccepted) {
  // The accepted side of the range cases above: the limits themselves must go through without
  // being cut or wrapped.
  EXPECT_TRUE(GameConstants::assignMember("missionCount", int64_t{INT32_MAX}));
  EXPECT_EQ(GameConstants::missionCount, INT32_MAX);
  EXPECT_TRUE(GameConstants::assignMember("missionCount", int64_t{INT32_MIN}));
  EXPECT_EQ(GameConstants::missionCount, INT32_MIN);
}

TEST_F(GameConstantsTest, PassengerReadsAsItsPathAndAsNullOnceDestroyed) {
  World world;
  GameObject* jobs = world.createObject("Jobs");
  // The parent gives the bag its path: names are joined with a slash from the root down, here
  // "Jobs/GarbageBag".
  GameObject* bag = world.createObject("GarbageBag", &jobs->transform());
  bag->setActive(false);  // inactive objects can still be named

  std::string error;
  ASSERT_TRUE(GameConstants::assignMember("activePassenger", std::string("Jobs/GarbageBag"), &error))
      << error;
  EXPECT_EQ(GameConstants::activePassenger.get(), bag);
  EXPECT_EQ(GameConstants::readMember("activePassenger"), std::optional<V>(std::string("Jobs/GarbageBag")));

  // A path that finds nothing must leave the earlier reference in place, not clear it.
  EXPECT_FALSE(GameConstants::assignMember("activePassenger", std::string("Jobs/Nobody"), &error));
  EXPECT_NE(error.find("no object \"Jobs/Nobody\""), std::string::npos) << error;
  EXPECT_EQ(GameConstants::activePassenger.get(), bag);

  world.destroy(bag);
  // Gives the world a frame to carry out the destruction. Nobody clears activePassenger here, yet
  // it must read as null.
  world.step();
  EXPECT_EQ(GameConstants::readMember("activePassenger"), std::optional<V>(nullptr));

  GameConstants::activePassenger = jobs;
  // Null is a valid value for the object reference, though an integer member refuses it.
  EXPECT_TRUE(GameConstants::assignMember("activePassenger", nullptr));
  EXPECT_FALSE(GameConstants::activePassenger);
}

// ---- configuration ------------------------------------------------------------------------------------

class GameConfigTest : public GameConstantsTest {
 protected:
  void SetUp() override {
    GameConstantsTest::SetUp();
    // mkdtemp overwrites the six X characters in the buffer it is given, so the path is built in a
    // changeable string and copied to dir only after the call.
    std::string pattern = (fs::temp_directory_path() / "skylash-config-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    savedRoot = Application::dataRoot();
  }
  void TearDown() override {
    // The data root returns to its old value before the temporary folder is removed. The
    // error_code overload keeps a failed removal from throwing.
    Application::setDataRoot(savedRoot);
    std::error_code ec;
    fs::remove_all(dir, ec);
    GameConstantsTest::TearDown();
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a test
  // loads it. Opening also empties an earlier file.
  void writeConfig(const std::string& text) { std::ofstream(fs::path(dir) / "config.json") << text; }

  std::string dir;
  std::string savedRoot;
};

TEST_F(GameConfigTest, ShippedConfigReadsCleanly) {
  GameConfig c = GameConfig::load(std::string(SKY_SOURCE_DIR) + "/data/config.json");
  // The fixture cleared the log, so any line here comes from this load. The message after << is
  // evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(Log::lines().empty()) << Log::lines().front().text;
  EXPECT_FALSE(c.packageName.empty());
  EXPECT_FALSE(c.moreAppsLink.empty());
  EXPECT_FALSE(c.androidGameId.empty());
  EXPECT_FALSE(c.iosGameId.empty());
  // Subscripting gives an empty text for a placement the config doesn't name, so a missing entry
  // fails this check instead of throwing.
  for (const char* p :
       {"mainMenu", "selectionScene", "success", "failure", "pause", "appExit", "reward", "default"})
    EXPECT_FALSE(c.adPlacements[p].empty()) << p;
}

TEST_F(GameConfigTest, AppStartJoinsTheRateLinkOnceFromTheConfig) {
  // Only the "reward" placement is given, to show that placements are merged one by one: "success"
  // must keep its built-in identifier.
  writeConfig(R"({"store": {"packageName": "com.example.hero", "moreAppsLink": "market://dev?id=Example",
                  "appDetailsLinkPrefix": "market://details?id="},
                 "ads": {"androidGameId": "A1", "iosGameId": "I1", "placements": {"reward": "rv7"}}})");
  Application::setDataRoot(dir);
  GameConstants::loadAppConfig();
  EXPECT_TRUE(Log::lines().empty());
  EXPECT_EQ(GameConstants::packageName, "com.example.hero");
  EXPECT_EQ(GameConstants::moreAppsLink, "market://dev?id=Example");
  EXPECT_EQ(GameConstants::rateUsLink, "market://details?id=com.example.hero");
  EXPECT_EQ(GameConfig::current().androidGameId, "A1");
  EXPECT_EQ(GameConfig::current().iosGameId, "I1");
  EXPECT_EQ(GameConfig::current().adPlacements.at("reward"), "rv7");
  EXPECT_EQ(GameConfig::current().adPlacements.at("success"), kBuiltIn.adPlacements.at("success"));

  // Joined once: changing the package later does not rewrite the link.
  GameConstants::packageName = "other";
  EXPECT_EQ(GameConstants::rateUsLink, "market://details?id=com.example.hero");
  // resetToAppStart goes back to the values the app started with.
  GameConstants::resetToAppStart();
  // The reset undoes "other" with the name from the loaded config, not with the built-in one.
  EXPECT_EQ(GameConstants::packageName, "com.example.hero");
}

struct BadConfig {
  const char* name;
  const char* text;  // nullptr: no file at all
  const char* logHas;
};

TEST_F(GameConfigTest, MissingOrBrokenConfigLogsAndUsesBuiltInValues) {
  const BadConfig cases[] = {
      {"missing file", nullptr, "cannot be read"},
      {"not json", "{ store: nope ", "is not valid JSON"},
      {"not an object", "[1, 2]", "top level must be an object"},
      {"store not an object", R"({"store": 3, "ads": {}})", "\"store\" must be an object"},
      {"no store section", R"({"ads": {}})", "section \"store\" is missing"},
  };
  for (const BadConfig& c : cases) {
    std::error_code ec;
    // Removes the file of the previous case, without which the case with no text would find an old
    // config.
    fs::remove(fs::path(dir) / "config.json", ec);
    if (c.text) writeConfig(c.text);
    Log::clear();
    Application::setDataRoot(dir);
    GameConstants::loadAppConfig();
    bool logged = false;
    // One and the same log line must hold both the reason and the file name, so that a reader of
    // the log knows which file to mend.
    for (const LogLine& l : Log::lines())
      logged = logged || (l.text.find(c.logHas) != std::string::npos &&
                          l.text.find("config.json") != std::string::npos);
    EXPECT_TRUE(logged) << c.name;
    EXPECT_EQ(GameConstants::packageName, kBuiltIn.packageName) << c.name;
    // The link is checked too, because it is joined from two values that both have to fall back.
    EXPECT_EQ(GameConstants::rateUsLink, kBuiltIn.appDetailsLinkPrefix + kBuiltIn.packageName) << c.name;
    EXPECT_EQ(GameConfig::current().androidGameId, kBuiltIn.androidGameId) << c.name;
  }
}

TEST_F(GameConfigTest, FieldOfTheWrongTypeKeepsOnlyThatFieldBuiltIn) {
  // Three fields have the wrong type: a number, a list and a number among the placements. Each
  // must log its dotted path after the source name passed to parse, while valid neighbours such as
  // "m" and "p/" are still taken.
  GameConfig c = GameConfig::parse(
      R"({"store": {"packageName": 12, "moreAppsLink": "m", "appDetailsLinkPrefix": "p/"},
          "ads": {"androidGameId": "a", "iosGameId": ["x"], "placements": {"reward": 5}}})",
      "test.json");
  EXPECT_EQ(c.packageName, kBuiltIn.packageName);
  EXPECT_EQ(c.moreAppsLink, "m");
  EXPECT_EQ(c.appDetailsLinkPrefix, "p/");
  EXPECT_EQ(c.androidGameId, "a");
  EXPECT_EQ(c.iosGameId, kBuiltIn.iosGameId);
  EXPECT_EQ(c.adPlacements.at("reward"), kBuiltIn.adPlacements.at("reward"));
  EXPECT_TRUE(Log::contains("test.json: store.packageName must be a text"));
  EXPECT_TRUE(Log::contains("test.json: ads.iosGameId must be a text"));
  EXPECT_TRUE(Log::contains("test.json: ads.placements.reward must be a text"));
}

// ---- the saved keys on a fresh install ----------------------------------------------------------------

TEST_F(GameConfigTest, FreshStoreReadsEveryFlagAsNoAndNoCoins) {
  // The folder was just created by the fixture, so the store opens with nothing saved.
  SettingsStore::open(dir);
  for (std::string_view flag :
       {GameConstants::rateUs, GameConstants::car1, GameConstants::car2, GameConstants::car3,
        GameConstants::car4, GameConstants::power1, GameConstants::power2, GameConstants::power3,
        GameConstants::privacy, GameConstants::isDailyRewardGiven, GameConstants::firstTimeDailyReward}) {
    EXPECT_FALSE(SettingsStore::hasKey(flag)) << flag;
    // A flag counts as set when it is 1. A missing key returns the fallback 0, so it reads as no.
    EXPECT_NE(SettingsStore::getInt(flag, 0), 1) << flag;
  }
  EXPECT_EQ(SettingsStore::getInt(GameConstants::currency, 0), 0);
  EXPECT_FALSE(SettingsStore::hasKey(GameConstants::unlockedLevels));
  EXPECT_FALSE(SettingsStore::hasKey(GameConstants::savedTime));
  // The fallback here is 1 where the coins use 0, which shows that a missing key returns what the
  // caller passed.
  EXPECT_EQ(SettingsStore::getInt(GameConstants::lastDailyReward, 1), 1);
  EXPECT_TRUE(SettingsStore::entries().empty());
  SettingsStore::close();
}

TEST_F(GameConfigTest, KeyNamesWorkAsStoreKeysAcrossAReopen) {
  SettingsStore::open(dir);
  SettingsStore::setInt(GameConstants::currency, 2400);
  SettingsStore::setInt(GameConstants::car2, 1);
  SettingsStore::setString(GameConstants::savedTime, "2024-01-31");
  // Stops here if saving fails, since the reads after the second open depend on the saved values.
  ASSERT_TRUE(SettingsStore::save());
  SettingsStore::open(dir);
  // Reads with the literal names rather than the constants, so a change to a key's text, which
  // would cut off values already saved under the old name, fails here.
  EXPECT_EQ(SettingsStore::getInt("currency"), 2400);
  EXPECT_EQ(SettingsStore::getInt("car2"), 1);
  EXPECT_EQ(SettingsStore::getString("savedTime"), "2024-01-31");
  SettingsStore::close();
}

}  // namespace
