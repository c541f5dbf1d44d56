/*
 * Checks a key/value settings store kept in a SQLite file, both as a SettingsDatabase opened on
 * one path and as the process-wide SettingsStore. Each test works in its own temporary folder, and
 * many write, save, then open another SettingsDatabase on the same path to see what really reached
 * the disk. The durability tests do their writing in a forked child that exits or kills itself,
 * after which the parent reads the file. The damage tests spoil the file first and expect a usable
 * empty store. Log lines are shared state, cleared before each test and again where only the next
 * step's messages count.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "platform/scene.h"

using namespace sky;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards; the log is captured and kept quiet.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six trailing X characters inside the buffer it is given, so the
    // template has to be a writable string that ends with them.
    std::string pattern = (fs::temp_directory_path() / "skylash-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    // The same file name that SettingsStore uses inside a folder, so SettingsDatabase(file) and
    // SettingsStore::open(dir) reach the same store.
    file = (fs::path(dir) / SettingsStore::kFileName).string();
    Log::setEcho(false);
    Log::clear();
  }
  void TearDown() override {
    // The process-wide store outlives the fixture. Left open, it would carry this test's folder
    // and values into the next test.
    SettingsStore::close();
    std::error_code ec;
    // The error_code overload reports a failed removal instead of throwing out of TearDown.
    fs::remove_all(dir, ec);
  }

  // Runs `body` in a child process and returns its wait status.
  static int inChild(const std::function<void()>& body) {
    // The child works on a copy of the fixture's memory, so only what it writes to disk reaches
    // the parent. Test failures recorded in the child are lost as well, which is why bodies report
    // trouble through their exit code.
    pid_t pid = fork();
    if (pid == 0) {
      body();
      // Leaves without running exit handlers or returning into the test runner, where the child
      // would go on with the remaining tests.
      _exit(0);
    }
    int status = 0;
    // Blocks until the child is gone, so the caller opens the file only after the child's
    // connection has ended.
    waitpid(pid, &status, 0);
    return status;
  }

  // True when one log line names both texts.
  static bool logLineWith(const std::string& a, const std::string& b) {
    // Both texts must sit in the same line; two lines holding one each do not count.
    for (const LogLine& l : Log::lines())
      if (l.text.find(a) != std::string::npos && l.text.find(b) != std::string::npos) return true;
    return false;
  }

  std::string dir;
  std::string file;
};

TEST_F(SettingsStoreTest, ReadsDefaultsForAbsentKeysAndMismatchedTypes) {
  SettingsDatabase db(file);
  EXPECT_TRUE(db.persistent());
  EXPECT_EQ(db.getInt("missing", 7), 7);
  EXPECT_EQ(db.getString("missing", "none"), "none");
  // Asking for a value with a default must not create the key.
  EXPECT_FALSE(db.hasKey("missing"));
  db.setInt("n", 5);
  db.setString("s", "text");
  // A key holding the other kind reads as absent for that kind, but it exists.
  EXPECT_EQ(db.getString("n", "def"), "def");
  EXPECT_EQ(db.getInt("s", -1), -1);
  EXPECT_TRUE(db.hasKey("n"));
  EXPECT_TRUE(db.hasKey("s"));
}

TEST_F(SettingsStoreTest, AValueOfTheWrongKindIsReportedOnceAndItsReplacementToo) {
  SettingsDatabase db(file);
  db.setString("currency", "lots");
  EXPECT_EQ(db.getInt("currency", 0), 0);
  EXPECT_EQ(db.getInt("currency", 0), 0);
  int reports = 0;
  for (const LogLine& l : Log::lines())
    if (l.text.find("'currency' holds a text where an integer is kept") != std::string::npos) ++reports;
  // Both reads above fall back to 0, yet together they may log the mismatch only once.
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(Log::lines().back().level, LogLevel::Warning);
  Log::clear();
  // Writing the other kind is allowed and replaces the text, but the log must tell what was lost
  // and the new value.
  db.setInt("currency", 300);
  EXPECT_TRUE(logLineWith("'currency' held a text", "300"));
  EXPECT_EQ(db.getInt("currency", 0), 300);
  Log::clear();
  db.setInt("currency", 400);  // the same kind again: nothing to say
  // An absent key is not a mismatch, so this read must stay quiet too.
  db.getString("other");
  EXPECT_TRUE(Log::lines().empty());
  db.setInt("n", 1);
  EXPECT_EQ(db.getString("n", "d"), "d");
  EXPECT_TRUE(logLineWith("'n' holds an integer", "a text is kept"));
}

TEST_F(SettingsStoreTest, AddIntSaturatesAtTheLimits) {
  SettingsDatabase db(file);
  // An empty `before` means the key is absent and counts as 0. In the second row 2147483000 + 2400
  // = 2147485400, which is above 2147483647 and so stops there. The lowest value is written as
  // -2147483647 - 1 because 2147483648 does not fit an int. The last delta is itself wider than 32
  // bits, so it must not be cut down before adding.
  struct Case {
    std::optional<int32_t> before;
    int64_t delta;
    int32_t after;
  } cases[] = {{std::nullopt, 300, 300},
               {2147483000, 2400, 2147483647},
               {2147483647, 1, 2147483647},
               {-2147483647, -10, -2147483647 - 1},
               {100, -30, 70},
               {5, int64_t{1} << 40, 2147483647}};
  for (const Case& c : cases) {
    // Removes the previous row's result; otherwise the row without a start value would add to it.
    db.deleteKey("coins");
    if (c.before) db.setInt("coins", *c.before);
    // The returned sum must be the clamped one, the same as the read below finds stored.
    EXPECT_EQ(db.addInt("coins", c.delta), c.after);
    EXPECT_EQ(db.getInt("coins"), c.after);
  }
}

TEST_F(SettingsStoreTest, ValuesRoundTripThroughTheFile) {
  // Quotes and a semicolon in a key must stay plain data. Pasted into SQL text, they would end the
  // literal early and change the statement.
  const std::string awkwardKey = "it's \"quoted\"; DROP TABLE settings; --";
  {
    SettingsDatabase db(file);
    db.setInt("max", INT32_MAX);
    db.setInt("min", INT32_MIN);
    db.setInt("zero", 0);
    db.setString("empty", "");
    // UTF-8 written as byte escapes, so the test does not depend on the encoding of the source
    // file.
    db.setString("unicode", "Fr\xc3\xb6st \xe2\x98\x83");
    db.setString("digits", "0123");  // stays a text, not a number
    db.setInt(awkwardKey, 42);
    db.setString("overwritten", "first");
    // Changes the key from text to integer before the first save; the file must end up with only
    // the later kind.
    db.setInt("overwritten", 2);
    EXPECT_TRUE(db.save());
  }
  SettingsDatabase db(file);
  EXPECT_EQ(db.getInt("max"), INT32_MAX);
  EXPECT_EQ(db.getInt("min"), INT32_MIN);
  EXPECT_TRUE(db.hasKey("zero"));
  EXPECT_TRUE(db.hasKey("empty"));
  EXPECT_EQ(db.getString("empty", "x"), "");
  EXPECT_EQ(db.getString("unicode"), "Fr\xc3\xb6st \xe2\x98\x83");
  EXPECT_EQ(db.getString("digits"), "0123");
  // Text that looks like a number is not converted on reading: the default -1 comes back, not 123.
  EXPECT_EQ(db.getInt("digits", -1), -1);
  EXPECT_EQ(db.getInt(awkwardKey), 42);
  EXPECT_EQ(db.getInt("overwritten"), 2);
  EXPECT_EQ(db.getString("overwritten", "gone"), "gone");
}

TEST_F(SettingsStoreTest, WritesStayInMemoryUntilSave) {
  SettingsDatabase writer(file);
  writer.setInt("currency", 300);
  EXPECT_TRUE(writer.hasUnsavedChanges());
  EXPECT_EQ(writer.getInt("currency"), 300);
  {
    // A second connection sees only what is in the file, so the writer's pending value must be
    // missing here although the writer itself already reads 300.
    SettingsDatabase reader(file);
    EXPECT_FALSE(reader.hasKey("currency"));
  }
  EXPECT_TRUE(writer.save());
  EXPECT_FALSE(writer.hasUnsavedChanges());
  SettingsDatabase reader(file);
  EXPECT_EQ(reader.getInt("currency"), 300);
}

TEST_F(SettingsStoreTest, DeleteKeyAndDeleteAllTakeEffectOnSave) {
  {
    SettingsDatabase db(file);
    db.setInt("a", 1);
    db.setInt("b", 2);
    db.setString("c", "three");
    ASSERT_TRUE(db.save());
    db.deleteKey("a");
    // The deletion shows in memory at once, before the save that carries it to the file.
    EXPECT_FALSE(db.hasKey("a"));
    ASSERT_TRUE(db.save());
  }
  {
    SettingsDatabase db(file);
    EXPECT_FALSE(db.hasKey("a"));
    EXPECT_EQ(db.getInt("b"), 2);
    db.deleteAll();
    db.setInt("after", 9);  // a write after deleteAll survives it
    // Both b and c are gone and only the later write is left.
    EXPECT_EQ(db.entries().size(), 1u);
    ASSERT_TRUE(db.save());
  }
  // Reopening checks the order inside the save: clearing the file after writing the new values
  // would have lost "after".
  SettingsDatabase db(file);
  ASSERT_EQ(db.entries().size(), 1u);
  EXPECT_EQ(db.entries()[0].key, "after");
  EXPECT_EQ(db.getInt("after"), 9);
}

TEST_F(SettingsStoreTest, EntriesListEveryKeySortedWithItsValue) {
  SettingsDatabase db(file);
  db.setInt("zeta", 3);
  db.setString("alpha", "x");
  db.setInt("mid", -4);
  std::vector<SettingEntry> e = db.entries();
  // Stops here on a wrong count, since the indexing below would run past the end. The keys went in
  // as zeta, alpha, mid, so the expected order cannot come from insertion.
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].key, "alpha");
  EXPECT_EQ(e[0].value, SettingValue(std::string("x")));
  EXPECT_EQ(e[1].key, "mid");
  EXPECT_EQ(e[1].value, SettingValue(-4));
  EXPECT_EQ(e[2].key, "zeta");
  EXPECT_EQ(e[2].value, SettingValue(3));
}

TEST_F(SettingsStoreTest, SavedValuesSurviveAProcessRestart) {
  // The store is opened only in the child. The parent's copy stays closed, so its later reads have
  // to come from the file.
  int status = inChild([&] {
    SettingsStore::open(dir);
    SettingsStore::setInt("currency", 1200);
    SettingsStore::setString("savedTime", "2024-05-01");
    SettingsStore::save();
    SettingsStore::close();
  });
  ASSERT_TRUE(WIFEXITED(status));
  SettingsStore::open(dir);
  EXPECT_EQ(SettingsStore::getInt("currency"), 1200);
  EXPECT_EQ(SettingsStore::getString("savedTime"), "2024-05-01");
}

TEST_F(SettingsStoreTest, SavedWriteSurvivesSigkillRightAfterSave) {
  int status = inChild([&] {
    SettingsDatabase& db = SettingsStore::open(dir);
    db.setInt("unlockedLevels", 5);
    db.setString("savedTime", "day");
    // Exit code 3 makes WIFSIGNALED false in the parent, so a failed save fails the test there.
    if (!db.save()) _exit(3);
    db.setInt("unsaved", 1);  // never saved: lost with the process
    // SIGKILL cannot be caught: no destructor runs and SQLite gets no chance to close the file in
    // an orderly way.
    raise(SIGKILL);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  // The killed process left its write-ahead log behind; opening must take the commit from it.
  SettingsDatabase& db = SettingsStore::open(dir);
  // A leftover log from a killed process is normal and must not be taken for a damaged store.
  EXPECT_EQ(db.movedAsidePath(), "");
  EXPECT_EQ(db.getInt("unlockedLevels"), 5);
  EXPECT_EQ(db.getString("savedTime"), "day");
  EXPECT_FALSE(db.hasKey("unsaved"));
}

TEST_F(SettingsStoreTest, SeveralSavesBeforeSigkillAllSurvive) {
  int status = inChild([&] {
    SettingsDatabase db(file);
    for (int i = 0; i < 20; ++i) {
      db.setInt("currency", i * 100);
      db.setInt("key" + std::to_string(i), i);
      // Every round commits on its own. The last one has i = 19, so currency must end at 1900 and
      // key0 to key19 must all be present.
      if (!db.save()) _exit(3);
    }
    raise(SIGKILL);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  SettingsDatabase db(file);
  EXPECT_EQ(db.getInt("currency"), 1900);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(db.getInt("key" + std::to_string(i), -1), i);
}

// Ways a store file can be bad on disk. Each one must give a working, empty store, the bad file kept
// aside, and one log line naming both paths.
struct BadFile {
  // Also serves as the last part of the test's name, so it must be unique and hold only letters,
  // digits or underscores.
  const char* name;
  // Gets the path the store will open and may leave a file or a folder there.
  std::function<void(const std::string& file)> spoil;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const BadFile& b, std::ostream* os) { *os << b.name; }

void writeBytes(const std::string& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A real store with enough rows to span many pages.
void makeBigStore(const std::string& file) {
  SettingsDatabase db(file);
  // The values alone come to 400 * 200 = 80000 bytes, so cutting or overwriting the file hits real
  // rows.
  for (int i = 0; i < 400; ++i) db.setString("key" + std::to_string(i), std::string(200, char('a' + i % 26)));
  db.save();
}

std::string readBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const BadFile kBadFiles[] = {
    {"RandomBytes",
     [](const std::string& f) {
       // A fixed seed gives the same bytes on every run, so a failure can be repeated.
       std::mt19937 rng(7);
       std::string bytes(8192, '\0');
       for (char& c : bytes) c = static_cast<char>(rng());
       writeBytes(f, bytes);
     }},
    {"PlainText", [](const std::string& f) { writeBytes(f, "currency=999999\nthis is not a database\n"); }},
    {"TruncatedToHalf",
     [](const std::string& f) {
       makeBigStore(f);
       // The header survives the cut but still describes a database larger than the file.
       fs::resize_file(f, fs::file_size(f) / 2);
     }},
    {"TruncatedInsideHeader",
     [](const std::string& f) {
       makeBigStore(f);
       // A SQLite header takes 100 bytes, so 60 ends in the middle of it.
       fs::resize_file(f, 60);
     }},
    {"PagesOverwritten",
     [](const std::string& f) {
       makeBigStore(f);
       std::string bytes = readBytes(f);
       // Leaves the first 4096 bytes alone, so the header still looks right and the damage shows
       // only further in. Bytes 4096, 4103, 4110 and so on are hit.
       for (size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(0xA5);
       writeBytes(f, bytes);
     }},
    {"HeaderMagicOverwritten",
     [](const std::string& f) {
       makeBigStore(f);
       std::string bytes = readBytes(f);
       // The replacement is exactly as long as SQLite's 16-byte signature, so nothing behind it
       // moves.
       bytes.replace(0, 16, "NotSQLiteFormat!");
       writeBytes(f, bytes);
     }},
    {"DirectoryInTheWay", [](const std::string& f) { fs::create_directories(fs::path(f) / "child"); }},
};

class BadStoreFileTest : public SettingsStoreTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadStoreFileTest, IsMovedAsideAndTheStoreStartsWithDefaults) {
  GetParam().spoil(file);
  // Several spoilers open a store of their own, and their log lines must not satisfy the check
  // below.
  Log::clear();
  {
    SettingsDatabase db(file);
    // The store must be backed by a fresh file at the old path, not fall back to memory.
    EXPECT_TRUE(db.persistent());
    const std::string aside = db.movedAsidePath();
    ASSERT_NE(aside, "") << "the bad file was not detected";
    // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
    EXPECT_EQ(aside.rfind(file + ".corrupt-", 0), 0u) << aside;
    EXPECT_TRUE(fs::exists(aside));
    EXPECT_TRUE(logLineWith(file, aside)) << "no log line names both paths";
    EXPECT_TRUE(db.entries().empty());
    EXPECT_EQ(db.getInt("currency", 0), 0);
    db.setInt("currency", 50);
    EXPECT_TRUE(db.save());
  }
  // The replacement must be a healthy database: it opens without another move and holds the value
  // just saved.
  SettingsDatabase db(file);
  EXPECT_EQ(db.movedAsidePath(), "");
  EXPECT_EQ(db.getInt("currency"), 50);
}

INSTANTIATE_TEST_SUITE_P(Files, BadStoreFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(SettingsStoreTest, EmptyFileIsAnEmptyStore) {
  // SQLite takes a file of zero bytes as a new database, so nothing may be moved aside.
  writeBytes(file, "");
  SettingsDatabase db(file);
  EXPECT_EQ(db.movedAsidePath(), "");
  EXPECT_TRUE(db.entries().empty());
  db.setInt("a", 1);
  EXPECT_TRUE(db.save());
  SettingsDatabase again(file);
  EXPECT_EQ(again.getInt("a"), 1);
}

TEST_F(SettingsStoreTest, SecondBadFileGetsItsOwnAsideName) {
  writeBytes(file, "garbage one, long enough to be no database at all");
  // The temporary store is destroyed at the end of this statement, so the file is closed before
  // the next garbage is written to the same path.
  std::string first = SettingsDatabase(file).movedAsidePath();
  writeBytes(file, "garbage two, long enough to be no database at all");
  std::string second = SettingsDatabase(file).movedAsidePath();
  ASSERT_NE(first, "");
  ASSERT_NE(second, "");
  EXPECT_NE(first, second);
  // Reading both files back shows that the second move did not replace the first one's evidence.
  EXPECT_EQ(readBytes(first), "garbage one, long enough to be no database at all");
  EXPECT_EQ(readBytes(second), "garbage two, long enough to be no database at all");
}

TEST_F(SettingsStoreTest, FailedSaveKeepsTheChangesForTheNextSave) {
  SettingsDatabase db(file);
  db.setInt("currency", 100);
  ASSERT_TRUE(db.save());
  // Another connection holds the write lock, so the save times out.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // IMMEDIATE takes the write lock now instead of at the first write, so the save below is sure to
  // meet it.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  db.setInt("currency", 400);
  Log::clear();
  EXPECT_FALSE(db.save());
  EXPECT_TRUE(logLineWith(file, "save failed"));
  EXPECT_TRUE(db.hasUnsavedChanges());
  EXPECT_EQ(db.getInt("currency"), 400);
  // Frees the lock without changing the file. The next save has to write 400 from the changes it
  // kept, as nothing sets the value again.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_TRUE(db.save());
  SettingsDatabase reopened(file);
  EXPECT_EQ(reopened.getInt("currency"), 400);
}

TEST_F(SettingsStoreTest, UnopenableFolderKeepsSettingsInMemory) {
  // A plain file where the folder should be: nothing can be created there.
  std::string blocker = (fs::path(dir) / "blocker").string();
  writeBytes(blocker, "x");
  // The parent of this path is a regular file, so opening fails whatever rights the user running
  // the test has.
  SettingsDatabase db((fs::path(blocker) / "settings.db").string());
  EXPECT_FALSE(db.persistent());
  db.setInt("currency", 5);
  EXPECT_EQ(db.getInt("currency"), 5);
  EXPECT_FALSE(db.save());
  EXPECT_TRUE(Log::contains("in memory only"));
}

TEST_F(SettingsStoreTest, ProcessWideStoreOpensLazilyInThePlayersDataFolder) {
  SettingsStore::close();
  // The data path is shared by the whole process, so it is put back at the end, after the store
  // has been closed.
  std::string before = Application::persistentDataPath();
  Application::setPersistentDataPath(dir);
  EXPECT_FALSE(SettingsStore::isOpen());
  // No open() comes before this; the first access has to open the store by itself.
  SettingsStore::setInt("currency", 10);
  EXPECT_TRUE(SettingsStore::isOpen());
  EXPECT_EQ(SettingsStore::instance().file(), file);
  EXPECT_TRUE(SettingsStore::save());
  SettingsStore::close();
  // Reading after close() opens the store again, and 10 can come only from the file.
  EXPECT_EQ(SettingsStore::getInt("currency"), 10);
  SettingsStore::close();
  Application::setPersistentDataPath(before);
}

TEST_F(SettingsStoreTest, ReopeningDropsUnsavedWrites) {
  SettingsStore::open(dir);
  SettingsStore::setInt("kept", 1);
  SettingsStore::save();
  SettingsStore::setInt("dropped", 1);
  // Opening while already open starts over from the file, so a write made after the last save is
  // lost.
  SettingsStore::open(dir);
  EXPECT_TRUE(SettingsStore::hasKey("kept"));
  EXPECT_FALSE(SettingsStore::hasKey("dropped"));
}

TEST_F(SettingsStoreTest, AScratchCopyIsPlayedOnAndThrownAwayLeavingTheStoreAsItWas) {
  SettingsStore::open(dir);
  SettingsStore::setInt("currency", 120);
  SettingsStore::setInt("unlockedLevels", 3);
  SettingsStore::save();
  SettingsStore::setString("savedTime", "unsaved");  // a write the player's store has not saved yet
  const auto before = SettingsStore::entries();

  // The copy is taken from memory and not from the file, so it includes the text that was never
  // saved.
  SettingsStore::beginScratch();
  EXPECT_TRUE(SettingsStore::inScratch());
  EXPECT_EQ(SettingsStore::getInt("currency"), 120) << "the copy starts from the player's values";
  EXPECT_EQ(SettingsStore::getString("savedTime"), "unsaved");
  SettingsStore::addInt("currency", 300);
  SettingsStore::setInt("unlockedLevels", 4);
  SettingsStore::deleteKey("savedTime");
  // Reports success although the file must stay as it was; code that saves while on the copy needs
  // no special case.
  EXPECT_TRUE(SettingsStore::save()) << "saving the copy is not a failure";
  EXPECT_EQ(SettingsStore::getInt("currency"), 420);
  {
    SettingsDatabase onDisk(file);
    EXPECT_EQ(onDisk.getInt("currency"), 120) << "nothing of the copy reached the file";
    EXPECT_EQ(onDisk.getInt("unlockedLevels"), 3);
  }

  SettingsStore::endScratch();
  EXPECT_FALSE(SettingsStore::inScratch());
  const auto after = SettingsStore::entries();
  // The loop indexes both lists with one counter, so their sizes must agree first.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].key, before[i].key);
    EXPECT_TRUE(after[i].value == before[i].value) << after[i].key;
  }
  EXPECT_TRUE(SettingsStore::instance().hasUnsavedChanges()) << "the player's unsaved write is still there";
  // Saving now writes the player's own pending text. The deletion made on the copy must not show
  // up here.
  SettingsStore::save();
  SettingsDatabase onDisk(file);
  EXPECT_EQ(onDisk.getString("savedTime"), "unsaved");
  EXPECT_EQ(onDisk.getInt("currency"), 120);
}

}  // namespace
