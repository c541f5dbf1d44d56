/*
 * Checks the device layer: whether it is online, which links may be opened and how, local dates
 * and the clock, the back key and the request to quit. Most of this state is static or lives in
 * environment variables, so it outlasts a single test, and the fixture resets it before and after
 * each one. The link tests follow a link through its stages: the filter first, then an opener set
 * by the test, a log line in headless runs, or a program found on the PATH. Tests that change the
 * PATH put it back themselves.
 */
#include "platform/device.h"

#include "platform/input.h"
#include "platform/scene.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace sky {
namespace {

namespace fs = std::filesystem;

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    Device::reset();
    // A value left in the shell that runs the tests would otherwise make the device report offline
    // and break the first expectation.
    unsetenv("SKYLASH_OFFLINE");
  }
  void TearDown() override {
    Device::reset();
    Application::setHeadless(false);
    unsetenv("SKYLASH_OFFLINE");
  }
};

TEST_F(DeviceTest, OnlineUnlessToldOtherwise) {
  EXPECT_TRUE(Device::isOnline());
  Device::setOnline(false);
  EXPECT_FALSE(Device::isOnline());
  EXPECT_EQ(Device::internetReachability(), NetworkReachability::NotReachable);
  Device::setOnline(true);
  EXPECT_TRUE(Device::isOnline());
  // The device was just set online, so the offline answer can only come from the variable: "1"
  // overrides setOnline(true), while "0" leaves it in force.
  setenv("SKYLASH_OFFLINE", "1", 1);
  EXPECT_FALSE(Device::isOnline());
  setenv("SKYLASH_OFFLINE", "0", 1);
  EXPECT_TRUE(Device::isOnline());
}

TEST_F(DeviceTest, OnlyHttpsAndMarketLinksAreAllowed) {
  // The table fixes the filter's edges: the scheme may be in capitals but must start the string,
  // something must follow it as a host, and a space, a line break or a semicolon anywhere refuses
  // the link.
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://play.google.com/store/apps/details?id=com.skylash.superhero", true},
      {"HTTPS://example.com", true},
      {"market://details?id=com.skylash.superhero", true},
      {"http://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https:///path-only", false},
      {"market://", false},
      {"https://example.com/a b", false},
      {"https://example.com/a\nb", false},
      {"https://example.com/;touch x", false},
      {"-https://example.com", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Device::isAllowedLink(c.url), c.allowed) << c.url;
  // The prefix has 20 characters, so the link has 2,120. Its characters are all acceptable, which
  // leaves the length as the reason to refuse it.
  EXPECT_FALSE(Device::isAllowedLink("https://example.com/" + std::string(2100, 'a')));
}

TEST_F(DeviceTest, RefusedLinksReachNoOpener) {
  int calls = 0;
  // The comma expression counts the call and then returns true, which openURL passes on as its own
  // result below.
  Device::setLinkOpener([&](const std::string&) { return ++calls, true; });
  EXPECT_FALSE(Device::openURL("file:///etc/passwd"));
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(Device::openedLinks().empty());
  EXPECT_TRUE(Log::contains("Open link refused"));
  EXPECT_TRUE(Device::openURL("market://details?id=x"));
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(Device::openedLinks().size(), 1u);
}

TEST_F(DeviceTest, HeadlessRunsLogTheLinkInstead) {
  Application::setHeadless(true);
  // The result is false because nothing was opened, yet the link still counts in openedLinks(), so
  // a headless test can see what would have been shown.
  EXPECT_FALSE(Device::openURL("https://example.com/rate"));
  EXPECT_TRUE(Log::contains("Open link: https://example.com/rate"));
  ASSERT_EQ(Device::openedLinks().size(), 1u);
}

