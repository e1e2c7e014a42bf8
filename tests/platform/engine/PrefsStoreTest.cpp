// Tests of the persistent store: round trips through the file, failures of the file (damaged,
// locked, unwritable) that must leave it untouched, a store read in a read-only folder, a writer
// killed after Save, the facade.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/log/Debug.h"
#include "engine/runtime/Runtime.h"
#include "engine/store/PrefsStore.h"

// Checks an SQLite-backed preference store mainly by what a second store reads from the same path
// after the first has gone out of scope, so that only data that reached the disk counts. Each
// fixture test works in its own temporary folder, where the store's file does not exist at the
// start. Raw SQLite connections supply locks, hand-written bytes supply damage, and two child
// programs supply an unprivileged reader and a writer that gets killed. The children report over a
// pipe on their stdout and inherit this process's environment through environ. Failure cases also
// compare captured log messages and, where a file must survive, its bytes before and after.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// A fresh folder per test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "prefs-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a mutable string, and path_ can be
    // taken only afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    // A folder without write permission cannot be emptied, so the rights come back before the
    // removal. The error_code overloads keep the destructor from throwing. Folders nested inside
    // are not covered; WritableAgain handles one of those.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  // A copy would remove the same folder a second time.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string ReadBytes(const fs::path& file) {
  // A file that cannot be opened gives an empty string and no error.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // The length is passed explicitly, so zero bytes inside the content are written too.
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A second connection to the store's file, as another process would hold it.
class RawConnection {
 public:
  explicit RawConnection(const fs::path& file) {
    // ADD_FAILURE records the problem without returning a value, which GoogleTest's ASSERT macros
    // could not do in a constructor.
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
  }
  // Closing a connection rolls back an open transaction, so a lock does not outlive this object
  // even when a test returns early.
  ~RawConnection() { sqlite3_close(db_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) ADD_FAILURE() << sql << ": " << error;
    // SQLite allocates the message and leaves it to the caller to free. On success the pointer is
    // null, which sqlite3_free accepts.
    sqlite3_free(error);
  }

 private:
  sqlite3* db_ = nullptr;
};

class PrefsStoreTest : public ::testing::Test {
 protected:
  fs::path file() const { return folder_.path() / "prefs.sqlite"; }
  // A fixture member, so it is destroyed after the test body and with it after the stores and
  // connections the body declares.
  TempFolder folder_;
};

