/*
 * Runs the advert handler and the analytics wrapper and reads back what AdService and
 * AnalyticsService recorded. Both services, the device and the game constants are static state
 * shared between tests, so the fixture resets them before each one. Advert tests call
 * initializeSDK first and then step the world, because the initialised event, the loads it starts
 * and the banner need frames to come through. Analytics tests need no steps: a call's records can
 * be read straight after it.
 */
#include "platform/ads.h"
#include "platform/analytics.h"
#include "platform/device.h"
#include "platform/scene.h"
#include "services/AdHandler.h"
#include "services/Analytics.h"
#include "state/GameConstants.h"
#include "support/app_state.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>

namespace sky {
namespace {

namespace fs = std::filesystem;
using What = AdHistoryEntry::What;
using P = AdHandler::Placement;

class ServicesTest : public ::testing::Test {
  ::sky::test::KeepAppState keepAppState_;  // puts back the player's data folder set below

 protected:
  void SetUp() override {
    Log::setEcho(false);
    // The process id and the test name keep runs in parallel apart, as in
    // sky_services_4242_LevelEventsCarryTheModeName. The removal below clears what an earlier run
    // with the same id may have left.
    dir_ = fs::temp_directory_path() / ("sky_services_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    Application::setPersistentDataPath(dir_.string());
    GameConstants::resetToAppStart();
    AdService::reset();
    // With no load delay, adverts are ready after the one or two steps the tests take.
    AdService::setLoadDelay(0);
    AnalyticsService::reset();
    Device::reset();
  }
  void TearDown() override {
    AdService::reset();
    AnalyticsService::reset();
    GameConstants::resetToAppStart();
    // The folder goes while the data path still points at it; keepAppState_ is destroyed after
    // TearDown and puts the path back then.
    fs::remove_all(dir_);
  }
  // Picks the names of the design records in the order they were sent, leaving out the progression
  // records that level events also produce.
  std::vector<std::string> designNames() {
    std::vector<std::string> out;
    for (auto& r : AnalyticsService::records())
      if (r.kind == AnalyticsRecord::Kind::Design) out.push_back(r.name);
    return out;
  }
  World world;
  fs::path dir_;
};

TEST_F(ServicesTest, InitialisingStartsAdvertsAnalyticsAndTheBannerOnce) {
  // firstTimeCheck starts false and is true after this call. Consent is the value to watch: it
  // stays false when the second call passes true, which shows that call did not initialise again.
  AdHandler::initializeSDK(false);
  EXPECT_TRUE(GameConstants::firstTimeCheck);
  EXPECT_TRUE(AdService::initialized());
  EXPECT_FALSE(AdService::consent());
  EXPECT_TRUE(AnalyticsService::initialized());
  EXPECT_TRUE(AdService::hasBanner());
  // Accepting later in the same run does not initialise again.
  AdHandler::initializeSDK(true);
  EXPECT_FALSE(AdService::consent());

  // The initialised event shows the banner and loads the interstitials and the reward video.
  world.step(1);
  EXPECT_TRUE(AdService::bannerRequested());
  // Five interstitial placements are loaded in advance, once each. Default is not among them,
  // which the next test relies on.
  for (P p : {P::SelectionScene, P::AppExit, P::Success, P::Failure, P::Pause})
    EXPECT_EQ(AdService::count(What::Load, AdKind::Interstitial, AdHandler::placementId(p)), 1);
  EXPECT_EQ(AdService::count(What::Load, AdKind::RewardedVideo, AdHandler::placementId(P::Reward)), 1);
  world.step(1);
  EXPECT_TRUE(AdService::bannerShown());
  // Declined consent still shows adverts.
  EXPECT_TRUE(AdService::isReady(AdKind::Interstitial, AdHandler::placementId(P::Success)));
  AdHandler::showSuccessInterstitial();
  ASSERT_TRUE(AdService::fullscreen());
  EXPECT_EQ(AdService::fullscreen()->placement, AdHandler::placementId(P::Success));
}

TEST_F(ServicesTest, AnInterstitialThatIsNotReadyAsksForOneAtTheDefaultPlacement) {
  AdHandler::initializeSDK(true);
  // Going offline after initializeSDK but before the first step works because the loads start from
  // the initialised event, which arrives during a step.
  Device::setOnline(false);  // initialisation's loads fail
  world.step(3);
  ASSERT_FALSE(AdHandler::isRewardedAvailable());
  AdHandler::showFailureInterstitial();
  EXPECT_FALSE(AdService::fullscreen());
  // The new request goes to Default, not to the Failure placement that was asked for. The count is
  // exactly 1 because initialisation loads nothing there.
  EXPECT_EQ(AdService::count(What::Load, AdKind::Interstitial, AdHandler::placementId(P::Default)), 1);
  AdHandler::showRewardedVideo();
  EXPECT_FALSE(AdService::fullscreen());
  EXPECT_EQ(AdService::count(What::Load, AdKind::RewardedVideo, AdHandler::placementId(P::Default)), 1);
}

TEST_F(ServicesTest, TheRewardedVideoShowsAtTheRewardPlacement) {
  AdHandler::initializeSDK(true);
  world.step(2);
  ASSERT_TRUE(AdHandler::isRewardedAvailable());
  std::string placement;
  AdService::onRewardedVideoCompleted([&](const std::string& p) { placement = p; });
  AdHandler::showRewardedVideo();
  // Lets the video play to its end, so the completion handler has filled in placement before it is
  // compared.
  world.advance(5.2f);
  EXPECT_EQ(placement, AdHandler::placementId(P::Reward));
  EXPECT_EQ(AdHandler::placementNumber(placement), static_cast<int>(P::Reward));
  EXPECT_EQ(AdHandler::placementNumber("no such placement"), -1);
}

// Other tests compare through placementId and hold for whatever text it returns; this one fixes
// the actual text of two identifiers.
TEST_F(ServicesTest, PlacementIdentifiersComeFromConfiguration) {
  EXPECT_EQ(AdHandler::placementId(P::Reward), "skip_level_rewarded");
  EXPECT_EQ(AdHandler::placementId(P::Default), "default_placement");
}

TEST_F(ServicesTest, LevelEventsCarryTheModeName) {
  Analytics::initialize(true);
  GameConstants::activeMode = 2;
  Analytics::LogLevelStart(4);
  Analytics::LogLevelComplete(4);
  GameConstants::activeMode = 1;
  // A level of -1 is passed through unchanged, both in the design name and as the progression
  // score.
  Analytics::LogLevelComplete(-1);
  Analytics::LogLevelFail(3);
  GameConstants::activeMode = 3;  // no mode name: nothing is sent
  Analytics::LogLevelStart(1);

  EXPECT_EQ(designNames(), (std::vector<std::string>{"LevelStart:LevelMode:4", "LevelComplete:LevelMode:4",
                                                     "LevelComplete:FreeMode:-1", "LevelFail:FreeMode:3"}));
  const auto& r = AnalyticsService::records();
  // Four of the five calls send a progression record followed by a design record, 4 x 2 = 8. The
  // third call's progression record is therefore r[4] and the fourth's is r[6].
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[0].kind, AnalyticsRecord::Kind::Progression);
  EXPECT_EQ(r[0].status, ProgressionStatus::Start);
  EXPECT_EQ(r[0].names, (std::vector<std::string>{"GamePlay", "LevelMode"}));
  EXPECT_EQ(r[0].score, 4);
  EXPECT_EQ(r[4].status, ProgressionStatus::Complete);
  EXPECT_EQ(r[4].score, -1);
  EXPECT_EQ(r[6].status, ProgressionStatus::Fail);
}

TEST_F(ServicesTest, DesignValuesAreWrittenInTheirShortestForm) {
  // The fractions used here are exact in binary, so the expected text holds no rounding error.
  struct Case {
    float value;
    const char* text;
  } cases[] = {{3.0f, "3"}, {1.0f, "1"}, {-1.0f, "-1"}, {0.0f, "0"}, {0.5f, "0.5"}, {12.25f, "12.25"}};
  for (auto& c : cases) EXPECT_EQ(Analytics::formatValue(c.value), c.text) << c.value;
  Analytics::initialize(true);
  Analytics::LogEvent("RewardedVideo", "Highway:skipLevel", 4);
  EXPECT_EQ(designNames().back(), "RewardedVideo:Highway:skipLevel:4");
}

TEST_F(ServicesTest, RewardedVideoAdvertEvents) {
  Analytics::initialize(true);
  Analytics::rewardedVideoFailed("GamePlay", 4);
  Analytics::rewardGivenToUser("GamePlay", 5);
  const auto& r = AnalyticsService::records();
  ASSERT_EQ(r.size(), 2u);
  // Comparing parsed JSON ignores key order and spacing. The level number 4 arrives as the text
  // "4" in placement, and time is 0.0 because the world was never stepped.
  auto failed = nlohmann::json::parse(r[0].toJson(false));
  EXPECT_EQ(failed, nlohmann::json::parse(R"({"time": 0.0, "kind": "ad", "action": "failed_show",
      "type": "rewarded_video", "network": "GamePlay", "placement": "4"})"));
  EXPECT_EQ(r[1].action, AdEventAction::RewardReceived);
  EXPECT_EQ(r[1].placement, "5");
  Analytics::GameOver();
  EXPECT_EQ(AnalyticsService::records().back().kind, AnalyticsRecord::Kind::SessionEnd);
}

}  // namespace
}  // namespace sky
