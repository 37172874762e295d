#include "engine/ui/HitTest.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/camera/Camera.h"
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

// Where a line (origin, direction) given in the frame `toFrame` maps the rectangle into meets
// the rectangle's plane: the distance along the line, or a negative value when it misses.
// A ray (`ray`) only looks forwards; a line through the flat screen meets tilted rectangles
// on either side.
float meet(const RectTransform& rt, const Mat4& toFrame, Vec3 origin, Vec3 direction, bool ray) {
  const Mat4 inv = glm::inverse(toFrame);
  Vec4 o = inv * Vec4(origin, 1.f);
  const Vec4 d = inv * Vec4(direction, 0.f);
  float t = 0.f;
  if (std::abs(d.z) > 1e-9f) t = -o.z / d.z;
  else if (std::abs(o.z) > 1e-4f) return -1.f;  // seen edge-on
  if (ray && t < 0.f) return -1.f;  // behind the viewer
  o += d * t;
  if (!std::isfinite(o.x) || !std::isfinite(o.y)) return -1.f;  // scaled to nothing
  return rt.rect().contains({o.x, o.y}) ? std::abs(t) : -1.f;
}

// Depth first in draw order: the last element hit is the one on top.
template <class Meet>
void walk(GameObject& go, const Meet& meetOf, UiHit& best, float& distance) {
  if (!go.activeInHierarchy()) return;
  Image* image = nullptr;
  if (auto* rt = go.getComponent<RectTransform>(); rt && takesTaps(go, image)) {
    const float t = meetOf(*rt);
    if (t >= 0.f) {
      best.object = &go;
      best.image = image;
      distance = t;
    }
  }
  for (size_t i = 0; i < go.childCount(); ++i) walk(*go.childObject(i), meetOf, best, distance);
}

void findButton(UiHit& hit, const Canvas& canvas) {
  for (Transform* t = &hit.object->transform(); t && !hit.button; t = t->parent()) {
    hit.button = t->gameObject().getComponent<Button>();
    if (t == &canvas.transform()) break;
  }
}

}  // namespace

UiHit hitTest(Engine& engine, Vec2 point, Vec2 screen) {
  if (!(screen.x > 0 && screen.y > 0) || !std::isfinite(screen.x * screen.y)) return {};
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return {};
  engine.sharedValues<Canvas::Shared>().screenSize = screen;

  std::vector<Canvas*> canvases;
  for (Canvas* c : engine.findObjectsOfType<Canvas>())
    if (c->enabled() && c->isRootCanvas()) canvases.push_back(c);
  // Equal sort orders keep scene order, and the later one draws on top.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });

  // Screen-space canvases lie over the 3D view, so over every world-space canvas.
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    const Canvas& canvas = **it;
    if (canvas.renderMode == RenderMode::WorldSpace) continue;
    const Vec3 at(point * screen / canvas.scaleFactor(screen), 0.f);
    UiHit hit;
    float distance = 0.f;
    walk(canvas.gameObject(), [&](const RectTransform& rt) { return meet(rt, rt.toCanvas(), at, {0.f, 0.f, 1.f}, false); },
         hit, distance);
    if (!hit) continue;
    findButton(hit, canvas);
    return hit;
  }

  // World-space canvases through their camera: the highest sort order, then the nearest.
  UiHit best;
  const Canvas* bestCanvas = nullptr;
  float bestDistance = 0.f;
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    const Canvas& canvas = **it;
    if (canvas.renderMode != RenderMode::WorldSpace) continue;
    if (bestCanvas && canvas.sortingOrder < bestCanvas->sortingOrder) break;
    const Camera* camera = canvas.worldCamera ? canvas.worldCamera.get() : Camera::main(engine);
    if (!camera || !camera->isActiveAndEnabled()) continue;
    const Ray ray = camera->viewportPointToRay(point);
    UiHit hit;
    float distance = 0.f;
    walk(canvas.gameObject(), [&](const RectTransform& rt) { return meet(rt, rt.toWorld(), ray.origin, ray.direction, true); },
         hit, distance);
    if (hit && (!bestCanvas || distance < bestDistance)) {
      best = hit;
      bestCanvas = &canvas;
      bestDistance = distance;
    }
  }
  if (best) findButton(best, *bestCanvas);
  return best;
}

}  // namespace engine::ui
