// The debug log: plain lines stamped with the game time. Tests and the runner's dump read them back.
#pragma once

#include <fmt/format.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace sky {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  float time = 0;  // Time::time() when written
  LogLevel level = LogLevel::Info;
  std::string text;
};

class Log {
 public:
  static void write(LogLevel level, std::string text);
  static void info(std::string text) { write(LogLevel::Info, std::move(text)); }
  static void warning(std::string text) { write(LogLevel::Warning, std::move(text)); }
  static void error(std::string text) { write(LogLevel::Error, std::move(text)); }
  template <class... A>
  static void infof(fmt::format_string<A...> f, A&&... a) { info(fmt::format(f, std::forward<A>(a)...)); }
  template <class... A>
  static void warningf(fmt::format_string<A...> f, A&&... a) {
    warning(fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void errorf(fmt::format_string<A...> f, A&&... a) { error(fmt::format(f, std::forward<A>(a)...)); }

  // The most recent lines (at most kKeep), oldest first.
  static const std::deque<LogLine>& lines();
  static void clear();
  // True when a kept line contains `text`.
  static bool contains(const std::string& text);
  // Lines are echoed to stderr unless turned off (tests keep output quiet).
  static void setEcho(bool echo);
  // Only lines at `least` or above reach stderr (the game shows warnings and errors unless --verbose).
  static void setEchoLevel(LogLevel least);
  // Every line also goes to `path`. A file already there is kept as `path.1` (and that as `path.2`, up
  // to `keep` old files), and so is the current one once it grows past `maxBytes`. False (the log goes
  // on without a file) when it cannot be opened.
  static bool openFile(const std::string& path, int keep = 3, long maxBytes = 8L << 20);
  static void closeFile();
  // Extra receiver of every line (the window's console, a test); empty to remove.
  static void setSink(std::function<void(const LogLine&)> sink);

  static constexpr size_t kKeep = 20000;
};

}  // namespace sky
