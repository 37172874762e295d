/*
 * Works out a UI rectangle from its anchors, pivot and sizeDelta against a parent frame, and
 * builds the matrices that carry it to canvas and world space. No result is cached: a query climbs
 * to its parent frame and recurses from there until a root canvas, or no frame at all, ends it.
 * Rectangles are expressed around their own pivot, so the pivot is the origin of each local frame.
 * Overloads without a screen use the run's screen size.
 */
#include "engine/ui/RectTransform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

KRV_REGISTER(RectTransform, engine::Component)

void RectTransform::reflect(TypeBuilder<RectTransform>& t) {
  t.field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("pivot", &RectTransform::pivot)
      .field("anchoredPosition", &RectTransform::anchoredPosition)
      .field("sizeDelta", &RectTransform::sizeDelta);
}

namespace {

// What a rectangle is laid out in: the nearest ancestor rectangle, or a root Canvas that
// has no RectTransform of its own, or nothing (a zero rectangle at the origin).
struct Frame {
  const RectTransform* rect = nullptr;
  const Canvas* canvas = nullptr;
};

Frame parentFrame(const GameObject& go) {
  // Objects with neither component are passed over, and their Transforms do not enter the layout.
  for (Transform* t = go.transform().parent(); t; t = t->parent()) {
    GameObject& o = t->gameObject();
    // Tested before the canvas: on an object with both, the rectangle is the frame, and its own
    // rect() defers to the root canvas.
    if (auto* rt = o.getComponent<RectTransform>()) return {rt, nullptr};
    if (auto* c = o.getComponent<Canvas>(); c && c->isRootCanvas()) return {nullptr, c};
  }
  return {};
}

Rect frameRect(const Frame& f, Vec2 screen) {
  if (f.rect) return f.rect->rect(screen);
  if (f.canvas) return f.canvas->rect(screen);
  return {};
}

Mat4 frameToCanvas(const Frame& f, Vec2 screen) {
  if (f.rect) return f.rect->toCanvas(screen);
  if (f.canvas) return RectTransform::canvasFrame(f.canvas->rect(screen));
  return Mat4(1.f);
}

// A nested canvas gives null here, so its rectangle is laid out by its anchors like any other.
const Canvas* ownRootCanvas(const RectTransform& rt) {
  auto* c = rt.getComponent<Canvas>();
  return c && c->isRootCanvas() ? c : nullptr;
}

}  // namespace

RectTransform* RectTransform::parentRect() const { return const_cast<RectTransform*>(parentFrame(gameObject()).rect); }

Canvas* RectTransform::rootCanvas() const {
  Canvas* top = nullptr;
  // The climb does not stop at the first canvas, so the outermost one wins.
  for (Transform* t = &transform(); t; t = t->parent())
    if (auto* c = t->gameObject().getComponent<Canvas>()) top = c;
  return top;
}

Vec2 RectTransform::runScreen() const { return engine().sharedValues<Canvas::Shared>().screenSize; }

Rect RectTransform::rect() const { return rect(runScreen()); }

Rect RectTransform::rect(Vec2 screen) const {
  if (const Canvas* c = ownRootCanvas(*this)) return c->rect(screen);
  return rectIn(frameRect(parentFrame(gameObject()), screen));
}

