/*
 * Pages through the guns, sells locked ones for coins and starts the gameplay scene with the
 * chosen one, at once or after a progress bar. The shared activeObjectIdx is the gun on show, and
 * isLocked caches whether it may be played. The arrow methods settle the index, then call
 * showGun() for model, sheet and texts and UpdateUI() for the lock state that Play() tests.
 * Loading() sets loadcheck, after which update() fills the bar and ends in Play(). Gun index k has
 * its ownership under gunKey(k + 1) and is stored as k + 2 under kGun.
 */
#include "game/menus/KRV_GunSelection.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "game/flow/FlowSupport.h"
#include "game/flow/ProgressKeys.h"
#include "game/menus/MenuSupport.h"

namespace game {

using namespace krv::flow;

KRV_REGISTER(KRV_GunSelection, engine::Component)

void KRV_GunSelection::reflect(engine::TypeBuilder<KRV_GunSelection>& t) {
  using S = KRV_GunSelection;
  // Back() and gotomap() reach "DelayBackScene" and "DelayNextScene" by these strings, so a
  // renamed op needs the same change in its invoke() call.
  t.shared("ins_Gun", &Shared::ins_Gun)
      .field("totalEarningTxt", &S::totalEarningTxt)
      .field("GunPrice", &S::GunPrice)
      .field("GunNameText", &S::GunNameText)
      .field("playButton", &S::playButton)
      .field("Lock", &S::Lock)
      .field("BuyButton", &S::BuyButton)
      .field("watchvideobutton", &S::watchvideobutton)
      .field("LoadingPanel", &S::LoadingPanel)
      .field("insuficientCash", &S::insuficientCash)
      .field("leftButton", &S::leftButton)
      .field("rightButton", &S::rightButton)
      .field("GunList", &S::GunList)
      .field("GunsPrice", &S::GunsPrice)
      .field("Specifications", &S::Specifications)
      .field("NameofGun", &S::NameofGun)
      .field("loadingslider", &S::loadingslider)
      .field("loadcheck", &S::loadcheck)
      .field("loadingtext", &S::loadingtext)
      .field("Shop", &S::Shop)
      .field("GunPenal", &S::GunPenal)
      .field("ownedBadge", &S::ownedBadge)
      .shared("activeObjectIdx", &Shared::activeObjectIdx)
      .op("NextVehicle", &S::NextVehicle)
      .op("PreviousVehicle", &S::PreviousVehicle)
      .op("SelectGun", &S::SelectGun)
      .op("Play", &S::Play)
      .op("ShowDialogs", &S::ShowDialogs)
      .op("WatchvideogetGun", &S::WatchvideogetGun)
      .op("BuyGuns", &S::BuyGuns)
      .op("nobuy", &S::nobuy)
      .op("rank", &S::rank)
      .op("resume", &S::resume)
      .op("Loading", &S::Loading)
      .op("Set_Gun_Values", &S::Set_Gun_Values)
      .privateOp("Wait", &S::Wait)
      .op("Back", &S::Back)
      .op("gotomap", &S::gotomap)
      .op("Bact_To_MainMenu", &S::Bact_To_MainMenu)
      .op("DelayBackScene", &S::DelayBackScene)
      .op("DelayNextScene", &S::DelayNextScene);
}

// Gun 0 is always owned.
void KRV_GunSelection::awake() { engine().store().setInt(gunKey(1), 1); }

void KRV_GunSelection::start() {
  UpdateUI();
  shared().ins_Gun = this;
  flow::setText(*this, totalEarningTxt, coinText(engine().store().getInt(kCoins)), "totalEarningTxt");
  engine().service<engine::audio::Audio>().setVolume(1);
  // The loading bar advances by game time, so a time scale left at 0 would hold it still.
  engine().setTimeScale(1);
  engine().device().setScreenNeverSleeps(true);
  source = getComponent<engine::audio::AudioSource>();
  if (source) source->volume = kSourceVolume;
  else log("KRV_GunSelection: no audio source on the screen's object");
  LockFree();
}

void KRV_GunSelection::LockFree() {
  int k = shared().activeObjectIdx;
  // Locked is the fallback: an index below 0 or from kMaxGuns up counts as locked without a look
  // at the store. Index 2 reads gunKey(3) and is free only when that holds 1.
  isLocked = !(k >= 0 && k < kMaxGuns && engine().store().getInt(gunKey(k + 1)) == 1);
}

void KRV_GunSelection::UpdateUI() {
  log("my UI");
  flow::setText(*this, totalEarningTxt, coinText(engine().store().getInt(kCoins)), "totalEarningTxt");
  // Must run before the setActive() calls below, which all take their state from isLocked.
  LockFree();
  if (isLocked) log("my UI If");
  else log("else");
  flow::setActive(*this, Lock, isLocked, "Lock");
  flow::setActive(*this, BuyButton, isLocked, "BuyButton");
  flow::setActive(*this, watchvideobutton, isLocked, "watchvideobutton");
  flow::setActive(*this, playButton, !isLocked, "playButton");
  showBadge();
}

// The badge tells the truth about the gun on show (its own key), whatever the lock display says.
void KRV_GunSelection::showBadge() {
  engine::ui::Text* badge = ownedBadge.get();
  if (!badge) return;
  engine::Store& store = engine().store();
  const int k = shared().activeObjectIdx;
  const bool owned = k >= 0 && k < kMaxGuns && store.getInt(gunKey(k + 1)) == 1;
  badge->gameObject().setActive(owned);
  // Undoes the offset of 2 that Play() adds: a stored 5 means gun 3. Values below 2, such as 0,
  // are raised to gun 0, which then counts as the equipped one.
  const int inUse = std::max(0, store.getInt(kGun) - 2);
  if (owned) badge->setText(k == inUse ? kEquippedBadge : kOwnedBadge);
}

void KRV_GunSelection::update() {
  if (loadcheck) advanceLoading();
}

// The bar fills every frame while loading and plays once full; a full bar alone never plays.
void KRV_GunSelection::advanceLoading() {
  engine::ui::Slider* bar = loadingslider.get();
  if (!bar) {
    log("KRV_GunSelection: loadingslider is not set; playing at once");
    loadcheck = false;
    Play();
    return;
  }
  // The slider itself holds the progress; there is no separate counter, so a bar that begins
  // partly filled is done sooner.
  bar->setValue(bar->value() + static_cast<float>(engine().time().deltaTime) * kLoadingRate);
  int percent = static_cast<int>(std::lround(bar->value() * 100.f));
  // The text is rebuilt only when the rounded figure changes: 0.496 and 0.504 both round to 50, so
  // going from one to the other writes nothing.
  if (percent != shownPercent_ && loadingtext) {
    shownPercent_ = percent;
    loadingtext->setText(std::to_string(percent) + "%");
  }
  if (bar->value() >= 1.f) {
    // Cleared before Play() so that later frames do not call it again. With a locked gun, Play()
    // then runs ShowDialogs() once instead of every frame.
    loadcheck = false;
    Play();
  }
}

engine::GameObject* KRV_GunSelection::modelHolder() {
  // The parent of the first model stands for the whole set, so ShowDialogs() and nobuy() can
  // switch one object instead of each model. The result is null when the list is empty, its first
  // entry is unset or that model has no parent.
  engine::Transform* first = GunList.empty() ? nullptr : GunList[0].get();
  engine::Transform* holder = first ? first->parent() : nullptr;
  if (!holder) log("KRV_GunSelection: GunList has no model holder");
  return holder ? &holder->gameObject() : nullptr;
}

void KRV_GunSelection::showGun(int index, int nameIndex) {
  // All models go off before one goes on, so the method need not know which gun was shown before,
  // and SelectGun() can jump to any index.
  for (auto& model : GunList)
    if (model) model->gameObject().setActive(false);
  if (index >= 0 && static_cast<size_t>(index) < GunList.size() && GunList[static_cast<size_t>(index)])
    GunList[static_cast<size_t>(index)]->gameObject().setActive(true);
  else log("KRV_GunSelection: GunList has no entry " + std::to_string(index));
  for (auto& sheet : Specifications)
    if (sheet) sheet->setActive(false);
  if (engine::GameObject* sheet = flow::entry(*this, Specifications, index, "Specifications")) sheet->setActive(true);
  // Each list is checked against its own length, so a short price list is logged and leaves the
  // old price text while the rest of the display still changes.
  if (index >= 0 && static_cast<size_t>(index) < GunsPrice.size())
    flow::setText(*this, GunPrice, "$" + std::to_string(GunsPrice[static_cast<size_t>(index)]), "GunPrice");
  else log("KRV_GunSelection: GunsPrice has no entry " + std::to_string(index));
  if (nameIndex >= 0 && static_cast<size_t>(nameIndex) < NameofGun.size())
    flow::setText(*this, GunNameText, NameofGun[static_cast<size_t>(nameIndex)], "GunNameText");
  else log("KRV_GunSelection: NameofGun has no entry " + std::to_string(nameIndex));
  // This follows the gun on show, owned or not; the gun taken into play is written under kGun by
  // Play().
  engine().store().setInt(kBike, index);
  // The badge goes by the shared index, not by the parameter, so callers set activeObjectIdx
  // before they call showGun().
  showBadge();
}

void KRV_GunSelection::NextVehicle() {
  if (GunList.empty()) {
    log("KRV_GunSelection: GunList is empty");
    return;
  }
  Shared& sh = shared();
  ++vehicleindex;
  sh.activeObjectIdx = vehicleindex;
  flow::setInteractable(*this, leftButton.get(), true, "leftButton");
  const int last = static_cast<int>(GunList.size()) - 1;
  // With 5 guns, reaching index 4 already turns the right arrow off, and a further call that makes
  // it 5 is brought back to 4.
  if (vehicleindex >= last) {
    vehicleindex = sh.activeObjectIdx = last;
    flow::setInteractable(*this, rightButton.get(), false, "rightButton");
  }
  showGun(sh.activeObjectIdx, vehicleindex);
  // Comes once the index is settled, because LockFree() reads it to decide which buttons appear.
  UpdateUI();
}

void KRV_GunSelection::PreviousVehicle() {
  if (GunList.empty()) {
    log("KRV_GunSelection: GunList is empty");
    return;
  }
  Shared& sh = shared();
  --vehicleindex;
  sh.activeObjectIdx = vehicleindex;
  flow::setInteractable(*this, rightButton.get(), true, "rightButton");
  // Covers both arriving at gun 0 and a step past it to -1; the index is corrected before
  // showGun() uses it.
  if (vehicleindex <= 0) {
    vehicleindex = sh.activeObjectIdx = 0;
    flow::setInteractable(*this, leftButton.get(), false, "leftButton");
  }
  showGun(sh.activeObjectIdx, vehicleindex);
  UpdateUI();
}

void KRV_GunSelection::SelectGun(int id) {
  // Turned away before the shared index changes, so the index goes on matching the gun on show.
  if (id < 0 || static_cast<size_t>(id) >= GunList.size()) {
    log("KRV_GunSelection: there is no gun " + std::to_string(id));
    return;
  }
  shared().activeObjectIdx = id;
  showGun(id, id);
}

void KRV_GunSelection::Play() {
  // A locked gun leads to the purchase instead. A sale there refreshes isLocked through
  // UpdateUI(), so the next Play() goes through.
  if (isLocked) {
    ShowDialogs();
    return;
  }
  flow::setActive(*this, LoadingPanel, true, "LoadingPanel");
  // Gun 0 is stored as 2 and gun 3 as 5; showBadge() takes the 2 off again.
  int gun = shared().activeObjectIdx + 2;
  engine().store().setInt(kGun, gun);
  log("Gun selected :" + std::to_string(engine().store().getInt(kGun)));
  engine().loadScene(kGamePlayScene);
}

void KRV_GunSelection::ShowDialogs() {
  engine::Store& store = engine().store();
  const int k = shared().activeObjectIdx;
  // Gun 0 is left out because awake() grants it. An index without a price entry is not for sale
  // either and ends at the panel below.
  const bool listed = k >= 1 && k < kMaxGuns && static_cast<size_t>(k) < GunsPrice.size();
  const int price = listed ? GunsPrice[static_cast<size_t>(k)] : 0;
  if (listed && price < 0) log("KRV_GunSelection: gun " + std::to_string(k) + " has a negative price");
  // The ownership key must still be 0, so a gun is not paid for twice. Coins equal to the price
  // suffice: 300 coins for a price of 300 leave 0.
  if (listed && price >= 0 && store.getInt(kCoins) >= price && store.getInt(gunKey(k + 1)) == 0) {
    // One write: a crash between the charge and the grant would take the coins and give no gun.
    store.setInts({{kCoins, store.getInt(kCoins) - price}, {gunKey(k + 1), 1}});
    // The bought gun is shown as owned at once: play works without another arrow press.
    UpdateUI();
    return;
  }
  // Reached when no sale took place: the shop and the models make way for the GunPenal panel until
  // nobuy() brings them back.
  flow::setActive(*this, Shop, false, "Shop");
  if (engine::GameObject* holder = modelHolder()) holder->setActive(false);
  flow::setActive(*this, GunPenal, true, "GunPenal");
}

void KRV_GunSelection::WatchvideogetGun() { UpdateUI(); }

void KRV_GunSelection::BuyGuns() {
  flow::setActive(*this, Shop, false, "Shop");
  flow::setActive(*this, GunPenal, true, "GunPenal");
}

void KRV_GunSelection::nobuy() {
  flow::setActive(*this, Shop, true, "Shop");
  // ShowDialogs() switched the holder off; BuyGuns() leaves it alone, so after that path this
  // normally changes nothing.
  if (engine::GameObject* holder = modelHolder()) holder->setActive(true);
  flow::setActive(*this, GunPenal, false, "GunPenal");
}

void KRV_GunSelection::rank() { flow::setActive(*this, Shop, false, "Shop"); }
void KRV_GunSelection::resume() { flow::setActive(*this, Shop, true, "Shop"); }

void KRV_GunSelection::Loading() {
  flow::setActive(*this, LoadingPanel, true, "LoadingPanel");
  flow::setActive(*this, Shop, false, "Shop");
  // From here update() takes over: it moves the bar each frame and calls Play() when it is full.
  loadcheck = true;
}

void KRV_GunSelection::Set_Gun_Values() {
  // Keys count from 1, so this grants the guns at index 0 to 4. The first four keys also stand for
  // vehicle models 1 to 4 in Cycle_Selection, which become owned as well.
  for (int n = 1; n <= 5; ++n) engine().store().setInt(gunKey(n), 1);
}

void KRV_GunSelection::Wait() { flow::setActive(*this, insuficientCash, false, "insuficientCash"); }

void KRV_GunSelection::Back() {
  flow::setActive(*this, LoadingPanel, true, "LoadingPanel");
  // The panel stays up for the 3 seconds until the load, whereas Bact_To_MainMenu() loads the same
  // scene without a wait.
  invoke("DelayBackScene", 3);
}

void KRV_GunSelection::gotomap() {
  flow::setActive(*this, LoadingPanel, true, "LoadingPanel");
  invoke("DelayNextScene", 3);
}

void KRV_GunSelection::Bact_To_MainMenu() {
  flow::setActive(*this, LoadingPanel, true, "LoadingPanel");
  engine().loadScene(kMainMenuScene);
}

void KRV_GunSelection::DelayBackScene() { engine().loadScene(kMainMenuScene); }
void KRV_GunSelection::DelayNextScene() { engine().loadScene(kLevelSelectionScene); }

}  // namespace game
