#pragma once
// A line or block of text drawn inside its RectTransform.
#include <memory>
#include <string>

#include "engine/assets/Font.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine::ui {

/// Where the text sits in its rectangle.
enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Component {
  KRV_COMPONENT(Text)
 public:
  std::string text;
  std::shared_ptr<Font> font;                     ///< empty: the renderer's default font
  int fontSize = 14;                              ///< canvas units
  Vec4 color{0.196f, 0.196f, 0.196f, 1.f};        ///< RGBA, 0..1
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool resizeTextForBestFit = false;              ///< shrink or grow between the two sizes below to fit
  int resizeTextMinSize = 10;                     ///< canvas units
  int resizeTextMaxSize = 40;                     ///< canvas units

  void setText(std::string value) { text = std::move(value); }
};

}  // namespace engine::ui