Rect RectTransform::rectIn(const Rect& p) const {
  // Stretched over a 1280x720 parent with sizeDelta (-40, -20), the size is 1240x700; a pivot of
  // (0.5, 0.5) then puts the lower-left corner at (-620, -350).
  const Vec2 size = (anchorMax - anchorMin) * p.size() + sizeDelta;
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

// Moves the origin from the canvas pivot to its lower-left corner: with r at (-640, -360), the
// pivot lands on (640, 360).
Mat4 RectTransform::canvasFrame(const Rect& r) { return glm::translate(Mat4(1.f), Vec3(-r.x, -r.y, 0.f)); }

Vec2 RectTransform::pivotInParent() const { return pivotInParent(runScreen()); }

Vec2 RectTransform::pivotInParent(Vec2 screen) const {
  if (ownRootCanvas(*this)) return {0.f, 0.f};
  return pivotIn(frameRect(parentFrame(gameObject()), screen));
}

Vec2 RectTransform::pivotIn(const Rect& p) const {
  const Vec2 origin{p.x, p.y};
  const Vec2 aMin = origin + anchorMin * p.size();
  const Vec2 aMax = origin + anchorMax * p.size();
  // With a parent rectangle of 1280x720 at (-640, -360), both anchors at (1, 1) and
  // anchoredPosition (-20, -10), this gives (620, 350). The pivot matters here only when the
  // anchors differ.
  return aMin + (aMax - aMin) * pivot + anchoredPosition;
}

Rect RectTransform::rectInParent() const {
  const Vec2 screen = runScreen();
  const Rect own = rect(screen);
  if (ownRootCanvas(*this)) return {0.f, 0.f, own.width, own.height};
  const Rect p = frameRect(parentFrame(gameObject()), screen);
  const Vec2 at = pivotInParent(screen);
  // Subtracting the parent's corner makes the result relative to its lower-left corner. Rotation
  // and scale are not applied.
  return {at.x + own.x - p.x, at.y + own.y - p.y, own.width, own.height};
}

Mat4 RectTransform::localMatrixIn(const Rect& parent) const {
  const Transform& t = transform();
  // Scale comes first, then rotation, both about the pivot, and the move into the parent last. The
  // Transform's own position is not read; the anchors replace it.
  return glm::translate(Mat4(1.f), Vec3(pivotIn(parent), 0.f)) * glm::mat4_cast(t.localRotation()) *
         glm::scale(Mat4(1.f), t.localScale());
}

Mat4 RectTransform::toCanvas() const { return toCanvas(runScreen()); }

Mat4 RectTransform::toCanvas(Vec2 screen) const {
  // The root canvas's own Transform places the canvas in the world; inside it the frame is flat.
  if (const Canvas* c = ownRootCanvas(*this)) return canvasFrame(c->rect(screen));
  const Frame f = parentFrame(gameObject());
  return frameToCanvas(f, screen) * localMatrixIn(frameRect(f, screen));
}

std::array<Vec3, 4> RectTransform::canvasCorners() const {
  const Vec2 screen = runScreen();
  const Rect r = rect(screen);
  const Mat4 m = toCanvas(screen);
  // For positive sizes the order is lower-left, upper-left, upper-right, lower-right.
  const Vec2 c[4] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
  std::array<Vec3, 4> out;
  for (int i = 0; i < 4; ++i) out[i] = Vec3(m * Vec4(c[i], 0.f, 1.f));
  return out;
}

Mat4 RectTransform::toWorld() const { return toWorld(runScreen()); }

Mat4 RectTransform::toWorld(Vec2 screen) const {
  const Canvas* canvas = rootCanvas();
  if (!canvas) return toCanvas(screen);
  if (canvas->renderMode == RenderMode::WorldSpace) {
    const Rect r = canvas->rect(screen);
    // toCanvas measures from the canvas's lower-left corner, while its Transform sits at the
    // pivot; the shift by r.x and r.y joins the two.
    return canvas->transform().localToWorld() * glm::translate(Mat4(1.f), Vec3(r.x, r.y, 0.f)) * toCanvas(screen);
  }
  const float s = canvas->scaleFactor(screen);
  // Flat on the screen: depth is dropped.
  return glm::scale(Mat4(1.f), Vec3(s, s, 0.f)) * toCanvas(screen);
}

std::array<Vec3, 4> RectTransform::worldCorners() const {
  const Vec2 screen = runScreen();
  const Rect r = rect(screen);
  const Mat4 m = toWorld(screen);
  const Vec2 c[4] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
  std::array<Vec3, 4> out;
  for (int i = 0; i < 4; ++i) out[i] = Vec3(m * Vec4(c[i], 0.f, 1.f));
  return out;
}

void RectTransform::stretch(Vec2 min, Vec2 max) {
  anchorMin = min;
  anchorMax = max;
  // With no offset left, the anchors alone give the rectangle: (0, 0) to (1, 1) fills the parent.
  anchoredPosition = {0.f, 0.f};
  sizeDelta = {0.f, 0.f};
}

void RectTransform::setSizeWithCurrentAnchors(int axis, float size) {
  if (axis != 0 && axis != 1) return;
  const Rect p = frameRect(parentFrame(gameObject()), runScreen());
  // The inverse of rectIn on one axis: in a parent 1280 wide, anchors 0 to 0.5 span 640, so a size
  // of 500 stores a sizeDelta of -140.
  const float span = (anchorMax[axis] - anchorMin[axis]) * p.size()[axis];
  sizeDelta[axis] = size - span;
}

}  // namespace engine::ui
