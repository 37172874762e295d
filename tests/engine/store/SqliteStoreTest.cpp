// What only the file backend has to get right: durability, refusing files that
// are not ours without touching them, sharing a file between processes, and
// loud write failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <map>
#include <optional>
#include <random>

#include "StoreTestSupport.h"
#include "engine/store/Store.h"

namespace {

using engine::StoreError;
using store_test::readBytes;
using store_test::startChild;
using store_test::TempDir;
using store_test::waitChild;
namespace fs = std::filesystem;

// Lets the newer-game case create the krv_store table by plain SQL, without going through the
// store.
constexpr const char* kStoreSchema =
    "CREATE TABLE krv_store(key TEXT PRIMARY KEY NOT NULL, ivalue INTEGER, tvalue TEXT) WITHOUT ROWID;";

// Runs `script` on `file` with a plain SQLite connection, as another program would.
void runSql(const fs::path& file, const std::string& script, bool leaveWalUncheckpointed = false) {
  sqlite3* db = nullptr;
  // A fatal assertion needs a void function and returns only from this helper, so the calling test
  // goes on after a failed open.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The last connection to close normally copies the WAL into the database and deletes it. This
  // switch leaves the rows in the -wal file.
  if (leaveWalUncheckpointed) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  char* error = nullptr;
  int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
  // The message stays null when the script succeeds, and sqlite3_free accepts null.
  sqlite3_free(error);
  sqlite3_close(db);
}

// Every file in `dir` but a WAL index (-shm): any reader updates that shared
// memory, and SQLite rebuilds it from the WAL, so it holds nothing to lose.
std::map<std::string, std::string> snapshotFiles(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    // A directory has no bytes to read, so the folder case yields an empty snapshot.
    if (entry.is_regular_file() && !name.ends_with("-shm")) files[name] = readBytes(entry.path());
  }
  return files;
}

// The child writes the StoreError it caught into `fd`; returns what arrived.
std::string readAll(int fd) {
  std::string text;
  char buffer[512];
  // read returns 0 only when no write end of the pipe is open any more. The caller must close its
  // own copy first, or this loop blocks forever once the child is gone.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  return text;
}

// write may take only part of the text, so the loop resumes at `done`. An error ends it silently,
// and the reader then gets a shorter text.
void writeAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Root reads and writes any file, so permission cases run as an unprivileged user.
constexpr int kCannotDropPrivileges = 77;
// The group changes first, because after setuid the process no longer has the right to change it.
// The drop cannot be taken back, so this is called in child processes and not in the test process
// itself. True also means that there was no root to drop.
bool dropRootIfAny() {
  if (geteuid() != 0) return true;
  return setgid(65534) == 0 && setuid(65534) == 0;
}

TEST(SqliteStore, CreatesMissingParentFoldersAndKeepsValuesAcrossReopening) {
  TempDir dir;
  fs::path file = dir / "a/b/progress.db";
  // The returned store is a temporary that is destroyed at the end of this statement, so the read
  // below goes through a second store on the same file.
  engine::openSqliteStore(file)->setInt("coins", 17);
  EXPECT_EQ(engine::openSqliteStore(file)->getInt("coins"), 17);
}

TEST(SqliteStore, AdoptsAnEmptyFile) {
  // What a first run killed between creating the file and writing the header leaves.
  TempDir dir;
  store_test::writeBytes(dir / "progress.db", "");
  engine::openSqliteStore(dir / "progress.db")->setText("name", "Ada");
  EXPECT_EQ(engine::openSqliteStore(dir / "progress.db")->getText("name"), "Ada");
}

