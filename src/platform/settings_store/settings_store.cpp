// The settings store on SQLite: one table of (key, value) rows, read whole at open and kept in memory;
// save() writes the changed keys in one transaction. Keys and values are always bound parameters.
#include "platform/settings_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <filesystem>
#include <system_error>

#include "platform/scene/log.h"
#include "platform/scene/world.h"

namespace fs = std::filesystem;

namespace sky {
namespace {

// A prepared statement that finalizes itself.
class Statement {
 public:
  // A failed prepare leaves `stmt_` null and its code in `rc_`, so callers check ok() before
  // stepping. Finalizing a null statement does nothing, which lets a Statement that failed to
  // prepare be destroyed like any other.
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return rc_ == SQLITE_OK; }
  int code() const { return rc_; }
  sqlite3_stmt* get() const { return stmt_; }
  int step() { return sqlite3_step(stmt_); }
  // sqlite3_reset makes the statement runnable again but keeps its old parameters, so these are
  // cleared separately. SQLite refuses new bindings on a statement that has been stepped and not
  // reset, hence reset() comes before each round of binding.
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive this call. The
  // explicit length matters because a string_view may have no terminating zero.
  void bindText(int i, std::string_view text) {
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void bindValue(int i, const SettingValue& v) {
    if (auto* n = std::get_if<int32_t>(&v))
      sqlite3_bind_int(stmt_, i, *n);
    else
      bindText(i, std::get<std::string>(v));
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  // The result of preparing only; step() returns its code to the caller and does not store it
  // here.
  int rc_ = SQLITE_OK;
};

// sqlite3_errmsg describes the latest call on the connection, so this has to run before a rollback
// or close replaces that text. Without a connection, the generic text for `code` is used.
std::string message(sqlite3* db, int code) {
  std::string m = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return m.empty() ? sqlite3_errstr(code) : m;
}

// Errors that say the file itself is bad (as opposed to busy, full or not writable right now).
bool isBadFile(int code) {
  // Extended codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266, and 266 &
  // 0xff gives 10, SQLITE_IOERR, which is not in the list below, so such a file stays where it is.
  int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_CANTOPEN ||
         primary == SQLITE_ERROR || primary == SQLITE_FORMAT;
}

// Runs a statement that returns no rows of interest.
int run(sqlite3* db, const char* sql) {
  Statement s(db, sql);
  if (!s.ok()) return s.code();
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Local time to the second, 15 characters with a four-digit year. Two calls within one second give
// the same text, so moveAside() adds a counter when the name is taken.
std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

}  // namespace

SettingsDatabase::SettingsDatabase(std::string file) : file_(std::move(file)) {
  // The result is not needed here: after a failure `db_` is null, which is how persistent() and
  // save() recognise a memory-only store.
  openFile();
}

SettingsDatabase::SettingsDatabase(Scratch, const std::vector<SettingEntry>& values) : file_("(scratch)") {
  // The values go straight into `values_` and not through the setters, so a new scratch store has
  // no unsaved changes.
  for (const auto& e : values) values_.emplace(e.key, e.value);
  scratch_ = true;
}

// Closing does not save: whatever is still in `pending_` is lost.
SettingsDatabase::~SettingsDatabase() {
  closeFile();
}

void SettingsDatabase::closeFile() {
  // The _v2 form accepts a connection that still has unfinalized statements and frees it once the
  // last one is finalized. tryOpen() relies on this, since its failure path closes the connection
  // while local Statements are still alive.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool SettingsDatabase::openFile() {
  std::string error;
  bool unreadable = false;
  if (tryOpen(error, unreadable)) return true;
  // Only a bad file is moved away, and the second attempt then starts with no file at that path.
  // For other failures, such as a locked database, the file is left alone and this run works in
  // memory.
  if (unreadable && moveAside(error)) {
    if (tryOpen(error, unreadable)) return true;
  }
  Log::errorf("Settings store {} cannot be opened ({}); settings are kept in memory only this run", file_,
              error);
  // A failure partway through reading may have left some rows here; dropping them means the run
  // starts from defaults and not from a partial set.
  values_.clear();
  return false;
}

// Opens the file and reads every row. On failure `unreadable` says whether the file itself is bad.
bool SettingsDatabase::tryOpen(std::string& error, bool& unreadable) {
  closeFile();
  values_.clear();
  unreadable = false;
  std::error_code ec;
  fs::path path(file_);
  // An error here is not checked, since a missing folder makes the open below fail and report it.
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  // Recorded before SQLite can create the file, so that `fail` can tell an existing bad file from
  // a new one that could not be made.
  bool exists = fs::exists(path, ec);
  if (exists && !fs::is_regular_file(path, ec)) {
    error = "not a regular file";
    unreadable = true;
    return false;
  }

  auto fail = [&](int code, const std::string& what) {
    // The message is taken before closeFile(), while the connection that holds it is still open.
    error = what.empty() ? message(db_, code) : what;
    unreadable = exists && isBadFile(code);
    closeFile();
    return false;
  };

  // SQLite usually hands back a connection even when opening fails, so the failure path can read
  // its message and must still close it.
  int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "");
  sqlite3_extended_result_codes(db_, 1);
  // Waits up to 2000 ms for another connection's lock before a call gives up with SQLITE_BUSY.
  sqlite3_busy_timeout(db_, 2000);

  {
    // WAL keeps a committed transaction intact when the process dies at any point after commit.
    Statement wal(db_, "PRAGMA journal_mode=WAL");
    if (!wal.ok()) return fail(wal.code(), "");
    rc = wal.step();
    if (rc != SQLITE_ROW) return fail(rc, "");
    auto mode = reinterpret_cast<const char*>(sqlite3_column_text(wal.get(), 0));
    if (!mode || std::string_view(mode) != "wal")
      Log::warningf("Settings store {}: journal mode is {}, not wal", file_, mode ? mode : "unknown");
  }
  // In WAL mode, FULL syncs the journal at each commit, so a saved write also outlasts a power cut
  // and not just the end of the process.
  if ((rc = run(db_, "PRAGMA synchronous=FULL")) != SQLITE_OK) return fail(rc, "");

  {
    Statement check(db_, "PRAGMA quick_check");
    if (!check.ok()) return fail(check.code(), "");
    rc = check.step();
    if (rc != SQLITE_ROW) return fail(rc, "");
    auto result = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    // The step itself succeeded, so SQLITE_CORRUPT is passed by hand; that marks an existing file
    // as unreadable and gets it moved aside.
    if (!result || std::string_view(result) != "ok")
      return fail(SQLITE_CORRUPT, std::string("integrity check failed: ") + (result ? result : "no result"));
  }

  // The value column has no declared type, so SQLite stores each value in the kind it was bound
  // with: the text "5" stays a text and does not come back as an integer.
  if ((rc =
           run(db_, "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value NOT NULL)")) !=
      SQLITE_OK)
    return fail(rc, "");

  Statement select(db_, "SELECT key, value FROM settings");
  if (!select.ok()) return fail(select.code(), "");
  while ((rc = select.step()) == SQLITE_ROW) {
    auto key = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
    if (!key) continue;
    switch (sqlite3_column_type(select.get(), 1)) {
      case SQLITE_INTEGER: {
        sqlite3_int64 n = sqlite3_column_int64(select.get(), 1);
        // SQLite integers have 64 bits and a setting has 32. A value such as 3000000000 is
        // skipped, so the key reads as absent; its row stays in the file.
        if (n < INT32_MIN || n > INT32_MAX) {
          Log::warningf("Settings store {}: value of \"{}\" is out of range and is ignored", file_, key);
          break;
        }
        values_[key] = static_cast<int32_t>(n);
        break;
      }
      case SQLITE_TEXT: {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 1));
        // The length comes from SQLite, not from a terminating zero, so a text with zero bytes
        // inside is kept whole.
        values_[key] = std::string(text, static_cast<size_t>(sqlite3_column_bytes(select.get(), 1)));
        break;
      }
      default:
        Log::warningf("Settings store {}: value of \"{}\" is neither an integer nor a text and is ignored",
                      file_, key);
    }
  }
  // Anything but SQLITE_DONE means that the loop stopped early, so the rows read so far cannot be
  // taken as the full store.
  if (rc != SQLITE_DONE) return fail(rc, "");
  if (sqlite3_db_readonly(db_, "main") == 1)
    Log::warningf("Settings store {} is read-only; changes will not be saved", file_);
  return true;
}

