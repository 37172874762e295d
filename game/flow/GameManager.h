#pragma once
// How a level ends and what the player can do from its panels: the win panel with its
// stars, kills and time; the next level; restart, leave, home; pause (once with an
// interstitial) and resume; the fail panel.
#include "engine/core/Engine.h"
#include "engine/core/Routine.h"
#include "engine/ui/Text.h"
#include "game/ads/AdsManagerApplovin.h"

namespace game {

class GameManager : public engine::Component {
  KRV_COMPONENT(GameManager)
 public:
  struct Shared {
    engine::Ref<GameManager> ins;  ///< the current gameplay scene's instance
    int totalHeadShot = 0;         ///< head-shot kills in the current level
  };
  KRV_SHARED(GameManager)

 public:
  engine::Ref<engine::GameObject> success, pause, fail, loading;  ///< win, pause, fail and loading panels
  engine::Ref<engine::GameObject> minimap, heart;                 ///< HUD mini-map and health display
  int totalkills = 0;      ///< enemy bodies in this level
  float totaltime = 0.f;   ///< seconds of game time since the scene was loaded
  engine::Ref<engine::ui::Text> totatimetext, totalkilltext;
  engine::Ref<engine::GameObject> starsInGameplay;  ///< children 0, 1, 2: the three stars
  engine::Ref<engine::GameObject> button;           ///< HUD control hidden on a win
  engine::Ref<AdsManagerApplovin> mediation;        ///< found when created; may stay empty

  void NowSuccess();
  void Next();
  void next();
  void Restart();
  void Leave();
  void Home();
  void Failed();
  void Pause();
  void Resume();
  void PauseFunction();

  /// The kill that reached the target: the mini-map and health display go at once, the win
  /// sequence follows 5 seconds of game time later.
  void killTargetReached();

  /// Seconds as the win panel writes them: " : 07 Sec" for 7.4, " : 124 Sec" for 123.6.
  static std::string timeLine(float seconds);

 protected:
  void awake() override;
  void start() override;
  void update() override;

 private:
  void Homedelay();
  void WinSequence();
  void DelayShowFunction();
  engine::Routine Stars();
  void showStar(int index);
};

}  // namespace game
