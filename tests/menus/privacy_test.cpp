/*
 * Answers the privacy question in a small world and follows what the answer sets off: adverts
 * start at once with or without consent, the banner is asked for later, and accepting also stores
 * the answer and spawns the analytics object. The menu() helper rebuilds the world and steps it
 * once, so the panel's start code has run when a test gets it. The advert service and the settings
 * store outlive that rebuild, so a second menu() call acts as the player's next visit.
 */
#include "menu_world.h"
#include "menus/PrivacyPolicy.h"
#include "services/GameAnalytics.h"

namespace sky {
namespace {

using testing::MenuTest;
using What = AdHistoryEntry::What;

class PrivacyTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // The name must match the TemplateRef given to the panel in menu(). The base TearDown clears
    // the registration.
    Templates::registerTemplate("GA", [](World& w) {
      GameObject* o = w.createObject("GameAnalytics");
      o->addComponent<GameAnalytics>();
      return o;
    });
  }
  void TearDown() override {
    // The preset is static, so an answer left unused by one test would otherwise be given in the
    // next.
    PrivacyPolicy::presetAnswer.reset();
    MenuTest::TearDown();
  }
  PrivacyPolicy* menu() {
    // Clearing the world destroys the previous panel, so a pointer from an earlier call must not
    // be used any more.
    world.clear();
    world.beginConstruction();
    auto* p = object("Menu")->addComponent<PrivacyPolicy>();
    p->privacyPanel = object("PrivacyPanel");
    p->privacyLink = "https://www.skylash-games.com/privacy";
    p->GA = TemplateRef{"GA"};
    world.endConstruction();
    world.step();
    return p;
  }
  int analyticsObjects() { return static_cast<int>(world.findObjectsOfType<GameAnalytics>().size()); }
  int bannerShows() { return AdService::count(What::BannerShow, AdKind::Banner); }
};

TEST_F(PrivacyTest, AcceptingStartsAdvertsWithConsentAndAnalyticsAndIsKept) {
  PrivacyPolicy* p = menu();
  EXPECT_TRUE(p->privacyPanel->activeSelf());
  EXPECT_FALSE(AdService::initialized());
  p->acceptPolicy();
  EXPECT_FALSE(p->privacyPanel->activeSelf());
  EXPECT_TRUE(AdService::initialized());
  EXPECT_TRUE(AdService::consent());
  EXPECT_EQ(SettingsStore::getInt(GameConstants::privacy), 1);
  // Checks at 0.1 s and 0.3 s, on either side of the 0.2 s delay.
  world.advance(0.1f);
  EXPECT_EQ(analyticsObjects(), 0);
  world.advance(0.2f);
  EXPECT_EQ(analyticsObjects(), 1);  // 0.2 s after
  EXPECT_TRUE(AnalyticsService::initialized());
  AdService::hideBanner();  // the service's own start showed it; the panel asks again
  // Together with the 0.3 s above this makes 1.4 s, still short of the panel's banner request; the
  // next advance reaches 1.6 s.
  world.advance(1.1f);
  EXPECT_FALSE(AdService::bannerRequested());
  world.advance(0.2f);
  EXPECT_TRUE(AdService::bannerRequested());  // 1.5 s after
}

TEST_F(PrivacyTest, DecliningStillStartsAdvertsWithoutConsentAndAsksAgainNextVisit) {
  PrivacyPolicy* p = menu();
  p->declinePolicy();
  EXPECT_FALSE(p->privacyPanel->activeSelf());
  EXPECT_TRUE(AdService::initialized());
  EXPECT_FALSE(AdService::consent());
  // Declining stores nothing, not even a 0, which is why the panel comes back on the next visit.
  EXPECT_FALSE(SettingsStore::hasKey(GameConstants::privacy));
  world.step(2);
  AdService::hideBanner();
  world.advance(1.5f);
  EXPECT_TRUE(AdService::bannerRequested());
  EXPECT_EQ(analyticsObjects(), 0);
  p = menu();
  EXPECT_TRUE(p->privacyPanel->activeSelf());
}

TEST_F(PrivacyTest, AcceptedBeforeRunsTheAcceptanceAgainWithOneAnalyticsObject) {
  SettingsStore::setInt(GameConstants::privacy, 1);
  PrivacyPolicy* p = menu();
  EXPECT_FALSE(p->privacyPanel->activeSelf());
  EXPECT_TRUE(AdService::consent());
  world.advance(0.5f);
  EXPECT_EQ(analyticsObjects(), 1);
  // Calls the spawn directly; the count must stay at one although an analytics object already
  // exists.
  p->gameAnalyticsStart();  // a second spawn in the same scene
  world.step();
  EXPECT_EQ(analyticsObjects(), 1);
  // The service keeps the first answer of the run; later answers still store theirs.
  SettingsStore::deleteAll();
  p = menu();
  p->declinePolicy();
  EXPECT_TRUE(AdService::consent());
}

TEST_F(PrivacyTest, TheRunnersAnswerIsGivenOnceAsIfPressed) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    // The service keeps the first answer of a run, so without this reset the second pass would
    // still find the consent of the first.
    AdService::reset();
    GameConstants::firstTimeCheck = false;
    SettingsStore::deleteAll();
    PrivacyPolicy::presetAnswer = yes;
    PrivacyPolicy* p = menu();
    EXPECT_FALSE(p->privacyPanel->activeSelf());
    EXPECT_EQ(AdService::consent(), yes);
    // After declining there is no key, and the 0 is what getInt returns for a missing one.
    EXPECT_EQ(SettingsStore::getInt(GameConstants::privacy), yes ? 1 : 0);
    // The preset is emptied once used, so a later panel asks the player again.
    EXPECT_FALSE(PrivacyPolicy::presetAnswer);
  }
}

TEST_F(PrivacyTest, ThePolicyPageOpensOnlyWhenItIsASafeLink) {
  std::vector<std::string> opened;
  Device::setLinkOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  PrivacyPolicy* p = menu();
  p->visitWebsite();
  // The second visit must add nothing to the list: a file address is not opened.
  p->privacyLink = "file:///etc/passwd";
  p->visitWebsite();
  EXPECT_EQ(opened, (std::vector<std::string>{"https://www.skylash-games.com/privacy"}));
}

}  // namespace
}  // namespace sky