// Moves an unreadable store file (and its journal files) to <file>.corrupt-<time>.
bool SettingsDatabase::moveAside(const std::string& reason) {
  closeFile();
  std::string base = file_ + ".corrupt-" + timestamp();
  std::string target = base;
  std::error_code ec;
  // Tries the plain name, then the same name with "-2", "-3" and so on. The "-wal" name is tested
  // too, so that an earlier set's journal is not overwritten.
  for (int n = 2; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n)
    target = base + "-" + std::to_string(n);
  fs::rename(file_, target, ec);
  if (ec) {
    Log::errorf("Settings store {} could not be read ({}) and could not be moved to {}: {}", file_, reason,
                target, ec.message());
    return false;
  }
  // SQLite finds the journal files by the database's name, so ones left behind would be matched
  // with the fresh store. One that cannot be renamed is therefore removed.
  for (const char* suffix : {"-wal", "-shm"}) {
    std::string side = file_ + suffix;
    if (fs::exists(side, ec)) {
      fs::rename(side, target + suffix, ec);
      if (ec) fs::remove(side, ec);
    }
  }
  movedAside_ = target;
  Log::errorf("Settings store {} could not be read ({}); moved it to {} and starting with default settings",
              file_, reason, target);
  return true;
}

namespace {
const char* kindName(const SettingValue& v) { return std::holds_alternative<int32_t>(v) ? "an integer" : "a text"; }
}  // namespace