// The child alternates int and text writes and reports each index through a pipe. The parent kills
// it once index 300 has arrived, then expects every reported write to be in the file.
TEST(SqliteStore, WritesSurviveTheProcessBeingKilledRightAfter) {
  TempDir dir;
  fs::path file = dir / "progress.db";
  int acks[2];
  ASSERT_EQ(pipe(acks), 0);
  pid_t child = startChild([&] {
    close(acks[0]);
    auto store = engine::openSqliteStore(file);
    for (int32_t i = 0;; ++i) {
      // Index 3 stores the text "-3" under "t3", and index 4 stores the number -4 under "i4", so
      // each value can be recomputed from its index.
      if (i % 2) {
        store->setText("t" + std::to_string(i), std::to_string(-i));
      } else {
        store->setInt("i" + std::to_string(i), -i);
      }
      // Sent only after the store call has returned, so an index in the pipe stands for a write
      // that must survive. Writes this small reach a pipe whole, so the parent never reads half an
      // index.
      if (write(acks[1], &i, sizeof i) != sizeof i) return 2;
    }
  });
  // With the parent's copy of the write end still open, the draining loop after the kill would
  // never reach end of file.
  close(acks[1]);
  int32_t last = -1;
  int32_t ack = 0;
  while (last < 300 && read(acks[0], &ack, sizeof ack) == sizeof ack) last = ack;
  kill(child, SIGKILL);
  EXPECT_EQ(waitChild(child), -SIGKILL);
  // Writes the child finished before dying may still sit in the pipe.
  while (read(acks[0], &ack, sizeof ack) == sizeof ack) last = ack;
  close(acks[0]);
  // A child that stopped early would leave fewer writes to check, and the loop below could pass
  // having proved little.
  ASSERT_GE(last, 300);

  auto store = engine::openSqliteStore(file);
  // Write last + 1 may have reached the file without being reported, so nothing is asserted about
  // it.
  for (int32_t i = 0; i <= last; ++i) {
    if (i % 2) {
      ASSERT_EQ(store->getText("t" + std::to_string(i), "lost"), std::to_string(-i)) << "write " << i;
    } else {
      // Expected numbers are zero or negative, so the default of 1 cannot pass for a stored value.
      ASSERT_EQ(store->getInt("i" + std::to_string(i), 1), -i) << "write " << i;
    }
  }
}

// One thing the store must refuse to open. `make` creates it at the given path, and `reason` is a
// fragment that the error text must contain, not the whole message.
struct BadFile {
  const char* name;
  void (*make)(const fs::path& file);
  const char* reason;
};

const BadFile kBadFiles[] = {
    {"random bytes",
     [](const fs::path& file) {
       // The standard fixes the sequence of mt19937 for a given seed, so each run tests the same
       // 8192 bytes.
       std::mt19937 random(7);
       std::string bytes(8192, '\0');
       for (char& byte : bytes) byte = static_cast<char>(random());
       store_test::writeBytes(file, bytes);
     },
     "not a SQLite database"},
    {"a short text", [](const fs::path& file) { store_test::writeBytes(file, "coins=12\n"); },
     "not a SQLite database"},
    {"a SQLite header over garbage",
     [](const fs::path& file) {
       // The length of 16 keeps the NUL that belongs to the header; without it the string would
       // end after 15 characters. With 4080 filler bytes the file is 4096 bytes long and only its
       // start looks like SQLite.
       store_test::writeBytes(file, std::string("SQLite format 3\0", 16) + std::string(4080, '\x5a'));
     },
     "not a SQLite database"},
    {"a foreign SQLite database",
     [](const fs::path& file) { runSql(file, "CREATE TABLE players(name TEXT); INSERT INTO players VALUES('x');"); },
     "not a krv progress store"},
    {"a foreign SQLite database with rows only in its WAL",
     [](const fs::path& file) {
       // The row stays in the -wal file, which the snapshots include, so a refusal that merged or
       // deleted that log would be noticed.
       runSql(file,
              "PRAGMA journal_mode=WAL; CREATE TABLE players(name TEXT); INSERT INTO players VALUES('x');",
              /*leaveWalUncheckpointed=*/true);
     },
     "not a krv progress store"},
    {"a store from a newer game",
     [](const fs::path& file) {
       runSql(file, std::string(kStoreSchema) + "PRAGMA application_id=1263687217; PRAGMA user_version=2;");
     },
     "newer version"},
    // Found by the store fuzzer: it read as an empty database, and adopting it rewrote it.
    {"a SQLite header on a page cut short",
     [](const fs::path& file) {
       fs::copy_file(fs::path(KRV_TEST_DIR) / "engine/store/damaged/cut_header_page.db", file);
     },
     "not a krv progress store"},
    {"a folder", [](const fs::path& file) { fs::create_directory(file); }, "not a regular file"},
};