// Floats compare by bits so that -0 and NaN payload-free values are checked exactly.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST_F(PrefsStoreTest, SavedValuesOfEveryTypeComeBackAfterReopen) {
  const std::vector<int> ints = {0, 1, -1, 4200, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
  // Values that a lossy path would change: 0.1f and a third suffer from short decimal text, the
  // smallest denormal from flushing to zero, and -0.0f from losing a sign that == would not
  // notice.
  const std::vector<float> floats = {0.1f,
                                     -0.0f,
                                     1.0f / 3.0f,
                                     16777217.0f,
                                     std::numeric_limits<float>::denorm_min(),
                                     std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::lowest(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity()};
  // "a\0b"s is three bytes long and would come back as "a" if it were handled as a C string. The
  // long value covers text of 100000 bytes.
  const std::vector<std::string> strings = {"", "Ada", "h\xC3\xA9lic\xC3\xB3ptero \xE2\x9C\x88", "a\0b"s,
                                            std::string(100000, 'x')};
  {
    Engine::PrefsStore store(file());
    ASSERT_TRUE(store.isPersistent());
    for (std::size_t i = 0; i < ints.size(); ++i) store.SetInt("int" + std::to_string(i), ints[i]);
    for (std::size_t i = 0; i < floats.size(); ++i) store.SetFloat("float" + std::to_string(i), floats[i]);
    for (std::size_t i = 0; i < strings.size(); ++i) store.SetString("string" + std::to_string(i), strings[i]);
    // Kept apart from the list because SQLite turns a NaN bound as a number into NULL. The check
    // below accepts any NaN, whatever its bits.
    store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(store.Save());
    EXPECT_TRUE(store.Save()) << "a save without changes succeeds";
  }
  Engine::PrefsStore reopened(file());
  ASSERT_TRUE(reopened.isPersistent());
  for (std::size_t i = 0; i < ints.size(); ++i) {
    // The default 7 is not among the stored values, so a lost key cannot pass by accident.
    EXPECT_EQ(reopened.GetInt("int" + std::to_string(i), 7), ints[i]);
  }
  for (std::size_t i = 0; i < floats.size(); ++i) {
    EXPECT_EQ(Bits(reopened.GetFloat("float" + std::to_string(i), 7.0f)), Bits(floats[i])) << floats[i];
  }
  for (std::size_t i = 0; i < strings.size(); ++i) {
    EXPECT_EQ(reopened.GetString("string" + std::to_string(i), "default"), strings[i]);
  }
  EXPECT_TRUE(std::isnan(reopened.GetFloat("nan")));
}

TEST_F(PrefsStoreTest, ChangesAfterTheLastSaveAreNotOnDisk) {
  {
    Engine::PrefsStore store(file());
    store.SetInt("kept", 1);
    store.SetInt("changed", 1);
    ASSERT_TRUE(store.Save());
    store.SetInt("changed", 2);
    store.SetString("new", "x");
    store.DeleteKey("kept");
    // Reads in the same store see unsaved changes at once. Leaving the scope does not write them,
    // which the reopened store shows.
    EXPECT_EQ(store.GetInt("changed"), 2);
    EXPECT_FALSE(store.HasKey("kept"));
  }
  Engine::PrefsStore reopened(file());
  EXPECT_EQ(reopened.GetInt("kept"), 1);
  EXPECT_EQ(reopened.GetInt("changed"), 1);
  EXPECT_FALSE(reopened.HasKey("new"));
}

TEST_F(PrefsStoreTest, KeyOfAnotherTypeReadsTheDefault) {
  {
    Engine::PrefsStore store(file());
    store.SetInt("int", 5);
    store.SetFloat("float", 2.5f);
    store.SetString("string", "text");
    store.SetInt("retyped", 9);
    // The second Set replaces both value and type, so the key reads as text and its former integer
    // is gone.
    store.SetString("retyped", "now text");
    ASSERT_TRUE(store.Save());
  }
  Engine::PrefsStore store(file());
  struct Case {
    const char* key;
    int intValue;
    float floatValue;
    std::string stringValue;
  };
  // Defaults are -1, -1.5 and "none"; only the stored type yields the stored value.
  const Case cases[] = {
      {"int", 5, -1.5f, "none"},
      {"float", -1, 2.5f, "none"},
      {"string", -1, -1.5f, "text"},
      {"retyped", -1, -1.5f, "now text"},
      {"missing", -1, -1.5f, "none"},
  };
  // Each key goes through all three getters: a getter of the wrong type must return its default
  // without converting the value, so 5 does not read as 5.0 or "5".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(store.GetInt(c.key, -1), c.intValue);
    EXPECT_EQ(store.GetFloat(c.key, -1.5f), c.floatValue);
    EXPECT_EQ(store.GetString(c.key, "none"), c.stringValue);
  }
  EXPECT_TRUE(store.HasKey("float"));
  EXPECT_FALSE(store.HasKey("missing"));
}

TEST_F(PrefsStoreTest, DeleteKeyAndDeleteAllArePersistedBySave) {
  {
    Engine::PrefsStore store(file());
    for (const char* key : {"a", "b", "c"}) store.SetInt(key, 1);
    ASSERT_TRUE(store.Save());
    store.DeleteKey("a");
    ASSERT_TRUE(store.Save());
  }
  {
    Engine::PrefsStore store(file());
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_TRUE(store.HasKey("b"));
    EXPECT_TRUE(store.HasKey("c"));
    // Sets after DeleteAll survive it, even for a key that was just deleted; earlier ones do not.
    store.SetInt("e", 5);
    store.DeleteAll();
    store.SetInt("b", 2);
    store.SetString("d", "new");
    EXPECT_FALSE(store.HasKey("c"));
    // A single Save carries the clearing and the later sets, and their order matters. The file
    // holds b = 1, which is cleared and then written as 2; writing the sets before the clearing
    // would lose both b and d.
    ASSERT_TRUE(store.Save());
  }
  Engine::PrefsStore store(file());
  EXPECT_FALSE(store.HasKey("a"));
  EXPECT_FALSE(store.HasKey("c"));
  EXPECT_FALSE(store.HasKey("e"));
  EXPECT_EQ(store.GetInt("b"), 2);
  EXPECT_EQ(store.GetString("d"), "new");
}

