#pragma once
// The gameplay HUD manager: shows the fail panel when the countdown runs out, answers the
// HUD's named buttons (keeping the countdown's running flag in step with them), and keeps
// the two linear level counters.
#include <string>

#include "engine/core/Engine.h"

namespace game {

class GamePlay_Manager : public engine::Component {
  KRV_COMPONENT(GamePlay_Manager)
 public:
  struct Shared {
    bool isGameOver = false;  ///< the countdown ran out; lowered once the fail panel shows
  };
  KRV_SHARED(GamePlay_Manager)

 public:
  engine::Ref<engine::GameObject> pausePanal, GameWin, GameFail, ExitPanal, GameFinish;
  engine::Ref<engine::GameObject> minimap, heart;

  /// One entry point for the HUD buttons, which pass their name; an unknown name does nothing.
  void OnButtunClick(std::string ButtonName);
  /// Advances the linear counters "Clevels" and "levels"; acts only while isGameOver is up.
  void GameComplete();

 protected:
  void update() override;
};

}  // namespace game
