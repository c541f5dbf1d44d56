// The device clock set from the command line: reading --now, and a clock that runs on from there.
#include "platform/device.h"
#include "platform/scene.h"

#include <gtest/gtest.h>

namespace sky {
namespace {

TEST(DeviceClock, ReadsTheCommandLinesDateAndTime) {
  auto t = LocalDateTime::parseMinute("2026-02-28T23:30");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->toString(), "2026-02-28 23:30:00");
  EXPECT_EQ(t->weekday, 6);  // a Saturday
  for (const char* bad : {"", "2026-02-28 23:30", "2026-02-30T10:00", "2026-13-01T10:00", "2026-02-28T24:00",
                          "2026-02-28T23:30:00", "26-02-28T23:30", "2026-02-28T23:3x", "tomorrow"})
    EXPECT_FALSE(LocalDateTime::parseMinute(bad)) << bad;
}

TEST(DeviceClock, SecondsSinceTheEpochGoBothWays) {
  for (const char* t : {"1970-01-01 00:00:00", "1969-12-31 23:59:59", "2000-02-29 12:00:00", "2026-12-31 23:59:59",
                        "0001-01-01 00:00:00", "9999-12-31 23:59:59"}) {
    auto d = LocalDateTime::parse(t);
    ASSERT_TRUE(d) << t;
    EXPECT_EQ(LocalDateTime::fromSecondsSinceEpoch(d->secondsSinceEpoch()).toString(), t);
  }
  EXPECT_EQ(LocalDateTime::parse("1970-01-02 00:00:01")->secondsSinceEpoch(), 86401);
}

TEST(DeviceClock, ARunningClockMovesOnWithTheFrames) {
  Device::reset();
  Device::setRunningClock(*LocalDateTime::parseMinute("2026-01-31T23:59"));
  World w;
  w.advance(61, 0.25f);  // a minute and a second of frames
  EXPECT_EQ(Device::now().toString(), "2026-02-01 00:00:01");
  EXPECT_EQ(Device::now().weekday, 0);  // a Sunday
  Device::setClock(*LocalDateTime::parseMinute("2026-01-31T23:59"));  // a fixed clock stands still
  w.advance(5);
  EXPECT_EQ(Device::now().toString(), "2026-01-31 23:59:00");
  Device::reset();
}

}  // namespace
}  // namespace sky
