/*
 * Runs the hero shop and the power shop through the same steps: show an entry with its price and
 * lock, refuse a purchase with too few coins, unlock it with enough, then choose it. One template
 * builds either panel, and the shared checks go through the base class ShopPanel. Coins and unlock
 * keys live in the settings store and the choices in GameConstants, so both outlast the world a
 * shop was built in. Tests that need an entry unlocked write its key before they look at that
 * entry.
 */
#include "menu_world.h"
#include "menus/CharacterSelection.h"
#include "menus/DateMaster.h"
#include "menus/PowerSelection.h"
#include "platform/render_components.h"

namespace sky {
namespace {

using testing::MenuTest;

class ShopTest : public MenuTest {
 protected:
  // A shop panel with five displays, name plates and every button and text it uses.
  template <class Shop>
  Shop* shop(const char* name) {
    world.beginConstruction();
    GameObject* panel = object(name);
    auto* s = panel->addComponent<Shop>();
    // The names count from 1 but the list from 0, so entry 5 is characters[4].
    for (int i = 1; i <= 5; ++i) s->characters.emplace_back(object(("Display" + std::to_string(i)).c_str(), panel));
    s->lockImg = object("Lock", panel);
    s->dialog = object("Dialog", panel, false);
    s->dialogTxt = text("DialogText", panel);
    s->selectBtn = object("Select", panel);
    s->unlockBtn = object("Unlock", panel);
    s->price = text("Price", panel);
    s->mmPanel = object("MainPanel", nullptr, false);
    // The choice is made at compile time, so each branch may use fields that the other shop
    // doesn't have.
    if constexpr (std::is_same_v<Shop, CharacterSelection>) {
      for (int i = 1; i <= 5; ++i) s->heroNames.emplace_back(object(("Name" + std::to_string(i)).c_str(), panel));
      s->costumeTxt = text("Costume", panel);
      s->playerCurrency = text("Coins", panel);
      GameObject* preview = object("Preview");
      preview->addComponent<SkinnedMeshRenderer>()->materials = {"old", "skin"};
      s->mmPlayerMat = preview;
      s->playerMaterials = {"m1", "m2", "m3", "m4", "m5"};
    } else {
      s->powerTxt = text("PowerName", panel);
    }
    world.endConstruction();
    // The first step lets the panel start, so it already shows entry 1 when the caller gets it.
    world.step();
    return s;
  }
  static void coins(int n) {
    SettingsStore::setInt(GameConstants::currency, n);
    SettingsStore::save();
  }
};

// Every price and unlock key of both shops: too few coins is refused, the price exactly unlocks.
TEST_F(ShopTest, EachEntryCostsItsPriceAndUnlocksItsKey) {
  // The label is the exact price text: the hero shop writes a comma in its thousands, the power
  // shop doesn't.
  struct Case {
    bool hero;
    int entry;
    const char* key;
    int price;
    const char* label;
    const char* message;
  };
  const Case cases[] = {
      {true, 2, "car1", 2500, "2,500", "Congratulations You Have Unlocked The Winter Lord !"},
      {true, 3, "car2", 5000, "5,000", "Congratulations You Have Unlocked the Fire Star Phoenix Hero!"},
      {true, 4, "car3", 10000, "10,000", "Congratulations You Have Unlocked the Thunder Storm Hero!"},
      {true, 5, "car4", 15000, "15,000", "Congratulations You Have Unlocked the Yellow Ripper Costume!"},
      {false, 2, "power1", 5000, "5000", "Congratulations You Have Unlocked the Ice Super Power!"},
      {false, 3, "power2", 10000, "10000", "Congratulations You Have Unlocked the Flame Super Power!"},
      {false, 4, "power3", 15000, "15000", "Congratulations You Have Unlocked the Electric Super Power!"},
      {false, 5, "car4", 20000, "20000", "Congratulations You Have Unlocked the Red Super Power!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hero ? "hero " : "power ") + std::to_string(c.entry));
    world.clear();
    // Hero 5 and power 5 share "car4", so without wiping the store the last case would find its
    // entry already unlocked.
    SettingsStore::deleteAll();
    ShopPanel* s = nullptr;
    if (c.hero) {
      auto* h = shop<CharacterSelection>("Heroes");
      h->selectHero(c.entry);
      s = h;
    } else {
      auto* p = shop<PowerSelection>("Powers");  // its start already stepped to power 1
      // The power shop is walked forward from 1, so entry 4 takes three calls.
      for (int i = 1; i < c.entry; ++i) p->nextCar();
      EXPECT_EQ(p->currentPowers, c.entry);
      s = p;
    }
    EXPECT_EQ(s->price->text, c.label);
    EXPECT_TRUE(s->lockImg->activeSelf());
    EXPECT_TRUE(s->unlockBtn->activeSelf());
    EXPECT_FALSE(s->selectBtn->activeSelf());

    // One coin short, for example 2499 for hero 2. The refusal must leave both the coins and the
    // key as they were.
    coins(c.price - 1);
    // Called by method name through the base pointer, so the same line serves both shops.
    s->call("unlockCharacter");
    EXPECT_TRUE(s->dialog->activeSelf());
    EXPECT_EQ(s->dialogTxt->text, c.hero ? "You Dont have Enough Coins to Buy this Hero!"
                                         : "You Dont have Enough Coins to Buy this Super Power!");
    EXPECT_EQ(SettingsStore::getInt(GameConstants::currency), c.price - 1);
    EXPECT_FALSE(SettingsStore::hasKey(c.key));
    EXPECT_TRUE(s->unlockBtn->activeSelf());
    EXPECT_EQ(s->lockImg->activeSelf(), !c.hero);  // the hero shop hides its lock on refusal
    s->closeDialog();

    coins(c.price);
    s->call("unlockCharacter");
    EXPECT_EQ(s->dialogTxt->text, c.message);
    // The price is taken in full. The fallback of -1 shows that a 0 was really stored and the key
    // not just lost.
    EXPECT_EQ(SettingsStore::getInt(GameConstants::currency, -1), 0);
    EXPECT_EQ(SettingsStore::getInt(c.key), 1);
    EXPECT_FALSE(s->lockImg->activeSelf());
    EXPECT_TRUE(s->selectBtn->activeSelf());
    EXPECT_FALSE(s->unlockBtn->activeSelf());
    // An unlocked entry shows no price.
    EXPECT_EQ(s->price->text, "");
    SettingsStore::open(dir_.string());  // saved
    EXPECT_EQ(SettingsStore::getInt(c.key), 1);
  }
}

TEST_F(ShopTest, FirstEntriesAreFreeAndOnlyTheValueOneUnlocks) {
  auto* h = shop<CharacterSelection>("Heroes");
  EXPECT_EQ(h->currentCharacter, 1);
  EXPECT_FALSE(h->lockImg->activeSelf());
  EXPECT_TRUE(h->selectBtn->activeSelf());
  EXPECT_EQ(h->price->text, "");
  EXPECT_TRUE(h->heroNames[0]->activeSelf());
  EXPECT_FALSE(h->heroNames[1]->activeSelf());
  // A key that exists with a value other than 1 still leaves the hero locked.
  SettingsStore::setInt("car1", 2);
  h->selectHero(2);
  EXPECT_TRUE(h->lockImg->activeSelf());
  EXPECT_TRUE(h->heroNames[1]->activeSelf());
  EXPECT_FALSE(h->characters[0]->activeSelf());
  // With hero 2 showing, 100 coins fall short of its 2,500 and the first call is refused. The
  // second is made on hero 1, which is free, and takes nothing either.
  coins(100);
  h->unlockCharacter();  // hero 1 or out of range: nothing happens to the coins
  h->selectHero(1);
  h->unlockCharacter();
  EXPECT_EQ(SettingsStore::getInt(GameConstants::currency), 100);
}

TEST_F(ShopTest, HeroFiveAndPowerFiveShareOneKey) {
  // Written under the name the hero shop uses for its fifth entry, then looked for in the power
  // shop.
  SettingsStore::setInt("car4", 1);
  auto* p = shop<PowerSelection>("Powers");
  for (int i = 1; i < 5; ++i) p->nextCar();
  EXPECT_FALSE(p->lockImg->activeSelf());
  EXPECT_TRUE(p->selectBtn->activeSelf());
  EXPECT_EQ(p->powerTxt->text, "Red Power");
}

TEST_F(ShopTest, CarouselsWrapBothWays) {
  auto* h = shop<CharacterSelection>("Heroes");
  h->selectHero(5);
  // From 5 forward leads to 1, and prevCar from there leads back to 5. The car selection differs:
  // it stops at 1 when going back.
  h->nextCar();
  EXPECT_EQ(h->currentCharacter, 1);
  EXPECT_EQ(h->costumeTxt->text, "Wind Master");
  h->prevCar();
  EXPECT_EQ(h->currentCharacter, 5);
  EXPECT_EQ(h->costumeTxt->text, "Yellow Ripper");
  EXPECT_TRUE(h->characters[4]->activeSelf());
  EXPECT_FALSE(h->characters[0]->activeSelf());
  auto* p = shop<PowerSelection>("Powers");
  // This shop has just started at power 1, so a single step back must already wrap to 5.
  p->prevCar();
  EXPECT_EQ(p->currentPowers, 5);
  p->nextCar();
  EXPECT_EQ(p->currentPowers, 1);
  EXPECT_EQ(p->powerTxt->text, "Air Power");
}

TEST_F(ShopTest, ChoosingSetsTheChoiceDressesThePreviewAndReturns) {
  // "car2" is the key of hero 3: the keys run one behind the hero numbers.
  SettingsStore::setInt("car2", 1);
  auto* h = shop<CharacterSelection>("Heroes");
  h->selectHero(3);
  h->selectCostume();
  EXPECT_EQ(GameConstants::activeCharacter, 3);
  EXPECT_TRUE(h->mmPanel->activeSelf());
  // Choosing closes the shop by hiding its own panel and shows the main panel in its place.
  EXPECT_FALSE(h->gameObject().activeSelf());
  // The preview started with "old" in slot 0; the costume replaces that one and leaves the skin
  // alone.
  EXPECT_EQ(h->mmPlayerMat->getComponent<SkinnedMeshRenderer>()->materials,
            (std::vector<std::string>{"m3", "skin"}));
  auto* p = shop<PowerSelection>("Powers");
  p->nextCar();
  p->selectCostume();
  EXPECT_EQ(GameConstants::activePower, 2);
  EXPECT_FALSE(p->gameObject().activeSelf());
}

TEST_F(ShopTest, DaySevenOfTheDailyRewardShowsHeroThreeUnlocked) {
  world.beginConstruction();
  auto* d = object("Daily")->addComponent<DateMaster>();
  // One border for each of the seven reward days.
  for (int i = 0; i < 7; ++i) d->rewardsBorders.emplace_back(object("Border"));
  world.endConstruction();
  // The day is set by hand and the reward given before the world is stepped, so the test needs no
  // clock or stored dates.
  d->activeRewardDay = 7;
  coins(40);
  d->giveReward();
  // Day 7 pays no coins: the hero is the reward, and the balance stays at 40.
  EXPECT_EQ(SettingsStore::getInt(GameConstants::currency), 40);
  // Built after the reward, so the shop finds hero 3 already unlocked when it is selected, without
  // a purchase.
  auto* h = shop<CharacterSelection>("Heroes");
  h->selectHero(3);
  EXPECT_FALSE(h->lockImg->activeSelf());
  EXPECT_TRUE(h->selectBtn->activeSelf());
}

}  // namespace
}  // namespace sky
