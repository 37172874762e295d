#pragma once
// Resumable routines: C++20 coroutines owned by one component.
//
//   engine::Routine Foo::Blink() {
//     co_await engine::wait::seconds(1);      // game time; holds while the time scale is 0
//     co_await engine::wait::realSeconds(0.75);
//     co_await engine::wait::nextFrame();
//     co_await engine::wait::until([this] { return ready; });
//     co_await startRoutine(Other());          // resumes when Other ends
//   }
//
// Starting a routine runs it at once up to its first wait. A routine's frame is
// freed when it ends or is stopped.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Component;
class Scheduler;

namespace detail {
struct RoutineState;
}

class Routine {
 public:
  struct promise_type {
    detail::RoutineState* state = nullptr;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

 private:
  Handle h_;
};

namespace detail {

enum class WaitKind { None, GameSeconds, RealSeconds, NextFrame, Until, Routine };

struct RoutineState {
  Routine::Handle handle;
  Scheduler* scheduler = nullptr;
  Component* owner = nullptr;  // cleared when the owner goes away
  RoutineState* prevOfOwner = nullptr;  // the owner's routines, in the order they were started
  RoutineState* nextOfOwner = nullptr;
  std::string name;
  WaitKind wait = WaitKind::None;
  double due = 0;           // for time waits
  uint64_t waitFrame = 0;   // frame in which the wait began
  std::function<bool()> condition;
  std::weak_ptr<RoutineState> child;
  std::weak_ptr<RoutineState> parent;  // the routine waiting for this one
  std::weak_ptr<RoutineState> selfRef;
  bool running = false;
  bool finished = false;
  bool stopRequested = false;
};

/// A component's own routines: stopping them never looks at anyone else's.
struct RoutineList {
  RoutineState* first = nullptr;
  RoutineState* last = nullptr;
};

}  // namespace detail

/// A started routine; awaiting it resumes the awaiting routine when this one ends.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
  bool running() const {
    auto s = state_.lock();
    return s && !s->finished;
  }
  bool await_ready() const noexcept { return !running(); }
  bool await_suspend(Routine::Handle awaiting);
  void await_resume() const noexcept {}

 private:
  std::weak_ptr<detail::RoutineState> state_;
};

namespace wait {

struct Awaiter {
  detail::WaitKind kind;
  double seconds = 0;
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

/// Seconds of game time: scaled, stands still at time scale 0.
inline Awaiter seconds(double s) { return {detail::WaitKind::GameSeconds, s, {}}; }
/// Seconds of real time: goes on while the game is paused.
inline Awaiter realSeconds(double s) { return {detail::WaitKind::RealSeconds, s, {}}; }
/// Resumes in the routine phase of the next frame.
inline Awaiter nextFrame() { return {detail::WaitKind::NextFrame, 0, {}}; }
/// Resumes in the first routine phase (from the next frame on) where `cond` holds.
inline Awaiter until(std::function<bool()> cond) { return {detail::WaitKind::Until, 0, std::move(cond)}; }

}  // namespace wait

}  // namespace engine
