/*
 * Checks that a store file survives its writer being killed, by running the same seeded
 * ProgressPlayer twice: in a child process on the real file, and afterwards in memory up to the
 * number of writes the child acknowledged. The link between the two is that count, read from a
 * pipe, so the writer must be dead and the pipe drained before the replay. The contents found
 * after one trial are the starting state of the next replay, which keeps file and model in step.
 * The file may hold the last acknowledged state or the one a single write later.
 */
#include "tools/crashtrials/KillTrials.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

#include "engine/store/Store.h"
#include "tools/crashtrials/Process.h"
#include "tools/crashtrials/ProgressPlayer.h"

namespace crashtrials {

namespace {

using State = std::map<std::string, engine::Store::Value>;
using Clock = std::chrono::steady_clock;

// The map is sorted by key, so two states compare equal whatever order their stores list the
// entries in.
State stateOf(engine::Store& store) {
  State state;
  for (auto& entry : store.entries()) state.emplace(std::move(entry.key), std::move(entry.value));
  return state;
}

// Text is quoted so that the string "5" and the number 5 look different in a report.
std::string show(const std::optional<engine::Store::Value>& value) {
  if (!value) return "(missing)";
  if (const int32_t* i = std::get_if<int32_t>(&*value)) return std::to_string(*i);
  return '"' + std::get<std::string>(*value) + '"';
}

// A missing key becomes nullopt, and two nullopts compare equal, so a key absent on both sides
// counts as a match.
std::optional<engine::Store::Value> find(const State& state, const std::string& key) {
  auto it = state.find(key);
  return it == state.end() ? std::nullopt : std::optional(it->second);
}

/// "ok", or what SQLite's own check says is wrong with the file.
std::string integrityOf(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  // Without the create flag a missing file is reported as an error instead of becoming a new,
  // empty and valid database.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // The message belongs to the handle, so it is copied before the close. SQLite usually hands
    // out a handle even when opening fails, and it has to be closed too.
    std::string why = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    return why;
  }
  sqlite3_stmt* stmt = nullptr;
  std::string result = "no answer";
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    // Only the first row is read: a sound file gives the single row "ok", a damaged one its first
    // problem. The text is copied because finalizing the statement frees it.
    result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  } else {
    result = sqlite3_errmsg(db);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return result;
}

/// What the replay says the file may hold: the state after the last acknowledged write, or
/// after the next one (written, but killed before its acknowledgement went out).
struct Expected {
  State acked, inFlight;
};

// Loads `start` into a memory store and plays the same seed over it, counting writes. With 3 acks
// the third callback saves `acked`, the fourth saves `inFlight` and ends the replay; with 0 acks
// `acked` stays equal to `start`. This holds only if `start` is what the writer found in the file.
Expected replay(const State& start, uint64_t seed, long acks) {
  struct Done {};
  auto model = engine::makeMemoryStore();
  for (const auto& [key, value] : start) {
    if (const int32_t* i = std::get_if<int32_t>(&value)) model->setInt(key, *i);
    else model->setText(key, std::get<std::string>(value));
  }
  Expected e;
  e.acked = start;
  ProgressPlayer player(*model, seed);
  long count = 0;
  const std::function<void()> written = [&] {
    ++count;
    if (count == acks) {
      e.acked = stateOf(*model);
    } else if (count == acks + 1) {
      e.inFlight = stateOf(*model);
      // The loop below has no other end, and throwing leaves act right after the write of
      // interest. The type is local, so a real error from the player is not caught with it.
      throw Done{};
    }
  };
  try {
    for (;;) player.act(written);
  } catch (const Done&) {
  }
  return e;
}

// Retries after an interrupting signal and after a partial write, so a whole 4-byte record goes
// out. Uses _exit to leave at once, without running destructors that would close the store in an
// orderly way.
void writeAck(uint32_t index) {
  const char* p = reinterpret_cast<const char*>(&index);
  for (size_t done = 0; done < sizeof index;) {
    ssize_t n = write(3, p + done, sizeof index - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(3);  // the trials are gone
    done += static_cast<size_t>(n);
  }
}

/// Reads whatever acknowledgements are waiting, without blocking.
void drainAcks(int fd, long& acks) {
  uint32_t buffer[256];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    // Covers both an empty pipe, where the non-blocking read fails, and its end, where read
    // returns 0. Otherwise 12 bytes count as 3 acknowledgements; the index values themselves are
    // not looked at.
    if (n <= 0) return;
    // A 4-byte write to a pipe is atomic, so records never arrive split.
    acks += n / static_cast<ssize_t>(sizeof(uint32_t));
  }
}

// Whoever holds a Writer closes `acks` by hand; the Process kills and reaps its child itself if it
// is still running when destroyed.
struct Writer {
  std::unique_ptr<Process> process;
  int acks = -1;  // our end of the pipe
  Clock::time_point started;
};

Writer startWriter(const TrialOptions& o, uint64_t seed) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  Launch launch;
  launch.argv = {o.self, "--writer", o.file.string(), std::to_string(seed)};
  launch.ackFd = fds[1];
  Writer w;
  // Taken before the fork, so delays counted from here include process start-up and a kill can
  // land before the store is even open.
  w.started = Clock::now();
  w.process = std::make_unique<Process>(launch);
  // With our copy of the write end closed, the pipe reports its end once the writer dies;
  // measureWriter relies on that to notice a writer that stopped.
  close(fds[1]);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  w.acks = fds[0];
  return w;
}

