#include "engine/ui/HitTest.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

namespace {

bool takesTaps(const GameObject& go, Image*& image) {
  image = nullptr;
  for (Image* i : go.getComponents<Image>())
    if (i->enabled() && i->raycastTarget) {
      image = i;
      return true;
    }
  for (Button* b : go.getComponents<Button>())
    if (b->enabled()) return true;
  return false;
}

// `p` in the root canvas's frame; true when it lies inside the rectangle, following the
// rectangle's rotation and scale (a line along the canvas's depth meets the rectangle's plane).
bool under(const RectTransform& rt, Vec2 p) {
  const Mat4 inv = glm::inverse(rt.toCanvas());
  Vec4 o = inv * Vec4(p, 0.f, 1.f);
  const Vec4 d = inv * Vec4(0.f, 0.f, 1.f, 0.f);
  if (std::abs(d.z) > 1e-9f) o -= d * (o.z / d.z);
  else if (std::abs(o.z) > 1e-4f) return false;  // seen edge-on
  if (!std::isfinite(o.x) || !std::isfinite(o.y)) return false;  // scaled to nothing
  return rt.rect().contains({o.x, o.y});
}

void walk(GameObject& go, Vec2 p, UiHit& best) {
  if (!go.activeInHierarchy()) return;
  Image* image = nullptr;
  if (auto* rt = go.getComponent<RectTransform>(); rt && takesTaps(go, image) && under(*rt, p)) {
    best.object = &go;  // later in draw order wins
    best.image = image;
  }
  for (size_t i = 0; i < go.childCount(); ++i) walk(*go.childObject(i), p, best);
}

}  // namespace

UiHit hitTest(Engine& engine, Vec2 point, Vec2 screen) {
  if (!(screen.x > 0 && screen.y > 0) || !std::isfinite(screen.x * screen.y)) return {};
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return {};
  engine.sharedValues<Canvas::Shared>().screenSize = screen;

  std::vector<Canvas*> canvases;
  for (Canvas* c : engine.findObjectsOfType<Canvas>())
    if (c->enabled() && c->isRootCanvas() && c->renderMode != RenderMode::WorldSpace) canvases.push_back(c);
  // Equal sort orders keep scene order, and the later one draws on top.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });

  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    const Canvas& canvas = **it;
    const Vec2 p = point * screen / canvas.scaleFactor(screen);
    UiHit hit;
    walk(canvas.gameObject(), p, hit);
    if (!hit) continue;
    for (Transform* t = &hit.object->transform(); t && !hit.button; t = t->parent()) {
      hit.button = t->gameObject().getComponent<Button>();
      if (t == &canvas.transform()) break;
    }
    return hit;
  }
  return {};
}

}  // namespace engine::ui
