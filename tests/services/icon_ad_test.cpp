// The icon advert of the result panels: shown and registered only when the device is online.
#include "gameplay/MiniGamePlay.h"
#include "services/AdHandler.h"
#include "services/IconAd.h"

namespace sky::testing {
namespace {

// Resets the icon advert service on both sides of each test, so registrations and loads from one
// test can't count in another. The service is cleared after the base class has set up and before
// it tears down.
class IconAdTest : public GamePlayTest {
 protected:
  void SetUp() override {
    GamePlayTest::SetUp();
    IconAdService::reset();
  }
  void TearDown() override {
    IconAdService::reset();
    GamePlayTest::TearDown();
  }
  // Plays level 1 with an icon advert on the controller's icon object.
  IconAd& playWithIcon() {
    play(2, 1);
    // The controller's icon object is fetched after play(). The Text sits on the same object as
    // the IconAd because the last check of the online cases reads the drawn advert from it.
    GameObject* area = gpm().iconAd.get();
    area->addComponent<Text>();
    return *area->addComponent<IconAd>();
  }
};

TEST_F(IconAdTest, ResultPanelsShowTheIconOnlyWhenOnline) {
  struct Case {
    bool online;
    bool failed;
  };
  for (Case c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
    SCOPED_TRACE(std::string(c.online ? "online " : "offline ") + (c.failed ? "failure" : "completion"));
    // The online state is set before the level starts, so the whole play, not only its end, runs
    // in that state.
    Device::setOnline(c.online);
    IconAd& icon = playWithIcon();
    // Drops what starting the level logged, so the later search for "icon" sees only lines written
    // from the end of the level on.
    Log::clear();
    if (c.failed) gpm().GameOver();
    else gpm().LevelComplete();
    world.advance(5);
    EXPECT_EQ(icon.gameObject().activeSelf(), c.online);
    EXPECT_EQ(IconAdService::registrations(icon.bottomLeftMediatedIconAd), c.online ? 1 : 0);
    EXPECT_EQ(Log::contains("icon"), c.online);
    // Offline nothing was registered, so there is no placement, load or area to compare.
    if (!c.online) continue;
    EXPECT_EQ(IconAdService::placement(icon.bottomLeftMediatedIconAd), "LoadingScene2");
    EXPECT_TRUE(IconAdService::loaded(icon.bottomLeftMediatedIconAd));
    EXPECT_EQ(IconAdService::area(icon.bottomLeftMediatedIconAd), &icon.gameObject());
    EXPECT_TRUE(Log::contains("Sample: HandleBottomLeftOnIcondLoadedSucceededEventHandler called for : "));
    EXPECT_FALSE(icon.gameObject().getComponent<Text>()->text.empty());  // the service drew into it
  }
}

TEST_F(IconAdTest, TheFlagWaitsForTheObjectToBeShown) {
  IconAd& icon = playWithIcon();
  icon.showIconAD(true);
  // The flag is raised while the object is still inactive, and three frames pass without a
  // registration. One frame after activation is then enough, with no second showIconAD call.
  world.step(3);
  EXPECT_EQ(IconAdService::registrations(icon.bottomLeftMediatedIconAd), 0);
  icon.gameObject().setActive(true);
  world.step();
  EXPECT_EQ(IconAdService::registrations(icon.bottomLeftMediatedIconAd), 1);
  // The flag reads false again after the frame that registered.
  EXPECT_FALSE(icon.isBottomLeftIconAdLoaded);
  icon.showIconAD(true);  // raising it again registers again on the next frame
  world.step();
  EXPECT_EQ(IconAdService::registrations(icon.bottomLeftMediatedIconAd), 2);
}

TEST_F(IconAdTest, NothingLoadsOffline) {
  Device::setOnline(false);
  const int h = IconAdService::create(IconAnimation::Pulse, true);
  IconAdService::load(h, "LoadingScene2");
  world.advance(2);
  EXPECT_FALSE(IconAdService::loaded(h));
  Device::setOnline(true);
  // The load is asked for again on the same handle once online; the test does not expect the
  // offline request to finish by itself.
  IconAdService::load(h, "LoadingScene2");
  world.advance(2);
  EXPECT_TRUE(IconAdService::loaded(h));
}

}  // namespace
}  // namespace sky::testing
