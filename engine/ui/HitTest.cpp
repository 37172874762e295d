#include "engine/ui/HitTest.h"

#include <cmath>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DrawOrder.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TapTargets.h"

namespace engine::ui {

namespace {

// Where a line (origin, direction) given in the frame `toFrame` maps the rectangle into meets
// the rectangle's plane: the distance along the line, or a negative value when it misses.
// A ray (`ray`) only looks forwards; a line through the flat screen meets tilted rectangles
// on either side.
float meet(const Rect& rect, const Mat4& toFrame, Vec3 origin, Vec3 direction, bool ray) {
  const Mat4 inv = glm::inverse(toFrame);
  Vec4 o = inv * Vec4(origin, 1.f);
  const Vec4 d = inv * Vec4(direction, 0.f);
  float t = 0.f;
  if (std::abs(d.z) > 1e-9f) t = -o.z / d.z;
  else if (std::abs(o.z) > 1e-4f) return -1.f;  // seen edge-on
  if (ray && t < 0.f) return -1.f;  // behind the viewer
  o += d * t;
  if (!std::isfinite(o.x) || !std::isfinite(o.y)) return -1.f;  // scaled to nothing
  return rect.contains({o.x, o.y}) ? std::abs(t) : -1.f;
}

// A listed target that may take the tap: its rectangle and its root canvas.
bool usable(Component& c, RectTransform*& rt, Canvas*& canvas) {
  if (auto* image = dynamic_cast<Image*>(&c); image && !image->raycastTarget) return false;
  if (!c.isActiveAndEnabled()) return false;
  rt = c.getComponent<RectTransform>();
  canvas = rt ? rt->rootCanvas() : nullptr;
  return canvas && canvas->enabled();
}

// `a` on canvas `ca` draws over `b` on canvas `cb`: the higher sort order, then the later in
// the scene (equal sort orders keep scene order, and the later canvas draws on top).
bool above(const GameObject& a, const Canvas& ca, const GameObject& b, const Canvas& cb) {
  if (&ca != &cb) {
    if (ca.sortingOrder != cb.sortingOrder) return ca.sortingOrder > cb.sortingOrder;
    return compareSceneOrder(ca.gameObject(), cb.gameObject()) > 0;
  }
  return compareSceneOrder(a, b) > 0;
}

Image* raycastImage(const GameObject& go) {
  for (auto& c : go.components())
    if (auto* i = dynamic_cast<Image*>(c.get()); i && i->enabled() && i->raycastTarget) return i;
  return nullptr;
}

UiHit finish(GameObject& object, const Canvas& canvas) {
  UiHit hit;
  hit.object = &object;
  hit.image = raycastImage(object);
  for (Transform* t = &object.transform(); t && !hit.button; t = t->parent()) {
    hit.button = t->gameObject().getComponent<Button>();
    if (t == &canvas.transform()) break;
  }
  return hit;
}

// The top target of each world-space canvas under the point, kept between calls so that a
// drag allocates nothing.
struct WorldHits {
  struct Entry {
    const Canvas* canvas;
    GameObject* object;
    float distance;
  };
  std::vector<Entry> entries;
  WorldHits() { entries.reserve(8); }
};

}  // namespace

UiHit hitTest(Engine& engine, Vec2 point, Vec2 screen) {
  if (!(screen.x > 0 && screen.y > 0) || !std::isfinite(screen.x * screen.y)) return {};
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return {};
  const TapTargets& targets = engine.sharedValues<TapTargets>();

  // Screen-space canvases lie over the 3D view, so over every world-space canvas.
  GameObject* top = nullptr;
  const Canvas* topCanvas = nullptr;
  bool anyWorld = false;
  for (size_t i = 0; i < targets.size(); ++i) {
    RectTransform* rt = nullptr;
    Canvas* canvas = nullptr;
    if (!usable(targets[i], rt, canvas)) continue;
    if (canvas->renderMode == RenderMode::WorldSpace) {
      anyWorld = true;
      continue;
    }
    GameObject& go = rt->gameObject();
    if (top && (&go == top || !above(go, *canvas, *top, *topCanvas))) continue;
    const Vec3 at(point * screen / canvas->scaleFactor(screen), 0.f);
    if (meet(rt->rect(screen), rt->toCanvas(screen), at, {0.f, 0.f, 1.f}, false) < 0.f) continue;
    top = &go;
    topCanvas = canvas;
  }
  if (top) return finish(*top, *topCanvas);
  if (!anyWorld) return {};

  // World-space canvases through their camera: the highest sort order, then the nearest.
  std::vector<WorldHits::Entry>& hits = engine.sharedValues<WorldHits>().entries;
  hits.clear();
  for (size_t i = 0; i < targets.size(); ++i) {
    RectTransform* rt = nullptr;
    Canvas* canvas = nullptr;
    if (!usable(targets[i], rt, canvas) || canvas->renderMode != RenderMode::WorldSpace) continue;
    const Camera* camera = canvas->worldCamera ? canvas->worldCamera.get() : Camera::main(engine);
    if (!camera || !camera->isActiveAndEnabled()) continue;
    WorldHits::Entry* entry = nullptr;
    for (WorldHits::Entry& e : hits)
      if (e.canvas == canvas) entry = &e;
    GameObject& go = rt->gameObject();
    if (entry && (&go == entry->object || compareSceneOrder(go, *entry->object) < 0)) continue;
    const Ray ray = camera->viewportPointToRay(point);
    const float t = meet(rt->rect(screen), rt->toWorld(screen), ray.origin, ray.direction, true);
    if (t < 0.f) continue;
    if (entry) *entry = {canvas, &go, t};
    else hits.push_back({canvas, &go, t});
  }
  const WorldHits::Entry* best = nullptr;
  for (const WorldHits::Entry& e : hits) {
    if (best && e.canvas->sortingOrder != best->canvas->sortingOrder) {
      if (e.canvas->sortingOrder > best->canvas->sortingOrder) best = &e;
      continue;
    }
    // Equally near: the later canvas in the scene, as it draws last.
    if (!best || e.distance < best->distance ||
        (e.distance == best->distance && compareSceneOrder(e.canvas->gameObject(), best->canvas->gameObject()) > 0))
      best = &e;
  }
  if (!best) return {};
  const UiHit hit = finish(*best->object, *best->canvas);
  hits.clear();  // nothing of the scene is held between calls
  return hit;
}

}  // namespace engine::ui
