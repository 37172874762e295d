/*
 * Records what a routine waits for in its state: the awaiters note the kind of wait, the frame it
 * began and the due time or child, which Scheduler::waitOver() later checks to decide whether to
 * resume.
 */
#include "engine/core/Routine.h"

#include <exception>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
  // A routine that throws ends; the game goes on and the log says why.
  Log* log = state && state->scheduler ? &state->scheduler->log() : nullptr;
  try {
    throw;
  } catch (const std::exception& ex) {
    if (log) log->error(std::string("routine ended by an exception: ") + ex.what());
  } catch (...) {
    if (log) log->error("routine ended by an unknown exception");
  }
}

bool RoutineHandle::await_suspend(Routine::Handle awaiting) {
  auto child = state_.lock();
  detail::RoutineState* self = awaiting.promise().state;
  // Returning false resumes the awaiting routine at once, so a child that has already ended costs
  // no frame.
  if (!child || child->finished || !self) return false;
  self->wait = detail::WaitKind::Routine;
  self->child = child;
  self->waitFrame = self->scheduler->clock().frame;
  // Scheduler::finish() follows this link to resume the waiting routine as soon as the child ends.
  child->parent = self->selfRef;
  return true;
}

namespace wait {

bool Awaiter::await_suspend(Routine::Handle h) {
  detail::RoutineState* s = h.promise().state;
  if (!s) return false;
  const Clock& c = s->scheduler->clock();
  s->wait = kind;
  s->waitFrame = c.frame;
  s->condition = std::move(condition);
  if (kind == detail::WaitKind::GameSeconds) s->due = c.now + seconds;
  if (kind == detail::WaitKind::RealSeconds) s->due = c.real + seconds;
  return true;
}

}  // namespace wait
}  // namespace engine
