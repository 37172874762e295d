/*
 * Orders two objects by lifting the deeper one to the other's depth, then both together until they
 * share a parent, where sibling or root indices decide.
 */
#include "engine/ui/DrawOrder.h"

#include "engine/core/Engine.h"

namespace engine::ui {

namespace {
size_t depthOf(const Transform* t) {
  size_t d = 0;
  for (; t->parent(); t = t->parent()) ++d;
  return d;
}
}  // namespace

int compareSceneOrder(const GameObject& a, const GameObject& b) {
  if (&a == &b) return 0;
  const Transform* ta = &a.transform();
  const Transform* tb = &b.transform();
  size_t da = depthOf(ta), db = depthOf(tb);
  // An ancestor comes before everything under it.
  for (; da > db; --da)
    if ((ta = ta->parent()) == tb) return 1;
  for (; db > da; --db)
    if ((tb = tb->parent()) == ta) return -1;
  // The depths are equal here, so both sides arrive at a common parent together, or at null
  // together under different roots.
  while (ta->parent() != tb->parent()) {
    ta = ta->parent();
    tb = tb->parent();
  }
  if (ta->parent()) return ta->siblingIndex() < tb->siblingIndex() ? -1 : 1;
  const Engine& engine = a.engine();
  return engine.rootIndex(ta->gameObject()) < engine.rootIndex(tb->gameObject()) ? -1 : 1;
}

}  // namespace engine::ui
