/*
 * Tests the advert service and the overlay that draws its adverts. An advert is requested with
 * load, becomes ready on a later frame, is shown in the single full-screen place and is closed
 * again; stepping the world drives the delays, the countdown and the callbacks. The service is
 * static and outlives each test's world, so it is reset before and after every test. The overlay
 * tests build on the same fixture and look up the drawn objects by their path.
 */
#include "platform/ads.h"

#include "platform/device.h"
#include "platform/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sky {
namespace {

using What = AdHistoryEntry::What;

// Device is reset together with the service because a test switches the connection off. Many
// callbacks here capture local variables by reference, so none of them may run once its test body
// has ended.
class AdServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    AdService::reset();
    Device::reset();
  }
  void TearDown() override {
    AdService::reset();
    Device::reset();
  }
  World world;
};

TEST_F(AdServiceTest, InitialisesOnceAndRaisesItsEventOnALaterFrame) {
  int events = 0;
  AdService::onInitialized([&] { ++events; });
  AdService::initialize(false);
  AdService::initialize(true);  // ignored: the first consent stands for the run
  EXPECT_TRUE(AdService::initialized());
  EXPECT_FALSE(AdService::consent());
  // The event is not raised from inside initialize(), so the count stays at zero until a frame has
  // passed.
  EXPECT_EQ(events, 0);
  world.step(1);
  EXPECT_EQ(events, 1);
  world.step(5);
  EXPECT_EQ(events, 1);
}

TEST_F(AdServiceTest, ALoadCompletesOnALaterFrameAfterItsDelay) {
  AdService::initialize(true);
  AdService::setLoadDelay(0.5f);
  world.step(1);
  AdService::load(AdKind::Interstitial, "success");
  EXPECT_TRUE(AdService::isLoading(AdKind::Interstitial));
  EXPECT_FALSE(AdService::isReady(AdKind::Interstitial, "success"));
  // The checks at 0.4 s and 0.6 s lie on either side of the 0.5 s delay.
  world.advance(0.4f);
  EXPECT_FALSE(AdService::isReady(AdKind::Interstitial, "success"));
  world.advance(0.2f);
  EXPECT_TRUE(AdService::isReady(AdKind::Interstitial, "success"));
  // A loaded advert serves any placement of its kind, not another kind.
  EXPECT_TRUE(AdService::isReady(AdKind::Interstitial, "failure"));
  EXPECT_FALSE(AdService::isReady(AdKind::RewardedVideo, "reward"));

  // Even with no delay a load never completes in the frame it was asked for.
  AdService::setLoadDelay(0);
  AdService::load(AdKind::RewardedVideo, "default");
  // A tick of zero seconds stands for the same frame going on. With no delay left to wait for,
  // only the rule of the later frame holds the load back.
  AdService::tick(0);  // the rest of this frame
  EXPECT_FALSE(AdService::isReady(AdKind::RewardedVideo, "default"));
  world.step(1);
  EXPECT_TRUE(AdService::isReady(AdKind::RewardedVideo, "default"));
}

TEST_F(AdServiceTest, NothingLoadsOffline) {
  AdService::initialize(true);
  AdService::setLoadDelay(0);
  // The banner view is made while still online, so it is the lost connection and not a missing
  // view that keeps the banner off the screen.
  AdService::createBanner();
  Device::setOnline(false);
  AdService::load(AdKind::Interstitial, "success");
  AdService::showBanner("main_menu");
  world.step(3);
  EXPECT_FALSE(AdService::isReady(AdKind::Interstitial, "success"));
  EXPECT_FALSE(AdService::bannerShown());
  // A load without a connection ends as one recorded failure, and the test has to ask again once
  // it is back online.
  EXPECT_EQ(AdService::count(What::LoadFailed, AdKind::Interstitial), 1);
  EXPECT_TRUE(Log::contains("no internet connection"));
  // Back online, the next request loads.
  Device::setOnline(true);
  AdService::load(AdKind::Interstitial, "success");
  world.step(2);
  EXPECT_TRUE(AdService::isReady(AdKind::Interstitial, "success"));
}