/// Milliseconds from a writer's start to its first write, and per write after that.
std::pair<double, double> measureWriter(const TrialOptions& o, uint64_t seed) {
  constexpr long kWrites = 100;
  Writer w = startWriter(o, seed);
  long acks = 0;
  double first = 0;
  while (acks < kWrites) {
    pollfd p{w.acks, POLLIN, 0};
    // Gives up after ten seconds without an acknowledgement, so a hanging writer cannot hang the
    // measurement.
    if (poll(&p, 1, 10000) <= 0) break;
    long before = acks;
    drainAcks(w.acks, acks);
    if (before == 0 && acks > 0)
      first = std::chrono::duration<double, std::milli>(Clock::now() - w.started).count();
    if (acks == before) break;  // the writer ended
  }
  const double total = std::chrono::duration<double, std::milli>(Clock::now() - w.started).count();
  w.process->kill(SIGKILL);
  w.process->finish();
  close(w.acks);
  if (acks < kWrites) throw std::runtime_error("the writer stopped after " + std::to_string(acks) + " writes: " +
                                               w.process->err());
  // The first write is timed apart, leaving 99 intervals: a first write at 50 ms and a total of
  // 248 ms give 198 / 99 = 2 ms per write.
  return {first, (total - first) / static_cast<double>(kWrites - 1)};
}

}  // namespace

