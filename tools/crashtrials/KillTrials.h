#pragma once
// Kill trials: a writer process plays progress into the store file and acknowledges every
// write on a pipe once the store call has returned; it is killed with SIGKILL at a random
// instant, the file is reopened through the store, and what it holds is compared with a
// replay of the same writes. Every trial goes on from what the previous one left, but every
// tenth starts without a file, as a first launch does.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

namespace crashtrials {

struct TrialOptions {
  int trials = 1000;
  uint64_t seed = 0;
  int first = 0;                   ///< index of the first trial (a later one alone: --first T --trials 1)
  std::filesystem::path file;      ///< the store file the trials share
  double maxDelayMs = 0;           ///< kills land 0..this after the start; 0: measured on this machine
  bool verbose = false;
  std::string self;                ///< this program, started again as the writer
};

struct TrialTotals {
  int trials = 0;
  long acknowledged = 0;     ///< writes acknowledged before the kills, each checked
  long lost = 0;             ///< keys whose value no acknowledged (or the one unacknowledged) write explains
  int corruptOpens = 0;      ///< reopenings the store refused or an integrity check failed
  int beforeFirstWrite = 0;  ///< kills that came before the first acknowledged write
  int firstLaunches = 0;     ///< trials that began without a file (every tenth)
  int writerFailures = 0;    ///< writers that ended on their own instead of being killed
};

TrialTotals runKillTrials(const TrialOptions& options, std::ostream& out);

/// The writer: plays progress into `file` from `seed`, acknowledging each write on fd 3.
int runWriter(const std::filesystem::path& file, uint64_t seed);

/// Seed of trial `index` of a run.
uint64_t trialSeed(uint64_t runSeed, int index);

}  // namespace crashtrials