TEST_F(AdServiceTest, AnInterstitialIsShownUntilClosedAndMustBeLoadedAgain) {
  AdService::initialize(true);
  AdService::setLoadDelay(0);
  EXPECT_FALSE(AdService::show(AdKind::Interstitial, "success"));  // nothing ready
  AdService::load(AdKind::Interstitial, "success");
  world.step(1);
  int closed = 0;
  AdService::onFullscreenClosed([&] { ++closed; });
  ASSERT_TRUE(AdService::show(AdKind::Interstitial, "success"));
  ASSERT_TRUE(AdService::fullscreen());
  EXPECT_EQ(AdService::fullscreen()->placement, "success");
  EXPECT_FALSE(AdService::fullscreen()->ad.title.empty());
  // Showing uses up the loaded advert, so the placement is no longer ready even while the advert
  // is on screen.
  EXPECT_FALSE(AdService::isReady(AdKind::Interstitial, "success"));
  world.advance(30.0f);  // stays until the player closes it
  EXPECT_TRUE(AdService::fullscreen());
  AdService::closeFullscreen();
  EXPECT_FALSE(AdService::fullscreen());
  EXPECT_EQ(closed, 1);
}

TEST_F(AdServiceTest, ARewardedVideoCountsDownFiveSecondsThenRaisesItsPlacement) {
  AdService::initialize(true);
  AdService::setLoadDelay(0);
  AdService::load(AdKind::RewardedVideo, "default");
  world.step(1);
  std::vector<std::string> completed;
  AdService::onRewardedVideoCompleted([&](const std::string& p) { completed.push_back(p); });
  // Loaded as "default" but shown as "skip_level". The reward must name the placement it was shown
  // for, because that tells the game what the player has earned.
  ASSERT_TRUE(AdService::show(AdKind::RewardedVideo, "skip_level"));
  // Real time counts, even with the game paused.
  world.time().timeScale = 0;
  world.advance(4.9f);
  EXPECT_TRUE(completed.empty());
  // Of the five seconds 4.9 are gone, which leaves 0.1; the tolerance allows for whole frames.
  EXPECT_NEAR(AdService::fullscreen()->remaining, 0.1f, 0.05f);
  // Passes 5 s in total, so the reward comes while the advert is still open and does not wait for
  // it to be closed.
  world.advance(0.2f);
  ASSERT_EQ(completed, std::vector<std::string>{"skip_level"});
  EXPECT_TRUE(AdService::fullscreen()->rewardEarned);
  world.advance(3.0f);
  EXPECT_EQ(completed.size(), 1u);  // once
  AdService::closeFullscreen();
  EXPECT_EQ(completed.size(), 1u);
}

TEST_F(AdServiceTest, ClosingARewardedVideoEarlyEarnsNothing) {
  AdService::initialize(true);
  AdService::setLoadDelay(0);
  AdService::load(AdKind::RewardedVideo, "reward");
  world.step(1);
  int completed = 0;
  AdService::onRewardedVideoCompleted([&](const std::string&) { ++completed; });
  ASSERT_TRUE(AdService::show(AdKind::RewardedVideo, "reward"));
  world.advance(2.0f);
  AdService::closeFullscreen();
  // Far longer than the 3 s that were left, so a countdown still running after the close would
  // show up here.
  world.advance(10.0f);
  EXPECT_EQ(completed, 0);
}

// An empty component that serves only as the owner of a subscription.
class Owner : public Behaviour {
  SKY_TYPE(Owner, Behaviour)
};
void Owner::reflect(Reflector<Owner>&) {}
SKY_REGISTER(Owner)

TEST_F(AdServiceTest, ASubscriptionEndsWithItsOwner) {
  AdService::initialize(true);
  AdService::setLoadDelay(0);
  GameObject* a = world.createObject("A");
  GameObject* b = world.createObject("B");
  int toA = 0, toB = 0;
  AdService::onRewardedVideoCompleted([&](const std::string&) { ++toA; }, a->addComponent<Owner>());
  AdService::onRewardedVideoCompleted([&](const std::string&) { ++toB; }, b->addComponent<Owner>());
  // A's object is destroyed before the video is shown, so its callback must stay silent. B's
  // callback proves that the event was raised at all.
  world.destroy(a);
  AdService::load(AdKind::RewardedVideo, "reward");
  world.step(2);
  ASSERT_TRUE(AdService::show(AdKind::RewardedVideo, "reward"));
  world.advance(5.5f);
  EXPECT_EQ(toA, 0);
  EXPECT_EQ(toB, 1);
}

