#pragma once
// The gun shop: one gun of the catalogue at a time with its model, stats
// panel, name and price; arrows to step through it, a purchase with coins, and
// play with an owned gun. Gun k is owned when "Gun" + (k + 1) holds exactly 1.
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace game {

class KRV_GunSelection : public engine::Component {
  KRV_COMPONENT(KRV_GunSelection)
 public:
  struct Shared {
    engine::Ref<KRV_GunSelection> ins_Gun;  ///< the screen that started last; the coin video placements use it
    int activeObjectIdx = 0;                ///< the shown gun, kept across visits for the whole run
  };
  KRV_SHARED(KRV_GunSelection)

 public:
  engine::Ref<engine::ui::Text> totalEarningTxt;
  engine::Ref<engine::ui::Text> GunPrice;
  engine::Ref<engine::ui::Text> GunNameText;
  engine::Ref<engine::GameObject> playButton;
  engine::Ref<engine::GameObject> Lock;
  engine::Ref<engine::GameObject> BuyButton;
  engine::Ref<engine::GameObject> watchvideobutton;
  engine::Ref<engine::GameObject> LoadingPanel;
  engine::Ref<engine::GameObject> insuficientCash;
  engine::Ref<engine::ui::Button> leftButton;
  engine::Ref<engine::ui::Button> rightButton;
  std::vector<engine::Ref<engine::Transform>> GunList;  ///< gun models, all under one model holder
  std::vector<int> GunsPrice;                           ///< coins
  std::vector<engine::Ref<engine::GameObject>> Specifications;
  std::vector<std::string> NameofGun;
  engine::Ref<engine::ui::Slider> loadingslider;  ///< 0..1
  bool loadcheck = false;                         ///< the loading bar is running
  engine::Ref<engine::ui::Text> loadingtext;
  engine::Ref<engine::GameObject> Shop;
  engine::Ref<engine::GameObject> GunPenal;
  /// Beside the price, shown while the shown gun is owned: "EQUIPPED" on the gun play starts
  /// with ("Gun" - 2; gun 0 until play was first pressed), "OWNED" on the others. Optional.
  engine::Ref<engine::ui::Text> ownedBadge;

  /// Share of the bar filled per second of game time while loading.
  static constexpr float kLoadingRate = 0.1f;
  static constexpr int kMaxGuns = 10;
  static constexpr float kSourceVolume = 10;  ///< above full scale: the source plays at full volume
  static constexpr const char* kOwnedBadge = "OWNED";
  static constexpr const char* kEquippedBadge = "EQUIPPED";

  void NextVehicle();
  void PreviousVehicle();
  void SelectGun(int id);
  void Play();
  void ShowDialogs();
  void WatchvideogetGun();
  void BuyGuns();
  void nobuy();
  void rank();
  void resume();
  void Loading();
  void Set_Gun_Values();
  void Back();
  void gotomap();
  void Bact_To_MainMenu();
  void DelayBackScene();
  void DelayNextScene();


 protected:
  void awake() override;
  void start() override;
  void update() override;

 private:
  void Wait();
  void LockFree();
  void UpdateUI();
  /// Shows model, stats panel, price and name of gun `index` only.
  void showGun(int index, int nameIndex);
  void advanceLoading();
  void showBadge();
  engine::GameObject* modelHolder();

  bool isLocked = true;
  int vehicleindex = 0;
  engine::Ref<engine::audio::AudioSource> source;
  int shownPercent_ = -1;  // last percentage written into loadingtext
};

}  // namespace game
