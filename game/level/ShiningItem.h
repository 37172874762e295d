#pragma once
// A shine sweep over an interface image: while the object is active, every 0.1 s of real time
// a band of light (the material's "_Width") runs from Min to Max ("_TimeController") over
// shiningTime seconds of game time, then goes out. The UI renderer draws the band; the image's
// material must be its own, since a material is shared by everything that names it.
#include "engine/core/Engine.h"
#include "engine/ui/Image.h"

namespace game {

class ShiningItem : public engine::Component {
  KRV_COMPONENT(ShiningItem)
 public:
  float shiningTime = 1.f;  ///< seconds of game time per sweep
  float width = 0.2f;       ///< band width while a sweep runs, share of the image's width
  float Max = 0.f;          ///< where a sweep ends (0 the left edge, 1 the right)
  float Min = 0.f;          ///< where a sweep starts

 protected:
  void onEnable() override;

 private:
  engine::Routine Shine();

  engine::Ref<engine::ui::Image> sr;
};

}  // namespace game
