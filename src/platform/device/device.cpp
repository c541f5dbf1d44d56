// Device services on a desktop: reachability by setting, links through xdg-open, the local clock.
#include "platform/device.h"

#include "platform/input.h"
#include "platform/scene.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

// Answers device queries from one shared state, where an override wins over the environment
// variable, the system clock or xdg-open. A link goes from openURL() through isAllowedLink() into
// the list of links, then to the opener that was set or to systemOpen(). Dates are turned into day
// counts and back, which gives weekdays and lets a running clock be moved on in plain seconds.
// That clock starts in setRunningClock() and is driven by a system that calls advanceClock() on
// its updates.
extern char** environ;

namespace sky {

namespace {

struct DeviceState {
  std::optional<bool> online;  // set by setOnline(false); empty: the default
  std::vector<std::string> links;
  Device::LinkOpener opener;
  std::optional<LocalDateTime> clock;
  bool clockRuns = false;
  ScreenOrientation orientation = ScreenOrientation::AutoRotation;
  double clockFraction = 0;  // seconds below one the running clock has gathered
  std::vector<pid_t> children;  // openers started and not yet reaped
};

DeviceState& st() {
  static DeviceState s;
  return s;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// Collects openers that have finished so that none stays a zombie.
void reapChildren() {
  auto& c = st().children;
  for (size_t i = 0; i < c.size();) {
    int status = 0;
    // WNOHANG gives 0 for a child still running, which stays on the list. An error drops the entry
    // too, or it would be tried again at each call.
    pid_t r = waitpid(c[i], &status, WNOHANG);
    if (r == c[i] || r < 0) c.erase(c.begin() + static_cast<long>(i));
    else ++i;
  }
}

std::string findOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string_view rest(path);
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    // An empty entry, as in "/usr/bin::/bin", is skipped instead of being read as the current
    // directory.
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Starts xdg-open with the link as its only argument; no shell is involved.
bool systemOpen(const std::string& url) {
  if (Application::headless()) {
    Log::infof("Open link: {} (no link opener in a headless run)", url);
    return false;
  }
  std::string opener = findOnPath("xdg-open");
  if (opener.empty()) {
    Log::infof("Open link: {} (no program to open links on this device)", url);
    return false;
  }
  reapChildren();
  std::string arg0 = "xdg-open";
  std::string arg1 = url;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself and doesn't search PATH, so opener already carries
  // its directory. A 0 means the program was started, not that the link was shown.
  int rc = posix_spawn(&pid, opener.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log::warningf("Open link: {} (could not start {}: error {})", url, opener, rc);
    return false;
  }
  st().children.push_back(pid);
  return true;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysInMonth(int y, int m) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : d[m - 1];
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from 1 March, so that a leap day falls at its end. 2024-03-01 gives era 5,
  // yoe 24, doy 0 and doe 8766, hence 730485 + 8766 - 719468 = 19783.
  y -= m <= 2;
  // Division truncates towards zero, so the 399 makes negative years round down and keeps yoe in
  // 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March counts as month 0 and February as 11; adding -3 relies on unsigned wrap-around. The 153
  // / 5 slope yields the days before a month, 337 for February.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Days from 1970-01-01 back to a civil date (proleptic Gregorian).
void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out leap days so that yoe stays in 0..399: the last day of an era, doe
  // 146096, gives 145999 / 365 = 399, where plain division would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year before, so they add 1.
  y = static_cast<int>(yy + (m <= 2));
}

// 11 is Thursday's 4 plus 7, which keeps the sum positive for days before 1970: -1 gives 10 % 7 =
// 3, a Wednesday.
int weekdayOf(int64_t days) { return static_cast<int>(((days % 7) + 11) % 7); }  // 1970-01-01 was a Thursday

// The engine moves a running clock on by every frame's unscaled time.
class DeviceClockSystem : public EngineSystem {
 public:
  void update(World& w, float) override { Device::advanceClock(w.time().unscaledDeltaTime); }
};
[[maybe_unused]] const DefaultSystem<DeviceClockSystem> g_clockSystem;

}  // namespace

int64_t LocalDateTime::secondsSinceEpoch() const {
  return daysSinceEpoch() * 86400 + hour * 3600 + minute * 60 + second;
}

LocalDateTime LocalDateTime::fromSecondsSinceEpoch(int64_t seconds) {
  // Rounds down for negative seconds so that rest stays in 0..86399: -1 becomes day -1 with 86399
  // left, which is 23:59:59 on the day before the epoch.
  int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  int64_t rest = seconds - days * 86400;
  LocalDateTime t;
  civilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  t.weekday = weekdayOf(days);
  return t;
}

std::optional<LocalDateTime> LocalDateTime::parseMinute(const std::string& text) {
  // "YYYY-MM-DDTHH:MM" is toString()'s form with a T and without the seconds.
  if (text.size() != 16 || text[10] != 'T') return std::nullopt;
  std::string full = text;
  full[10] = ' ';
  return parse(full + ":00");
}

int64_t LocalDateTime::daysSinceEpoch() const {
  return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

std::string LocalDateTime::toString() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
  return buf;
}

std::optional<LocalDateTime> LocalDateTime::parse(const std::string& text) {
  if (text.size() != 19) return std::nullopt;
  static const char pattern[] = "dddd-dd-dd dd:dd:dd";
  // After this loop each field is known to be digits only, so std::stoi can't throw and no field
  // is negative.
  for (size_t i = 0; i < 19; ++i) {
    bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return std::nullopt;
  }
  auto num = [&](size_t at, size_t n) { return std::stoi(text.substr(at, n)); };
  LocalDateTime t;
  t.year = num(0, 4);
  t.month = num(5, 2);
  t.day = num(8, 2);
  t.hour = num(11, 2);
  t.minute = num(14, 2);
  t.second = num(17, 2);
  // The month is checked before daysInMonth() uses it as an index. 2023-02-29 is refused and
  // 2024-02-29 passes.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysInMonth(t.year, t.month) || t.hour > 23 ||
      t.minute > 59 || t.second > 59)
    return std::nullopt;
  int64_t days = t.daysSinceEpoch();
  t.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return t;
}

// weekday is left out because it follows from the date; a value filled in by hand may still hold
// the default.
bool LocalDateTime::operator==(const LocalDateTime& o) const {
  return year == o.year && month == o.month && day == o.day && hour == o.hour && minute == o.minute &&
         second == o.second;
}

NetworkReachability Device::internetReachability() {
  auto& s = st();
  bool online = true;
  if (s.online) {
    online = *s.online;
  } else {
    const char* env = std::getenv("SKYLASH_OFFLINE");
    online = !(env && std::string_view(env) == "1");
  }
  return online ? NetworkReachability::ViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

void Device::setOnline(bool online) {
  // Clearing the override instead of storing true lets SKYLASH_OFFLINE decide again.
  if (online) st().online.reset();
  else st().online = false;
}

bool Device::isAllowedLink(const std::string& url) {
  if (url.empty() || url.size() > 2048) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  if (startsWithNoCase(url, "https://")) return url.size() > 8 && url[8] != '/';
  if (startsWithNoCase(url, "market://")) return url.size() > 9;
  return false;
}

bool Device::openURL(const std::string& url) {
  if (!isAllowedLink(url)) {
    Log::warningf("Open link refused (only https: and market: links): {}", url);
    return false;
  }
  // Recorded before the attempt, so links that then fail to open are listed too.
  st().links.push_back(url);
  if (st().opener) return st().opener(url);
  return systemOpen(url);
}

const std::vector<std::string>& Device::openedLinks() { return st().links; }

void Device::setLinkOpener(LinkOpener opener) { st().opener = std::move(opener); }

LocalDateTime Device::now() {
  if (st().clock) return *st().clock;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  LocalDateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second reads as :59
  d.weekday = tm.tm_wday;
  return d;
}

void Device::setClock(std::optional<LocalDateTime> fixed) {
  if (fixed) {
    // Keep the weekday consistent with the date.
    fixed->weekday = static_cast<int>(((fixed->daysSinceEpoch() % 7) + 11) % 7);
  }
  st().clock = fixed;
  st().clockRuns = false;
  st().clockFraction = 0;
}

void Device::setRunningClock(const LocalDateTime& start) {
  // setClock() switches running off and clears the fraction, so the flag has to be set after it.
  setClock(start);
  st().clockRuns = true;
}

void Device::advanceClock(double seconds) {
  auto& s = st();
  // Written as !(seconds > 0) so that NaN is turned away too.
  if (!s.clock || !s.clockRuns || !(seconds > 0)) return;
  s.clockFraction += seconds;
  // Three frames of 0.4 s gather 1.2: the clock moves by 1 second and 0.2 stays. Going through
  // seconds since the epoch carries over midnight and the ends of months and years.
  const auto whole = static_cast<int64_t>(s.clockFraction);
  if (whole == 0) return;
  s.clockFraction -= static_cast<double>(whole);
  s.clock = LocalDateTime::fromSecondsSinceEpoch(s.clock->secondsSinceEpoch() + whole);
}

void Device::setOrientation(ScreenOrientation o) { st().orientation = o; }
ScreenOrientation Device::orientation() { return st().orientation; }

bool Device::backKeyPressed() { return Input::getButtonDown("Back"); }

void Device::quit() { Application::quit(); }

void Device::reset() {
  // children is kept, since those processes still have to be reaped.
  auto& s = st();
  s.online.reset();
  s.links.clear();
  s.opener = nullptr;
  s.clock.reset();
  s.clockRuns = false;
  s.clockFraction = 0;
  s.orientation = ScreenOrientation::AutoRotation;
}

}  // namespace sky