TEST_F(PrefsStoreTest, KeysThatLookLikeSqlRoundTrip) {
  // Besides quotes and SQL fragments, the list holds the empty key and the pair "a" and "a\0b",
  // which would collapse into one key if cut at the zero byte.
  const std::vector<std::string> keys = {"'",
                                         "\"",
                                         "'; DROP TABLE prefs; --",
                                         "x'); DELETE FROM prefs; --",
                                         "%",
                                         "_",
                                         "?1",
                                         "key with spaces",
                                         "",
                                         "a",
                                         "a\0b"s,
                                         "\xE2\x9C\x88"};
  {
    Engine::PrefsStore store(file());
    // Each key gets its own number, so mixed-up keys show. "a" holds 109 and "a\0b" 110; if they
    // were one key, both would read 110.
    for (std::size_t i = 0; i < keys.size(); ++i) store.SetInt(keys[i], static_cast<int>(i) + 100);
    ASSERT_TRUE(store.Save());
    store.DeleteKey("%");  // would remove every key if it were matched as a pattern
    ASSERT_TRUE(store.Save());
  }
  Engine::PrefsStore store(file());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i]);
    if (keys[i] == "%") {
      EXPECT_FALSE(store.HasKey(keys[i]));
    } else {
      EXPECT_EQ(store.GetInt(keys[i]), static_cast<int>(i) + 100);
    }
  }
}

// The damage offsets are computed with this, so it must match the page size of the files the store
// writes. It is SQLite's default.
constexpr std::size_t kPageSize = 4096;

// A saved store of several pages, written to `scratch`; returns its bytes.
std::string SampleStoreFile(const fs::path& scratch) {
  {
    Engine::PrefsStore store(scratch);
    // 200 values of 100 bytes are 20000 bytes of text alone, which fills more than four pages. The
    // damage cases need pages beyond the first.
    for (int i = 0; i < 200; ++i) store.SetString("key" + std::to_string(i), std::string(100, 'v'));
    if (!store.Save()) return {};
  }
  return ReadBytes(scratch);
}

// The first page (1-based) of the key index, which reading the table alone never touches.
std::size_t KeyIndexPage(const fs::path& scratch) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(scratch.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  // SQLite lists the index that it creates by itself for a text primary key in sqlite_master too,
  // along with its root page.
  sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE type = 'index' AND tbl_name = 'prefs'", -1,
                     &statement, nullptr);
  // 0 stands for "no index found". Page 1 holds the schema, so the caller insists on a number
  // above 1.
  const std::size_t page =
      sqlite3_step(statement) == SQLITE_ROW ? static_cast<std::size_t>(sqlite3_column_int(statement, 0)) : 0;
  // The statement must go first: sqlite3_close refuses a connection that still has unfinalized
  // statements.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return page;
}

std::string Overwrite(std::string bytes, std::size_t from, std::size_t to) {
  // The range is half open and clamped to the content. The pattern follows the position, so runs
  // are repeatable: offset 4096 becomes 0xA5 and offset 4097 becomes 0xA2.
  for (std::size_t i = from; i < std::min(to, bytes.size()); ++i) bytes[i] = static_cast<char>(0xA5 ^ (i * 7));
  return bytes;
}

