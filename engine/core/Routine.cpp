#include "engine/core/Routine.h"

#include <exception>
#include <stdexcept>

#include "engine/core/Engine.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
  // A routine that throws ends; the game goes on and the log says why.
  Engine* e = Engine::currentOrNull();
  try {
    throw;
  } catch (const std::exception& ex) {
    if (e) e->log().error(std::string("routine ended by an exception: ") + ex.what());
  } catch (...) {
    if (e) e->log().error("routine ended by an unknown exception");
  }
}

bool RoutineHandle::await_suspend(Routine::Handle awaiting) {
  auto child = state_.lock();
  detail::RoutineState* self = awaiting.promise().state;
  if (!child || child->finished || !self) return false;
  self->wait = detail::WaitKind::Routine;
  self->child = child;
  self->waitFrame = Engine::current().time().frame;
  // The awaiting routine's shared state is found through the engine's list.
  child->parent = self->selfRef;
  return true;
}

namespace wait {

bool Awaiter::await_suspend(Routine::Handle h) {
  detail::RoutineState* s = h.promise().state;
  if (!s) return false;
  const Clock& c = Engine::current().time();
  s->wait = kind;
  s->waitFrame = c.frame;
  s->condition = std::move(condition);
  if (kind == detail::WaitKind::GameSeconds) s->due = c.now + seconds;
  if (kind == detail::WaitKind::RealSeconds) s->due = c.real + seconds;
  return true;
}

}  // namespace wait
}  // namespace engine