TEST_F(AdServiceTest, EveryStepIsReportedAsAnEvent) {
  AdService::initialize(true);
  AdService::setLoadDelay(0);
  std::vector<std::string> seen;
  // Turns each entry into one line of text, so that the whole sequence can be compared at once.
  // Both the order and the number of events matter: one more or one fewer fails the test.
  AdService::onEvent([&](const AdHistoryEntry& e) {
    seen.push_back(std::string(adHistoryName(e.what)) + " " + adKindName(e.kind) + " " + e.placement);
  });
  AdService::load(AdKind::Interstitial, "success");
  world.step(1);
  AdService::show(AdKind::Interstitial, "success");
  // The second call comes while the first advert is still open. It is reported as refused, and the
  // one close that follows belongs to the first.
  AdService::show(AdKind::Interstitial, "success");
  AdService::closeFullscreen();
  EXPECT_EQ(seen, (std::vector<std::string>{"load interstitial success", "loaded interstitial success",
                                            "show interstitial success", "show_refused interstitial success",
                                            "closed interstitial success"}));
}

TEST_F(AdServiceTest, OnlyOneFullscreenAdvertAtATime) {
  AdService::initialize(true);
  AdService::setLoadDelay(0);
  AdService::load(AdKind::Interstitial, "a");
  AdService::load(AdKind::RewardedVideo, "b");
  world.step(1);
  ASSERT_TRUE(AdService::show(AdKind::Interstitial, "a"));
  // Both adverts are loaded, so the refusal can only come from the interstitial that is already
  // open.
  EXPECT_FALSE(AdService::show(AdKind::RewardedVideo, "b"));
  EXPECT_TRUE(AdService::isReady(AdKind::RewardedVideo, "b"));  // still there for later
  EXPECT_EQ(AdService::count(What::ShowRefused, AdKind::RewardedVideo), 1);
}

TEST_F(AdServiceTest, TheBannerIsOnScreenWhileShownAndLoaded) {
  AdService::initialize(true);
  AdService::setLoadDelay(0);
  AdService::showBanner("main_menu");  // no banner view yet
  // A request made before the banner view exists is dropped and not kept for later, so it has to
  // be made again after createBanner().
  EXPECT_FALSE(AdService::bannerRequested());
  AdService::createBanner();
  AdService::showBanner("main_menu");
  EXPECT_TRUE(AdService::bannerRequested());
  // Requested and shown are separate states: the request counts at once, while the banner appears
  // only when its advert has loaded.
  EXPECT_FALSE(AdService::bannerShown());  // loading
  world.step(1);
  EXPECT_TRUE(AdService::bannerShown());
  EXPECT_FALSE(AdService::bannerAd().title.empty());
  // Hiding keeps the loaded advert, which is why the next request needs no frame to show it.
  AdService::hideBanner();
  EXPECT_FALSE(AdService::bannerShown());
  AdService::showBanner("main_menu");  // already loaded: at once
  EXPECT_TRUE(AdService::bannerShown());
}

TEST_F(AdServiceTest, LoadsBeforeInitialisingFail) {
  AdService::load(AdKind::Interstitial, "x");
  // The early request is recorded as failed and is not held back until the service starts.
  world.step(3);
  EXPECT_FALSE(AdService::isReady(AdKind::Interstitial, "x"));
  EXPECT_EQ(AdService::count(What::LoadFailed, AdKind::Interstitial), 1);
}

}  // namespace
}  // namespace sky

#include "platform/ui.h"

