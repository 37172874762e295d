/*
 * Puts the game program through three kinds of trouble and judges it from outside, by its exit
 * status, the first line it writes to stderr and the file it leaves. Each scenario first has the
 * game save a known set of earned values, then causes the trouble, lifts it and checks the saved
 * file again. The seeding script and the table of expected values must therefore agree. The
 * scenarios share no state but the options, since each works in its own folder. A failed
 * expectation comes back as a result with a summary, while file system errors may leave as
 * exceptions.
 */
#include "tools/crashtrials/Scenarios.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/store/Store.h"
#include "tools/crashtrials/Process.h"

namespace crashtrials {

namespace {

namespace fs = std::filesystem;

// What a player has earned before the trouble starts: every kind of key the game keeps.
const char* const kEarned =
    "prefs set ConsentAd 1\n"
    "prefs set mode 2\n"
    "prefs set currentlevel1 3\n"
    "prefs set CLevel2 3\n"
    "prefs set star13 2\n"
    "prefs set Gun1 1\n"
    "prefs set Gun3 1\n"
    "prefs set Mode1Button 1\n"
    "prefs set Coins 1000\n"
    "prefs text GameId krv-trials\n";
// The whole numbers of the script above, for checkEarned() to compare; a key changed there must
// change here too. GameId is text and is checked apart from these.
const std::map<std::string, int32_t> kEarnedInts = {{"ConsentAd", 1}, {"mode", 2}, {"currentlevel1", 3},
                                                    {"CLevel2", 3},   {"star13", 2}, {"Gun1", 1},
                                                    {"Gun3", 1},      {"Mode1Button", 1}, {"Coins", 1000}};

// An open that failed leaves the stream in a failed state, so the single check after the write
// catches that case as well.
void writeText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// A file that cannot be opened reads as empty, with no error.
std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// With no newline, find() gives npos and substr() takes the whole text. Text that is empty or
// starts with a newline becomes "(no message)".
std::string firstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  return line.empty() ? "(no message)" : line;
}

/// Runs `krv sim --data-dir DATA SCRIPT` and waits for it.
struct GameRun {
  // As Process::finish() gives it: the exit code, or the negative signal number when a signal
  // ended the game.
  int status;
  std::string out, err;
};
// The caller's launch carries only limits and the user to run as; argv is overwritten here. The
// call blocks until the game ends, so a game that must stay up needs a Process of its own.
GameRun runGame(const ScenarioOptions& o, const fs::path& data, const fs::path& script, Launch launch = {}) {
  launch.argv = {o.krv, "sim", "--data-dir", data.string(), script.string()};
  Process game(launch);
  GameRun r;
  r.status = game.finish();
  r.out = game.out();
  r.err = game.err();
  return r;
}

/// Every earned value is there, the file opens as the game opens it, and SQLite finds it whole.
/// Empty when so; otherwise what is wrong.
std::string checkEarned(const fs::path& file, int32_t coins) {
  std::ostringstream wrong;
  try {
    // The store belongs to this try block, so it is gone before the plain SQLite connection below
    // opens the same file.
    auto store = engine::openSqliteStore(file, engine::StoreSharing::OneGame);
    for (const auto& [key, value] : kEarnedInts) {
      // Coins is the one value the scenarios change, so the caller says what it should be; the
      // other keys keep what the seeding script gave them.
      const int32_t expected = key == "Coins" ? coins : value;
      // No earned value is -12345, so a missing key shows up as a mismatch instead of passing for
      // a real value.
      if (store->getInt(key, -12345) != expected)
        wrong << key << " holds " << store->getInt(key, -12345) << ", not " << expected << "; ";
    }
    if (store->getText("GameId") != "krv-trials") wrong << "GameId holds \"" << store->getText("GameId") << "\"; ";
  } catch (const std::exception& e) {
    return std::string("the game cannot open it: ") + e.what();
  }
  sqlite3* db = nullptr;
  sqlite3_stmt* stmt = nullptr;
  std::string check = "cannot open";
  // Each call runs only if the one before it succeeded, and any failure leaves the text at "cannot
  // open", which counts as wrong below. The read-only flag keeps the check itself from changing
  // the database.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    check = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  // The statement has to go before its connection, or sqlite3_close() refuses to close. Both calls
  // accept null, so this also serves when the open or the prepare failed.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  if (check != "ok") wrong << "integrity check: " << check;
  return wrong.str();
}

/// Coins printed by `dump prefs.Coins` lines: the acknowledged values, last one last.
std::vector<int32_t> printedNumbers(const std::string& out) {
  std::vector<int32_t> numbers;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    try {
      size_t used = 0;
      long value = std::stol(line, &used);
      // The whole line must be a number: "1020" counts, "1020 coins" does not. Lines that stol()
      // rejects throw and are skipped, so other output can stand between the numbers.
      if (used == line.size()) numbers.push_back(static_cast<int32_t>(value));
    } catch (const std::exception&) {
    }
  }
  return numbers;
}

