/*
 * Tests sliders, filled images and the animation component through their public fields and
 * operations. The slider cases share one slider with a fill and a handle rectangle, and set its
 * value to see how the value is limited and how the two rectangles are placed. Values are also
 * written through the reflected fields, the way scene data arrives, to check that odd ones still
 * read back within range. The animation case follows isPlaying() through switching on and off.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/Animation.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "tests/support/EngineFixture.h"

using engine::GameObject;
using engine::Vec2;
using engine::ui::FillMethod;
using engine::ui::Image;
using engine::ui::RectTransform;
using engine::ui::Slider;
using engine::ui::SliderDirection;

class UiControls : public krv::test::EngineFixture {
 protected:
  // Fill and handle are children of the slider's object, so the anchors the slider gives them are
  // fractions of its own rectangle.
  UiControls() {
    GameObject* canvas = eng().createObject("Canvas");
    canvas->addComponent<engine::ui::Canvas>();
    GameObject* go = eng().createObject("Health", &canvas->transform());
    go->addComponent<RectTransform>();
    slider = go->addComponent<Slider>();
    fill = eng().createObject("Fill", &go->transform())->addComponent<RectTransform>();
    handle = eng().createObject("Handle", &go->transform())->addComponent<RectTransform>();
    slider->fillRect = fill;
    slider->handleRect = handle;
  }
  Slider* slider;
  RectTransform* fill;
  RectTransform* handle;
};

TEST_F(UiControls, SliderValueStaysWithinItsRange) {
  // With whole numbers 3.4 becomes 3, which is 0.3 of the range 0 to 10. NaN ends at the minimum.
  // In the empty range 5 to 5 the fraction is 0, where (value - min) / (max - min) would be 0 / 0.
  const struct {
    float min, max;
    bool whole;
    float set, value, normalized;
  } cases[] = {
      {0, 1, false, 0.25f, 0.25f, 0.25f},  {0, 1, false, 1.5f, 1, 1},       {0, 1, false, -2, 0, 0},
      {10, 20, false, 15, 15, 0.5f},       {10, 20, false, 5, 10, 0},       {0, 10, true, 3.4f, 3, 0.3f},
      {0, 10, true, 3.6f, 4, 0.4f},        {0, 1, false, NAN, 0, 0},        {5, 5, false, 7, 5, 0},
  };
  for (const auto& c : cases) {
    // One slider serves all rows, so the range is set before the value; otherwise the value would
    // be limited by the range of the row before.
    slider->minValue = c.min;
    slider->maxValue = c.max;
    slider->wholeNumbers = c.whole;
    slider->setValue(c.set);
    EXPECT_FLOAT_EQ(slider->value(), c.value) << c.min << ".." << c.max << " set " << c.set;
    EXPECT_FLOAT_EQ(slider->normalizedValue(), c.normalized) << c.min << ".." << c.max << " set " << c.set;
  }
}

TEST_F(UiControls, SliderValueFromSceneDataIsClampedWhenRead) {
  slider->maxValue = 100;
  // The field accepts 250 as it is and the limit shows on reading. The temporary FieldContext
  // lives until the end of this statement, long enough for the call.
  slider->type().findField("value")->set(slider, engine::Json(250.0), *std::make_unique<engine::FieldContext>());
  EXPECT_FLOAT_EQ(slider->value(), 100);
  slider->setNormalizedValue(0.3f);
  EXPECT_FLOAT_EQ(slider->value(), 30);
}

TEST_F(UiControls, SliderStretchesItsFillAndPlacesItsHandle) {
  // At 0.25 a slider from right to left fills the last quarter, from .75 to 1. The handle's two
  // anchors are equal along the sliding axis, marking a single position, and span 0 to 1 across
  // it.
  const struct {
    SliderDirection dir;
    Vec2 fillMin, fillMax, handleMin, handleMax;
  } cases[] = {
      {SliderDirection::LeftToRight, {0, 0}, {.25f, 1}, {.25f, 0}, {.25f, 1}},
      {SliderDirection::RightToLeft, {.75f, 0}, {1, 1}, {.75f, 0}, {.75f, 1}},
      {SliderDirection::BottomToTop, {0, 0}, {1, .25f}, {0, .25f}, {1, .25f}},
      {SliderDirection::TopToBottom, {0, .75f}, {1, 1}, {0, .75f}, {1, .75f}},
  };
  for (const auto& c : cases) {
    slider->direction = c.dir;
    // From the second row on the value is already 0.25, so the anchors have to follow the new
    // direction even though the value does not change.
    slider->setValue(0.25f);
    EXPECT_EQ(fill->anchorMin, c.fillMin) << static_cast<int>(c.dir);
    EXPECT_EQ(fill->anchorMax, c.fillMax) << static_cast<int>(c.dir);
    EXPECT_EQ(handle->anchorMin, c.handleMin) << static_cast<int>(c.dir);
    EXPECT_EQ(handle->anchorMax, c.handleMax) << static_cast<int>(c.dir);
  }
}

TEST_F(UiControls, AFilledImageAsSliderFillShowsTheValueAsItsFillAmount) {
  Image* image = fill->gameObject().addComponent<Image>();
  // A fill method on the image changes how the slider shows its value: 0.4 goes to the fill
  // amount, and the anchors no longer shrink the rectangle.
  image->fillMethod = FillMethod::Horizontal;
  slider->setValue(0.4f);
  EXPECT_FLOAT_EQ(image->fillAmount(), 0.4f);
  EXPECT_EQ(fill->anchorMax, (Vec2{1, 1})) << "the image fills, the rectangle stays whole";
}

TEST_F(UiControls, ImageFillAmountIsAFraction) {
  Image* image = eng().createObject("Bar")->addComponent<Image>();
  const struct {
    float set, read;
  } cases[] = {{0.5f, 0.5f}, {1.5f, 1}, {-1, 0}, {NAN, 0}};
  for (const auto& c : cases) {
    image->setFillAmount(c.set);
    EXPECT_FLOAT_EQ(image->fillAmount(), c.read) << c.set;
  }
  image->type().findField("fillAmount")->set(image, engine::Json(3.0), *std::make_unique<engine::FieldContext>());
  EXPECT_FLOAT_EQ(image->fillAmount(), 1) << "an odd scene value reads clamped";
}

TEST_F(UiControls, AnimationPlaysWhileEnabledAndStopsWhenSwitchedOff) {
  GameObject* go = eng().createObject("Pulse");
  auto* anim = go->addComponent<engine::ui::Animation>();
  EXPECT_TRUE(anim->isPlaying()) << "plays automatically once active";
  anim->setEnabled(false);
  EXPECT_FALSE(anim->isPlaying());
  anim->setEnabled(true);
  EXPECT_TRUE(anim->isPlaying());
  // Stop ends the playing without disabling the component, so Play can start it again directly.
  EXPECT_TRUE(eng().callOperation(*anim, "Stop"));
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_TRUE(eng().callOperation(*anim, "Play"));
  EXPECT_TRUE(anim->isPlaying());
  go->setActive(false);
  EXPECT_FALSE(anim->isPlaying());

  GameObject* manual = eng().createObject("Manual");
  auto* still = manual->addComponent<engine::ui::Animation>();
  still->playAutomatically = false;
  // The animation may already have started when it was added, before playAutomatically was
  // cleared. Switching it off and on again makes the new setting count.
  still->setEnabled(false);
  still->setEnabled(true);
  EXPECT_FALSE(still->isPlaying()) << "without playAutomatically it waits for Play";
  still->setEnabled(false);
  still->play();
  EXPECT_TRUE(still->enabled() && still->isPlaying()) << "Play switches it on";
}