namespace sky {
namespace {

// Takes over the resets of the service tests and makes loads finish on the next frame. The delay
// is set after the base SetUp, so that reset() cannot undo it.
class AdOverlayTest : public AdServiceTest {
 protected:
  void SetUp() override {
    AdServiceTest::SetUp();
    AdService::setLoadDelay(0);
  }
};

TEST_F(AdOverlayTest, NoOverlayObjectsUntilThereIsSomethingToShow) {
  world.step(3);
  EXPECT_EQ(world.find(AdService::kOverlayName, true), nullptr);
  // Starting the service is not enough to create the overlay; it takes an advert to show.
  AdService::initialize(true);
  world.step(3);
  EXPECT_EQ(world.find(AdService::kOverlayName, true), nullptr);
}

TEST_F(AdOverlayTest, TheBannerIsAStripAlongTheBottomEdge) {
  // The positions checked below are in pixels of this screen size. Here y = 0 is the bottom edge,
  // so the strip fills the full width of 1280 and the lowest 64 pixels.
  UI::setScreenSize(1280, 720);
  AdService::initialize(true);
  AdService::createBanner();
  AdService::showBanner("main_menu");
  world.step(2);
  GameObject* banner = world.find("AdOverlay/Banner");
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->activeInHierarchy());
  Rect r = UI::rectOf(*banner);
  EXPECT_NEAR(r.min.y, 0, 0.5f);
  EXPECT_NEAR(r.min.x, 0, 0.5f);
  EXPECT_NEAR(r.max.x, 1280, 0.5f);
  EXPECT_NEAR(r.size().y, 64, 0.5f);
  EXPECT_EQ(world.find("AdOverlay/Banner/Title")->getComponent<Text>()->text, AdService::bannerAd().title);
  AdService::hideBanner();
  world.step(1);
  // Hiding switches the object off but does not destroy it, so the pointer found earlier can still
  // be read.
  EXPECT_FALSE(banner->activeInHierarchy());
}

TEST_F(AdOverlayTest, TheFullscreenAdvertCoversTheGameAndItsCloseButtonClosesIt) {
  UI::setScreenSize(1280, 720);
  AdService::initialize(true);
  AdService::load(AdKind::RewardedVideo, "reward");
  world.step(1);
  ASSERT_TRUE(AdService::show(AdKind::RewardedVideo, "reward"));
  world.step(1);
  GameObject* full = world.find("AdOverlay/Fullscreen");
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(full->activeInHierarchy());
  // It is the topmost thing under the centre of the screen.
  GameObject* hit = UI::hitTest(world, {640, 360});
  ASSERT_NE(hit, nullptr);
  // The hit may be any part of the advert, so it is enough that it lies below the full-screen
  // object.
  EXPECT_TRUE(hit->transform().isChildOf(full->transform()));
  // One frame has already gone from the five seconds, and the text still says 5 because the time
  // left is not cut down to 4.
  EXPECT_EQ(world.find("AdOverlay/Fullscreen/Card/Countdown")->getComponent<Text>()->text, "Reward in 5");
  world.advance(5.1f);
  EXPECT_EQ(world.find("AdOverlay/Fullscreen/Card/Countdown")->getComponent<Text>()->text, "Reward earned!");
  // The click closes the advert in the service at once, while the overlay object follows on the
  // next frame.
  ASSERT_TRUE(world.find("AdOverlay/Fullscreen/Close")->getComponent<Button>()->click());
  EXPECT_FALSE(AdService::fullscreen());
  world.step(1);
  EXPECT_FALSE(full->activeInHierarchy());
}

TEST_F(AdOverlayTest, AnAdvertStaysOnScreenAcrossASceneChange) {
  SceneManager::registerScene("AdsNext", [](World& w) { w.createObject("Thing"); });
  AdService::initialize(false);
  AdService::load(AdKind::Interstitial, "success");
  world.step(1);
  ASSERT_TRUE(AdService::show(AdKind::Interstitial, "success"));
  world.step(1);
  // The new scene creates nothing but "Thing", so an overlay found afterwards cannot have come
  // from it.
  ASSERT_TRUE(world.loadSceneNow("AdsNext"));
  world.step(1);
  GameObject* full = world.find("AdOverlay/Fullscreen");
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(full->activeInHierarchy());
  // The text follows from the consent refused at initialize(false) above.
  EXPECT_EQ(world.find("AdOverlay/Fullscreen/Card/Badge")->getComponent<Text>()->text,
            "Advert (not personalised)");
  // Registered scenes are shared by the whole program, so the test's own scene is taken out again.
  SceneManager::clearRegistry();
}

}  // namespace
}  // namespace sky
