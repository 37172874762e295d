#pragma once
// Calls scheduled by name and resumable routines of one engine run, on its clocks.
//
// Each component keeps its own routines in a list of its own, so stopping them (as every
// deactivation does) costs what that component has started, not what the whole scene has,
// and allocates nothing. The run order stays global: routines resume in the order they
// were started, scheduled calls in due order, then in the order they were made.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class Component;
class Log;
struct OpInfo;

class Scheduler {
 public:
  Scheduler(const Clock& clock, Log& log) : clock_(clock), log_(log) {}
  ~Scheduler() { clear(); }
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  const Clock& clock() const { return clock_; }
  Log& log() { return log_; }

  // ---- scheduling by name ----
  /// Runs `op` on `target` once, `seconds` of game time from now (not before the next frame's
  /// call phase when the delay is 0). The call dies with its component.
  void invoke(Component& target, const OpInfo& op, double seconds);
  /// Drops `target`'s pending calls of operation `name` (every one when `name` is empty).
  void cancelInvokes(const Component& target, std::string_view name = {});
  bool isInvoking(const Component& target, std::string_view name) const;
  /// The call phase: every call that is due, in due order.
  void runInvokes();

  // ---- routines ----
  /// Runs `r` at once up to its first wait; it then resumes in the routine phase.
  RoutineHandle start(Component& owner, Routine r, std::string_view name = {});
  /// Stops `owner`'s routines started under `name` (every one when `name` is empty). A routine
  /// that is running (stops itself or its owner) ends at its next wait.
  void stop(Component& owner, std::string_view name = {});
  /// The owner is being destroyed: its routines stop and forget it.
  void ownerGone(Component& owner);
  /// The routine phase: every routine whose wait is over, in the order they were started.
  /// Routines started during the phase wait for the next frame's.
  void runRoutines();
  /// Frees every routine frame and drops every pending call (the end of the run).
  void clear();

  /// Routines not yet ended, and calls still to come (for the engine's census).
  size_t runningRoutines() const;
  size_t pendingCalls() const;

 private:
  struct InvokeEntry {
    Ref<Component> target;
    const OpInfo* op;
    double due;
    uint64_t seq;
    bool cancelled = false;
  };

  void resume(detail::RoutineState& s);
  void finish(detail::RoutineState& s);
  void link(detail::RoutineState& s);
  void unlink(detail::RoutineState& s);
  bool waitOver(const detail::RoutineState& s) const;

  const Clock& clock_;
  Log& log_;

  std::vector<InvokeEntry> invokes_;
  std::vector<InvokeEntry> due_;  // the calls the running phase works through; keeps its capacity
  bool runningInvokes_ = false;
  uint64_t invokeSeq_ = 0;

  std::vector<std::shared_ptr<detail::RoutineState>> routines_;  // owners of the states, in start order
  uint64_t unlinks_ = 0;  // tells a stop walking one owner's list that code it ran changed the list
};

}  // namespace engine