// Each case gets a folder of its own, and the whole folder is compared before and after the
// attempt, so damage to a file beside the database counts too.
TEST(SqliteStore, RefusesFilesThatAreNotOursAndLeavesThemByteIdentical) {
  for (const BadFile& bad : kBadFiles) {
    SCOPED_TRACE(bad.name);
    TempDir dir;
    fs::path file = dir / "progress.db";
    bad.make(file);
    auto before = snapshotFiles(dir.path());

    try {
      engine::openSqliteStore(file);
      // Records a failure without leaving the test, so the comparison of the files below still
      // runs.
      ADD_FAILURE() << "opened";
    } catch (const StoreError& error) {
      EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find(bad.reason), std::string::npos) << error.what();
    }

    auto after = snapshotFiles(dir.path());
    // Walks the earlier snapshot, so a removed or changed file fails while a file that the attempt
    // added does not.
    for (const auto& [name, bytes] : before) {
      ASSERT_TRUE(after.count(name)) << name << " was removed";
      // Comparing inside EXPECT_TRUE keeps the raw bytes of both files out of the failure message.
      EXPECT_TRUE(after[name] == bytes) << name << " changed";
    }
  }
}

TEST(SqliteStore, RefusesAnUnreadableFileNamingTheReason) {
  TempDir dir;
  fs::path file = dir / "progress.db";
  engine::openSqliteStore(file)->setInt("coins", 3);
  fs::permissions(file, fs::perms::none);
  // So the file's own mode, not the folder's, is what stops the reader.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  std::string before = readBytes(file);

  int message[2];
  ASSERT_EQ(pipe(message), 0);
  // A failed expectation in the child would not show up in the parent's results. The child
  // therefore answers by exit code, 0 for refused and 1 for opened, and sends the error text
  // through the pipe.
  pid_t child = startChild([&] {
    close(message[0]);
    if (!dropRootIfAny()) return kCannotDropPrivileges;
    try {
      engine::openSqliteStore(file);
      return 1;
    } catch (const StoreError& error) {
      writeAll(message[1], error.what());
      return 0;
    }
  });
  close(message[1]);
  // Read before waiting for the child: one that was blocked on a full pipe would never exit.
  std::string text = readAll(message[0]);
  close(message[0]);
  int code = waitChild(child);
  if (code == kCannotDropPrivileges) GTEST_SKIP() << "cannot switch to an unprivileged user";
  ASSERT_EQ(code, 0) << "the file opened";
  EXPECT_NE(text.find(file.string()), std::string::npos) << text;
  EXPECT_NE(text.find("Permission denied"), std::string::npos) << text;
  EXPECT_EQ(readBytes(file), before);
}

TEST(SqliteStore, RefusesAFileLockedByAnotherProcessAfterAShortWait) {
  TempDir dir;
  fs::path file = dir / "progress.db";
  engine::openSqliteStore(file)->setInt("coins", 3);
  std::string before = readBytes(file);

  // Two pipes put the processes in order: `locked` tells the parent that the lock is held, and
  // `release` keeps the child holding it until the parent closes its end.
  int locked[2], release[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = startChild([&] {
    close(locked[0]);
    // If the child kept this write end, its own wait on `release` would never see end of file.
    close(release[1]);
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return 1;
    // In WAL mode BEGIN EXCLUSIVE by itself still lets readers in. The exclusive locking mode
    // shuts them out as well, so even opening the store for reading has to fail.
    if (sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) != SQLITE_OK) {
      return 2;
    }
    writeAll(locked[1], "x");
    char byte;
    // Nothing is ever written to `release`. The read returns 0 when the parent closes its end, or
    // dies, and the child's exit then drops the lock.
    while (read(release[0], &byte, 1) > 0) {
    }
    return 0;
  });
  close(locked[1]);
  close(release[0]);
  char byte;
  ASSERT_EQ(read(locked[0], &byte, 1), 1) << "the child could not lock the file";

  auto start = std::chrono::steady_clock::now();
  try {
    engine::openSqliteStore(file);
    ADD_FAILURE() << "opened a locked file";
  } catch (const StoreError& error) {
    EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("locked"), std::string::npos) << error.what();
  }
  // Reported after the busy timeout, not hanging forever.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_EQ(readBytes(file), before);

  close(release[1]);
  close(locked[0]);
  EXPECT_EQ(waitChild(child), 0);
  // The refusal was only temporary: with the lock holder gone, the same file opens and still has
  // its value.
  EXPECT_EQ(engine::openSqliteStore(file)->getInt("coins"), 3);
}

