#pragma once
// Writes the scene's text identity under "GameId" when created, and logs it.
#include <string>

#include "engine/core/Component.h"

namespace game {

class GameId : public engine::Component {
  KRV_COMPONENT(GameId)
 public:
  std::string gameid;

 protected:
  void awake() override;
};

}  // namespace game