/// Writes `until ENOSPC` into `file`, then gives `slack` bytes back. False when the disk never filled.
bool fillDisk(const fs::path& file, long slack) {
  // O_TRUNC drops an earlier filler first, so a second call on the same file starts over and takes
  // the slack left by the first one too.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::vector<char> block(4096, 'f');
  off_t size = 0;
  bool full = false;
  // The bound of 1048576 blocks of 4096 bytes, 4 GiB, ends the loop on a disk too large to fill;
  // the result is then false.
  for (int i = 0; i < (1 << 20); ++i) {
    ssize_t n = ::write(fd, block.data(), block.size());
    if (n < 0) {
      // Only ENOSPC counts as a full disk; any other write error makes the call return false.
      full = errno == ENOSPC;
      break;
    }
    size += n;
  }
  // Shortening the file frees its tail: 400000 bytes with a slack of 65536 become 334464. A file
  // no larger than the slack is cut to nothing.
  if (full && slack > 0) full = ftruncate(fd, size > slack ? size - slack : 0) == 0;
  ::close(fd);
  return full;
}

// ---- a full disk -------------------------------------------------------------------------------

ScenarioResult fullDisk(const ScenarioOptions& o) {
  const fs::path base = o.dir / "disk";
  const fs::path disk = base / "disk";
  fs::create_directories(disk);
  // A small disk of its own when we may mount one; else a limit on the size of the game's files.
  const bool mounted = ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=512k,mode=0755") == 0;
  // Unmounts on every way out, early returns and exceptions included. It is declared before the
  // runs and their results, so it is destroyed after them.
  struct Unmount {
    const fs::path& disk;
    bool mounted;
    ~Unmount() {
      if (mounted) ::umount(disk.c_str());
    }
  } unmount{disk, mounted};

  ScenarioResult r;
  const fs::path data = disk / "data", fresh = disk / "fresh";
  fs::create_directories(data);
  fs::create_directories(fresh);
  // The scripts lie in the folder above the small disk, so they take none of its room and can
  // still be written once it is full.
  writeText(base / "earn.krv", kEarned);
  if (GameRun earn = runGame(o, data, base / "earn.krv"); earn.status != 0) {
    r.summary = "the first run failed: " + firstLine(earn.err);
    return r;
  }

  // Coins earned one after another, each printed once saved, until the disk has no room.
  std::string script;
  // The values run from 1020 to 41000. Each dump follows its own set, so a printed number means
  // the game got past that save.
  for (int i = 1; i <= 2000; ++i) script += "prefs set Coins " + std::to_string(1000 + 20 * i) + "\ndump prefs.Coins\n";
  writeText(base / "spend.krv", script);
  Launch limited;
  const fs::path filler = disk / "filler";
  if (mounted) {
    // Room for the WAL index and a few pages of the log, then no more.
    if (!fillDisk(filler, 64 * 1024)) {
      r.summary = "could not fill the disk";
      return r;
    }
  } else {
    limited.fileSizeLimit = 48 * 1024;
  }
  GameRun spend = runGame(o, data, base / "spend.krv", limited);
  const std::vector<int32_t> acked = printedNumbers(spend.out);
  // Without any printed number the seeded 1000 must still be there. After five of them, 1020 to
  // 1100, the file must hold 1100.
  const int32_t lastCoins = acked.empty() ? 1000 : acked.back();
  const std::string message = firstLine(spend.err);
  // A size limit is not a full disk: SQLite sees a failed write, not "no space".
  const bool clear = spend.status == 2 && message.find(data.string()) != std::string::npos &&
                     message.find("cannot save") != std::string::npos &&
                     message.find(mounted ? "disk is full" : "input/output error") != std::string::npos;

  // The first run of a game on a disk that is already full.
  if (mounted) fillDisk(filler, 0);
  writeText(base / "first.krv", "prefs set Coins 20\ndump prefs.Coins\n");
  Launch tight;
  // Room for the file's first page and the game's messages (its output files count too), no more.
  if (!mounted) tight.fileSizeLimit = 4096;
  // This folder is still empty, so the trouble strikes while the game sets up its store, not in
  // the middle of play.
  GameRun first = runGame(o, fresh, base / "first.krv", tight);
  const std::string firstMessage = firstLine(first.err);
  const bool firstClear = first.status == 2 && firstMessage.find(fresh.string()) != std::string::npos;

  std::error_code ec;
  // Room has to come back before the file is reopened and the game is run again. Without a mount
  // there is no filler, and removing nothing is no error.
  fs::remove(filler, ec);
  const std::string wrong = checkEarned(data / "progress.db", lastCoins);
  // Runs without limits on the folder the failed first run left behind, so any leftovers there
  // must not stop a later start.
  GameRun again = runGame(o, fresh, base / "first.krv");
  const bool freshWorks = again.status == 0 && printedNumbers(again.out) == std::vector<int32_t>{20};

  // At least one save must have been acknowledged; otherwise the run would say nothing about
  // keeping acknowledged values.
  r.passed = clear && wrong.empty() && firstClear && freshWorks && !acked.empty();
  std::ostringstream s;
  s << (mounted ? "a 512 KiB tmpfs" : "RLIMIT_FSIZE of 48 KiB") << ": " << acked.size()
    << " coin writes acknowledged, then status " << spend.status << " with \"" << message << "\"";
  s << "; reopened: " << (wrong.empty() ? "Coins " + std::to_string(lastCoins) + " as acknowledged, everything earned before, integrity ok" : wrong);
  s << "; a first run on the full disk: status " << first.status << " with \"" << firstMessage << "\"";
  s << "; with room again it " << (freshWorks ? "runs and saves" : "still fails: " + firstLine(again.err));
  r.summary = s.str();
  return r;
}

