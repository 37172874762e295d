#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

using detail::RoutineState;
using detail::WaitKind;

// ---- scheduling by name ------------------------------------------------------------------

void Scheduler::invoke(Component& target, const OpInfo& op, double seconds) {
  invokes_.push_back({Ref<Component>(&target), &op, clock_.now + std::max(0.0, seconds), invokeSeq_++});
}

void Scheduler::cancelInvokes(const Component& target, std::string_view name) {
  auto matches = [&](const InvokeEntry& e) {
    return e.target.get() == &target && (name.empty() || e.op->name == name);
  };
  // A call of the running phase that is cancelled by an earlier one no longer runs.
  if (runningInvokes_)
    for (InvokeEntry& e : due_)
      if (matches(e)) e.cancelled = true;
  std::erase_if(invokes_, matches);
}

bool Scheduler::isInvoking(const Component& target, std::string_view name) const {
  return std::any_of(invokes_.begin(), invokes_.end(), [&](const InvokeEntry& e) {
    return e.target.get() == &target && (name.empty() || e.op->name == name);
  });
}

void Scheduler::runInvokes() {
  if (invokes_.empty() || runningInvokes_) return;
  // Due calls move to the kept buffer; the rest stay in place. Calls made while the due ones
  // run go to invokes_ and wait for the next frame's phase.
  due_.clear();
  size_t keep = 0;
  for (size_t i = 0; i < invokes_.size(); ++i) {
    InvokeEntry& e = invokes_[i];
    if (!e.target) continue;  // died with its component
    if (e.due <= clock_.now + kTimeEpsilon) due_.push_back(std::move(e));
    else if (keep != i) invokes_[keep++] = std::move(e);
    else ++keep;
  }
  invokes_.resize(keep);
  if (due_.empty()) return;
  std::sort(due_.begin(), due_.end(), [](const InvokeEntry& a, const InvokeEntry& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
  runningInvokes_ = true;
  for (size_t i = 0; i < due_.size(); ++i) {
    InvokeEntry& e = due_[i];
    Component* c = e.target.get();
    if (!c || c->destroyPending_ || e.cancelled) continue;
    e.op->call(c, OpArg{});
  }
  runningInvokes_ = false;
  due_.clear();
}

// ---- routines ----------------------------------------------------------------------------

RoutineHandle Scheduler::start(Component& owner, Routine r, std::string_view name) {
  Routine::Handle h = r.release();
  if (!h) return {};
  auto s = std::make_shared<RoutineState>();
  s->handle = h;
  s->scheduler = this;
  s->owner = &owner;
  s->name = std::string(name);
  s->selfRef = s;
  h.promise().state = s.get();
  link(*s);
  routines_.push_back(s);
  RoutineHandle handle(s);
  resume(*s);
  return handle;
}

void Scheduler::link(RoutineState& s) {
  detail::RoutineList& list = s.owner->routines_;
  s.prevOfOwner = list.last;
  s.nextOfOwner = nullptr;
  if (list.last) list.last->nextOfOwner = &s;
  else list.first = &s;
  list.last = &s;
}

void Scheduler::unlink(RoutineState& s) {
  if (!s.owner) return;
  detail::RoutineList& list = s.owner->routines_;
  if (s.prevOfOwner) s.prevOfOwner->nextOfOwner = s.nextOfOwner;
  else if (list.first == &s) list.first = s.nextOfOwner;
  if (s.nextOfOwner) s.nextOfOwner->prevOfOwner = s.prevOfOwner;
  else if (list.last == &s) list.last = s.prevOfOwner;
  s.prevOfOwner = s.nextOfOwner = nullptr;
  s.owner = nullptr;
  ++unlinks_;
}

void Scheduler::resume(RoutineState& s) {
  if (s.finished || !s.handle) return;
  s.running = true;
  s.wait = WaitKind::None;
  s.handle.resume();
  s.running = false;
  if (!s.handle.done() && !s.stopRequested) return;
  finish(s);
}

void Scheduler::finish(RoutineState& s) {
  s.finished = true;
  unlink(s);
  if (Routine::Handle h = std::exchange(s.handle, {})) h.destroy();
  s.condition = nullptr;
  // A routine waiting for this one goes on at once, as if its wait had just ended.
  if (auto parent = s.parent.lock())
    if (!parent->finished && !parent->stopRequested && !parent->running && parent->wait == WaitKind::Routine &&
        parent->child.lock().get() == &s)
      resume(*parent);
}

void Scheduler::stop(Component& owner, std::string_view name) {
  // Mark first: routines that start while the stopped ones end (a waiting routine resumed,
  // a frame's locals going out of scope) are not part of this stop.
  for (RoutineState* s = owner.routines_.first; s; s = s->nextOfOwner)
    if (name.empty() || s->name == name) s->stopRequested = true;
  RoutineState* s = owner.routines_.first;
  while (s) {
    RoutineState* next = s->nextOfOwner;
    if (s->stopRequested && !s->running) {
      const uint64_t before = unlinks_;
      finish(*s);
      // Code that ran may have ended other routines of this owner: walk again from the start.
      if (unlinks_ != before + 1) next = owner.routines_.first;
    }
    s = next;
  }
}

void Scheduler::ownerGone(Component& owner) {
  stop(owner);
  // What is left is running and ends at its next wait, owned by no one.
  while (RoutineState* s = owner.routines_.first) unlink(*s);
}

bool Scheduler::waitOver(const RoutineState& s) const {
  if (clock_.frame <= s.waitFrame) return false;
  switch (s.wait) {
    case WaitKind::GameSeconds: return clock_.now + kTimeEpsilon >= s.due;
    case WaitKind::RealSeconds: return clock_.real + kTimeEpsilon >= s.due;
    case WaitKind::NextFrame: return true;
    case WaitKind::Until: return !s.condition || s.condition();
    case WaitKind::Routine: {
      auto c = s.child.lock();
      return !c || c->finished;
    }
    case WaitKind::None: return false;
  }
  return false;
}

void Scheduler::runRoutines() {
  // The states stay alive through the loop: only this phase's end lets finished ones go.
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineState& s = *routines_[i];
    if (s.finished || s.stopRequested || s.running) continue;
    if (waitOver(s)) resume(s);
  }
  std::erase_if(routines_, [](const std::shared_ptr<RoutineState>& s) { return s->finished; });
}

void Scheduler::clear() {
  // By index: a frame's locals going out of scope may still start a routine.
  for (size_t i = 0; i < routines_.size(); ++i) {
    RoutineState& s = *routines_[i];
    s.finished = true;
    unlink(s);
    if (Routine::Handle h = std::exchange(s.handle, {})) h.destroy();
    s.condition = nullptr;
  }
  routines_.clear();
  invokes_.clear();
  due_.clear();
}

size_t Scheduler::runningRoutines() const {
  size_t n = 0;
  for (const auto& r : routines_) n += r->finished ? 0 : 1;
  return n;
}

size_t Scheduler::pendingCalls() const {
  size_t n = 0;
  for (const auto& e : invokes_) n += (!e.cancelled && e.target) ? 1 : 0;
  return n;
}

}  // namespace engine