TEST(SqliteStore, ASecondGameOnOneDataFolderIsRefusedUntilTheFirstIsGone) {
  TempDir dir;
  fs::path file = dir / "progress.db";
  int held[2];
  ASSERT_EQ(pipe(held), 0);
  pid_t game = startChild([&] {
    close(held[0]);
    auto store = engine::openSqliteStore(file, engine::StoreSharing::OneGame);
    store->setInt("Coins", 120);
    // Sent after setInt, so 120 is already stored when the parent takes its copy and later kills
    // this process.
    writeAll(held[1], "x");
    // pause returns after a handled signal, hence the loop, which holds the store open until the
    // kill. The return below is never reached but gives the lambda its int result.
    for (;;) pause();
    return 0;
  });
  close(held[1]);
  char byte;
  ASSERT_EQ(read(held[0], &byte, 1), 1) << "the first game did not start";
  close(held[0]);
  std::string before = readBytes(file);

  try {
    engine::openSqliteStore(file, engine::StoreSharing::OneGame);
    ADD_FAILURE() << "a second game opened the folder";
  } catch (const StoreError& error) {
    EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("in use by another running game"), std::string::npos) << error.what();
  }
  EXPECT_EQ(readBytes(file), before);

  // A game that dies leaves no lock behind.
  kill(game, SIGKILL);
  EXPECT_EQ(waitChild(game), -SIGKILL);
  // The first game never closed its store, so this reads 120 from the files just as the killed
  // process left them.
  EXPECT_EQ(engine::openSqliteStore(file, engine::StoreSharing::OneGame)->getInt("Coins"), 120);
}

TEST(SqliteStore, TwoProcessesWritingOneFileLoseNothing) {
  TempDir dir;
  fs::path file = dir / "progress.db";
  constexpr int kKeys = 150;
  constexpr int kRounds = 3;
  // This pipe is a starting gate: both children block on reading it until the parent lets them go
  // together.
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  auto writer = [&](char name) {
    return startChild([&, name] {
      // Each child inherits a copy of the write end. The gate opens only when the parent and both
      // children have closed theirs.
      close(start[1]);
      char byte;
      while (read(start[0], &byte, 1) > 0) {
      }
      // Both open the still missing file at once, so creating it is contended too.
      auto store = engine::openSqliteStore(file);
      for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kKeys; ++i) {
          std::string key = std::string(1, name) + std::to_string(i);
          store->setInt(key, round * kKeys + i);
          store->setText(key + "/text", std::to_string(round));
        }
      }
      return 0;
    });
  };
  pid_t first = writer('a');
  pid_t second = writer('b');
  close(start[0]);
  // Closes the parent's write end, which is what lets both writers start.
  close(start[1]);
  EXPECT_EQ(waitChild(first), 0);
  EXPECT_EQ(waitChild(second), 0);

  auto store = engine::openSqliteStore(file);
  for (char name : {'a', 'b'}) {
    for (int i = 0; i < kKeys; ++i) {
      std::string key = std::string(1, name) + std::to_string(i);
      // Only the last round may remain. Key "a5" is written as 5, 155 and 305, so 305 is expected,
      // with "2" as its text.
      ASSERT_EQ(store->getInt(key, -1), (kRounds - 1) * kKeys + i) << key;
      ASSERT_EQ(store->getText(key + "/text"), std::to_string(kRounds - 1)) << key;
    }
  }
  // Two writers with 150 keys each, and an int and a text entry per key, make 600 entries.
  EXPECT_EQ(store->entries().size(), 4u * kKeys);
  store.reset();

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
  // integrity_check gives a single row "ok" when it finds nothing wrong, and otherwise rows that
  // describe the damage.
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(db);
}