TEST_F(PrefsStoreTest, DamagedFileIsLoggedKeptAsItIsAndTheStoreRunsInMemory) {
  std::string garbage(4096, '\0');
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 131 + 17) & 0xFF);
  const fs::path scratch = folder_.path() / "sample.sqlite";
  // Built under another name, so that file() stays free for the damaged copies.
  const std::string sample = SampleStoreFile(scratch);
  const std::size_t indexPage = KeyIndexPage(scratch);
  ASSERT_GT(sample.size(), 2 * kPageSize);
  ASSERT_GT(indexPage, 1u);
  struct Case {
    const char* name;
    std::string bytes;
  };
  // "damaged pages" spares the first page, so the header still looks like a database. "damaged key
  // index" spoils one page only: if the index were page 3, bytes 8192 to 12287. Opening has to
  // notice that although the table itself is intact.
  const Case cases[] = {
      {"garbage", garbage},
      {"short text", "hello"},
      {"damaged pages", Overwrite(sample, kPageSize, sample.size())},
      {"damaged key index", Overwrite(sample, (indexPage - 1) * kPageSize, indexPage * kPageSize)},
      {"cut short", sample.substr(0, sample.size() / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    fs::remove(file());
    WriteBytes(file(), c.bytes);
    {
      // Declared before the store, so that it catches what opening logs and outlives the store.
      Engine::ScopedLogCapture capture;
      Engine::PrefsStore store(file());
      EXPECT_FALSE(store.isPersistent());
      store.SetInt("a", 3);
      store.SetString("b", "text");
      EXPECT_EQ(store.GetInt("a"), 3);
      EXPECT_EQ(store.GetString("b"), "text");
      EXPECT_FALSE(store.Save());
      EXPECT_FALSE(store.Save());
      const auto errors = capture->Messages(Engine::LogType::Error);
      // One error for the whole life of the store: opening reports the damage, and the two failed
      // saves add nothing.
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(file().string()), std::string::npos) << errors[0];
      EXPECT_NE(errors[0].find("memory only"), std::string::npos) << errors[0];
    }
    // Compared after the store has been destroyed, so a write on closing would show as well.
    EXPECT_EQ(ReadBytes(file()), c.bytes);
  }
}

TEST_F(PrefsStoreTest, FileLockedBeforeOpeningLeavesTheStoreInMemory) {
  RawConnection other(file());
  other.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)");
  other.Exec("INSERT INTO prefs VALUES('theirs', 0, 1)");
  // In SQLite's default journal mode this lock shuts out readers too, so the store cannot even
  // load the existing values.
  other.Exec("BEGIN EXCLUSIVE");
  {
    Engine::ScopedLogCapture capture;
    Engine::PrefsStore store(file());
    EXPECT_FALSE(store.isPersistent());
    EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "locked"));
    EXPECT_TRUE(capture->Contains(Engine::LogType::Error, file().string()));
    store.SetInt("mine", 2);
    EXPECT_EQ(store.GetInt("mine"), 2);
    EXPECT_FALSE(store.Save());
    // The failed Save does not repeat the error already logged on opening.
    EXPECT_EQ(capture->Messages(Engine::LogType::Error).size(), 1u);
  }
  other.Exec("COMMIT");
  Engine::PrefsStore after(file());
  EXPECT_EQ(after.GetInt("theirs"), 1);
  // A store that fell back to memory stays there. Its values do not reach the file once the lock
  // is gone.
  EXPECT_FALSE(after.HasKey("mine"));
}

TEST_F(PrefsStoreTest, FileLockedAtSaveKeepsTheChangesForTheNextSave) {
  {
    Engine::PrefsStore store(file());
    store.SetInt("saved", 1);
    ASSERT_TRUE(store.Save());

    RawConnection other(file());
    // Unlike a lock met on opening, this one comes after the store has loaded. It stays
    // persistent, and only the Save fails.
    other.Exec("BEGIN EXCLUSIVE");
    Engine::ScopedLogCapture capture;
    store.SetInt("saved", 2);
    store.SetInt("pending", 3);
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(store.isPersistent());
    EXPECT_EQ(store.GetInt("saved"), 2);
    const auto errors = capture->Messages(Engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("locked"), std::string::npos) << errors[0];
    {
      // Reading works while the other connection holds its exclusive transaction, as SQLite allows
      // in write-ahead-log mode, where such a transaction blocks writers but not readers.
      Engine::PrefsStore meanwhile(file());  // the file still holds the last saved state
      EXPECT_EQ(meanwhile.GetInt("saved"), 1);
    }
    other.Exec("COMMIT");
    store.SetInt("later", 4);
    // This save has to write the two changes left over from the failed one along with "later".
    EXPECT_TRUE(store.Save());
  }
  Engine::PrefsStore after(file());
  EXPECT_EQ(after.GetInt("saved"), 2);
  EXPECT_EQ(after.GetInt("pending"), 3);
  EXPECT_EQ(after.GetInt("later"), 4);
}

