#pragma once
// A value between minValue and maxValue, shown by stretching a fill rectangle and placing
// a handle along the slider's rectangle. An interactable slider follows a finger dragged on it
// (through the pointer router): the value goes to the finger's place along the slide area, the
// handle's parent (or the fill's, or the slider's own rectangle), and `onValueChanged` runs at
// every change it makes; `onRelease` runs when the finger lifts.
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/ButtonBinding.h"
#include "engine/ui/Draggable.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Component, public Draggable {
  KRV_COMPONENT(Slider)
 public:
  Ref<RectTransform> fillRect;    ///< anchored to cover the filled part (or its Image filled, when it fills)
  Ref<RectTransform> handleRect;  ///< anchored at the value
  SliderDirection direction = SliderDirection::LeftToRight;
  float minValue = 0.f;
  float maxValue = 1.f;
  bool wholeNumbers = false;  ///< values are rounded to integers
  bool interactable = true;
  std::vector<ButtonBinding> onValueChanged;  ///< after a finger changed the value (not after setValue)
  std::vector<ButtonBinding> onRelease;       ///< when the finger that moved it lifts

  /// Always within minValue..maxValue (rounded when wholeNumbers), whatever was stored.
  float value() const;
  void setValue(float v);
  /// 0..1 between minValue and maxValue; 0 when they are equal.
  float normalizedValue() const;
  void setNormalizedValue(float n);

  bool dragBegan(int finger, Vec2 normalised, Vec2 screenPixels) override;
  void dragMoved(int finger, Vec2 normalised, Vec2 screenPixels) override;
  void dragEnded(int finger, Vec2 normalised, Vec2 screenPixels, bool cancelled) override;

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  float clampValue(float v) const;
  void updateVisuals();
  /// Moves the value to the finger; runs onValueChanged when it changed.
  void follow(Vec2 normalised, Vec2 screenPixels);

  float value_ = 0.f;  // in minValue..maxValue units
  int finger_ = -1;    // the finger dragging it
};

}  // namespace engine::ui