// ---- a read-only data folder -----------------------------------------------------------------------

std::map<std::string, std::string> snapshot(const fs::path& dir) {
  // Keyed by file name, so comparing two snapshots finds added and removed files as well as
  // changed bytes.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) files[entry.path().filename().string()] = readBytes(entry.path());
  return files;
}

ScenarioResult readOnlyFolder(const ScenarioOptions& o) {
  const fs::path base = o.dir / "readonly";
  const fs::path data = base / "data";
  fs::create_directories(data);
  ScenarioResult r;
  writeText(base / "earn.krv", kEarned);
  if (GameRun earn = runGame(o, data, base / "earn.krv"); earn.status != 0) {
    r.summary = "the first run failed: " + firstLine(earn.err);
    return r;
  }
  // Root may write anywhere, so the game runs as nobody, who needs a way to the folder.
  for (fs::path p = base; p != o.dir.parent_path() && !p.empty(); p = p.parent_path())
    fs::permissions(p, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
  // Without a perm_options argument the mode is replaced, not added to, so each file ends up
  // readable by all and writable by none.
  for (const auto& entry : fs::directory_iterator(data))
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Read and search stay so the files can be found and opened; without write permission no file
  // can be created in or removed from the folder.
  fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  const auto before = snapshot(data);

  // The script first expects the saved 1000 and then tries to save 1020. A pass requires that no
  // number is printed.
  writeText(base / "play.krv", "expect prefs.Coins == 1000\nprefs set Coins 1020\ndump prefs.Coins\n");
  fs::permissions(base / "play.krv", fs::perms::others_read, fs::perm_options::add);
  Launch nobody;
  nobody.unprivileged = true;
  GameRun play = runGame(o, data, base / "play.krv", nobody);
  const std::string message = firstLine(play.err);
  const bool clear = play.status == 2 && message.find(data.string()) != std::string::npos &&
                     message.find("read-only") != std::string::npos;
  const bool untouched = snapshot(data) == before;

  // Write permission must return before checkEarned() opens the store as the game does, and before
  // the scratch folder can be deleted by an ordinary user.
  fs::permissions(data, fs::perms::owner_all, fs::perm_options::add);
  for (const auto& entry : fs::directory_iterator(data)) fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
  const std::string wrong = checkEarned(data / "progress.db", 1000);

  r.passed = clear && untouched && wrong.empty() && printedNumbers(play.out).empty();
  std::ostringstream s;
  s << "the game " << (canDropPrivileges() ? "(as nobody) " : "") << "ended with status " << play.status << " and \""
    << message << "\"; the folder " << (untouched ? "is byte for byte as it was" : "CHANGED") << "; reopened: "
    << (wrong.empty() ? "everything earned, integrity ok" : wrong);
  r.summary = s.str();
  return r;
}

// ---- two games on one data folder -------------------------------------------------------------------

ScenarioResult twoGames(const ScenarioOptions& o) {
  const fs::path base = o.dir / "games";
  const fs::path data = base / "data", pipe = base / "first.fifo";
  fs::create_directories(data);
  ScenarioResult r;
  if (mkfifo(pipe.c_str(), 0600) != 0) {
    r.summary = std::string("mkfifo: ") + std::strerror(errno);
    return r;
  }
  // The first game reads its script from a pipe, so it stays up, store open, while we feed it.
  Launch launch;
  launch.argv = {o.krv, "sim", "--data-dir", data.string(), pipe.string()};
  // Started directly, because runGame() would wait for an end that cannot come before the script
  // has been fed.
  Process first(launch);
  int feed = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (feed < 0 && std::chrono::steady_clock::now() < deadline) {
    // A non-blocking open of a pipe for writing fails until someone has it open for reading.
    // Retrying until the deadline avoids hanging on a game that never gets that far.
    feed = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (feed < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (feed < 0) {
    r.summary = "the first game never read its script";
    return r;
  }
  // Clears O_NONBLOCK, so later writes wait for room in the pipe instead of failing.
  fcntl(feed, F_SETFL, 0);
  auto send = [&](const std::string& text) { return ::write(feed, text.data(), text.size()) == static_cast<ssize_t>(text.size()); };
  send(kEarned);
  // Its writes are in the file once another reader sees them.
  bool saved = false;
  while (!saved && std::chrono::steady_clock::now() < deadline) {
    try {
      // GameId is the last line of the seeding script, so once it can be read the values before it
      // are saved too. An exception only means not yet; this wait shares the 20 seconds above.
      saved = engine::openSqliteStore(data / "progress.db")->getText("GameId") == "krv-trials";
    } catch (const std::exception&) {
    }
    if (!saved) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // The amount differs from every expected one, so a second game that did save it would be caught
  // by the check for 1020 below.
  writeText(base / "second.krv", "prefs set Coins 999999\n");
  GameRun second = runGame(o, data, base / "second.krv");
  const std::string message = firstLine(second.err);
  const bool refused = second.status == 2 && message.find(data.string()) != std::string::npos &&
                       message.find("in use by another running game") != std::string::npos;

  send("prefs set Coins 1020\n");
  ::close(feed);
  // Closing the pipe is what ends the first game's script, so the wait must come after it. The
  // coins sent just before show that the first game could still save after the second one's
  // attempt.
  const int firstStatus = first.finish();
  const std::string wrong = checkEarned(data / "progress.db", 1020);
  writeText(base / "later.krv", "expect prefs.Coins == 1020\n");
  // Shows that the folder is free again once its first user has ended.
  GameRun later = runGame(o, data, base / "later.krv");

  r.passed = saved && refused && firstStatus == 0 && wrong.empty() && later.status == 0;
  std::ostringstream s;
  s << "while the first game ran, the second ended with status " << second.status << " and \"" << message
    << "\"; the first ended with status " << firstStatus << "; reopened: "
    << (wrong.empty() ? "the first game's Coins 1020 and everything earned, integrity ok" : wrong)
    << "; a game started afterwards " << (later.status == 0 ? "opens it and finds the coins" : "failed: " + firstLine(later.err));
  r.summary = s.str();
  return r;
}

}  // namespace

// Any name other than "disk" and "readonly" runs the two games, so callers must check names
// themselves, as main() does for --only.
ScenarioResult runScenario(const std::string& name, const ScenarioOptions& options) {
  if (name == "disk") return fullDisk(options);
  if (name == "readonly") return readOnlyFolder(options);
  return twoGames(options);
}

}  // namespace crashtrials
