/*
 * Keeps the panel in step with the stored consent: opening it and withdrawing both end in show,
 * which reads the store afresh.
 */
#include "game/settings/ConsentWithdrawal.h"

#include "game/flow/ProgressKeys.h"

namespace game {

KRV_REGISTER(ConsentWithdrawal, engine::Component)

void ConsentWithdrawal::reflect(engine::TypeBuilder<ConsentWithdrawal>& t) {
  t.field("line", &ConsentWithdrawal::line)
      .field("withdrawButton", &ConsentWithdrawal::withdrawButton)
      .op("Withdraw", &ConsentWithdrawal::Withdraw);
}

void ConsentWithdrawal::onEnable() { show(); }

void ConsentWithdrawal::Withdraw() {
  engine().store().setInt(krv::flow::kConsentAd, 0);
  show();
}

void ConsentWithdrawal::show() {
  const bool given = engine().store().getInt(krv::flow::kConsentAd) != 0;
  if (engine::ui::Text* t = line.get())
    t->setText(given ? "YOU AGREED TO ADVERTISING WHEN THE GAME FIRST STARTED." : kWithdrawnWords);
  // The button follows the stored value, so it is hidden after a withdrawal and returns if consent
  // is given again.
  if (engine::GameObject* b = withdrawButton.get()) b->setActive(given);
}

}  // namespace game