TEST(SqliteStore, HandWrittenNumbersBeyond32BitsReadClamped) {
  struct Case {
    const char* literal;
    int32_t expected;
  };
  // The two 32-bit limits must come back unchanged, and anything beyond them stops at the nearer
  // limit. SQLite keeps 1e300 and 41.9 as floating point even in an INTEGER column; 41.9 loses its
  // fraction and reads as 41, not 42.
  const Case cases[] = {
      {"5000000000", INT32_MAX},           {"-5000000000", INT32_MIN},
      {"9223372036854775807", INT32_MAX},  {"-9223372036854775808", INT32_MIN},
      {"2147483647", INT32_MAX},           {"-2147483648", INT32_MIN},
      {"1e300", INT32_MAX},                {"-1e300", INT32_MIN},
      {"41.9", 41},
  };
  TempDir dir;
  fs::path file = dir / "progress.db";
  // Opened and dropped at once, just to create the table that the script fills.
  engine::openSqliteStore(file);
  std::string script;
  for (const Case& c : cases) {
    // The literal is also the key, so each row can be looked up by the text that was written as
    // its value.
    script += "INSERT INTO krv_store(key, ivalue) VALUES('" + std::string(c.literal) + "', " + c.literal + ");";
  }
  runSql(file, script);

  auto store = engine::openSqliteStore(file);
  std::map<std::string, engine::Store::Value> listed;
  // entries() is a second way to read the numbers, and it has to clamp them just as getInt does.
  for (auto& entry : store->entries()) listed.emplace(entry.key, entry.value);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    EXPECT_EQ(store->getInt(c.literal), c.expected);
    EXPECT_EQ(listed.at(c.literal), engine::Store::Value(c.expected));
  }
}

TEST(SqliteStore, WritingAReadOnlyFileThrowsAndKeepsWhatWasSaved) {
  TempDir dir;
  fs::path file = dir / "progress.db";
  engine::openSqliteStore(file)->setInt("coins", 3);
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The unprivileged reader still needs to create the WAL index beside the file.
  fs::permissions(dir.path(), fs::perms::all);

  int message[2];
  ASSERT_EQ(pipe(message), 0);
  pid_t child = startChild([&] {
    close(message[0]);
    if (!dropRootIfAny()) return kCannotDropPrivileges;
    auto store = engine::openSqliteStore(file);
    // A read-only file must still open and read; only the write may fail. Exit code 1 means the
    // read was wrong, 2 that the write went through, and 3 that the old value was lost.
    if (store->getInt("coins") != 3) return 1;
    try {
      store->setInt("coins", 4);
      return 2;
    } catch (const StoreError& error) {
      writeAll(message[1], error.what());
    }
    return store->getInt("coins") == 3 ? 0 : 3;
  });
  close(message[1]);
  std::string text = readAll(message[0]);
  close(message[0]);
  int code = waitChild(child);
  if (code == kCannotDropPrivileges) GTEST_SKIP() << "cannot switch to an unprivileged user";
  ASSERT_EQ(code, 0);
  EXPECT_NE(text.find(file.string()), std::string::npos) << text;
  EXPECT_NE(text.find("read-only"), std::string::npos) << text;
}

TEST(SqliteStore, AWriteThatRunsOutOfSpaceThrowsAndKeepsWhatWasSaved) {
  TempDir dir;
  fs::path file = dir / "progress.db";
  int message[2];
  ASSERT_EQ(pipe(message), 0);
  pid_t child = startChild([&] {
    close(message[0]);
    auto store = engine::openSqliteStore(file);
    store->setText("name", "Ada");
    // No file of this process may grow any more: the next large write cannot fit.
    signal(SIGXFSZ, SIG_IGN);
    // One limit covers every file of the process, so it takes the largest of the three sizes. A
    // smaller file may still grow up to it, so the test relies on that size being well under the
    // 1048576 characters written next.
    rlim_t largest = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
      // file_size throws for a missing file, so this counts on the open store having both a -wal
      // and a -shm file.
      largest = std::max<rlim_t>(largest, fs::file_size(file.string() + suffix));
    }
    rlimit limit{largest, largest};
    // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the process,
    // which gives the store the chance to throw.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
    try {
      store->setText("essay", std::string(1 << 20, 'x'));
      return 2;
    } catch (const StoreError& error) {
      writeAll(message[1], error.what());
    }
    return store->getText("name") == "Ada" && !store->hasKey("essay") ? 0 : 3;
  });
  close(message[1]);
  std::string text = readAll(message[0]);
  close(message[0]);
  ASSERT_EQ(waitChild(child), 0) << text;
  EXPECT_NE(text.find(file.string()), std::string::npos) << text;

  // Read once more through a new store in the parent, which has no size limit, so the files are
  // judged and not just the child's view of them.
  auto store = engine::openSqliteStore(file);
  EXPECT_EQ(store->getText("name"), "Ada");
  EXPECT_FALSE(store->hasKey("essay"));
}

