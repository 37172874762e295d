/*
 * Creates a UI child object at a fixed place and size for tests.
 */
#include "tests/support/UiPlace.h"

#include "engine/ui/RectTransform.h"

namespace krv::test {

engine::GameObject* placeRect(engine::Engine& engine, const char* name, engine::GameObject& parent, engine::Vec2 centre,
                              engine::Vec2 size) {
  engine::GameObject* go = engine.createObject(name, &parent.transform());
  auto* rt = go->addComponent<engine::ui::RectTransform>();
  // Both anchors share one point, so sizeDelta is the whole size.
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->anchoredPosition = centre;
  rt->sizeDelta = size;
  return go;
}

}  // namespace krv::test
