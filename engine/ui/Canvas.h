#pragma once
// The root of a UI hierarchy. On the screen its rectangle is the reference resolution scaled
// to the screen: with match-height scaling (the default) the canvas is always
// referenceResolution.y units tall and as wide as the screen's aspect makes it.
// In world space its rectangle is its own RectTransform's sizeDelta, placed by its Transform.
#include "engine/camera/Camera.h"
#include "engine/core/EnabledList.h"
#include "engine/core/Engine.h"
#include "engine/math/Math.h"
#include "engine/ui/Rect.h"

namespace engine::ui {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public Component {
  KRV_COMPONENT(Canvas)
 public:
  struct Shared {
    Vec2 screenSize{1280.f, 720.f};  ///< pixels; the host sets it when the window changes
    EnabledList<Canvas> enabled;      ///< so the renderer finds canvases without walking the scene
  };
  KRV_SHARED(Canvas)

 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  /// The camera that draws a screen-space-camera canvas or sees a world-space one (taps on a
  /// world-space canvas use it; empty: the main camera).
  Ref<Camera> worldCamera;
  float planeDistance = 100.f;               ///< metres in front of worldCamera (screen space camera)
  Vec2 referenceResolution{1280.f, 720.f};   ///< pixels the layout is designed for
  float matchWidthOrHeight = 1.f;            ///< 0 follows the screen's width, 1 its height
  int sortingOrder = 0;                      ///< higher draws on top and is hit first

  /// No ancestor has a Canvas. Nested canvases lay out as plain rectangles of their parent.
  bool isRootCanvas() const;
  /// Pixels per canvas unit on a screen of `screenPixels` (1 in world space or for unusable sizes).
  float scaleFactor(Vec2 screenPixels) const;
  float scaleFactor() const;
  /// Canvas units: the screen divided by the scale factor, or the world-space size.
  Vec2 size() const;
  /// The same on a screen of `screenPixels` instead of the run's screen.
  Vec2 size(Vec2 screenPixels) const;
  /// The canvas rectangle around its pivot (the RectTransform's pivot when it has one, else the centre).
  Rect rect() const;
  Rect rect(Vec2 screenPixels) const;
  /// The run's screen (Shared::screenSize), which the overloads without a screen lay out for.
  Vec2 screen() const;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  EnabledList<Canvas>::Slot listed_;
};

}  // namespace engine::ui