TEST(SqliteStore, SeveralIntsThatCannotAllBeSavedLeaveNoneOfThemChanged) {
  TempDir dir;
  fs::path file = dir / "progress.db";
  // Enough long keys that the first and the last live on different pages, so saving both
  // takes two pages of log where saving one takes one.
  engine::openSqliteStore(file);
  // One transaction around the inserts saves a separate commit for each of the 2000 rows.
  std::string rows = "BEGIN;";
  // Counting from 10000 keeps every key at 106 characters, from k10000 to k11999. They all sort
  // between "a" and "z", which puts some 212000 bytes of keys between those two.
  for (int i = 0; i < 2000; ++i)
    rows += "INSERT INTO krv_store(key, ivalue) VALUES('k" + std::to_string(10000 + i) + std::string(100, '.') + "', 0);";
  runSql(file, rows + "INSERT INTO krv_store(key, ivalue) VALUES('a', 500), ('z', 0); COMMIT;");

  pid_t child = startChild([&] {
    auto store = engine::openSqliteStore(file);
    store->setInt("a", 500);  // starts the log
    // Room in the log for one more page, not two.
    signal(SIGXFSZ, SIG_IGN);
    // A WAL frame is a 24-byte header and one page, so 4120 more bytes hold exactly one frame.
    // Pairs saved one at a time would leave "a" at 0 when "z" failed, which the checks for 500
    // would catch.
    const rlim_t room = fs::file_size(file.string() + "-wal") + 4096 + 24;
    rlimit limit{room, room};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
    try {
      store->setInts({{"a", 0}, {"z", 1}});
      return 2;
    } catch (const StoreError&) {
    }
    return store->getInt("a") == 500 && store->getInt("z") == 0 ? 0 : 3;
  });
  ASSERT_EQ(waitChild(child), 0);
  auto store = engine::openSqliteStore(file);
  EXPECT_EQ(store->getInt("a"), 500);
  EXPECT_EQ(store->getInt("z"), 0);
}

TEST(DefaultStorePath, FollowsXdgDataHomeWhenAbsoluteElseHome) {
  struct Case {
    const char* name;
    std::optional<std::string> xdg;
    const char* expected;
  };
  // Empty and unset are separate rows because getenv returns "" for one and null for the other.
  // Both must fall back to HOME, as must a relative path.
  const Case cases[] = {
      {"absolute XDG_DATA_HOME", "/data/user", "/data/user/krv/progress.db"},
      {"relative XDG_DATA_HOME", "data/user", "/home/ada/.local/share/krv/progress.db"},
      {"empty XDG_DATA_HOME", "", "/home/ada/.local/share/krv/progress.db"},
      {"no XDG_DATA_HOME", std::nullopt, "/home/ada/.local/share/krv/progress.db"},
  };
  // Copies the text, since a later setenv may invalidate the pointer from getenv. nullopt keeps an
  // unset variable apart from an empty one, so it can be restored exactly.
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  auto put = [](const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  };
  const std::optional<std::string> savedXdg = saved("XDG_DATA_HOME"), savedHome = saved("HOME");

  setenv("HOME", "/home/ada", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(engine::defaultStorePath(), fs::path(c.expected));
  }
  // The environment belongs to the whole test process, so later tests would see the changed
  // values. The loop uses EXPECT because a failed ASSERT would return before this point.
  put("XDG_DATA_HOME", savedXdg);
  put("HOME", savedHome);
}

}  // namespace
