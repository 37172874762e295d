// The UI on the test display: images where their rectangles say on several screen shapes,
// fills, texts inside their boxes, button looks, mini-map blips, touch controls without
// pictures, world-space canvases behind the 3D view's depth, the message strip, and a steady
// frame that allocates nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/input/TouchButton.h"
#include "engine/input/TouchJoystick.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "host/window/UiRenderer.h"
#include "kit/minimap/MiniMap.h"
#include "kit/minimap/MiniMapMarker.h"
#include "tests/host/window/TestDisplay.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineFixture.h"

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
using engine::ui::Canvas;
using engine::ui::FillMethod;
using engine::ui::Image;
using engine::ui::RectTransform;
using engine::ui::Text;
using engine::ui::TextAnchor;
using host::window::UiRenderer;


namespace {

// Channels are plain ints so that near() can subtract two of them and get a negative difference
// instead of a wrapped one.
struct Rgba {
  int r, g, b, a;
};

// Tests change the scene, call draw(), then probe the result. at() and inkBox() read the copy in
// pixels_, not the live framebuffer, so a change shows up in them after the next draw().
class UiRendererTest : public krv::test::EngineFixture {
 protected:
  void SetUp() override {
    // Without a display the macro returns from SetUp here, leaving both unique_ptrs null and the
    // canvas pointers unset; GoogleTest then does not run the test body.
    KRV_NEED_DISPLAY();
    // The GL context has to be current before the texture cache and the renderer that work on it
    // are built.
    resize(640, 360);
    textures_ = std::make_unique<host::window::gl::TextureCache>();
    ui_ = std::make_unique<UiRenderer>(*textures_);
    canvasGo_ = eng().createObject("Canvas");
    canvasGo_->addComponent<RectTransform>();
    canvas_ = canvasGo_->addComponent<Canvas>();
  }
  void TearDown() override {
    // The renderer was built on the texture cache, so it goes first. After a skipped SetUp both
    // pointers are null and the resets do nothing.
    ui_.reset();
    textures_.reset();
  }

  // Sets the size that draw(), at() and inkBox() share with the framebuffer, so changing one
  // without the other would misread pixels. The ASSERT leaves resize() itself, not the calling
  // test, and it is the reason the function returns void.
  void resize(int w, int h) {
    w_ = w;
    h_ = h;
    ASSERT_NE(krvtest::glContext(w, h), nullptr);
  }

  // Positions and sizes are canvas units, not pixels. The position runs from the anchor point in
  // the parent to the element's own pivot: anchor {1, 1}, pivot {1, 1} and position {-20, -20} put
  // the upper-right corner 20 units in from the parent's. A null parent means the fixture's
  // canvas.
  RectTransform* element(const std::string& name, Vec2 anchor, Vec2 pivot, Vec2 position, Vec2 size,
                         GameObject* parent = nullptr) {
    GameObject* go = eng().createObject(name, &(parent ? parent : canvasGo_)->transform());
    auto* rt = go->addComponent<RectTransform>();
    // With both anchors on one point the rectangle does not stretch with its parent, so sizeDelta
    // is its full size.
    rt->anchorMin = rt->anchorMax = anchor;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
  }
  // Anchor and pivot are both the middle, so on the default 640×360 screen a child of the main
  // canvas has its centre at pixel (320 + x/2, 180 + y/2): position {100, 0} lands on (370, 180).
  Image* image(const std::string& name, Vec2 position, Vec2 size, Vec4 colour, GameObject* parent = nullptr) {
    RectTransform* rt = element(name, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size, parent);
    auto* img = rt->gameObject().addComponent<Image>();
    img->color = colour;
    return img;
  }

