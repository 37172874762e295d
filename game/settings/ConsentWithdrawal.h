#pragma once
// The main menu's privacy panel: withdrawing the advertising consent is one tap, as giving it
// was. WITHDRAW CONSENT writes "ConsentAd" = 0 (the consent panel comes back at the next start
// of the game, nothing else changes now) and says so on the panel's line; the line also tells a
// player who already withdrew when the panel opens.
#include "engine/core/Engine.h"
#include "engine/ui/Text.h"

namespace game {

class ConsentWithdrawal : public engine::Component {
  KRV_COMPONENT(ConsentWithdrawal)
 public:
  engine::Ref<engine::ui::Text> line;             ///< the confirmation line
  engine::Ref<engine::GameObject> withdrawButton;  ///< hidden once consent is withdrawn

  void Withdraw();

  static constexpr const char* kWithdrawnWords =
      "CONSENT WITHDRAWN. YOU WILL BE ASKED AGAIN THE NEXT TIME THE GAME STARTS.";

 protected:
  void onEnable() override;

 private:
  void show();
};

}  // namespace game
