/*
 * Decides on entering the menu whether a daily reward is due, pays it when claimed, and settles
 * the reference date on leaving. start() measures the time since the saved date and may open the
 * panel; claimDailyReward() pays, advances the day and sets the "given" flag; onDestroy() reads
 * that flag to decide whether the date moves, then clears it. All progress between visits lives in
 * the settings store, so each step saves.
 */
#include "menus/DateMaster.h"

#include "menus/MainMenu.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "state/GameConstants.h"

#include <cerrno>
#include <cstdlib>

namespace sky {

namespace {
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kSecondsFromYear1To1970 = 719162LL * 86400;  // 0001-01-01 to 1970-01-01
constexpr uint64_t kLocalKind = 1ULL << 63;
// Keeps the low 62 bits, which drops the local-time mark and the bit below it.
constexpr uint64_t kTickMask = (1ULL << 62) - 1;
}  // namespace

void DateMaster::reflect(Reflector<DateMaster>& r) {
  r.field("rewardPanel", &DateMaster::rewardPanel);
  r.field("dailyRewards", &DateMaster::dailyRewards);
  r.field("rewardsBorders", &DateMaster::rewardsBorders);
  r.field("activeRewardDay", &DateMaster::activeRewardDay);
  r.bind("claimDailyReward", &DateMaster::claimDailyReward);
  r.bind("showDailyReward", &DateMaster::showDailyReward);
  r.bind("giveReward", &DateMaster::giveReward);
}
SKY_REGISTER(DateMaster)

int DateMaster::coinsForDay(int day) {
  // Day 6 pays 600, but day 8 only 110. Day 7 never reaches this from giveReward(), which handles
  // it first.
  switch (day) {
    case 1: case 2: case 3: case 4: case 5: case 6: return day * 100;
    case 8: return 110;
    case 9: return 150;
    default: return 0;
  }
}

// For 1970-01-01 00:00:00 the count is 621355968000000000 ticks; with the top bit set it is
// written as -8602016068854775808. The bits are combined unsigned and only then read as signed.
std::string DateMaster::encodeDate(const LocalDateTime& t) {
  const int64_t ticks = (t.secondsSinceEpoch() + kSecondsFromYear1To1970) * kTicksPerSecond;
  const uint64_t bits = (static_cast<uint64_t>(ticks) & kTickMask) | kLocalKind;
  return std::to_string(static_cast<int64_t>(bits));
}

std::optional<LocalDateTime> DateMaster::decodeDate(const std::string& text) {
  if (text.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // Rejects numbers too large for 64 bits and text with anything left after the digits.
  if (errno != 0 || !end || *end != '\0') return std::nullopt;
  const int64_t ticks = static_cast<int64_t>(static_cast<uint64_t>(v) & kTickMask);
  // The division drops fractions of a second.
  return LocalDateTime::fromSecondsSinceEpoch(ticks / kTicksPerSecond - kSecondsFromYear1To1970);
}

void DateMaster::start() {
  currentDate = Device::now();
  if (!SettingsStore::hasKey(GameConstants::savedTime)) {
    SettingsStore::setString(GameConstants::savedTime, encodeDate(currentDate));
    SettingsStore::save();
  }
  auto saved = decodeDate(SettingsStore::getString(GameConstants::savedTime));
  if (!saved) {
    // A damaged value starts the wait again from now rather than stopping the menu.
    Log::warning("daily reward: \"savedTime\" holds no date; it is reset to now");
    SettingsStore::setString(GameConstants::savedTime, encodeDate(currentDate));
    SettingsStore::save();
    saved = currentDate;
  }
  // The difference is negative when the clock was set back; the days are then zero or less and no
  // later reward is offered. 90000 seconds count as one day.
  differenceSeconds = currentDate.secondsSinceEpoch() - saved->secondsSinceEpoch();
  const int64_t days = wholeDays(differenceSeconds);
  Log::info("days: " + std::to_string(days));
  // This stays true until the menu has been left once, whatever the saved date says.
  if (SettingsStore::getInt(GameConstants::firstTimeDailyReward, 0) != 1) {
    showDailyReward();
    return;
  }
  if (days <= 0) return;
  Log::info("One Day Has Passed From old Date ");
  if (SettingsStore::getInt(GameConstants::isDailyRewardGiven, 0) == 1) return;
  showDailyReward();
}

void DateMaster::showPreview(bool shown) {
  if (auto* menu = World::current().findObjectOfType<MainMenu>(true))
    if (menu->player) menu->player->setActive(shown);
}

void DateMaster::showDailyReward() {
  if (rewardPanel) rewardPanel->setActive(true);
  showPreview(false);
  activeRewardDay = SettingsStore::getInt(GameConstants::lastDailyReward, 1);
  const int index = activeRewardDay - 1;
  if (index >= 0 && index < static_cast<int>(rewardsBorders.size()) && rewardsBorders[static_cast<size_t>(index)])
    rewardsBorders[static_cast<size_t>(index)]->setActive(false);
  // Greys the tiles of the days already passed: on day 3 these are entries 0 and 1.
  for (int i = 0; i <= activeRewardDay - 2 && i < static_cast<int>(dailyRewards.size()); ++i) {
    GameObject* tile = dailyRewards[static_cast<size_t>(i)].get();
    if (!tile) continue;
    if (auto* image = tile->getComponentInChildren<Image>(true)) image->tint = Color(0.5f, 0.5f, 0.5f, 1);
  }
}

// Pays for activeRewardDay without advancing it or marking it as claimed; claimDailyReward() does
// both.
void DateMaster::giveReward() {
  if (activeRewardDay == 7) {
    SettingsStore::setInt(GameConstants::car2, 1);
  } else if (const int coins = coinsForDay(activeRewardDay); coins > 0) {
    SettingsStore::setInt(GameConstants::currency, SettingsStore::getInt(GameConstants::currency, 0) + coins);
  } else {
    Log::info("ReardSystem Default");
  }
  SettingsStore::save();
}

void DateMaster::claimDailyReward() {
  if (rewardPanel) rewardPanel->setActive(false);
  // Must come before the increment, since it pays for the day still held in activeRewardDay.
  giveReward();
  activeRewardDay += 1;
  // With nine frames, day 9 is followed by day 1.
  if (activeRewardDay > static_cast<int>(rewardsBorders.size())) activeRewardDay = 1;
  showPreview(true);
  SettingsStore::setInt(GameConstants::lastDailyReward, activeRewardDay);
  SettingsStore::setInt(GameConstants::isDailyRewardGiven, 1);
  SettingsStore::save();
}

void DateMaster::onDestroy() {
  // Without this return, the first-visit reward would be used up although it was never offered.
  if (!started()) return;  // never ran its start check (the scene was left in its first frame)
  // Uses the span measured in start(), so a day that completes while the menu is open does not
  // count yet. An unclaimed reward leaves the date alone, and the next visit can offer it again.
  if (wholeDays(differenceSeconds) >= 1 && SettingsStore::getInt(GameConstants::isDailyRewardGiven, 0) == 1) {
    const std::string now = encodeDate(Device::now());
    SettingsStore::setString(GameConstants::savedTime, now);
    SettingsStore::setInt(GameConstants::isDailyRewardGiven, 0);
    SettingsStore::save();
    Log::info("Saving this date to prefs: " + now);
  }
  SettingsStore::setInt(GameConstants::firstTimeDailyReward, 1);
  SettingsStore::setInt(GameConstants::isDailyRewardGiven, 0);
  SettingsStore::save();
}

}  // namespace sky