TEST_F(PrefsStoreTest, PlaceThatCannotHoldTheFileLeavesTheStoreInMemory) {
  WriteBytes(folder_.path() / "plain-file", "not a folder");
  fs::create_directory(folder_.path() / "a-folder");
  const fs::path places[] = {
      folder_.path() / "plain-file" / "sub" / "prefs.sqlite",  // parent cannot be created
      folder_.path() / "a-folder",                             // the path is a folder
  };
  for (const fs::path& place : places) {
    SCOPED_TRACE(place.string());
    Engine::ScopedLogCapture capture;
    Engine::PrefsStore store(place);
    EXPECT_FALSE(store.isPersistent());
    EXPECT_TRUE(capture->Contains(Engine::LogType::Error, place.string()));
    store.SetFloat("f", 1.5f);
    EXPECT_EQ(store.GetFloat("f"), 1.5f);
    EXPECT_FALSE(store.Save());
  }
  EXPECT_EQ(ReadBytes(folder_.path() / "plain-file"), "not a folder");
  // The failed attempts must leave nothing behind, neither a changed plain file nor a new entry in
  // the folder.
  EXPECT_TRUE(fs::is_empty(folder_.path() / "a-folder"));
}

TEST_F(PrefsStoreTest, ReadOnlyPlacesLeaveTheStoreInMemory) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const fs::path lockedFolder = folder_.path() / "locked";
  fs::create_directory(lockedFolder);
  // The execute right still lets paths through the folder be resolved. Without the write right no
  // file can be created in it.
  fs::permissions(lockedFolder, fs::perms::owner_read | fs::perms::owner_exec);
  {
    Engine::ScopedLogCapture capture;
    Engine::PrefsStore store(lockedFolder / "prefs.sqlite");
    EXPECT_FALSE(store.isPersistent());
    EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "memory only"));
    store.SetInt("a", 1);
    EXPECT_EQ(store.GetInt("a"), 1);
    EXPECT_FALSE(store.Save());
  }
  // A read-only file still provides what it holds.
  {
    Engine::PrefsStore store(file());
    store.SetInt("kept", 5);
    ASSERT_TRUE(store.Save());
  }
  fs::permissions(file(), fs::perms::owner_read);
  const std::string before = ReadBytes(file());
  {
    Engine::ScopedLogCapture capture;
    Engine::PrefsStore store(file());
    // Not persistent here means that changes cannot be saved, yet the values in the file were
    // loaded, as "kept" shows.
    EXPECT_FALSE(store.isPersistent());
    EXPECT_TRUE(capture->Contains(Engine::LogType::Error, "read-only"));
    EXPECT_EQ(store.GetInt("kept"), 5);
    store.SetInt("kept", 6);
    EXPECT_FALSE(store.Save());
  }
  EXPECT_EQ(ReadBytes(file()), before);
}

