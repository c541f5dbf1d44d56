/*
 * Checks the analytics log from both ends: events go in through the static AnalyticsService, and
 * are read back as JSON lines from the data folder and as records in memory. The service's state
 * is shared by the whole process, so the fixture resets it around a test and points the data path
 * at a folder named after that test. The order within a test matters: the folder and any size
 * limit are set first, then initialize() opens a session, and only then do events count. Ending
 * the session writes a line of its own, which the expected line counts include.
 */
#include "platform/analytics.h"

#include "platform/scene.h"
#include "support/app_state.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sky {
namespace {

namespace fs = std::filesystem;

class AnalyticsTest : public ::testing::Test {
  ::sky::test::KeepAppState keepAppState_;  // puts back the player's data folder set below

 protected:
  void SetUp() override {
    Log::setEcho(false);
    // The running test's name is part of the folder name, so tests of this fixture do not read
    // each other's logs.
    dir_ = fs::temp_directory_path() /
           ("sky_analytics_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // The log is appended to when it already exists, so a folder left by an interrupted run would
    // add old lines to the counts below.
    fs::remove_all(dir_);
    Application::setPersistentDataPath(dir_.string());
    AnalyticsService::reset();
  }
  void TearDown() override {
    AnalyticsService::reset();
    fs::remove_all(dir_);
  }
  // Reads one log file, a JSON value per line. A missing file gives an empty list, because the
  // first getline fails. A malformed line makes parse throw, which fails the test.
  std::vector<nlohmann::json> fileLines(const char* name = AnalyticsService::kFileName) {
    std::vector<nlohmann::json> out;
    std::ifstream in(dir_ / name);
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
    return out;
  }
  fs::path dir_;
};

// An event sent too early leaves no trace in either place: no record in memory, and not even an
// empty file on disk.
TEST_F(AnalyticsTest, EventsBeforeInitialiseAreDropped) {
  AnalyticsService::designEvent("LevelStart:LevelMode:1");
  EXPECT_TRUE(AnalyticsService::records().empty());
  EXPECT_FALSE(fs::exists(dir_ / AnalyticsService::kFileName));
}

TEST_F(AnalyticsTest, LinesHaveTheDocumentedShapeAndSession) {
  World world;
  // Moves the world's clock off zero, so the time check below cannot be met by a stamp that was
  // never filled in.
  world.advance(1.0f);
  AnalyticsService::initialize();
  const std::string session = AnalyticsService::sessionId();
  ASSERT_EQ(session.size(), 16u);
  AnalyticsService::designEvent("LevelStart:LevelMode:4");
  AnalyticsService::progressionEvent(ProgressionStatus::Start, "GamePlay", "LevelMode", 4);
  AnalyticsService::adEvent(AdEventAction::RewardReceived, AdEventType::RewardedVideo, "GamePlay", "4");
  AnalyticsService::endSession();

  auto lines = fileLines();
  // Three events and the line written by endSession(). This is an ASSERT because the checks below
  // index into the list.
  ASSERT_EQ(lines.size(), 4u);
  for (auto& l : lines) EXPECT_EQ(l["session"], session);
  EXPECT_NEAR(lines[0]["time"].get<double>(), world.time().time, 1e-4);
  EXPECT_EQ(lines[0]["kind"], "design");
  EXPECT_EQ(lines[0]["name"], "LevelStart:LevelMode:4");
  EXPECT_EQ(lines[1]["kind"], "progression");
  EXPECT_EQ(lines[1]["status"], "start");
  // The two strings become an array and the last argument the score, so 4 is a number here, while
  // the ad's placement "4" below stays text.
  EXPECT_EQ(lines[1]["names"], nlohmann::json::array({"GamePlay", "LevelMode"}));
  EXPECT_EQ(lines[1]["score"], 4);
  EXPECT_EQ(lines[2]["kind"], "ad");
  EXPECT_EQ(lines[2]["action"], "reward_received");
  EXPECT_EQ(lines[2]["type"], "rewarded_video");
  EXPECT_EQ(lines[2]["network"], "GamePlay");
  EXPECT_EQ(lines[2]["placement"], "4");
  EXPECT_EQ(lines[3]["kind"], "session_end");

  // The in-memory records match the file, and the dump form leaves the session out.
  ASSERT_EQ(AnalyticsService::records().size(), 4u);
  auto dumpForm = nlohmann::json::parse(AnalyticsService::records()[1].toJson(false));
  EXPECT_FALSE(dumpForm.contains("session"));
  EXPECT_EQ(dumpForm["score"], 4);
  // Key order is part of the shape other tools read.
  EXPECT_EQ(AnalyticsService::records()[0].toJson(false).rfind("{\"time\":", 0), 0u);
}

TEST_F(AnalyticsTest, AppendsToAnExistingLogAndStartsANewSessionAfterEnd) {
  AnalyticsService::initialize();
  AnalyticsService::designEvent("a");
  std::string first = AnalyticsService::sessionId();
  AnalyticsService::endSession();
  EXPECT_FALSE(AnalyticsService::initialized());
  AnalyticsService::reset();  // as a new run of the app
  AnalyticsService::initialize();
  AnalyticsService::designEvent("b");
  auto lines = fileLines();
  // The lines are "a", the end of the first session, and "b". The second session is still open, so
  // it has no end line yet.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["session"], first);
  EXPECT_NE(lines[2]["session"], first);
  EXPECT_EQ(lines[2]["name"], "b");
}

TEST_F(AnalyticsTest, WhileSuspendedOnlyTheSessionsEndIsSentAndTheSessionGoesOn) {
  AnalyticsService::initialize();
  const std::string session = AnalyticsService::sessionId();
  AnalyticsService::designEvent("before");
  AnalyticsService::setSuspended(true);
  AnalyticsService::designEvent("LevelStart:LevelMode:1");
  AnalyticsService::progressionEvent(ProgressionStatus::Start, "GamePlay", "LevelMode", 1);
  AnalyticsService::adEvent(AdEventAction::Show, AdEventType::Interstitial, "GamePlay", "1");
  AnalyticsService::setSuspended(false);
  AnalyticsService::designEvent("after");
  EXPECT_EQ(AnalyticsService::sessionId(), session);
  // Suspended again on purpose: the session's end must get through while other events are held
  // back.
  AnalyticsService::setSuspended(true);
  AnalyticsService::endSession();  // quitting during a demo still ends the period of use
  auto lines = fileLines();
  // The three events sent while suspended are dropped, not queued: they do not turn up after
  // "after", nor in the records counted below.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["name"], "before");
  EXPECT_EQ(lines[1]["name"], "after");
  EXPECT_EQ(lines[1]["session"], session);
  EXPECT_EQ(lines[2]["kind"], "session_end");
  EXPECT_EQ(AnalyticsService::records().size(), 3u);
  // The service is still suspended at this point, so this shows that reset() clears the flag too.
  AnalyticsService::reset();
  EXPECT_FALSE(AnalyticsService::suspended());
}

TEST_F(AnalyticsTest, RotatesPastTheSizeLimitKeepingOneOlderFile) {
  // A design line takes over 70 characters, so 400 bytes hold at most five. Twenty events
  // therefore overflow the current file and the one older file together, and the earliest lines
  // are gone from disk, though the records still hold all twenty.
  AnalyticsService::setMaxFileBytes(400);
  AnalyticsService::initialize();
  for (int i = 0; i < 20; ++i) AnalyticsService::designEvent("Event:" + std::to_string(i));
  ASSERT_TRUE(fs::exists(dir_ / AnalyticsService::kRotatedFileName));
  EXPECT_LE(fs::file_size(dir_ / AnalyticsService::kFileName), 400u);
  EXPECT_LE(fs::file_size(dir_ / AnalyticsService::kRotatedFileName), 400u);
  auto current = fileLines();
  auto older = fileLines(AnalyticsService::kRotatedFileName);
  ASSERT_FALSE(current.empty());
  EXPECT_EQ(current.back()["name"], "Event:19");
  // The rotated file holds the lines right before the current file's first.
  std::string firstCurrent = current.front()["name"];
  // Skips the six characters of "Event:". If the current file begins with "Event:15", n is 15 and
  // the older file must end with "Event:14", so no line is lost or repeated where the files meet.
  int n = std::stoi(firstCurrent.substr(6));
  EXPECT_EQ(older.back()["name"], "Event:" + std::to_string(n - 1));
  EXPECT_EQ(AnalyticsService::records().size(), 20u);
}

TEST_F(AnalyticsTest, AnUnwritableFolderKeepsEventsInMemory) {
  // A plain file where the folder should be: the log cannot be opened.
  fs::create_directories(dir_);
  std::ofstream(dir_ / "blocked") << "x";
  // The log's path now runs through a plain file, so opening it fails even for a user with full
  // rights.
  Application::setPersistentDataPath((dir_ / "blocked").string());
  AnalyticsService::initialize();
  AnalyticsService::designEvent("still:recorded");
  EXPECT_EQ(AnalyticsService::records().size(), 1u);
  EXPECT_TRUE(Log::contains("events are kept in memory only"));
}

TEST_F(AnalyticsTest, TextIsEscapedAsJson) {
  AnalyticsService::initialize();
  AnalyticsService::designEvent("quote\"and\\slash\nnewline");
  auto lines = fileLines();
  // A raw line break in the name would split the record in two and make fileLines() throw. One
  // line that parses back to the same text shows that the quote, backslash and newline were all
  // escaped.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["name"], "quote\"and\\slash\nnewline");
}

}  // namespace
}  // namespace sky
