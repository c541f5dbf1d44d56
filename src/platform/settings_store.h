// The settings store: the small set of integers and texts that outlive the app (coins, unlocked levels,
// heroes and powers, consent, daily-reward dates), by key.
//
// Writes live in memory until save(), which commits all of them in one transaction; a saved write
// survives the process being killed right after. The file is SQLite (WAL journal) in the player's data
// folder. A store file that cannot be read (corrupt, truncated, not a database) is moved aside with a
// log line naming both paths, and the game goes on with defaults; nothing here throws or aborts.
//
// Game code uses the static SettingsStore on the process-wide store, opened lazily in
// Application::persistentDataPath(). Tests and the runner open a given folder with SettingsStore::open.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;

namespace sky {

// A stored value: an integer or a text.
using SettingValue = std::variant<int32_t, std::string>;

struct SettingEntry {
  std::string key;
  SettingValue value;
};

// One store file. Most code wants the static SettingsStore below instead.
class SettingsDatabase {
 public:
  // Opens (or creates) `file`. Never fails outright: an unreadable file is moved aside and a fresh one
  // made; if even that is impossible the store runs in memory only (see persistent()).
  explicit SettingsDatabase(std::string file);
  // A throw-away store in memory holding `values`: it reads and writes like any other, and save() keeps
  // the writes in memory and reports success, as nothing is meant to outlive it.
  struct Scratch {};
  SettingsDatabase(Scratch, const std::vector<SettingEntry>& values);
  ~SettingsDatabase();
  SettingsDatabase(const SettingsDatabase&) = delete;
  SettingsDatabase& operator=(const SettingsDatabase&) = delete;

  // The integer under `key`, or `def` when the key is absent or holds a text.
  int32_t getInt(std::string_view key, int32_t def = 0) const;
  // The text under `key`, or `def` when the key is absent or holds an integer.
  std::string getString(std::string_view key, std::string_view def = {}) const;
  // Writing a value of the other kind over a key replaces it, with a warning in the log.
  void setInt(std::string_view key, int32_t value);
  void setString(std::string_view key, std::string_view value);
  // Adds `delta` to the integer under `key` (absent: `def`), saturating at the 32-bit limits, and
  // returns the new value. Coins and counters use it so that a large reward never wraps negative.
  int32_t addInt(std::string_view key, int64_t delta, int32_t def = 0);
  bool hasKey(std::string_view key) const;
  void deleteKey(std::string_view key);
  void deleteAll();

  // Commits every write since the last save in one transaction. False (with a log line) when the file
  // could not be written; the writes then stay pending for the next save.
  bool save();
  // True while there are writes that save() has not committed.
  bool hasUnsavedChanges() const { return clearAll_ || !pending_.empty(); }

  // Every key with its current value (saved or not), sorted by key.
  std::vector<SettingEntry> entries() const;

  const std::string& file() const { return file_; }
  // False when the store could not open any file and keeps its values in memory only.
  bool persistent() const { return db_ != nullptr; }
  // Where an unreadable file found at open was moved to; empty if none was.
  const std::string& movedAsidePath() const { return movedAside_; }

 private:
  bool openFile();
  bool tryOpen(std::string& error, bool& unreadable);
  void closeFile();
  bool moveAside(const std::string& reason);
  bool writePending(std::string& error);
  void reportWrongKind(std::string_view key, const SettingValue& held, const char* wanted) const;

  std::string file_;
  std::string movedAside_;
  ::sqlite3* db_ = nullptr;
  std::map<std::string, SettingValue, std::less<>> values_;
  // Keys written since the last save; an empty optional marks a deletion.
  std::map<std::string, std::optional<SettingValue>, std::less<>> pending_;
  bool clearAll_ = false;  // deleteAll() since the last save
  bool scratch_ = false;   // a throw-away store: saved nowhere
  // Keys already reported as holding a value of the wrong kind (each is reported once).
  mutable std::map<std::string, bool, std::less<>> wrongKindReported_;
  bool warnedMemoryOnly_ = false;
};

// Static access to the process-wide store.
class SettingsStore {
 public:
  SettingsStore() = delete;

  static int32_t getInt(std::string_view key, int32_t def = 0) { return instance().getInt(key, def); }
  static std::string getString(std::string_view key, std::string_view def = {}) {
    return instance().getString(key, def);
  }
  static void setInt(std::string_view key, int32_t value) { instance().setInt(key, value); }
  static void setString(std::string_view key, std::string_view value) { instance().setString(key, value); }
  static int32_t addInt(std::string_view key, int64_t delta, int32_t def = 0) {
    return instance().addInt(key, delta, def);
  }
  static bool hasKey(std::string_view key) { return instance().hasKey(key); }
  static void deleteKey(std::string_view key) { instance().deleteKey(key); }
  static void deleteAll() { instance().deleteAll(); }
  static bool save() { return instance().save(); }
  static std::vector<SettingEntry> entries() { return instance().entries(); }

  // The store file's name inside a data folder.
  static constexpr const char* kFileName = "settings.db";

  // The process-wide store; opened on first use in Application::persistentDataPath().
  static SettingsDatabase& instance();
  // Replaces the process-wide store with the one in `folder` (created if missing). Unsaved writes of
  // the previous store are dropped, as a killed process would drop them.
  static SettingsDatabase& open(const std::string& folder);
  // Closes the process-wide store without saving; the next use opens the default one again.
  static void close();
  static bool isOpen();

  // From beginScratch() the process-wide store is a throw-away copy of the current values (saved
  // nowhere), until endScratch() puts the player's store back as it was, unsaved writes included: the
  // main menu's demo plays on it and leaves the player's progress, coins and settings alone.
  static void beginScratch();
  static void endScratch();
  static bool inScratch();
};

}  // namespace sky
