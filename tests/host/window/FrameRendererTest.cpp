// The whole frame: below full render scale the 3D view is drawn smaller and stretched over the
// screen, and the screen's UI keeps the screen's own pixels.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "host/window/FrameRenderer.h"
#include "tests/host/window/TestDisplay.h"
#include "tests/support/EngineFixture.h"

using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

namespace {

class FrameRendererTest : public krv::test::EngineFixture {
 protected:
  static constexpr int kSize = 64;

  void SetUp() override {
    KRV_NEED_DISPLAY();
    ASSERT_NE(krvtest::glContext(kSize, kSize), nullptr);
    frame_ = std::make_unique<host::window::FrameRenderer>();
    auto* look = eng().createObject("Look")->addComponent<engine::RenderSettings>();
    look->ambientColor = Vec4(1.f);
    look->backgroundColor = Vec4(0.f, 0.f, 1.f, 1.f);
    eng().createObject("Camera")->addComponent<engine::Camera>();
    // A red box filling the left half of the view, from the centre line out.
    engine::GameObject* box = eng().createObject("Box");
    box->transform().setPosition({-2.f, 0.f, 4.f});
    box->transform().setLocalScale({4.f, 8.f, 1.f});
    auto* r = box->addComponent<engine::MeshRenderer>();
    r->material = std::make_shared<engine::Material>();
    r->material->color = {1.f, 0.f, 0.f, 1.f};
  }
  void TearDown() override { frame_.reset(); }

  void draw() {
    frame_->draw(eng(), {static_cast<float>(kSize), static_cast<float>(kSize)});
    EXPECT_EQ(host::window::gl::takeErrors(), "");
    pixels_ = krvtest::readPixels(kSize, kSize);
  }
  int red(int x, int y) const { return static_cast<uint8_t>(pixels_[(static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4]); }

  std::unique_ptr<host::window::FrameRenderer> frame_;
  std::string pixels_;
};

TEST_F(FrameRendererTest, AReducedRenderScaleDrawsTheViewSmallerAndStretchesItOverTheScreen) {
  struct Case {
    int level;
    Vec2 scene;
  };
  for (Case c : {Case{5, {64, 64}}, Case{2, {54, 54}}, Case{1, {45, 45}}, Case{0, {32, 32}}}) {
    eng().device().setQualityLevel(c.level);
    draw();
    EXPECT_EQ(frame_->sceneSizeLastFrame(), c.scene) << c.level;
    // The same picture at any scale: red on the left to the middle, the sky on the right.
    EXPECT_GT(red(4, 32), 240) << c.level;
    EXPECT_GT(red(28, 10), 240) << c.level;
    EXPECT_LT(red(36, 32), 15) << c.level;
    EXPECT_LT(red(60, 60), 15) << c.level;
  }
}

TEST_F(FrameRendererTest, TheScreensUiKeepsFullResolutionUnderAReducedScale) {
  // A one-pixel-wide white line down the screen's UI at x = 47.
  engine::GameObject* canvasObject = eng().createObject("Canvas");
  canvasObject->addComponent<engine::ui::RectTransform>();
  auto* canvas = canvasObject->addComponent<engine::ui::Canvas>();
  canvas->referenceResolution = {kSize, kSize};
  engine::GameObject* line = eng().createObject("Line", &canvasObject->transform());
  auto* rect = line->addComponent<engine::ui::RectTransform>();
  rect->anchorMin = {0.f, 0.f};
  rect->anchorMax = {0.f, 1.f};
  rect->pivot = {0.f, 0.5f};
  rect->anchoredPosition = {47.f, 0.f};
  rect->sizeDelta = {1.f, 0.f};
  line->addComponent<engine::ui::Image>()->color = Vec4(1.f);
  eng().device().setQualityLevel(0);
  draw();
  EXPECT_EQ(frame_->sceneSizeLastFrame(), Vec2(32, 32));
  EXPECT_GT(red(47, 32), 250);
  EXPECT_LT(red(46, 32), 15);
  EXPECT_LT(red(48, 32), 15);
}

}  // namespace