// Runs the reader on `file` and `key`; its exit status (or -1) and everything it printed.
struct ReaderRun {
  // Stays -1 when the pipe or the start fails, or when the reader ends by a signal, such as the
  // kill after the deadline.
  int exitCode = -1;
  std::string output;
};
ReaderRun RunReader(const fs::path& file, const std::string& key) {
  ReaderRun run;
  int fds[2];
  // With O_CLOEXEC the child inherits neither pipe end by accident. The copy that dup2 makes on
  // its stdout does not carry the flag.
  if (pipe2(fds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  // argv wants mutable character pointers, so the strings are local copies that must live until
  // posix_spawn has returned.
  std::string program = PREFS_READER_PATH;
  std::string path = file.string();
  std::string keyArgument = key;
  char* argv[] = {program.data(), path.data(), keyArgument.data(), nullptr};
  pid_t pid = -1;
  const bool spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // As long as this process held the write end open, the loop below would not see the end of the
  // output.
  close(fds[1]);
  if (spawned) {
    // A limit for the whole run: the time left is worked out anew on each turn, so a slow trickle
    // of output cannot extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fds[0], POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      char buffer[256];
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      // Zero means that the write end is closed, the normal way out of the loop.
      if (n <= 0) break;
      run.output.append(buffer, static_cast<std::size_t>(n));
    }
    kill(pid, SIGKILL);  // no-op once it has ended; bounds a reader that hangs
    int status = 0;
    // Reaps the child so that no zombie remains. A wait interrupted by a signal is repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  }
  close(fds[0]);
  return run;
}

// Restores write permission on a folder at the end of a test, so that it can be removed.
struct WritableAgain {
  fs::path folder;
  ~WritableAgain() {
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
  }
};

TEST_F(PrefsStoreTest, StoreInAReadOnlyFolderServesItsValues) {
  // The reader gives up root rights, so that the folder's permissions bind it even here. The
  // folder's name holds what a URI would read as parameters, a fragment and an escape.
  const fs::path lockedFolder = folder_.path() / "locked ?mode=rwc&immutable=0#%41";
  const fs::path store = lockedFolder / "prefs.sqlite";
  fs::create_directory(lockedFolder);
  {
    Engine::PrefsStore writer(store);
    writer.SetInt("kept", 5);
    ASSERT_TRUE(writer.Save());
  }
  const std::string before = ReadBytes(store);
  // mkdtemp creates the folder for its owner alone. The unprivileged reader could not pass through
  // it to the store without these rights.
  fs::permissions(folder_.path(), fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec,
                  fs::perm_options::add);
  // Set up before the rights are taken away, so a skip or a failed ASSERT still restores them. It
  // runs before the fixture removes the temporary folder.
  WritableAgain restore{lockedFolder};
  fs::permissions(lockedFolder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

  const ReaderRun run = RunReader(store, "kept");
  // 77 is the status the reader returns when it cannot become unprivileged or cannot reach the
  // file.
  if (run.exitCode == 77) GTEST_SKIP() << "no unprivileged user can reach the temporary folder";
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Its report follows whatever the engine log printed to the console.
  EXPECT_TRUE(run.output.ends_with("\npersistent 0\nvalue 5\nread-only logged 1\nsaved 0\n")) << run.output;
  EXPECT_EQ(ReadBytes(store), before);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(lockedFolder)) names.push_back(entry.path().filename().string());
  // Neither the writer nor the reader may leave SQLite's side files, such as a journal or a
  // write-ahead log, next to the store.
  EXPECT_EQ(names, std::vector<std::string>{"prefs.sqlite"});
}

TEST_F(PrefsStoreTest, CallersOnSeveralThreadsAllGetSaved) {
  constexpr int kThreads = 4;
  constexpr int kKeys = 100;
  {
    Engine::PrefsStore store(file());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // The thread number is captured by value because the loop goes on changing it. The store can
      // be captured by reference because the threads are joined before it goes out of scope.
      threads.emplace_back([&store, t] {
        for (int k = 0; k < kKeys; ++k) {
          // The prefix keeps the threads on separate keys, so the read straight after the write
          // must return this thread's own value.
          const std::string key = std::to_string(t) + "/" + std::to_string(k);
          store.SetInt(key, k);
          EXPECT_EQ(store.GetInt(key, -1), k);
          // Each thread saves at k = 0, 25, 50 and 75, so saves overlap with the other threads'
          // changes, none of which may be lost.
          if (k % 25 == 0) {
            EXPECT_TRUE(store.Save());
          }
        }
      });
    }
    for (auto& thread : threads) thread.join();
    // Picks up what was set after the threads' last saves, such as keys 76 to 99.
    ASSERT_TRUE(store.Save());
  }
  Engine::PrefsStore reopened(file());
  for (int t = 0; t < kThreads; ++t) {
    for (int k = 0; k < kKeys; ++k) {
      EXPECT_EQ(reopened.GetInt(std::to_string(t) + "/" + std::to_string(k), -1), k);
    }
  }
}

// Runs the writer with stdout on a pipe; kills and reaps it on destruction if still running.
class Writer {
 public:
  explicit Writer(const fs::path& file) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    read_ = fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::string program = PREFS_WRITER_PATH;
    std::string argument = file.string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    // After a failed start the pid has no defined value. Resetting it to -1 makes started() false
    // and keeps the destructor from signalling a stranger.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With this copy of the write end closed, WaitForLine notices when the writer dies, instead of
    // waiting for the deadline.
    close(fds[1]);
  }
  ~Writer() {
    if (pid_ > 0) Kill();
    if (read_ >= 0) close(read_);
  }
  // A copy would kill the same process and close the same descriptor twice.
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  bool started() const { return pid_ > 0; }

  // Reads stdout until `line` arrives, the pipe closes or the deadline passes.
  bool WaitForLine(const std::string& line, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string output;
    // The whole output so far is searched, because one read may end in the middle of a line.
    while (output.find(line + "\n") == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{read_, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      char buffer[256];
      const ssize_t n = read(read_, buffer, sizeof buffer);
      if (n <= 0) return false;
      output.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  // SIGKILL, then reaps; returns the wait status.
  int Kill() {
    // SIGKILL cannot be caught, so the writer gets no chance to close its store or flush anything.
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the number may be given to another process. Clearing it keeps the destructor
    // from killing again.
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int read_ = -1;
};

TEST_F(PrefsStoreTest, ValuesSavedBeforeTheWriterIsKilledSurvive) {
  Writer writer(file());
  ASSERT_TRUE(writer.started());
  // The kill must come after the writer has reported its save; otherwise the values below could
  // rightly be missing.
  ASSERT_TRUE(writer.WaitForLine("saved", std::chrono::seconds(30)));
  const int status = writer.Kill();
  // Proves that the writer was still running when killed. A normal exit could have closed the
  // store properly and would test nothing.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  Engine::PrefsStore store(file());
  EXPECT_TRUE(store.isPersistent());
  EXPECT_EQ(store.GetInt("score"), 4200);
  EXPECT_EQ(store.GetFloat("volume"), 0.3f);
  EXPECT_EQ(store.GetString("pilot"), "Ada");
  // Comes back absent because only what a Save has completed may survive the kill.
  EXPECT_FALSE(store.HasKey("unsaved"));
}

TEST(PlayerPrefsTest, FacadeSavesToTheRuntimeStoreInThePersistentFolder) {
  TempFolder folder;
  {
    Engine::RunOptions options;
    options.manualClock = true;
    options.persistentDataPath = folder.path().string();
    Engine::Runtime runtime(options);
    // The facade takes no store argument: its static calls reach the store of the Runtime that is
    // alive in this scope.
    Engine::PlayerPrefs::SetInt("a", 1);
    Engine::PlayerPrefs::SetFloat("b", 2.5f);
    Engine::PlayerPrefs::SetString("c", "three");
    Engine::PlayerPrefs::SetInt("gone", 4);
    Engine::PlayerPrefs::DeleteKey("gone");
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("a"), 1);
    // The key exists but holds an integer, so the string getter returns its default, just as the
    // store itself does.
    EXPECT_EQ(Engine::PlayerPrefs::GetString("a", "default"), "default");
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("gone"));
    Engine::PlayerPrefs::Save();
  }
  // Opened only after the Runtime is gone. The path shows where the facade's store lives:
  // prefs.sqlite directly inside persistentDataPath.
  Engine::PrefsStore store(folder.path() / "prefs.sqlite");
  EXPECT_EQ(store.GetInt("a"), 1);
  EXPECT_EQ(store.GetFloat("b"), 2.5f);
  EXPECT_EQ(store.GetString("c"), "three");
  EXPECT_FALSE(store.HasKey("gone"));
}

}  // namespace
