#pragma once
// Lets a menu button show or hide a panel: put it on the panel and bind Show or Hide
// (the gun shop's vehicle tab, the coin countdown popup).
#include "engine/core/Engine.h"

namespace game {

class PanelSwitch : public engine::Component {
  KRV_COMPONENT(PanelSwitch)
 public:
  void Show();
  void Hide();
};

}  // namespace game