  /// Clears to black and draws the screen UI; then reads it back.
  void draw(Vec4 clear = {0.f, 0.f, 0.f, 1.f}) {
    // The clear values are set again on every call, because the context is shared and a test may
    // have left others behind. glClear also obeys the scissor box and write masks, so state
    // leaking out of an earlier pass can show as leftovers.
    glClearColor(clear.x, clear.y, clear.z, clear.w);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ui_->drawScreen(eng(), {static_cast<float>(w_), static_cast<float>(h_)});
    pixels_ = krvtest::readPixels(w_, h_);
    // Checked after the read-back, so that an error raised by the clear, the drawing or the
    // reading fails this draw and is not blamed on a later one.
    EXPECT_EQ(host::window::gl::takeErrors(), "");
  }
  /// The pixel at (x, y) from the lower-left corner.
  Rgba at(int x, int y) const {
    // Rows are stored from the top while y counts from the bottom, hence the flip: on 640×360, (0,
    // 359) is byte 0 and (320, 180) is (179 × 640 + 320) × 4 = 459520. Nothing checks the range; x
    // equal to the width would read the start of the next row down.
    const size_t i = (static_cast<size_t>(h_ - 1 - y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4;
    // The step through uint8_t matters where char is signed: a full channel, 0xFF, would otherwise
    // come out as -1 instead of 255.
    auto c = [&](size_t k) { return static_cast<int>(static_cast<uint8_t>(pixels_[i + k])); };
    return {c(0), c(1), c(2), c(3)};
  }
  // Compares red, green and blue one by one, with the tolerance itself still passing; alpha is
  // ignored. The default of 3 absorbs rounding, such as half intensity landing on 127 or 128.
  static bool near(Rgba p, Rgba want, int tolerance = 3) {
    return std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance && std::abs(p.b - want.b) <= tolerance;
  }
  /// The smallest box (x0, y0 inclusive, x1, y1 exclusive) holding every pixel that is not `background`.
  struct Box {
    // With exclusive upper ends, x1 - x0 is the width in pixels: a lone pixel at (5, 7) gives 5,
    // 7, 6, 8, a box of 1×1.
    int x0, y0, x1, y1;
    bool empty() const { return x1 <= x0; }
  };
  Box inkBox(Rgba background, int tolerance = 8) const {
    // Starts inside out, so the first differing pixel sets all four sides. If none differs, x1
    // stays 0 and x0 stays at the width, which is what empty() recognises.
    Box b{w_, h_, 0, 0};
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (!near(at(x, y), background, tolerance)) {
          b.x0 = std::min(b.x0, x);
          b.y0 = std::min(b.y0, y);
          b.x1 = std::max(b.x1, x + 1);
          b.y1 = std::max(b.y1, y + 1);
        }
    return b;
  }

  int w_ = 0, h_ = 0;
  std::unique_ptr<host::window::gl::TextureCache> textures_;
  // Declared after textures_, so even without TearDown it would be destroyed before the cache it
  // was built on.
  std::unique_ptr<UiRenderer> ui_;
  GameObject* canvasGo_ = nullptr;
  Canvas* canvas_ = nullptr;
  // The last read-back, replaced by the next draw(); a test that compares two pictures has to copy
  // the first.
  std::string pixels_;
};

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};

TEST_F(UiRendererTest, AnImageFillsExactlyItsRectangleAndKeepsItsAnchorOnEveryScreenShape) {
  // Anchored to the upper-right corner, 20 units in: at 360 pixels high one unit is half a pixel.
  RectTransform* rt = element("Corner", {1.f, 1.f}, {1.f, 1.f}, {-20.f, -20.f}, {200.f, 100.f});
  rt->gameObject().addComponent<Image>()->color = {1.f, 0.f, 0.f, 1.f};
  // Position {40, 60} and size {80, 40} halve to pixels 20..60 across and 30..50 up, so (59, 49)
  // is the last pixel inside, while x 60 and y 50 are already outside.
  RectTransform* low = element("LowLeft", {0.f, 0.f}, {0.f, 0.f}, {40.f, 60.f}, {80.f, 40.f});
  low->gameObject().addComponent<Image>()->color = {0.f, 1.f, 0.f, 1.f};
  struct Case {
    const char* shape;
    int w, h;
  };
  // All three shapes are 360 pixels high, and the expected half pixel per unit holds for each: the
  // scale follows the height, and a wider screen just moves the right-anchored element along.
  for (const Case c : {Case{"16:9", 640, 360}, Case{"4:3", 480, 360}, Case{"19.5:9", 780, 360}}) {
    SCOPED_TRACE(c.shape);
    resize(c.w, c.h);
    draw();
    // Red: x from w-110 to w-10, y from h-60 to h-10; green: x 20..60, y 30..50.
    for (int x : {c.w - 110, c.w - 11})
      for (int y : {c.h - 60, c.h - 11}) EXPECT_TRUE(near(at(x, y), kRed)) << x << "," << y;
    // These columns touch the rectangle on either side: it covers w-110 up to but not including
    // w-10, so w-111 and w-10 must be black while w-110 and w-11 are red. An edge one pixel off
    // fails.
    for (int x : {c.w - 111, c.w - 10}) EXPECT_TRUE(near(at(x, c.h - 30), kBlack)) << "beside it at x " << x;
    for (int y : {c.h - 61, c.h - 10}) EXPECT_TRUE(near(at(c.w - 50, y), kBlack)) << "above or below it at y " << y;
    EXPECT_TRUE(near(at(20, 30), {0, 255, 0, 255}));
    EXPECT_TRUE(near(at(59, 49), {0, 255, 0, 255}));
    EXPECT_TRUE(near(at(19, 40), kBlack));
    EXPECT_TRUE(near(at(60, 40), kBlack));
    EXPECT_TRUE(near(at(40, 50), kBlack));
  }
}

TEST_F(UiRendererTest, FillsShowOnlyTheirShareFromTheirOrigin) {
  // A 200×200-unit image in the middle: 100×100 pixels from (270, 130).
  Image* img = image("Fill", {0.f, 0.f}, {200.f, 200.f}, {1.f, 1.f, 1.f, 1.f});
  struct Case {
    const char* name;
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    // Which quarters show: upper-left, upper-right, lower-left, lower-right.
    bool ul, ur, ll, lr;
  };
  // The radial origins used by name here are 0 for the bottom, 2 for the top and 3 for the left.
  // Three quarters clockwise from the left sweep past the top, the right and the bottom, so
  // upper-left, upper-right and lower-right show and lower-left stays empty.
  const Case cases[] = {
      {"horizontal half from the left", FillMethod::Horizontal, Image::Left, true, 0.5f, true, false, true, false},
      {"horizontal half from the right", FillMethod::Horizontal, Image::Right, true, 0.5f, false, true, false, true},
      {"vertical half from the top", FillMethod::Vertical, Image::Top, true, 0.5f, true, true, false, false},
      {"vertical half from the bottom", FillMethod::Vertical, Image::Bottom, true, 0.5f, false, false, true, true},
      {"radial quarter from the top, clockwise", FillMethod::Radial360, 2, true, 0.25f, false, true, false, false},
      {"radial quarter from the top, counter-clockwise", FillMethod::Radial360, 2, false, 0.25f, true, false, false, false},
      {"radial half from the bottom, counter-clockwise", FillMethod::Radial360, 0, false, 0.5f, false, true, false, true},
      {"radial three quarters from the left, clockwise", FillMethod::Radial360, 3, true, 0.75f, true, true, false, true},
      {"radial full", FillMethod::Radial360, 1, true, 1.f, true, true, true, true},
      {"nothing filled", FillMethod::Horizontal, Image::Left, true, 0.f, false, false, false, false},
  };
  // One image serves all the cases. Each sets the method, origin, direction and amount again, so
  // no case depends on the one before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->fillClockwise = c.clockwise;
    img->setFillAmount(c.amount);
    draw();
    // Points well inside each quarter, and next to the middle lines.
    auto shows = [&](int x, int y) { return near(at(x, y), kWhite, 8); };
    EXPECT_EQ(shows(285, 215), c.ul);
    EXPECT_EQ(shows(355, 215), c.ur);
    EXPECT_EQ(shows(285, 145), c.ll);
    EXPECT_EQ(shows(355, 145), c.lr);
    // These two points lie 2 pixels either side of the centre line x 320 and 2 below the top edge
    // at y 230, so a fill boundary that is slightly shifted or tilted is caught where the quarter
    // points would miss it.
    EXPECT_EQ(shows(318, 228), c.ul) << "just left of the top middle";
    EXPECT_EQ(shows(322, 228), c.ur) << "just right of the top middle";
    EXPECT_FALSE(shows(265, 180)) << "left of the image";
    EXPECT_FALSE(shows(375, 180)) << "right of the image";
  }
}

TEST_F(UiRendererTest, TextInksInsideItsRectangleWherePlaced) {
  // White paper over the whole canvas, dark text on it.
  RectTransform* paper = element("Paper", {0.f, 0.f}, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
  // Stretching makes the paper cover the canvas in place of the zero size given above. It is
  // created before the label and so lies under it, which lets inkBox(kWhite) measure the text
  // alone.
  paper->stretch();
  paper->gameObject().addComponent<Image>()->color = {1.f, 1.f, 1.f, 1.f};
  // 300×120 units in the middle: pixels x 245..395, y 150..210.
  RectTransform* rt = element("Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {300.f, 120.f});
  // No colour is set on purpose: the darkness check further down relies on the component's
  // default.
  Text* text = rt->gameObject().addComponent<Text>();
  struct Case {
    const char* name;
    const char* words;
    int size;
    TextAnchor alignment;
    bool bestFit;
  };
  const Case cases[] = {
      {"a short line, left", "Mission 1", 28, TextAnchor::UpperLeft, false},
      {"a short line, right", "Mission 1", 28, TextAnchor::LowerRight, false},
      {"a short line, centred", "Mission 1", 28, TextAnchor::MiddleCenter, false},
      {"wrapped words", "Kill every gangster in the old harbour before time runs out", 24, TextAnchor::UpperLeft, false},
      {"best fit of a long text", "Kill every gangster in the old harbour before the time runs out and reach the car",
       60, TextAnchor::MiddleCenter, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    text->text = c.words;
    text->fontSize = c.size;
    text->alignment = c.alignment;
    text->resizeTextForBestFit = c.bestFit;
    text->resizeTextMinSize = 8;
    text->resizeTextMaxSize = 60;
    draw();
    // The wide tolerance leaves out the faintest antialiased edge pixels, which would otherwise
    // widen the box without being visible ink.
    const Box ink = inkBox(kWhite, 40);
    ASSERT_FALSE(ink.empty()) << "nothing drawn";
    EXPECT_GE(ink.x0, 245);
    EXPECT_LE(ink.x1, 395);
    EXPECT_GE(ink.y0, 150);
    EXPECT_LE(ink.y1, 210);
    bool dark = false;
    // Looks for one pixel well below mid grey and stops at the first. Text drawn too pale would
    // still pass the box checks, but not this one.
    for (int y = ink.y0; y < ink.y1 && !dark; ++y)
      for (int x = ink.x0; x < ink.x1 && !dark; ++x) dark = at(x, y).r < 110;
    EXPECT_TRUE(dark) << "the text's own dark grey shows somewhere";
    if (c.alignment == TextAnchor::UpperLeft) {
      // Allows 4 pixels from the box's left edge at 245, since a glyph may begin a little inside
      // its own advance; the check for the top allows 10 below 210.
      EXPECT_LE(ink.x0, 249) << "starts at the left edge";
      EXPECT_GE(ink.y1, 200) << "starts at the top";
    }
    if (c.alignment == TextAnchor::LowerRight) {
      EXPECT_GE(ink.x1, 391) << "ends at the right edge";
      EXPECT_LE(ink.y0, 156) << "sits on the bottom";
    }
    if (c.alignment == TextAnchor::MiddleCenter) {
      EXPECT_NEAR((ink.x0 + ink.x1) / 2.0, 320.0, 4.0);
      EXPECT_NEAR((ink.y0 + ink.y1) / 2.0, 180.0, 6.0);
    }
    if (std::string(c.name) == "wrapped words") {
      // Size 24 is a 12-pixel em on this screen, so ink more than 24 pixels tall cannot come from
      // a single line.
      EXPECT_GT(ink.y1 - ink.y0, 24) << "more than one line";
    }
    if (c.bestFit) {
      // The minimum of 8 units is a 4-pixel em, whose few lines would stay far below 30 of the
      // box's 60 pixels.
      EXPECT_GT(ink.y1 - ink.y0, 30) << "grew to fill the box rather than staying at the minimum";
    }
  }
}

TEST_F(UiRendererTest, TextKeepsDrawingWhileTheWindowGoesThroughManySizes) {
  // Every height bakes its own atlas; the idle ones are freed later, never one still in use.
  RectTransform* rt = element("Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {400.f, 100.f});
  Text* text = rt->gameObject().addComponent<Text>();
  text->text = "Level 7";
  text->color = {1.f, 1.f, 1.f, 1.f};
  text->fontSize = 40;
  text->alignment = TextAnchor::MiddleCenter;
  // Passes through 21 heights. The font's 40 units go from about 11 pixels at height 200 to about
  // 22 at height 400, so the text needs a new pixel size at every step.
  for (int h = 200; h <= 400; h += 10) {
    resize(640, h);
    draw();
  }
  // Draws on at the last height without reading back; what counts here is the number of passes
  // during which the other heights' atlases lie idle.
  for (int i = 0; i < 130; ++i) ui_->drawScreen(eng(), {640.f, 400.f});
  // 400 has been in use throughout, 230 was last used during the sweep and may have to be baked
  // again, and the return to 400 shows that this did not harm the atlas already there.
  for (int h : {400, 230, 400}) {
    SCOPED_TRACE(h);
    resize(640, h);
    draw();
    const Box ink = inkBox(kBlack);
    ASSERT_FALSE(ink.empty());
    // 40 units at this height: the capitals are about 0.73 of the em tall.
    EXPECT_NEAR(ink.y1 - ink.y0, 40.0 * h / 720.0 * 0.73, 2.5);
  }
}

TEST_F(UiRendererTest, LatinOneLettersAreTheirOwnGlyphsNotQuestionMarks) {
  RectTransform* rt = element("Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {300.f, 120.f});
  Text* text = rt->gameObject().addComponent<Text>();
  text->color = {1.f, 1.f, 1.f, 1.f};
  text->fontSize = 60;
  text->alignment = TextAnchor::MiddleCenter;
  text->text = "?";
  draw();
  // A copy, because every draw() below overwrites pixels_.
  const std::string question = pixels_;
  for (const char* word : {"\xc3\xa9", "\xc3\x9f", "\xc2\xa3"}) {  // é, ß, £ in UTF-8
    text->text = word;
    draw();
    EXPECT_FALSE(inkBox(kBlack).empty()) << word;
    // The label, its size and its alignment are unchanged, so a letter replaced by the question
    // mark would give exactly the same bytes.
    EXPECT_NE(pixels_, question) << word;
  }
  // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8, so the decoder cannot take them for the
  // start of a longer sequence.
  text->text = "\xff\xfe";  // not UTF-8: shown as marks, never a crash
  draw();
  EXPECT_FALSE(inkBox(kBlack).empty());
}

TEST_F(UiRendererTest, AButtonTintsItsImagePressedAndNotInteractable) {
  Image* img = image("Button", {0.f, 0.f}, {200.f, 100.f}, {1.f, 1.f, 1.f, 1.f});
  // The button sits on the same object as the image it tints; the image's own colour stays white,
  // so the grey read back is the tint's effect alone.
  auto* button = img->gameObject().addComponent<engine::ui::Button>();
  struct Case {
    const char* name;
    bool pressed, interactable;
    int expected;  // grey level over black
  };
  // The last case fixes the precedence: pressed and not interactable together give 100, the
  // disabled look, not the pressed 200.
  for (const Case& c : {Case{"normal", false, true, 255}, Case{"pressed", true, true, 200},
                        Case{"not interactable", false, false, 100}, Case{"pressed but not interactable", true, false, 100}}) {
    SCOPED_TRACE(c.name);
    button->pressed = c.pressed;
    button->interactable = c.interactable;
    draw();
    EXPECT_TRUE(near(at(320, 180), {c.expected, c.expected, c.expected, 255}, 3))
        << at(320, 180).r << " " << at(320, 180).g << " " << at(320, 180).b;
  }
}

TEST_F(UiRendererTest, AMaterialsShineFloatsDrawALightBandWhereTheyPutIt) {
  // 200×100 units in the middle: 100×50 pixels, x 270..370, y 155..205 on this screen.
  Image* img = image("Shiny", {0.f, 0.f}, {200.f, 100.f}, {0.2f, 0.2f, 0.2f, 1.f});
  // The test keeps its own pointer to the material the image holds, so the floats set in the loop
  // reach the next draw without assigning the material again.
  auto material = std::make_shared<engine::Material>();
  img->material = material;
  // The image's 0.2 on the 0..255 scale: 0.2 × 255 = 51.
  const Rgba grey{51, 51, 51, 255};
  struct Case {
    const char* name;
    float width, at;
    int litX;     // a column inside the band at mid height; -1: none
    int darkX;    // a column outside it
  };
  for (const Case& c : {Case{"no width: no shine", 0.f, 0.5f, -1, 320}, Case{"in the middle", 0.2f, 0.5f, 320, 280},
                        Case{"at the right edge", 0.2f, 0.95f, 362, 320}, Case{"past the image", 0.2f, 2.f, -1, 365}}) {
    SCOPED_TRACE(c.name);
    // The second float places the band as a share of the image's width: 0.5 gives 270 + 50 = 320
    // and 0.95 gives 365, near the right edge.
    material->setFloat("_Width", c.width);
    material->setFloat("_TimeController", c.at);
    draw();
    if (c.litX >= 0) {
      EXPECT_GT(at(c.litX, 180).r, 120) << "the band";
    }
    EXPECT_TRUE(near(at(c.darkX, 180), grey, 3)) << at(c.darkX, 180).r;
    // With the band at 2.0 its middle would fall on 270 + 200 = 470, one of the two columns
    // probed: a shine not confined to the image would show there.
    for (int x : {250, 470}) EXPECT_TRUE(near(at(x, 180), kBlack)) << "nothing outside the image, x " << x;
  }
}

TEST_F(UiRendererTest, InactiveObjectsDisabledImagesAndTheCanvasOrderDecideWhatShows) {
  Image* under = image("Under", {0.f, 0.f}, {100.f, 100.f}, {1.f, 0.f, 0.f, 1.f});
  Image* over = image("Over", {0.f, 0.f}, {100.f, 100.f}, {0.f, 0.f, 1.f, 1.f});
  draw();
  EXPECT_TRUE(near(at(320, 180), {0, 0, 255, 255})) << "the later sibling is on top";
  over->setEnabled(false);
  draw();
  EXPECT_TRUE(near(at(320, 180), kRed)) << "a disabled image is not drawn";
  under->gameObject().setActive(false);
  draw();
  EXPECT_TRUE(near(at(320, 180), kBlack)) << "an inactive object is not drawn";
  // Red has to be back before the canvases are compared; the blue image stays disabled, so red is
  // what the first canvas shows in the middle.
  under->gameObject().setActive(true);

  // A second canvas, later in the scene: under the first while it sorts lower, over it once it sorts higher.
  canvas_->sortingOrder = 5;
  GameObject* second = eng().createObject("Second");
  auto* secondCanvas = second->addComponent<Canvas>();
  // A 20-pixel square over the probed centre, smaller than the red one, so the pixel at (320, 180)
  // tells which canvas was drawn last.
  image("Green", {0.f, 0.f}, {40.f, 40.f}, {0.f, 1.f, 0.f, 1.f}, second);
  draw();
  EXPECT_TRUE(near(at(320, 180), kRed)) << "sorted below";
  secondCanvas->sortingOrder = 10;
  draw();
  EXPECT_TRUE(near(at(320, 180), {0, 255, 0, 255})) << "sorted above";
  secondCanvas->sortingOrder = 5;
  draw();
  EXPECT_TRUE(near(at(320, 180), {0, 255, 0, 255})) << "equal orders: the later canvas on top";
}

// A frame goes through the canvases' own objects however big the scene, lays out no text that
// did not change, and looks at a canvas's tree afresh only when something under it changed.
TEST_F(UiRendererTest, AFrameVisitsOnlyTheUiAndLooksAgainOnlyAtWhatChanged) {
  // These 3000 objects have a UI component but no canvas above them. A pass that searched the
  // whole scene would count them among its objects.
  GameObject* props = eng().createObject("Props");
  for (int i = 0; i < 3000; ++i) eng().createObject("Prop", &props->transform())->addComponent<engine::ui::Animation>();
  Image* a = image("A", {-200.f, 0.f}, {100.f, 100.f}, {1.f, 0.f, 0.f, 1.f});
  Text* label = element("Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 100.f}, {300.f, 60.f})->gameObject().addComponent<Text>();
  label->text = "Score 100";
  label->resizeTextForBestFit = true;
  RectTransform* panel = element("Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {200.f, 0.f}, {100.f, 100.f});
  image("Inside", {0.f, 0.f}, {50.f, 50.f}, {0.f, 1.f, 0.f, 1.f}, &panel->gameObject());
  struct Expect {
    // What one pass should report: objects visited, canvas trees looked at afresh, and texts laid
    // out.
    size_t objects, rebuilds, layouts;
  };
  // Draws exactly once per step, because the statistics describe the last pass: a second draw
  // would report a steady frame and hide the work the change caused.
  auto pass = [&](const char* after, Expect want) {
    SCOPED_TRACE(after);
    draw();
    const UiRenderer::Stats& s = ui_->lastPassStats();
    EXPECT_EQ(s.canvases, 1u);
    EXPECT_EQ(s.objects, want.objects);
    EXPECT_EQ(s.rebuilds, want.rebuilds);
    EXPECT_EQ(s.layouts, want.layouts);
  };
  pass("the first frame", {5, 1, 1});  // the canvas, A, Label, Panel, Inside
  pass("a steady frame", {5, 0, 0});
  // New words cost one text layout but no rebuild, as no object was added, moved or removed.
  label->text = "Score 200";
  pass("new words", {5, 0, 1});
  // Hiding the panel takes it and its child out, leaving the canvas, A and Label. The tree is not
  // rebuilt, so toggling a panel stays cheap.
  panel->gameObject().setActive(false);
  pass("a panel hidden", {3, 0, 0});
  panel->gameObject().setActive(true);
  // The panel is shown again before the next pass, so the count goes from 3 to 6: two objects
  // return and one is new. The rebuild also lays the unchanged label out again, hence one layout.
  element("Late", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, -100.f}, {10.f, 10.f});
  pass("an element added", {6, 1, 1});
  props->transform().child(0)->setParent(&a->transform(), false);
  pass("an object moved into the UI", {7, 1, 1});
  // The same object now draws a text where it drew an image: its kinds are noted afresh.
  GameObject* holder = &a->gameObject();
  eng().destroy(a);
  // Lets a frame go by so that the destroyed image is gone before the text is added in its place.
  frames(1);
  Text* now = holder->addComponent<Text>();  // the Image is gone; its object stays
  now->text = "X";
  now->fontSize = 80;
  now->color = {1.f, 1.f, 1.f, 1.f};
  // Still seven objects, as the holder stayed and so did the one moved under it. The two layouts
  // are Label, redone by the rebuild, and the new text.
  pass("an image replaced by a text", {7, 1, 2});
  EXPECT_FALSE(near(at(120, 180), kRed)) << "no image any more";
}

TEST_F(UiRendererTest, ASpriteShowsItsOwnPartOfTheTextureTinted) {
  // Left half yellow, right half cyan; the sprite is the right half, tinted half green.
  std::vector<uint8_t> px;
  // All rows are alike, so the test does not depend on which end of the texture its first row is;
  // what it pins down is the horizontal part.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool right = x >= 8;
      px.insert(px.end(), {static_cast<uint8_t>(right ? 0 : 255), 255, static_cast<uint8_t>(right ? 255 : 0), 255});
    }
  auto tex = engine::Texture::fromPixels(16, 8, px);
  Image* img = image("Sprite", {0.f, 0.f}, {200.f, 200.f}, {1.f, 0.5f, 1.f, 1.f});
  // The rectangle starts at column 8 and is 8 wide, the cyan half. Cyan {0, 255, 255} times the
  // tint {1, 0.5, 1} gives {0, 128, 255}; drawing the whole texture would turn the point at x 280
  // yellowish.
  img->sprite = engine::Sprite::of(tex, engine::Sprite::Rect{8, 0, 8, 8});
  draw();
  EXPECT_TRUE(near(at(280, 140), {0, 128, 255, 255}, 4)) << at(280, 140).r << " " << at(280, 140).g;
  EXPECT_TRUE(near(at(360, 220), {0, 128, 255, 255}, 4));
  // Keeping the aspect of a square picture in a wide rectangle: a centred square.
  img->preserveAspect = true;
  // The rectangle becomes 200×100 pixels, x 220..420, while the square picture keeps to 270..370.
  // Both 260 and 371 are therefore inside the rectangle but beside the picture.
  img->gameObject().getComponent<RectTransform>()->sizeDelta = {400.f, 200.f};
  draw();
  EXPECT_TRUE(near(at(320, 180), {0, 128, 255, 255}, 4));
  EXPECT_TRUE(near(at(260, 180), kBlack)) << "beside the square";
  EXPECT_TRUE(near(at(371, 180), kBlack)) << "beside the square";
}

TEST_F(UiRendererTest, APulsingElementGrowsAroundItsPivotWithItsChildren) {
  // 200×100 units in the middle (100×50 pixels, x 270..370), a child filling its right half.
  Image* img = image("Play", {0.f, 0.f}, {200.f, 100.f}, {1.f, 0.f, 0.f, 1.f});
  // Anchored to the parent's middle with its pivot on its own left edge, the child covers x
  // 320..370. Its outer edge can move only if the parent's scale reaches it.
  RectTransform* child = element("Half", {0.5f, 0.5f}, {0.f, 0.5f}, {0.f, 0.f}, {100.f, 100.f}, &img->gameObject());
  child->gameObject().addComponent<Image>()->color = {0.f, 0.f, 1.f, 1.f};
  auto* pulse = img->gameObject().addComponent<engine::ui::Animation>();
  pulse->mode = engine::ui::AnimationMode::Pulse;
  eng().setTimeScale(0);  // pulses run on real time
  seconds(0.6);           // half of the 1.2 s beat: the biggest, a tenth larger
  draw();
  // A tenth larger turns the half width of 50 pixels into 55, so the pair spans 265..375: 266 and
  // 373 are newly covered and 262 is still clear.
  EXPECT_TRUE(near(at(266, 180), kRed)) << "grown past its left edge";
  EXPECT_TRUE(near(at(373, 180), {0, 0, 255, 255})) << "the child grew with it";
  EXPECT_TRUE(near(at(262, 180), kBlack)) << "five pixels each side, not more";
  pulse->setEnabled(false);
  draw();
  EXPECT_TRUE(near(at(266, 180), kBlack)) << "back to its own rectangle";
  EXPECT_TRUE(near(at(271, 180), kRed));
}

TEST_F(UiRendererTest, MiniMapBlipsSitAroundTheCentreAndStayInsideTheMap) {
  GameObject* player = eng().createObject("Player");
  RectTransform* rt = element("MiniMap", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {200.f, 200.f});
  auto* map = rt->gameObject().addComponent<kit::MiniMap>();
  map->player = &player->transform();
  // The radius in world units maps to half the map's size: an object 30 ahead is 30 / 60 × 100 =
  // 50 units from the centre, which is 25 pixels, so it appears at y 180 + 25 = 205.
  map->radius = 60.f;
  map->mapSize = 200.f;
  GameObject* ahead = eng().createObject("Enemy");
  ahead->transform().setPosition({0.f, 0.f, 30.f});  // half the radius ahead: 50 units up
  auto* m1 = ahead->addComponent<kit::MiniMapMarker>();
  m1->color = {1.f, 0.f, 0.f, 1.f};
  m1->size = 20.f;
  GameObject* edge = eng().createObject("Target");
  edge->transform().setPosition({58.f, 0.f, 0.f});  // at the rim to the right: 96.7 units
  auto* m2 = edge->addComponent<kit::MiniMapMarker>();
  m2->color = {0.f, 0.f, 1.f, 1.f};
  // A 20-pixel icon centred at 320 + 48.3 = 368.3 would reach to about 378, past the map's edge at
  // 370. This is what makes the clipping visible at x 372.
  m2->size = 40.f;
  m2->icon = "target";
  // The map gathers its blips during a frame's update, not while drawing, so a frame has to run
  // before they are counted or drawn.
  frames(1);
  ASSERT_EQ(map->blips().size(), 2u);
  draw();
  // The map spans pixels 270..370 × 130..230; the enemy dot sits at (320, 205).
  EXPECT_TRUE(near(at(320, 205), kRed));
  // The probe is 3 pixels from the centre of a dot of radius 5; the looser tolerance allows for
  // softened edges.
  EXPECT_TRUE(near(at(320, 208), kRed, 60)) << "a 10-pixel dot";
  EXPECT_TRUE(near(at(320, 180), kWhite, 60)) << "the player's arrow in the middle";
  EXPECT_TRUE(near(at(366, 180), {0, 0, 255, 255}));
  EXPECT_TRUE(near(at(372, 180), kBlack)) << "the target's diamond is cut at the map's edge";
  // The dot is round: its square's corner stays clear.
  EXPECT_TRUE(near(at(315, 200), kBlack, 40));
}

TEST_F(UiRendererTest, TouchControlsWithoutPicturesShowARingAKnobAndADisc) {
  RectTransform* stickRt = element("Stick", {0.f, 0.f}, {0.5f, 0.5f}, {200.f, 200.f}, {200.f, 200.f});
  stickRt->gameObject().addComponent<engine::TouchJoystick>();
  RectTransform* fireRt = element("Fire", {1.f, 0.f}, {0.5f, 0.5f}, {-200.f, 200.f}, {160.f, 160.f});
  fireRt->gameObject().addComponent<engine::TouchButton>();
  draw();
  // Stick centre at pixel (100, 100), ring radius 50; knob radius 21 at rest.
  EXPECT_GT(at(100, 100).r, 100) << "the knob";
  // 35 pixels from the centre lies between the knob's 21 and the ring's 50. The next check, one
  // pixel further out, makes sure that the faint disc is there at all.
  EXPECT_LT(at(100, 100 + 35).r, 60) << "between knob and ring: only the faint disc";
  EXPECT_GT(at(100, 100 + 36).r, 10);
  EXPECT_GT(at(100, 100 + 48).r, 80) << "the ring";
  EXPECT_LT(at(100, 100 + 55).r, 5) << "outside the ring";
  // The point is inside the 100-pixel square but 45 × 1.41 = 64 pixels from the centre, beyond the
  // radius of 50.
  EXPECT_LT(at(100 + 45, 100 + 45).r, 5) << "the square's corner";
  // Fire button centre at (540, 100), radius 40.
  EXPECT_GT(at(540, 100).r, 40);
  EXPECT_LT(at(540 + 45, 100).r, 5);
  // A scene's own picture replaces the drawn disc.
  fireRt->gameObject().addComponent<Image>()->color = {0.f, 1.f, 0.f, 1.f};
  draw();
  // This corner point is 54 pixels from the button's centre, outside the disc's radius of 40. Only
  // the square picture can colour it.
  EXPECT_TRUE(near(at(540 + 38, 100 + 38), {0, 255, 0, 255}));
}

TEST_F(UiRendererTest, WorldCanvasesDrawThroughTheCameraAndBehindNearerDepth) {
  GameObject* eye = eng().createObject("Eye");
  auto* camera = eye->addComponent<engine::Camera>();
  camera->aspect = 640.f / 360.f;
  GameObject* bar = eng().createObject("Bar");
  bar->transform().setPosition({0.f, 0.f, 10.f});
  bar->transform().setLocalScale(Vec3(0.01f));  // 100 units: one metre
  auto* rt = bar->addComponent<RectTransform>();
  rt->sizeDelta = {100.f, 100.f};
  bar->addComponent<Canvas>()->renderMode = engine::ui::RenderMode::WorldSpace;
  RectTransform* fill = element("Fill", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {100.f, 100.f}, bar);
  fill->gameObject().addComponent<Image>()->color = {1.f, 0.f, 0.f, 1.f};
  const engine::Mat4 viewProjection = camera->projectionMatrix() * camera->viewMatrix();
  // This test draws no screen UI, so the screen size that the canvases share is filled in by hand.
  eng().sharedValues<Canvas::Shared>().screenSize = {640.f, 360.f};
  // Clearing to 1.0, the far end, leaves nothing in front of the square. Clearing to 0.1 acts like
  // an obstacle right before the camera across the whole view.
  for (double depth : {1.0, 0.1}) {
    SCOPED_TRACE(depth);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClearDepth(depth);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    ui_->drawWorldCanvases(eng(), *camera, viewProjection);
    // World canvases are drawn without draw(), so the snapshot has to be taken here before at()
    // and inkBox() mean anything.
    pixels_ = krvtest::readPixels(w_, h_);
    EXPECT_EQ(host::window::gl::takeErrors(), "");
    const bool seen = depth == 1.0;
    EXPECT_EQ(near(at(320, 180), kRed), seen) << "a metre square ten metres ahead";
    // One metre at ten metres with a 60° view over 360 pixels: 31 pixels across.
    const Box ink = inkBox(kBlack);
    if (seen) {
      // The view is 2 × 10 × tan 30° = 11.55 metres high at that distance, and 360 / 11.55 = 31.2
      // pixels per metre.
      EXPECT_NEAR(ink.x1 - ink.x0, 31, 2);
      EXPECT_NEAR((ink.x0 + ink.x1) / 2.0, 320.0, 1.5);
    } else {
      EXPECT_TRUE(ink.empty()) << "hidden behind nearer depth";
    }
  }
  // The context is made once and outlives the test, so the changed depth state is put back for the
  // tests that follow.
  glClearDepth(1.0);
  glDisable(GL_DEPTH_TEST);
}

TEST_F(UiRendererTest, TheMessageIsAStripAcrossTheTopWhiteOnDarkRed) {
  ui_->setMessage("scene KRV_GamePlay failed to load: content/scenes/gameplay/Hud.json: no such file\nsecond line");
  draw();
  // Sampled at the far left, 2 pixels in, to hit the strip's background and not a letter.
  const Rgba strip = at(2, 358);
  EXPECT_GT(strip.r, 120);
  EXPECT_LT(strip.g, 30);
  EXPECT_LT(strip.b, 30);
  EXPECT_TRUE(near(at(320, 330), kBlack)) << "below the 20-pixel strip";
  bool white = false;
  // Scans the strip's rows for one nearly white pixel. Requiring green as well as red matters,
  // since the strip itself is already strongly red.
  for (int y = 341; y < 360 && !white; ++y)
    for (int x = 0; x < 640 && !white; ++x) white = at(x, y).r > 230 && at(x, y).g > 230;
  EXPECT_TRUE(white) << "the words";
  ui_->setMessage("");
  draw();
  EXPECT_TRUE(near(at(2, 358), kBlack));
}

TEST_F(UiRendererTest, ASteadyFrameAllocatesNothing) {
  {
    // Proves first that the counter sees an allocation at all; otherwise the zero expected at the
    // end would pass without meaning anything.
    krv::test::AllocationCounter probe;
    auto p = std::make_unique<int>(1);
    ASSERT_GT(probe.count(), 0) << "the allocation counter does not count in this executable";
  }
  RectTransform* paper = element("Paper", {0.f, 0.f}, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
  paper->stretch();
  paper->gameObject().addComponent<Image>()->color = {0.2f, 0.3f, 0.4f, 1.f};
  // Mixes the paths a frame can take: odd images fill radially and even ones horizontally, and
  // every third text is fitted to its box, so that reuse of work is tested on all of them.
  for (int i = 0; i < 20; ++i) {
    Image* img = image("I" + std::to_string(i), {-500.f + 50.f * i, 0.f}, {40.f, 40.f}, {1.f, 0.5f, 0.f, 1.f});
    img->fillMethod = i % 2 ? FillMethod::Radial360 : FillMethod::Horizontal;
    img->setFillAmount(0.6f);
    auto* t = element("T" + std::to_string(i), {0.5f, 0.5f}, {0.5f, 0.5f}, {-500.f + 50.f * i, 100.f}, {200.f, 60.f})
                  ->gameObject()
                  .addComponent<Text>();
    t->text = "Score " + std::to_string(i * 100) + " coins earned";
    t->resizeTextForBestFit = i % 3 == 0;
  }
  GameObject* player = eng().createObject("Player");
  auto* map = element("Map", {0.f, 1.f}, {0.f, 1.f}, {10.f, -10.f}, {200.f, 200.f})->gameObject().addComponent<kit::MiniMap>();
  map->player = &player->transform();
  eng().createObject("Enemy")->addComponent<kit::MiniMapMarker>()->transform().setPosition({5.f, 0.f, 5.f});
  element("Stick", {0.f, 0.f}, {0.5f, 0.5f}, {200.f, 200.f}, {200.f, 200.f})->gameObject().addComponent<engine::TouchJoystick>();
  ui_->setMessage("a message");
  // A health bar with a label over a head, ten metres ahead.
  auto* camera = eng().createObject("Eye")->addComponent<engine::Camera>();
  GameObject* bar = eng().createObject("Bar");
  bar->transform().setPosition({0.f, 0.f, 10.f});
  bar->transform().setLocalScale(Vec3(0.01f));
  bar->addComponent<RectTransform>()->sizeDelta = {100.f, 20.f};
  bar->addComponent<Canvas>()->renderMode = engine::ui::RenderMode::WorldSpace;
  image("Health", {0.f, 0.f}, {100.f, 20.f}, {0.8f, 0.1f, 0.1f, 1.f}, bar)->fillMethod = FillMethod::Horizontal;
  element("Name", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 20.f}, {100.f, 20.f}, bar)->gameObject().addComponent<Text>()->text = "Boss";
  const engine::Mat4 viewProjection = camera->projectionMatrix() * camera->viewMatrix();
  // Leaves out draw(), whose read-back returns a string and so would allocate by itself.
  auto frame = [&] {
    ui_->drawWorldCanvases(eng(), *camera, viewProjection);
    ui_->drawScreen(eng(), {640.f, 360.f});
  };
  frames(1);
  // Warm-up: the first passes may build trees, lay out texts, bake glyphs and grow buffers. The
  // promise covers the frames after that.
  for (int i = 0; i < 3; ++i) frame();
  draw();
  // Made after the last draw(), so the warm-up and its read-back are not counted.
  krv::test::AllocationCounter counter;
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(counter.count(), 0);
  EXPECT_EQ(host::window::gl::takeErrors(), "");
}

// The game's own screens at 1280×720: the figure is printed (run alone for figures); the bound
// is three 60 Hz frames, so that only a real regression fails while other tests share the
// CPU. Sanitizer builds check the allocations only: their timings say nothing about the game's.
TEST_F(UiRendererTest, TheMenuAndTheHudDrawWithinAFewMillisecondsAndAllocateNothing) {
  resize(1280, 720);
  // Hides the fixture's own canvas so that the loaded scene's UI is what gets drawn and timed.
  canvasGo_->setActive(false);
  for (const char* scene : {"KRV_MainMenu", "KRV_GamePlay"}) {
    SCOPED_TRACE(scene);
    eng().loadScene(scene);
    eng().loadPendingScene();
    frames(10);
    // Warms the caches up as in the steady-frame test, and leaves in pixels_ the picture that the
    // ink check at the end of the loop examines.
    for (int i = 0; i < 3; ++i) draw();
    // Waits for the warm-up's GL work, which would otherwise still be running when the clock
    // starts.
    glFinish();
    krv::test::AllocationCounter counter;
    const auto start = std::chrono::steady_clock::now();
    constexpr int kFrames = 20;
    for (int i = 0; i < kFrames; ++i) {
      glClear(GL_COLOR_BUFFER_BIT);
      ui_->drawScreen(eng(), {1280.f, 720.f});
    }
    // GL calls may return before the drawing is done; without this wait the figure would cover
    // little more than handing the commands over.
    glFinish();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kFrames;
    std::printf("%s: %.2f ms per UI frame at 1280x720\n", scene, ms);
    EXPECT_EQ(counter.count(), 0);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(ms, 50.0);
#endif
    // The timed frames are not read back, so this measures the last warm-up draw of the same
    // scene. Ink wider than 1000 of the 1280 columns rules out a good timing earned by an empty
    // screen.
    const Box ink = inkBox({0, 0, 0, 255});
    EXPECT_GT(ink.x1 - ink.x0, 1000) << "the screen is drawn";
  }
}

}  // namespace
