/*
 * Picks the opening screen from a stored consent flag and moves on to the main menu by a timer.
 * start() goes straight to UserSplashScreen() when the flag is set and to LoadConsent() otherwise;
 * Okbutton() stores the flag and then joins the splash path. On_withdraw() and
 * On_consentokMainbutton() change only the stored flag and leave the screen as it is.
 */
#include "game/ads/AdsConsentFirstController.h"

#include "game/ads/AdsManagerApplovin.h"
#include "game/flow/ProgressKeys.h"
#include "game/flow/FlowSupport.h"
#include "game/menus/MenuSupport.h"

namespace game {

KRV_REGISTER(AdsConsentFirstController, engine::Component)
void AdsConsentFirstController::reflect(engine::TypeBuilder<AdsConsentFirstController>& t) {
  using C = AdsConsentFirstController;
  t.field("userSplash", &C::userSplash)
      .field("consentadPanel", &C::consentadPanel)
      .field("PrivacyLink", &C::PrivacyLink)
      .op("LoadConsent", &C::LoadConsent)
      .op("UserSplashScreen", &C::UserSplashScreen)
      .op("MainMenu", &C::MainMenu)
      .op("Okbutton", &C::Okbutton)
      .op("On_withdraw", &C::On_withdraw)
      .op("On_consentokMainbutton", &C::On_consentokMainbutton)
      .op("PrivacyOpen", &C::PrivacyOpen)
      .op("MoreApps", &C::MoreApps)
      .op("ShowAppOpenAd", &C::ShowAppOpenAd);
}

void AdsConsentFirstController::attached() {
  const engine::Json& links = engine().settings("links");
  auto it = links.find(menus::kPrivacyPolicyLink);
  // A missing or non-text entry leaves PrivacyLink as it was.
  if (it != links.end() && it->is_string()) PrivacyLink = it->get<std::string>();
}

void AdsConsentFirstController::start() {
  // The splash timer counts game time, so a time scale left at 0 would keep the main menu from
  // loading.
  engine().setTimeScale(1);
  if (engine().store().getInt(krv::flow::kConsentAd) != 0) UserSplashScreen();
  else LoadConsent();
}

void AdsConsentFirstController::LoadConsent() {
  flow::setActive(*this, userSplash, false, "userSplash");
  flow::setActive(*this, consentadPanel, true, "consentadPanel");
}

void AdsConsentFirstController::UserSplashScreen() {
  flow::setActive(*this, userSplash, true, "userSplash");
  flow::setActive(*this, consentadPanel, false, "consentadPanel");
  invoke("MainMenu", 8);
}

void AdsConsentFirstController::MainMenu() { engine().loadScene(krv::flow::kMainMenuIndex); }

void AdsConsentFirstController::Okbutton() {
  engine().store().setInt(krv::flow::kConsentAd, 1);
  UserSplashScreen();
}

void AdsConsentFirstController::On_withdraw() { engine().store().setInt(krv::flow::kConsentAd, 0); }

void AdsConsentFirstController::On_consentokMainbutton() { engine().store().setInt(krv::flow::kConsentAd, 1); }

void AdsConsentFirstController::PrivacyOpen() { engine().device().openLink(PrivacyLink, engine().log()); }

void AdsConsentFirstController::MoreApps() {
  // Offline, the call does nothing.
  if (engine().device().online()) menus::openSettingsLink(engine(), menus::kDeveloperPageLink);
}

void AdsConsentFirstController::ShowAppOpenAd() {
  // The shared instance is empty until a manager has started; no ad is asked for then.
  if (AdsManagerApplovin* m = AdsManagerApplovin::shared(engine()).instance.get()) m->ShowAppOpenLovin();
  // Drops a timed call of this same operation that is still pending.
  cancelInvoke("ShowAppOpenAd");
}

}  // namespace game