// Depends on the run seed and the index alone, so a trial gets the same seed when run by itself.
// Index -1, used for the measurement, multiplies by 0 and stays apart from the trials' indices
// from 0 up.
uint64_t trialSeed(uint64_t runSeed, int index) {
  // splitmix64: neighbouring trials get unrelated streams.
  uint64_t z = runSeed + 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(index + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Has no normal return: the loop runs until the process is killed or writeAck finds the pipe gone.
int runWriter(const std::filesystem::path& file, uint64_t seed) {
  // Opened the way the game opens its progress.
  auto store = engine::openSqliteStore(file, engine::StoreSharing::OneGame);
  ProgressPlayer player(*store, seed);
  uint32_t index = 0;
  const std::function<void()> written = [&] { writeAck(index++); };
  for (;;) player.act(written);
}

TrialTotals runKillTrials(const TrialOptions& o, std::ostream& out) {
  TrialTotals totals;
  State state;
  // An existing file is taken as the starting point, which matters when the first trial's index is
  // not a multiple of ten; otherwise that trial deletes it.
  if (std::filesystem::exists(o.file)) state = stateOf(*engine::openSqliteStore(o.file));
  int firstLaunches = 0;

  double maxDelay = o.maxDelayMs;
  if (maxDelay <= 0) {
    // Measured on a scratch file, so the trials' own file starts as it was.
    TrialOptions probe = o;
    probe.file = o.file.parent_path() / "measure.db";
    auto [first, perWrite] = measureWriter(probe, trialSeed(o.seed, -1));
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(probe.file.string() + suffix, ec);
    // From before the store is open up to some fifty writes in.
    maxDelay = first + 50 * perWrite;
    out << "crashtrials: a writer's first write " << first << " ms after its start, then one every " << perWrite
        << " ms\n";
  }
  out << "crashtrials: seed " << o.seed << ", trials " << o.first << ".." << (o.first + o.trials - 1) << " on "
      << o.file.string() << ", each killed 0.." << maxDelay << " ms after its start\n";

  for (int t = o.first; t < o.first + o.trials; ++t) {
    // Every tenth trial is a first launch: the store is created, and may be killed while it is.
    if (t % 10 == 0) {
      std::error_code ec;
      // SQLite's side files go too, since an old log must not meet a new database. `state` is
      // cleared with them, or the replay would expect keys the new file never had.
      for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(o.file.string() + suffix, ec);
      state.clear();
      ++firstLaunches;
    }
    const uint64_t seed = trialSeed(o.seed, t);
    std::mt19937_64 timing(seed ^ 0x5DEECE66Dull);
    const auto delay = std::chrono::duration<double, std::milli>(
        std::uniform_real_distribution<double>(0, maxDelay)(timing));

    Writer w = startWriter(o, seed);
    long acks = 0;
    const Clock::time_point killAt = w.started + std::chrono::duration_cast<Clock::duration>(delay);
    while (Clock::now() < killAt) {
      drainAcks(w.acks, acks);
      // Wakes at least every half millisecond to empty the pipe, as a full one would block the
      // writer; the min keeps the sleep from running past the kill.
      std::this_thread::sleep_until(std::min(killAt, Clock::now() + std::chrono::microseconds(500)));
    }
    w.process->kill(SIGKILL);
    // Waiting for the child's end comes before the last drain and the reopening: after it no write
    // or acknowledgement can still arrive.
    const int status = w.process->finish();
    drainAcks(w.acks, acks);  // what it wrote before dying is still in the pipe
    close(w.acks);
    ++totals.trials;
    // finish reports death by signal as a negative number, so only -SIGKILL means that our kill
    // ended the writer. The file is checked in either case.
    if (status != -SIGKILL) {
      ++totals.writerFailures;
      out << "trial " << t << " (seed " << seed << "): the writer ended with " << status << " before the kill: "
          << w.process->err() << '\n';
    }
    totals.acknowledged += acks;
    if (acks == 0) ++totals.beforeFirstWrite;

    State found;
    try {
      // The temporary store is closed at the end of this statement, before integrityOf opens the
      // same file.
      found = stateOf(*engine::openSqliteStore(o.file, engine::StoreSharing::OneGame));
    } catch (const std::exception& e) {
      ++totals.corruptOpens;
      out << "trial " << t << " (seed " << seed << "): the game cannot open the file: " << e.what() << '\n';
      break;  // every later trial would start from a file we cannot read
    }
    if (const std::string check = integrityOf(o.file); check != "ok") {
      ++totals.corruptOpens;
      out << "trial " << t << " (seed " << seed << "): integrity check: " << check << '\n';
    }

    const Expected e = replay(state, seed, acks);
    const bool asAcked = found == e.acked, asInFlight = found == e.inFlight;
    if (!asAcked && !asInFlight) {
      std::map<std::string, int> keys;
      // The cast gives all three pointers one type, which the braced list needs: `found` is not
      // const, while `e` is.
      for (const State* s : {static_cast<const State*>(&found), &e.acked, &e.inFlight})
        for (const auto& entry : *s) keys[entry.first] = 0;
      for (const auto& [key, unused] : keys) {
        const auto f = find(found, key), a = find(e.acked, key), n = find(e.inFlight, key);
        // With 5 acknowledged and 6 as the next write, a found 5 or 6 is explained, while a found
        // 4 is reported and counted.
        if (f == a || f == n) continue;
        ++totals.lost;
        out << "trial " << t << " (seed " << seed << ", " << acks << " acknowledged): " << key << " holds " << show(f)
            << ", acknowledged " << show(a) << ", next write " << show(n) << '\n';
      }
    }
    if (o.verbose)
      out << "trial " << t << ": killed after " << delay.count() << " ms, " << acks << " acknowledged, file holds "
          << (asAcked ? "the acknowledged state" : asInFlight ? "the next write too" : "something else") << '\n';
    // Carries on from what the file really holds, not from what was expected, so one loss is not
    // reported again by later trials. Must come after the replay, which needs the old state.
    state = std::move(found);
  }
  totals.firstLaunches = firstLaunches;
  return totals;
}

}  // namespace crashtrials
