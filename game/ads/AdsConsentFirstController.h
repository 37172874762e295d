#pragma once
// The first scene: asks once for the player's agreement to advertising, then shows
// the splash for 8 seconds (game time) and loads the main menu.
#include <string>

#include "engine/core/Engine.h"

namespace game {

class AdsConsentFirstController : public engine::Component {
  KRV_COMPONENT(AdsConsentFirstController)
 public:
  engine::Ref<engine::GameObject> userSplash;
  engine::Ref<engine::GameObject> consentadPanel;
  std::string PrivacyLink;  ///< defaults to the privacy policy address of content/settings/links.json

  void LoadConsent();
  void UserSplashScreen();
  void MainMenu();
  void Okbutton();
  void On_withdraw();
  void On_consentokMainbutton();
  void PrivacyOpen();
  void MoreApps();
  void ShowAppOpenAd();

 protected:
  void attached() override;
  void start() override;
};

}  // namespace game