// A fake xdg-open on the PATH records its arguments: the link arrives as one argument, untouched by
// any shell.
TEST_F(DeviceTest, TheOpenerGetsTheLinkAsOneArgumentWithoutAShell) {
  // The process id keeps test runs at the same time apart; remove_all clears what an earlier run
  // with the same id may have left.
  fs::path dir = fs::temp_directory_path() / ("sky_device_opener_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::path out = dir / "args.txt";
  {
    // The inner block closes the stream before the script is run: its text is then fully written,
    // and Linux refuses to execute a file that is still open for writing.
    std::ofstream script(dir / "xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << "'\n";
  }
  chmod((dir / "xdg-open").c_str(), 0755);
  const char* oldPath = std::getenv("PATH");
  std::string savedPath = oldPath ? oldPath : "";
  // The folder goes in front, so the fake is found before an xdg-open installed on the machine.
  setenv("PATH", (dir.string() + ":" + savedPath).c_str(), 1);

  // A shell would act on the $(...), the & and the backticks. The space is written as %20, since
  // the filter refuses a plain one.
  const std::string link = "https://example.com/$(touch%20pwned)&x=`id`";
  EXPECT_TRUE(Device::openURL(link));
  setenv("PATH", savedPath.c_str(), 1);

  std::string text;
  // The script runs as a process of its own and may finish after openURL returns, so its file is
  // polled every 10 ms, for about two seconds at most.
  for (int i = 0; i < 200 && text.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  // The first line is the script's argument count. A link split into several words would give more
  // than 1.
  EXPECT_EQ(text, "1\n" + link + "\n");
  EXPECT_FALSE(fs::exists("pwned"));
  fs::remove_all(dir);
}

TEST_F(DeviceTest, NoOpenerOnThePathWritesALogLine) {
  const char* oldPath = std::getenv("PATH");
  std::string savedPath = oldPath ? oldPath : "";
  // The folder is meant not to exist, so the search for an opener finds nothing. The PATH is
  // restored before the log is checked.
  setenv("PATH", "/nonexistent-sky-dir", 1);
  EXPECT_FALSE(Device::openURL("https://example.com"));
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_TRUE(Log::contains("no program to open links"));
}

TEST_F(DeviceTest, DatesRoundTripAndCountDays) {
  auto t = LocalDateTime::parse("2024-02-29 23:59:58");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->toString(), "2024-02-29 23:59:58");
  EXPECT_EQ(t->weekday, 4);  // a Thursday
  auto next = LocalDateTime::parse("2024-03-01 00:00:00");
  ASSERT_TRUE(next);
  // The two times are two seconds apart but on either side of midnight, so the difference of 1
  // shows that calendar days are counted, not spans of 24 hours.
  EXPECT_EQ(next->daysSinceEpoch() - t->daysSinceEpoch(), 1);
  EXPECT_EQ(LocalDateTime::parse("1970-01-01 00:00:00")->daysSinceEpoch(), 0);
  // Refused here: February 29 in a common year, month 13, hour 24, a month of one digit, and a "T"
  // between date and time.
  for (const char* bad : {"2023-02-29 00:00:00", "2024-13-01 00:00:00", "2024-01-01 24:00:00", "2024-1-01 00:00:00",
                          "", "garbage", "2024-01-01T00:00:00"})
    EXPECT_FALSE(LocalDateTime::parse(bad)) << bad;
}

TEST_F(DeviceTest, AFixedClockIsReturnedUntilCleared) {
  LocalDateTime fixed = *LocalDateTime::parse("2030-06-15 08:30:00");
  Device::setClock(fixed);
  EXPECT_EQ(Device::now(), fixed);
  EXPECT_EQ(Device::now().weekday, 6);  // a Saturday
  // nullopt hands the clock back to the system; the year check assumes that the machine's own date
  // is set.
  Device::setClock(std::nullopt);
  EXPECT_GE(Device::now().year, 2024);
}

TEST_F(DeviceTest, TheBackKeyIsEscapeOnADesktop) {
  World world;
  Input::reset();
  world.step(1);
  EXPECT_FALSE(Device::backKeyPressed());
  // A key set between frames shows only after the next step, so each expectation follows a step.
  Input::setKey("Escape", true);
  world.step(1);
  EXPECT_TRUE(Device::backKeyPressed());
  world.step(1);
  EXPECT_FALSE(Device::backKeyPressed());  // down only in the frame it went down
  Input::setKey("Escape", false);
  Input::reset();
}

TEST_F(DeviceTest, QuitAsksTheAppLoopToEnd) {
  // The request is a flag on Application that outlives the test: cleared first so that an old one
  // cannot satisfy the check, and afterwards so that no later test finds it.
  Application::clearQuit();
  Device::quit();
  EXPECT_TRUE(Application::quitRequested());
  Application::clearQuit();
}

}  // namespace
}  // namespace sky
