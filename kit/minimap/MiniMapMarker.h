#pragma once
// A level object that shows on the mini-map: enemies, allies, pick-ups, the mission target.
// It shows while it is enabled and its object active; destroying it removes it.
#include <memory>
#include <string>

#include "engine/assets/Sprite.h"
#include "engine/core/Engine.h"

namespace kit {

class MiniMapMarker : public engine::Component {
  KRV_COMPONENT(MiniMapMarker)
 public:
  std::shared_ptr<engine::Sprite> sprite;  ///< icon picture; when empty the HUD draws `icon`
  std::string icon;                         ///< icon name the HUD knows ("enemy", "ally", "target")
  engine::Vec4 color{1.f, 1.f, 1.f, 1.f};   ///< RGBA, 0..1
  float size = 16.f;                        ///< UI units on the map
  bool rotateWithObject = false;            ///< the icon turns with the object's heading

 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace kit
