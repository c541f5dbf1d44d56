/*
 * Checks the daily reward by replaying visits to the main menu under a clock the tests set
 * themselves. A visit builds a fresh menu and steps it once, a claim pays coins and moves on to
 * the next day, and leaving destroys the menu, which is when a claim's date is saved. The world is
 * rebuilt between visits, so only SettingsStore carries coins, the next day and the saved date
 * from one to the next. Tests that replay several runs therefore wipe the store between them.
 */
#include "menu_world.h"
#include "menus/DateMaster.h"
#include "menus/MainMenu.h"

namespace sky {
namespace {

using testing::MenuTest;

// The parse result is dereferenced unchecked, so the text must be a valid "YYYY-MM-DD hh:mm:ss".
LocalDateTime at(const char* text) { return *LocalDateTime::parse(text); }

class DailyRewardTest : public MenuTest {
 protected:
  // Opens the main menu at `when` (a visit) with the reward panel, its tiles and frames; `days` frames.
  DateMaster* visit(const char* when, int days = 7) {
    // A menu still open from an earlier visit is destroyed before the clock moves, so anything it
    // saves on the way out carries the old time.
    world.clear();
    Device::setClock(at(when));
    world.beginConstruction();
    GameObject* menuObj = object("Menu");
    auto* menu = menuObj->addComponent<MainMenu>();
    menu->player = object("Preview");
    auto* d = menuObj->addComponent<DateMaster>();
    d->rewardPanel = object("Panel", nullptr, false);
    for (int i = 0; i < days; ++i) {
      GameObject* tile = object("Tile");
      object("Icon", tile)->addComponent<Image>();
      d->dailyRewards.emplace_back(tile);
      d->rewardsBorders.emplace_back(object("Frame"));
    }
    world.endConstruction();
    world.step();
    return d;
  }
  // Leaves the main menu (its behaviours are destroyed) at `when`.
  void leave(const char* when) {
    // The opposite order to visit(): the clock moves first because destroying the menu saves the
    // current time.
    Device::setClock(at(when));
    world.clear();
  }
  bool offered(DateMaster* d) { return d->rewardPanel->activeSelf(); }
  int coins() { return SettingsStore::getInt(GameConstants::currency, 0); }
  // Falls back to 1, so an untouched store reads as day one being next.
  int nextDay() { return SettingsStore::getInt(GameConstants::lastDailyReward, 1); }
};

TEST_F(DailyRewardTest, SavedDateTextGivesTheSameInstantBack) {
  for (const char* t : {"2026-12-31 23:59:59", "2024-02-29 00:00:00", "1999-01-01 12:30:05"}) {
    const std::string text = DateMaster::encodeDate(at(t));
    EXPECT_EQ(text.front(), '-') << "local time is marked in the top bit";
    auto back = DateMaster::decodeDate(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toString(), t);
  }
  EXPECT_FALSE(DateMaster::decodeDate(""));
  EXPECT_FALSE(DateMaster::decodeDate("yesterday"));
  // Leading digits are not enough; the whole text must be a number.
  EXPECT_FALSE(DateMaster::decodeDate("12x"));
}

TEST_F(DailyRewardTest, FreshInstallOffersDayOneAndPaysAHundred) {
  DateMaster* d = visit("2026-03-10 09:00:00");
  EXPECT_TRUE(offered(d));
  // The offered day is the one whose frame is hidden: index 0 for day one, while index 1 stays
  // shown.
  EXPECT_FALSE(d->rewardsBorders[0]->activeSelf());
  EXPECT_TRUE(d->rewardsBorders[1]->activeSelf());
  EXPECT_FALSE(World::current().find("Preview", true)->activeSelf());  // the hero steps aside
  EXPECT_TRUE(Log::contains("days: 0"));
  d->claimDailyReward();
  EXPECT_FALSE(offered(d));
  EXPECT_TRUE(World::current().find("Preview", true)->activeSelf());
  EXPECT_EQ(coins(), 100);
  EXPECT_EQ(nextDay(), 2);
  EXPECT_EQ(SettingsStore::getInt(GameConstants::isDailyRewardGiven), 1);
}

// The day arithmetic: whole 24-hour periods since the saved date, across a month and a year end, a
// missed day and a clock set back.
TEST_F(DailyRewardTest, NextRewardComesAWholeDayAfterTheSavedDate) {
  struct Case {
    const char* first;
    const char* later;
    bool offered;
    int days;
  };
  const Case cases[] = {
      {"2026-03-10 09:00:00", "2026-03-11 08:59:59", false, 0},  // 23 h 59 min: not yet
      {"2026-03-10 09:00:00", "2026-03-11 09:00:00", true, 1},
      {"2026-01-31 22:00:00", "2026-02-01 21:59:00", false, 0},  // the next calendar day is not enough
      {"2026-01-31 22:00:00", "2026-02-01 22:00:00", true, 1},   // across a month end
      {"2026-02-28 12:00:00", "2026-03-01 12:00:00", true, 1},   // February of a common year
      {"2024-02-28 12:00:00", "2024-03-01 11:00:00", true, 1},   // ... and of a leap year (47 h)
      {"2026-12-31 20:00:00", "2027-01-01 20:00:00", true, 1},   // across a year end
      {"2026-03-10 09:00:00", "2026-03-14 10:00:00", true, 4},   // missed days: one reward, the next day
      {"2026-03-10 09:00:00", "2026-03-09 09:00:00", false, -1},  // the clock set back a day
      {"2026-03-10 09:00:00", "2026-03-10 08:00:00", false, 0},   // ... an hour: truncated toward zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " -> " + c.later);
    world.clear();
    // Wiped only after the world is cleared, since a menu being destroyed may still write its date
    // to the store.
    SettingsStore::deleteAll();
    Log::clear();
    DateMaster* d = visit(c.first);
    d->claimDailyReward();
    // Leaving at the moment of the claim makes the saved date exactly c.first, so the difference
    // is just the one in the table.
    leave(c.first);
    // The first visit logs "days: 0" itself, which would satisfy the check below for the cases
    // expecting 0.
    Log::clear();
    d = visit(c.later);
    EXPECT_EQ(offered(d), c.offered);
    EXPECT_TRUE(Log::contains("days: " + std::to_string(c.days)));
    EXPECT_EQ(DateMaster::wholeDays(d->differenceSeconds), c.days);
    if (c.offered) {
      EXPECT_FALSE(d->rewardsBorders[1]->activeSelf());
      EXPECT_FLOAT_EQ(d->dailyRewards[0]->getComponentInChildren<Image>()->tint.r, 0.5f);  // day 1 taken
      d->claimDailyReward();
      // 100 for day one plus 200 for day two, however many days were missed.
      EXPECT_EQ(coins(), 300);
      EXPECT_EQ(nextDay(), 3);
    }
  }
}

TEST_F(DailyRewardTest, ClaimingOnANewDayMovesTheSavedDateWhenTheMenuIsLeft) {
  visit("2026-03-10 09:00:00")->claimDailyReward();
  leave("2026-03-10 09:05:00");
  visit("2026-03-11 10:00:00")->claimDailyReward();
  leave("2026-03-11 10:30:00");
  // The saved date is the time of leaving, 10:30, not of the claim at 10:00, so the next reward is
  // due at 10:30 the day after.
  EXPECT_EQ(DateMaster::decodeDate(SettingsStore::getString(GameConstants::savedTime))->toString(),
            "2026-03-11 10:30:00");
  EXPECT_TRUE(Log::contains("Saving this date to prefs: "));
  EXPECT_FALSE(offered(visit("2026-03-12 10:29:00")));
  EXPECT_TRUE(offered(visit("2026-03-12 10:30:00")));
}

TEST_F(DailyRewardTest, AnUnclaimedDueRewardStaysDue) {
  visit("2026-03-10 09:00:00")->claimDailyReward();
  leave("2026-03-10 09:05:00");
  const std::string saved = SettingsStore::getString(GameConstants::savedTime);
  EXPECT_TRUE(offered(visit("2026-03-11 10:00:00")));
  leave("2026-03-11 10:01:00");
  // Leaving without a claim must not move the date. Saved as 10:01, it would make the 18:00 visit
  // only about eight hours later, and the reward would be lost for that day.
  EXPECT_EQ(SettingsStore::getString(GameConstants::savedTime), saved);
  DateMaster* d = visit("2026-03-11 18:00:00");
  EXPECT_TRUE(offered(d));
  d->claimDailyReward();
  EXPECT_EQ(coins(), 300);
}

TEST_F(DailyRewardTest, TheWeekEndsWithHeroThreeAndStartsAgain) {
  for (int days : {7, 9}) {
    SCOPED_TRACE(days);
    world.clear();
    SettingsStore::deleteAll();
    int expected = 0;
    // One visit more than there are tiles, to see the offer wrap from the last day to day one.
    for (int day = 1; day <= days + 1; ++day) {
      DateMaster* d = visit("2026-03-10 09:00:00", days);
      d->showDailyReward();  // as if a day had passed since each claim
      const int offeredDay = d->activeRewardDay;
      EXPECT_EQ(offeredDay, day <= days ? day : 1);
      d->claimDailyReward();
      expected += DateMaster::coinsForDay(offeredDay);
      EXPECT_EQ(coins(), expected);
      if (offeredDay == 7) {
        EXPECT_EQ(SettingsStore::getInt(GameConstants::car2), 1);
      }
    }
    EXPECT_EQ(DateMaster::coinsForDay(8), 110);
    EXPECT_EQ(DateMaster::coinsForDay(9), 150);
  }
}

TEST_F(DailyRewardTest, ADamagedSavedDateStartsTheWaitAgain) {
  SettingsStore::setString(GameConstants::savedTime, "not a date");
  // With this flag unset the store would look like a fresh install, which gets its offer at once.
  SettingsStore::setInt(GameConstants::firstTimeDailyReward, 1);
  DateMaster* d = visit("2026-03-10 09:00:00");
  EXPECT_FALSE(offered(d));
  EXPECT_TRUE(Log::contains("\"savedTime\" holds no date"));
  // The visit itself has already replaced the bad text with a readable date, before the menu is
  // left.
  EXPECT_TRUE(DateMaster::decodeDate(SettingsStore::getString(GameConstants::savedTime)));
}

}  // namespace
}  // namespace sky
