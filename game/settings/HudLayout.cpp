/*
 * Places, scales and fades the on-screen controls from the scene's own placement plus the player's
 * changes. awake records that placement and read adds the stored values; apply then runs place on
 * each control when the component is enabled, when the screen size changes and after a change to
 * the whole layout. place rebuilds a control from the recorded values instead of adjusting what is
 * there, so it can run any number of times without drift. Centres are kept right-handed in memory
 * and in the store, and are mirrored only on the way in from the player and on the way out to the
 * screen.
 */
#include "game/settings/HudLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/input/TouchControl.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/ProgressKeys.h"

namespace game {

KRV_REGISTER(HudLayout, engine::Component)

void HudLayout::reflect(engine::TypeBuilder<HudLayout>& t) {
  t.field("editor", &HudLayout::editor).op("ToggleLeftHanded", &HudLayout::ToggleLeftHanded).op("ResetLayout", &HudLayout::ResetLayout);
}

namespace {
namespace keys = krv::flow;
constexpr int kPerMille = 1000;
constexpr int kNoNumber = INT_MIN;
}  // namespace

void HudLayout::awake() {
  controls_.clear();
  // Only direct children with both a rectangle and a touch control count. Their values must be
  // recorded before place first writes to them, since these are what a reset returns to.
  for (engine::Transform* child : transform().children()) {
    engine::GameObject& go = child->gameObject();
    auto* rt = go.getComponent<engine::ui::RectTransform>();
    if (!rt || !go.getComponent<engine::TouchControl>()) continue;
    Control c;
    c.name = go.name();
    c.rect = rt;
    c.anchorMin = rt->anchorMin;
    c.anchorMax = rt->anchorMax;
    c.pivot = rt->pivot;
    c.position = rt->anchoredPosition;
    c.sizeDelta = rt->sizeDelta;
    // The control's own picture and its parts' (the stick's knob).
    if (auto* img = go.getComponent<engine::ui::Image>()) c.looks.push_back({img, img->color.w});
    for (engine::Transform* part : child->children())
      if (auto* img = part->gameObject().getComponent<engine::ui::Image>()) c.looks.push_back({img, img->color.w});
    controls_.push_back(std::move(c));
  }
  read();
}

void HudLayout::onEnable() { apply(); }

void HudLayout::update() {
  if (engine::ui::Canvas::shared(engine()).screenSize != laidOutFor_) apply();
}

int HudLayout::readInt(const std::string& key, int min, int max, int fallback) {
  engine::Store& store = engine().store();
  // A missing key is the normal case and is not logged; only a value that is there but unusable
  // is.
  if (!store.hasKey(key)) return fallback;
  // INT_MIN lies below the ranges passed by read, so a value that is not a number fails the range
  // test and gets its own wording in the log.
  const int v = store.getInt(key, kNoNumber);
  if (v >= min && v <= max) return v;
  engine().log().write("hud layout: " + key + (v == kNoNumber ? " holds no number" : " holds " + std::to_string(v)) +
                       "; using the default");
  return fallback;
}

void HudLayout::read() {
  opacity_ = readInt(keys::kHudOpacity, kMinOpacity, kMaxOpacity, 100);
  leftHanded_ = readInt(keys::kHudLeftHanded, 0, 1, 0) == 1;
  for (Control& c : controls_) {
    const std::string xKey = keys::hudKey(c.name, "X"), yKey = keys::hudKey(c.name, "Y");
    const int x = readInt(xKey, -1, kPerMille, -1), y = readInt(yKey, -1, kPerMille, -1);
    // A centre needs both halves; one alone is as odd as none.
    c.moved = x >= 0 && y >= 0;
    // A stored 250 and 800 become (0.25, 0.8).
    if (c.moved) c.centre = engine::Vec2(x, y) / static_cast<float>(kPerMille);
    c.size = readInt(keys::hudKey(c.name, "Size"), kMinSize, kMaxSize, 100);
  }
}

const HudLayout::Control* HudLayout::find(const std::string& name) const {
  for (const Control& c : controls_)
    if (c.name == name) return &c;
  return nullptr;
}

// Shares the lookup with find. Dropping const is valid because controls_ is not const and this
// method can only be called on a non-const layout.
HudLayout::Control* HudLayout::findMutable(const std::string& name) { return const_cast<Control*>(find(name)); }

void HudLayout::save(const Control& c) {
  engine::Store& store = engine().store();
  if (c.moved) {
    // A centre of 0.3337 is stored as 334, so a position read back is within half a thousandth of
    // the one shown.
    store.setInt(keys::hudKey(c.name, "X"), static_cast<int>(std::lround(c.centre.x * kPerMille)));
    store.setInt(keys::hudKey(c.name, "Y"), static_cast<int>(std::lround(c.centre.y * kPerMille)));
  } else {
    store.setInt(keys::hudKey(c.name, "X"), -1);  // read back as "where the scene puts it"
    store.setInt(keys::hudKey(c.name, "Y"), -1);
  }
  store.setInt(keys::hudKey(c.name, "Size"), c.size);
}

void HudLayout::moveTo(const std::string& name, engine::Vec2 centre, bool persist) {
  Control* c = findMutable(name);
  // Clamping would not repair a NaN, and one let through would reach the rectangle and the store.
  if (!c || !std::isfinite(centre.x) || !std::isfinite(centre.y)) return;
  centre = glm::clamp(centre, engine::Vec2(0.f), engine::Vec2(1.f));
  // Back to the right-handed form: with the left-handed layout, 0.8 as the player sees it is kept
  // as 0.2, and place turns it round again.
  if (leftHanded_) centre.x = 1.f - centre.x;
  c->moved = true;
  c->centre = centre;
  place(*c, engine::ui::Canvas::shared(engine()).screenSize);
  if (persist) save(*c);
}

void HudLayout::setSize(const std::string& name, int percent, bool persist) {
  Control* c = findMutable(name);
  if (!c) return;
  // Keeps the size asked for, even if place has to draw the control smaller to fit this screen; a
  // larger screen then gets the full size.
  c->size = std::clamp(percent, kMinSize, kMaxSize);
  place(*c, engine::ui::Canvas::shared(engine()).screenSize);
  if (persist) save(*c);
}

void HudLayout::setOpacity(int percent, bool persist) {
  opacity_ = std::clamp(percent, kMinOpacity, kMaxOpacity);
  if (persist) engine().store().setInt(keys::kHudOpacity, opacity_);
  apply();
}

void HudLayout::setLeftHanded(bool on) {
  leftHanded_ = on;
  engine().store().setInt(keys::kHudLeftHanded, on ? 1 : 0);
  apply();
}

void HudLayout::resetLayout() {
  for (Control& c : controls_) {
    // The old centre may stay in memory: with moved false, place ignores it and save writes -1 for
    // both halves.
    c.moved = false;
    c.size = 100;
    save(c);
  }
  opacity_ = 100;
  leftHanded_ = false;
  engine().store().setInt(keys::kHudOpacity, opacity_);
  engine().store().setInt(keys::kHudLeftHanded, 0);
  apply();
}

void HudLayout::apply() {
  const engine::Vec2 screen = engine::ui::Canvas::shared(engine()).screenSize;
  // Noted so that update lays out again only when the screen size differs from this one.
  laidOutFor_ = screen;
  for (Control& c : controls_) place(c, screen);
}

void HudLayout::place(Control& c, engine::Vec2 screen) {
  engine::ui::RectTransform* rt = c.rect.get();
  engine::ui::RectTransform* area = rt ? rt->parentRect() : nullptr;
  if (!rt || !area) return;
  rt->anchorMin = c.anchorMin;
  rt->anchorMax = c.anchorMax;
  rt->pivot = c.pivot;
  rt->anchoredPosition = c.position;
  rt->sizeDelta = c.sizeDelta;
  if (leftHanded_) {
    // The two anchors trade places as they are mirrored, which keeps the minimum on the left:
    // 0.8..1.0 becomes 0.0..0.2. A pivot of 1 becomes 0 and an offset of -40 becomes 40.
    rt->anchorMin.x = 1.f - c.anchorMax.x;
    rt->anchorMax.x = 1.f - c.anchorMin.x;
    rt->pivot.x = 1.f - c.pivot.x;
    rt->anchoredPosition.x = -c.position.x;
  }
  const engine::Vec2 areaSize = glm::abs(area->rect(screen).size());
  if (c.moved) {
    // Anchored at its centre, so it keeps its place of the screen at any shape; a stretched
    // control (the look area) keeps the size it has on this screen.
    engine::Vec2 centre = c.centre;
    if (leftHanded_) centre.x = 1.f - centre.x;
    // The size must be taken before the anchors collapse to a point. From then on sizeDelta alone
    // is the whole size, where for a stretched control it was only the difference from the
    // anchors' span.
    rt->sizeDelta = glm::abs(rt->rect(screen).size());
    rt->anchorMin = rt->anchorMax = centre;
    rt->pivot = engine::Vec2(0.5f);
    rt->anchoredPosition = engine::Vec2(0.f);
  }

  // As big as the player asked, but never bigger than the screen.
  const engine::ui::Rect own = rt->rect(screen);
  float scale = static_cast<float>(c.size) / 100.f;
  // The scale only ever shrinks here, so the second axis cannot undo the first. A control 300 by
  // 300 at 200 per cent in an area 1600 by 500 would be 600 high, so the scale drops from 2 to 500
  // / 300, about 1.67, on both axes.
  for (int axis = 0; axis < 2; ++axis)
    if (std::fabs(own.size()[axis]) * scale > areaSize[axis] && std::fabs(own.size()[axis]) > 0.f)
      scale = areaSize[axis] / std::fabs(own.size()[axis]);
  rt->transform().setLocalScale({scale, scale, 1.f});

  // Wholly on the screen: pushed in from an edge it crosses. `lo` is its lower-left corner in the
  // controls' rectangle.
  const engine::Vec2 pivotAt = (rt->anchorMin + (rt->anchorMax - rt->anchorMin) * rt->pivot) * areaSize + rt->anchoredPosition;
  // The scale acts about the pivot, so the distance from pivot to corner is scaled too. In an area
  // 1600 wide, a 200 wide control centred at 0.99 has its pivot at 1584 and its left edge at 1484;
  // its right edge at 1684 is 84 too far, so it is shifted by -84.
  const engine::Vec2 lo = pivotAt + own.min() * scale;
  const engine::Vec2 size = glm::abs(own.size()) * scale;
  for (int axis = 0; axis < 2; ++axis) {
    float shift = 0.f;
    if (lo[axis] < 0.f)
      shift = -lo[axis];
    else if (lo[axis] + size[axis] > areaSize[axis])
      shift = areaSize[axis] - (lo[axis] + size[axis]);
    // Only the drawn position is shifted; the kept centre stays as the player set it and is tried
    // afresh on the next screen size.
    rt->anchoredPosition[axis] += shift;
  }

  // The share applies to the alpha recorded in awake, not the current one, so repeated calls do
  // not fade the image further. An alpha of 0.6 at 200 per cent would be 1.2 and is held at 1.
  const float share = static_cast<float>(opacity_) / 100.f;
  for (auto& [image, alpha] : c.looks)
    if (engine::ui::Image* img = image.get()) img->color.w = std::clamp(alpha * share, 0.f, 1.f);
}

}  // namespace game
