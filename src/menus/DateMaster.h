// The daily reward of the main menu: the first visit always gets one, later ones need a whole day (24 h)
// since the saved reference date. The reward follows the day of the sequence ("lastDailyReward"): coins
// on most days, hero 3 on day 7. The reference date moves when the menu is left after a reward claimed
// on a new day.
//
// "savedTime" holds the local date and time as a signed 64-bit count of 100-ns ticks since 0001-01-01,
// with the top bit set to mark local time (so the decimal text starts with a minus sign).
#pragma once

#include "platform/device.h"
#include "platform/scene.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sky {

class DateMaster : public Behaviour {
  SKY_TYPE(DateMaster, Behaviour)

  LocalDateTime currentDate;
  int64_t differenceSeconds = 0;  // currentDate minus the saved reference date
  Ref<GameObject> rewardPanel;
  std::vector<Ref<GameObject>> dailyRewards;    // tile per day, entry i = day i + 1
  std::vector<Ref<GameObject>> rewardsBorders;  // frame per day; the count is the length of the cycle
  int activeRewardDay = 1;

  // The coins a reward day pays (0 for day 7, which unlocks hero 3, and for unknown days).
  static int coinsForDay(int day);
  // Whole 24-hour periods in a span, truncated toward zero.
  static int64_t wholeDays(int64_t seconds) { return seconds / 86400; }
  // "savedTime" text of a local date and time, and back (nullopt for a text that is no such value).
  static std::string encodeDate(const LocalDateTime& t);
  static std::optional<LocalDateTime> decodeDate(const std::string& text);

  void claimDailyReward();
  void showDailyReward();
  void giveReward();

  void start() override;
  void onDestroy() override;

 private:
  void showPreview(bool shown);
};

}  // namespace sky