void SettingsDatabase::reportWrongKind(std::string_view key, const SettingValue& held, const char* wanted) const {
  // emplace inserts only when the key is new, so `first` is true just once per key until a setter
  // erases the entry.
  auto [it, first] = wrongKindReported_.emplace(std::string(key), true);
  if (!first) return;
  Log::warningf("Settings store: '{}' holds {} where {} is kept; the default is used until it is written again",
                key, kindName(held), wanted);
}

int32_t SettingsDatabase::getInt(std::string_view key, int32_t def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* n = std::get_if<int32_t>(&it->second)) return *n;
  reportWrongKind(key, it->second, "an integer");
  return def;
}

std::string SettingsDatabase::getString(std::string_view key, std::string_view def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(def);
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  reportWrongKind(key, it->second, "a text");
  return std::string(def);
}

void SettingsDatabase::setInt(std::string_view key, int32_t value) {
  if (auto it = values_.find(key); it != values_.end() && !std::holds_alternative<int32_t>(it->second))
    Log::warningf("Settings store: '{}' held a text; replacing it with the integer {}", key, value);
  // Forgetting the earlier report lets a later mismatch on this key be logged again.
  wrongKindReported_.erase(std::string(key));
  values_.insert_or_assign(std::string(key), value);
  // A later write to the same key replaces the pending one, so save() writes just the last value.
  pending_.insert_or_assign(std::string(key), SettingValue(value));
}

void SettingsDatabase::setString(std::string_view key, std::string_view value) {
  if (auto it = values_.find(key); it != values_.end() && !std::holds_alternative<std::string>(it->second))
    Log::warningf("Settings store: '{}' held an integer; replacing it with a text", key);
  wrongKindReported_.erase(std::string(key));
  values_.insert_or_assign(std::string(key), std::string(value));
  pending_.insert_or_assign(std::string(key), SettingValue(std::string(value)));
}

int32_t SettingsDatabase::addInt(std::string_view key, int64_t delta, int32_t def) {
  // The sum is formed in 64 bits and then clamped: 2147483600 plus 100 gives 2147483700, which is
  // stored as 2147483647. If the key holds a text, getInt() yields `def`, and setInt() then
  // replaces the text.
  const int64_t sum = static_cast<int64_t>(getInt(key, def)) + delta;
  const int32_t clamped = static_cast<int32_t>(
      std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  setInt(key, clamped);
  return clamped;
}

bool SettingsDatabase::hasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

void SettingsDatabase::deleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  // The empty optional replaces any pending write of this key. If the key was never saved, the
  // DELETE at save time matches no row and still succeeds.
  pending_.insert_or_assign(std::string(key), std::nullopt);
}

void SettingsDatabase::deleteAll() {
  values_.clear();
  // Earlier writes are covered by the full delete, so they are dropped. Writes made after this
  // call collect in `pending_` again and are applied on top of the emptied table.
  pending_.clear();
  clearAll_ = true;
}

std::vector<SettingEntry> SettingsDatabase::entries() const {
  std::vector<SettingEntry> out;
  out.reserve(values_.size());
  for (auto& [k, v] : values_) out.push_back({k, v});
  return out;
}

