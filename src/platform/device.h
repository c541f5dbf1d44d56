// Device services: network reachability, opening a link in the store app or the browser, the local date
// and time, the back key, and quitting.
//
// Reachability is "online" unless the app was started with --offline (Device::setOnline(false)) or the
// environment has SKYLASH_OFFLINE=1. Links: only "https:" and the store's "market:" links are opened;
// the opener (xdg-open) is started directly, without a shell, with the link as its single argument.
// When there is no opener (headless runs, no xdg-open on the PATH) a log line names the link instead.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sky {

enum class NetworkReachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

// How the screen is held. A desktop window is always landscape; a phone turns to what is asked for.
enum class ScreenOrientation { AutoRotation, Portrait, LandscapeLeft, LandscapeRight };

// A local calendar date and wall-clock time.
struct LocalDateTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
  int weekday = 4; // 0 Sunday .. 6 Saturday

  // Days since 1970-01-01 of the date (the time of day is ignored).
  int64_t daysSinceEpoch() const;
  // "YYYY-MM-DD HH:MM:SS".
  std::string toString() const;
  // Reads toString()'s form; nullopt for anything else (including impossible dates).
  static std::optional<LocalDateTime> parse(const std::string& text);
  // Reads "YYYY-MM-DDTHH:MM" (the command line's --now); nullopt for anything else.
  static std::optional<LocalDateTime> parseMinute(const std::string& text);
  // Seconds since 1970-01-01 00:00:00 of this wall-clock reading (no time zone applied), and back.
  int64_t secondsSinceEpoch() const;
  static LocalDateTime fromSecondsSinceEpoch(int64_t seconds);
  bool operator==(const LocalDateTime& o) const;
};

class Device {
 public:
  Device() = delete;

  static NetworkReachability internetReachability();
  static bool isOnline() { return internetReachability() != NetworkReachability::NotReachable; }
  // Overrides reachability (the runner's --offline, tests); true goes back to the default.
  static void setOnline(bool online);

  // True for a link this device may open: "https://host..." or "market://...", with no spaces or
  // control characters, at most 2048 characters.
  static bool isAllowedLink(const std::string& url);
  // Opens an allowed link; false (with a log line) for a refused link or when nothing could open it.
  static bool openURL(const std::string& url);
  // Every allowed link asked for in this run, oldest first (tests, the runner).
  static const std::vector<std::string>& openedLinks();
  // Replaces the system opener (tests); an empty function restores it. Returns true when it opened.
  using LinkOpener = std::function<bool(const std::string& url)>;
  static void setLinkOpener(LinkOpener opener);

  // The local date and time now, or the fixed clock when one is set.
  static LocalDateTime now();
  // Fixes the clock (tests, the runner); nullopt returns to the system clock.
  static void setClock(std::optional<LocalDateTime> fixed);
  // Sets the clock to `start` and lets it run on from there with the game's unscaled frame time (the
  // command line's --now: a player's week replayed). setClock or reset() end it.
  static void setRunningClock(const LocalDateTime& start);
  // Moves a set clock on (the engine calls it every frame with the unscaled frame time).
  static void advanceClock(double seconds);

  // The orientation the game asks the screen to hold (AutoRotation until asked).
  static void setOrientation(ScreenOrientation o);
  static ScreenOrientation orientation();

  // The device's back key (Android back, Escape on a desktop) went down this frame.
  static bool backKeyPressed();

  // Quits the app after the current frame.
  static void quit();

  // Back to defaults: online, system opener and clock, no links remembered, free rotation (tests).
  static void reset();
};

}  // namespace sky
