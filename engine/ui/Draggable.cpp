/*
 * Climbs from a touched object to the draggable that answers for it, and turns normalised screen
 * positions into root canvas units.
 */
#include "engine/ui/Draggable.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

Component* draggableAt(GameObject& object) {
  for (Transform* t = &object.transform(); t; t = t->parent()) {
    GameObject& go = t->gameObject();
    for (auto& c : go.components())
      if (dynamic_cast<Draggable*>(c.get()) && c->isActiveAndEnabled()) return c.get();
    // Tested after the components, so a draggable on the canvas object itself still counts; a
    // nested canvas ends the climb too.
    if (go.getComponent<Canvas>()) break;
  }
  return nullptr;
}

bool screenToCanvas(const Component& c, Vec2 normalised, Vec2 screenPixels, Vec2& canvasPoint) {
  const RectTransform* rt = c.getComponent<RectTransform>();
  const Canvas* canvas = rt ? rt->rootCanvas() : nullptr;
  if (!canvas || canvas->renderMode == RenderMode::WorldSpace) return false;
  const float scale = canvas->scaleFactor(screenPixels);
  if (!(scale > 0)) return false;
  // For example, (0.5, 0.5) on 1920x1080 at scale 1.5 gives (640, 360).
  canvasPoint = normalised * screenPixels / scale;
  return true;
}

}  // namespace engine::ui