// Writes the pending changes in one transaction.
bool SettingsDatabase::writePending(std::string& error) {
  auto failed = [&](int rc) {
    error = message(db_, rc);
    run(db_, "ROLLBACK");
    return false;
  };
  // IMMEDIATE takes the write lock at once, so a competing writer is met here, before any change.
  // No transaction is open if this fails, so there is nothing to roll back.
  int rc = run(db_, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) {
    error = message(db_, rc);
    return false;
  }
  {
    // The full delete has to come before the pending rows: after deleteAll() and setInt("coins",
    // 5), the table ends up with just that row.
    if (clearAll_ && (rc = run(db_, "DELETE FROM settings")) != SQLITE_OK) return failed(rc);
    Statement upsert(db_,
                     "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                     "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    Statement remove(db_, "DELETE FROM settings WHERE key = ?1");
    if (!upsert.ok()) return failed(upsert.code());
    if (!remove.ok()) return failed(remove.code());
    auto put = [&](const std::string& key, const SettingValue& value) {
      upsert.reset();
      upsert.bindText(1, key);
      upsert.bindValue(2, value);
      return upsert.step();
    };
    for (auto& [key, value] : pending_) {
      if (value) {
        rc = put(key, *value);
      } else {
        remove.reset();
        remove.bindText(1, key);
        rc = remove.step();
      }
      if (rc != SQLITE_DONE) return failed(rc);
    }
  }
  // The block above has ended, so both statements are finalized before the commit. A failed commit
  // can leave the transaction open, which is why it also goes through the rollback.
  if ((rc = run(db_, "COMMIT")) != SQLITE_OK) return failed(rc);
  return true;
}

bool SettingsDatabase::save() {
  if (!hasUnsavedChanges()) return true;
  // Tested before `db_`, because a scratch store has no connection either and would otherwise
  // report a failed save.
  if (scratch_) {
    pending_.clear();
    clearAll_ = false;
    return true;
  }
  if (!db_) {
    if (!warnedMemoryOnly_)
      Log::warningf("Settings store {} is not open; settings are kept in memory only", file_);
    // The warning is logged once, but each further save with pending changes still returns false.
    warnedMemoryOnly_ = true;
    return false;
  }
  std::string error;
  if (!writePending(error)) {
    Log::errorf("Settings store {}: save failed ({}); the changes are kept in memory", file_, error);
    return false;
  }
  // Cleared only after the commit succeeded, so a failed save can be repeated with the same
  // changes.
  pending_.clear();
  clearAll_ = false;
  return true;
}

namespace {
// A function-local static is built on first use, so static initialisers elsewhere can already
// reach the store. The reference lets callers replace or empty it.
std::unique_ptr<SettingsDatabase>& processStore() {
  static std::unique_ptr<SettingsDatabase> store;
  return store;
}
}  // namespace

SettingsDatabase& SettingsStore::instance() {
  auto& store = processStore();
  if (!store) {
    const std::string& dir = Application::persistentDataPath();
    // An empty folder path gives the bare file name, which is relative to the working directory.
    store = std::make_unique<SettingsDatabase>(dir.empty() ? std::string(kFileName)
                                                           : (fs::path(dir) / kFileName).string());
  }
  return *store;
}

namespace {
// The player's store while a scratch copy stands in for it.
std::unique_ptr<SettingsDatabase>& keptStore() {
  static std::unique_ptr<SettingsDatabase> store;
  return store;
}
}  // namespace

SettingsDatabase& SettingsStore::open(const std::string& folder) {
  auto& store = processStore();
  // The old store is closed before the new one opens, so the same file is not held by two
  // connections. This also ends scratch mode, and references obtained earlier from instance()
  // become invalid.
  store.reset();
  keptStore().reset();
  store = std::make_unique<SettingsDatabase>((fs::path(folder) / kFileName).string());
  return *store;
}

void SettingsStore::close() {
  processStore().reset();
  keptStore().reset();
}

void SettingsStore::beginScratch() {
  // A second call must not replace the kept player's store with the scratch copy. Calls are not
  // counted, so one endScratch() ends the mode however often it was begun.
  if (keptStore()) return;
  SettingsDatabase& real = instance();
  // entries() includes unsaved values, so the copy starts from what the game currently sees. The
  // player's pending writes stay with the kept store.
  auto copy = std::make_unique<SettingsDatabase>(SettingsDatabase::Scratch{}, real.entries());
  keptStore() = std::move(processStore());
  processStore() = std::move(copy);
}

void SettingsStore::endScratch() {
  if (!keptStore()) return;
  // The assignment destroys the scratch copy and leaves keptStore() null, which is what
  // inScratch() tests.
  processStore() = std::move(keptStore());
}

bool SettingsStore::inScratch() { return keptStore() != nullptr; }

// Only looks, without opening the store as instance() would; a scratch store counts as open.
bool SettingsStore::isOpen() {
  return processStore() != nullptr;
}

}  // namespace sky
