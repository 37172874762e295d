/*
 * Tests the geometry of RectTransform and Canvas against numbers worked out by hand. A case writes
 * the layout fields and reads the result at once, with no frame run in between. The path goes from
 * the screen size through the canvas scale to the canvas size in units, then down the parents to
 * the rectangle, and out again as canvas or world corners. The fixture starts on a 1280×720
 * screen, and tests that need another shape change it midway.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/EngineFixture.h"

using engine::Vec2;
using engine::Vec3;
using engine::ui::Canvas;
using engine::ui::Rect;
using engine::ui::RectTransform;

namespace {

void expectRect(const Rect& r, float x, float y, float w, float h, const std::string& what) {
  EXPECT_NEAR(r.x, x, 1e-3f) << what;
  EXPECT_NEAR(r.y, y, 1e-3f) << what;
  EXPECT_NEAR(r.width, w, 1e-3f) << what;
  EXPECT_NEAR(r.height, h, 1e-3f) << what;
}

void expectPoint(const Vec3& p, float x, float y, const std::string& what) {
  EXPECT_NEAR(p.x, x, 1e-3f) << what;
  EXPECT_NEAR(p.y, y, 1e-3f) << what;
}

}  // namespace

class RectLayout : public krv::test::EngineFixture {
 protected:
  // A 1280×720 canvas on a 1280×720 screen: one canvas unit per pixel.
  RectLayout() {
    canvasGo = eng().createObject("Canvas");
    canvas = canvasGo->addComponent<Canvas>();
    screen({1280.f, 720.f});
  }
  // The screen size lives in values shared across the engine run, not on the canvas itself. It can
  // be changed at any point, and the next read uses it.
  void screen(Vec2 pixels) { eng().sharedValues<Canvas::Shared>().screenSize = pixels; }
  RectTransform* child(const char* name, engine::GameObject* parent = nullptr) {
    auto* go = eng().createObject(name, &(parent ? parent : canvasGo)->transform());
    return go->addComponent<RectTransform>();
  }

  engine::GameObject* canvasGo;
  Canvas* canvas;
};

TEST_F(RectLayout, AnchorsPivotAndOffsetsPlaceTheRectangleInItsParent) {
  struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    float x, y, w, h;  // expected rectangle in the canvas, from its lower-left corner
  };
  // In the first row the anchor at half of 1280×720 is (640, 360), the offset (10, 20) puts the
  // pivot at (650, 380), and half of the 100×50 size back from there gives (600, 355). Where the
  // anchors differ, sizeDelta is added to the span between them: 1280 - 20 = 1260 in the row with
  // insets, and the centred pivot splits the lost 20 into 10 on either side.
  const Case cases[] = {
      {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {10, 20}, {100, 50}, 600, 355, 100, 50},
      {"centred, pivot at its upper-left", {.5f, .5f}, {.5f, .5f}, {0, 1}, {0, 0}, {100, 100}, 640, 260, 100, 100},
      {"stretched over the parent", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, 0, 0, 1280, 720},
      {"stretched with insets", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -40}, 10, 20, 1260, 680},
      {"stretched, pivot lower-left, moved", {0, 0}, {1, 1}, {0, 0}, {5, 5}, {-10, -10}, 5, 5, 1270, 710},
      {"lower-left corner", {0, 0}, {0, 0}, {0, 0}, {20, 30}, {100, 40}, 20, 30, 100, 40},
      {"upper-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 80}, 1070, 630, 200, 80},
      {"bar along the top", {0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 100}, 0, 620, 1280, 100},
      {"right half, pivot centred", {.5f, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, 640, 0, 640, 720},
  };
  for (const Case& c : cases) {
    RectTransform* rt = child(c.name);
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->anchoredPosition = c.anchoredPosition;
    rt->sizeDelta = c.sizeDelta;
    expectRect(rt->rectInParent(), c.x, c.y, c.w, c.h, c.name);
    // rect() has its origin at the pivot, so the centred 100×50 case starts at (-50, -25).
    const Rect local = rt->rect();
    expectRect(local, -c.pivot.x * c.w, -c.pivot.y * c.h, c.w, c.h, std::string(c.name) + " (around its pivot)");
    const auto corners = rt->canvasCorners();
    expectPoint(corners[0], c.x, c.y, std::string(c.name) + " lower-left corner");
    expectPoint(corners[2], c.x + c.w, c.y + c.h, std::string(c.name) + " upper-right corner");
  }
}

TEST_F(RectLayout, NestedRectanglesLayOutInTheirParentNotTheCanvas) {
  RectTransform* panel = child("Panel");
  panel->stretch();
  panel->sizeDelta = {-100, -200};  // 1180×520 from (50, 100)
  RectTransform* badge = child("Badge", &panel->gameObject());
  // Anchor and pivot are both the lower-right corner: the left edge is 1180 - 40 = 1140 in the
  // panel, and the panel's origin (50, 100) makes that corner (1190, 100) on the canvas.
  badge->anchorMin = badge->anchorMax = {1, 0};
  badge->pivot = {1, 0};
  badge->sizeDelta = {40, 40};
  badge->anchoredPosition = {0, 0};
  // A plain object between two rectangles passes the parent's rectangle through.
  auto* group = eng().createObject("Group", &panel->transform());
  auto* inner = eng().createObject("Inner", &group->transform())->addComponent<RectTransform>();
  // The upper-right quarter of the panel: it begins half of 1180×520 in, at (590, 260), which is
  // (640, 360) on the canvas.
  inner->stretch({0.5f, 0.5f}, {1.f, 1.f});

  expectRect(badge->rectInParent(), 1140, 0, 40, 40, "badge in the panel");
  auto corners = badge->canvasCorners();
  expectPoint(corners[0], 1190, 100, "badge's lower-left on the canvas");
  expectPoint(corners[2], 1230, 140, "badge's upper-right on the canvas");
  EXPECT_EQ(inner->parentRect(), panel);
  corners = inner->canvasCorners();
  expectPoint(corners[0], 640, 360, "inner's lower-left on the canvas");
  expectPoint(corners[2], 1230, 620, "inner's upper-right on the canvas");
}

TEST_F(RectLayout, ScaleAndRotationComeFromTheTransformAroundThePivot) {
  RectTransform* rt = child("Icon");
  rt->sizeDelta = {100, 50};
  rt->pivot = {0, 0};
  rt->anchoredPosition = {100, 100};
  rt->transform().setLocalScale({2, 3, 1});
  // The pivot is 100 right of and 100 above the canvas centre, at (740, 460). Scale stretches the
  // size away from it: 100 × 2 and 50 × 3 put the far corner at (940, 610).
  auto corners = rt->canvasCorners();
  expectPoint(corners[0], 740, 460, "scaled: the pivot stays");
  expectPoint(corners[2], 940, 610, "scaled: the far corner moves");

  rt->transform().setLocalScale({1, 1, 1});
  rt->transform().setLocalEulerAngles({0, 0, 180});
  corners = rt->canvasCorners();
  expectPoint(corners[0], 740, 460, "half turn: the pivot stays");
  expectPoint(corners[2], 640, 410, "half turn: the far corner goes through the pivot");
}

TEST_F(RectLayout, MatchHeightKeepsTheReferenceHeightOnEveryScreen) {
  struct Case {
    const char* name;
    Vec2 screen;
    float match;
    float scale, width, height;  // expected pixels per unit and canvas size in units
  };
  // The scale blends the width and height ratios to the 1280×720 reference. The tablet gives 1080
  // / 720 = 1.5 by height and 1440 / 1280 = 1.125 by width; the screen divided by the scale is the
  // size in units. Halfway is the geometric mean, so ratios 2 and 1 give √2 and not 1.5. A screen
  // with a side that is not positive falls back to scale 1 and the reference size.
  const Case cases[] = {
      {"reference screen", {1280, 720}, 1, 1, 1280, 720},
      {"twice the pixels", {2560, 1440}, 1, 2, 1280, 720},
      {"wider screen, same height", {1920, 720}, 1, 1, 1920, 720},
      {"4:3 tablet", {1440, 1080}, 1, 1.5f, 960, 720},
      {"4:3 tablet, matched to the width", {1440, 1080}, 0, 1.125f, 1280, 960},
      {"halfway between width and height", {2560, 720}, 0.5f, std::sqrt(2.f), 2560 / std::sqrt(2.f), 720 / std::sqrt(2.f)},
      {"no screen yet: reference size", {0, 0}, 1, 1, 1280, 720},
      {"negative size: reference size", {-5, 300}, 1, 1, 1280, 720},
  };
  for (const Case& c : cases) {
    screen(c.screen);
    canvas->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f) << c.name;
    EXPECT_NEAR(canvas->size().x, c.width, 1e-2f) << c.name;
    EXPECT_NEAR(canvas->size().y, c.height, 1e-2f) << c.name;
  }
}

TEST_F(RectLayout, StretchedRectanglesFollowTheScreenShape) {
  RectTransform* bar = child("Bar");
  bar->stretch({0, 1}, {1, 1});
  bar->pivot = {0.5f, 1};
  bar->sizeDelta = {0, 100};
  screen({2400, 1080});  // 20:9 phone: 1600×720 units, 1.5 px per unit
  expectRect(bar->rectInParent(), 0, 620, 1600, 100, "bar on a 20:9 screen");
  // World corners of this canvas are in pixels: the bar's 100 units of height become 150, so its
  // lower edge is at 1080 - 150 = 930.
  const auto px = bar->worldCorners();
  expectPoint(px[0], 0, 930, "bar's lower-left in pixels");
  expectPoint(px[2], 2400, 1080, "bar's upper-right in pixels");
}

TEST_F(RectLayout, BadCanvasValuesGiveFiniteRectangles) {
  RectTransform* rt = child("Any");
  rt->stretch();
  const struct {
    const char* name;
    Vec2 reference;
    float match;
  } cases[] = {{"zero reference", {0, 0}, 1}, {"negative reference", {-1280, 720}, 1}, {"NaN match", {1280, 720}, NAN}};
  for (const auto& c : cases) {
    canvas->referenceResolution = c.reference;
    canvas->matchWidthOrHeight = c.match;
    const Rect r = rt->rectInParent();
    // The rows ask only for a finite size above zero and leave the fallback size itself open.
    EXPECT_TRUE(std::isfinite(r.width) && std::isfinite(r.height) && r.width > 0 && r.height > 0) << c.name;
  }
}

TEST_F(RectLayout, WorldSpaceCanvasIsPlacedByItsTransform) {
  canvas->renderMode = engine::ui::RenderMode::WorldSpace;
  auto* own = canvasGo->addComponent<RectTransform>();
  // In world space the canvas takes its size from its own rectangle and not from the screen:
  // 200×100 units at 0.01 make 2×1 world units, centred on (10, 2), so the corners are (9, 1.5)
  // and (11, 2.5).
  own->sizeDelta = {200, 100};
  canvasGo->transform().setLocalPosition({10, 2, 5});
  canvasGo->transform().setLocalScale({0.01f, 0.01f, 0.01f});  // one unit a centimetre
  RectTransform* rt = child("Label");
  rt->stretch();
  const auto w = rt->worldCorners();
  EXPECT_NEAR(w[0].x, 9.f, 1e-4f);
  EXPECT_NEAR(w[0].y, 1.5f, 1e-4f);
  EXPECT_NEAR(w[2].x, 11.f, 1e-4f);
  EXPECT_NEAR(w[2].y, 2.5f, 1e-4f);
  EXPECT_NEAR(w[2].z, 5.f, 1e-4f);
}

TEST_F(RectLayout, SetSizeWithCurrentAnchorsKeepsTheAnchors) {
  RectTransform* rt = child("Half");
  rt->stretch({0, 0}, {0.5f, 1});
  // Axis 0 is the width. The anchors span half of 1280, which is 640, so reaching 500 needs a
  // sizeDelta of 500 - 640 = -140.
  rt->setSizeWithCurrentAnchors(0, 500);
  EXPECT_NEAR(rt->rect().width, 500, 1e-3f);
  EXPECT_NEAR(rt->sizeDelta.x, -140, 1e-3f);
  EXPECT_EQ(rt->anchorMax, (Vec2{0.5f, 1}));
}
