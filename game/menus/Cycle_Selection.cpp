/*
 * Steps through vehicle models, sells or unlocks them and leads on to other scenes. c_no indexes
 * the models and prices, spe_no the stat sheets and name plates, and the two are moved together.
 * onEnable() restores the stored choice, the next and previous buttons move the indices, and
 * CarCheck() sets price and buttons from the ownership kept in the store. selectmode(), gotomap()
 * and LoadVideoCoins() put up a panel and leave the rest to a delayed call, which onDisable()
 * cancels.
 */
#include "game/menus/Cycle_Selection.h"

#include "game/ads/AdRequests.h"
#include "game/flow/FlowSupport.h"
#include "game/flow/ProgressKeys.h"
#include "game/menus/MenuSupport.h"
#include "game/player/ChosenVehicle.h"

namespace game {

using namespace krv::flow;

KRV_REGISTER(Cycle_Selection, engine::Component)

void Cycle_Selection::reflect(engine::TypeBuilder<Cycle_Selection>& t) {
  using S = Cycle_Selection;
  // The delayed calls name their target by string, so "Delayselectmode", "DelayNextScene" and
  // "ShowVideo" must stay the same here and in the invoke() calls.
  t.field("CarsBuy", &S::CarsBuy)
      .field("watchVideoToBuy", &S::watchVideoToBuy)
      .field("Cars_Model", &S::Cars_Model)
      .field("prices", &S::prices)
      .field("specification", &S::specification)
      .field("gunnames", &S::gunnames)
      .field("Selectbtn", &S::Selectbtn)
      .field("LowCashText", &S::LowCashText)
      .field("LockImage", &S::LockImage)
      .field("cash", &S::cash)
      .field("CashRequired", &S::CashRequired)
      .field("loading", &S::loading)
      .field("loading2", &S::loading2)
      .field("ownedBadge", &S::ownedBadge)
      .shared("activeObjectIdx", &Shared::activeObjectIdx)
      .op("NextModleBtn", &S::NextModleBtn)
      .op("PreviousModleBtn", &S::PreviousModleBtn)
      .op("CarCheck", &S::CarCheck)
      .op("buy_Cars", &S::buy_Cars)
      .op("Cars_Selected", &S::Cars_Selected)
      .op("selectmode", &S::selectmode)
      .op("Delayselectmode", &S::Delayselectmode)
      .op("gotomap", &S::gotomap)
      .op("DelayNextScene", &S::DelayNextScene)
      .op("back", &S::back)
      .op("Mainmode", &S::Mainmode)
      .op("LoadVideoCycle", &S::LoadVideoCycle)
      .privateOp("ShowVideoCycle", &S::ShowVideoCycle)
      .op("RewardedVideoCycle", &S::RewardedVideoCycle)
      .op("LoadVideoCoins", &S::LoadVideoCoins)
      .privateOp("ShowVideo", &S::ShowVideo)
      .op("RewardedVideoWithTimer", &S::RewardedVideoWithTimer)
      .op("NoThanks", &S::NoThanks)
      .privateOp("textoff", &S::textoff)
      .op("ShowRewarded", &S::ShowRewarded);
}

// ---- lifecycle ----

void Cycle_Selection::onEnable() {
  mediation = engine().findObjectOfType<AdsManagerApplovin>();
  int chosen = engine().store().getInt(kSelectBike);
  // An empty Cars_Model also ends up here, since even 0 is not below a size of 0.
  if (chosen < 0 || static_cast<size_t>(chosen) >= Cars_Model.size()) {
    // Only this screen writes the key, from a shown index; anything else is not ours to trust.
    log("Cycle_Selection: selectbike " + std::to_string(chosen) + " is not a model; showing model 0");
    chosen = 0;
  }
  c_no = spe_no = chosen;
  flow::setText(*this, cash, coinText(engine().store().getInt(kCoins)), "cash");
  CarCheck();
}

void Cycle_Selection::start() {
  // The delayed calls count game time, so a time scale left at 0 would keep them from firing.
  engine().setTimeScale(1);
  if (engine().store().getInt(kReward) == 0) engine().store().setInt(kReward, 1);
}

void Cycle_Selection::onDisable() {
  // This records the model last on show, chosen or not; the confirmed choice is the one
  // Cars_Selected() writes under kSelectBike.
  engine().store().setInt(kCarVehicle, c_no);
  // Leaving the screen takes its pending scene loads and video requests with it.
  stopAllRoutines();
  cancelInvoke();
}

// ---- display ----

bool Cycle_Selection::locked(int model) {
  // Asked afresh from the store on each call, so there is no cached flag to update after a
  // purchase or a reward.
  return !ChosenVehicle::owned(engine().store(), model);
}

void Cycle_Selection::CarCheck() {
  if (c_no >= 0 && static_cast<size_t>(c_no) < prices.size())
    flow::setText(*this, CashRequired, std::to_string(prices[static_cast<size_t>(c_no)]), "CashRequired");
  else log("Cycle_Selection: prices has no entry " + std::to_string(c_no));
  // One flag drives both sets of controls: buy, lock and video for a locked model, select and
  // badge for an owned one.
  const bool isLocked = locked(c_no);
  flow::setActive(*this, CarsBuy, isLocked, "CarsBuy");
  flow::setActive(*this, Selectbtn, !isLocked, "Selectbtn");
  flow::setActive(*this, LockImage, isLocked, "LockImage");
  // Has to come after the price was written above, or an owned model would show its price instead
  // of 0.
  if (!isLocked) flow::setText(*this, CashRequired, "0", "CashRequired");
  flow::setActive(*this, watchVideoToBuy, isLocked, "watchVideoToBuy");
  if (ownedBadge) ownedBadge->setActive(!isLocked);
}

// Works on whatever the indices hold at the moment, so callers pass false before moving them and
// true afterwards. In the other order the old stats panel and name plate would stay on screen.
void Cycle_Selection::showModel(bool on) {
  if (auto* m = flow::entry(*this, Cars_Model, c_no, "Cars_Model")) m->setActive(on);
  if (auto* s = flow::entry(*this, specification, spe_no, "specification")) s->setActive(on);
  if (auto* n = flow::entry(*this, gunnames, spe_no, "gunnames")) n->setActive(on);
}

void Cycle_Selection::NextModleBtn() {
  if (Cars_Model.empty()) {
    log("Cycle_Selection: Cars_Model is empty");
    return;
  }
  showModel(false);
  ++c_no;
  ++spe_no;
  // With 5 models, a step on from index 4 gives 5, which wraps to 0.
  if (static_cast<size_t>(c_no) >= Cars_Model.size()) {
    c_no = spe_no = 0;
  } else {
    // Also switches off a model that is active without being the one at the old c_no, which
    // showModel(false) does not reach.
    for (auto& m : Cars_Model)
      if (m) m->setActive(false);
  }
  showModel(true);
  CarCheck();
}

void Cycle_Selection::PreviousModleBtn() {
  if (Cars_Model.empty()) {
    log("Cycle_Selection: Cars_Model is empty");
    return;
  }
  showModel(false);
  --c_no;
  --spe_no;
  // A step back from model 0 gives -1, which is set to 0 again and shown once more. The buttons
  // are set directly for an owned model, and the method returns before CarCheck().
  if (c_no < 0) {
    c_no = spe_no = 0;
    showModel(true);
    flow::setActive(*this, CarsBuy, false, "CarsBuy");
    flow::setActive(*this, watchVideoToBuy, false, "watchVideoToBuy");
    flow::setActive(*this, Selectbtn, true, "Selectbtn");
    if (ownedBadge) ownedBadge->setActive(true);  // model 0 is always owned
    return;
  }
  for (auto& m : Cars_Model)
    if (m) m->setActive(false);
  showModel(true);
  CarCheck();
}

// ---- purchase and choice ----

void Cycle_Selection::buy_Cars() {
  // Nothing is charged until all the checks have passed: a price exists, the model is still
  // locked, the price is not negative and the coins suffice.
  if (c_no < 0 || static_cast<size_t>(c_no) >= prices.size()) {
    log("Cycle_Selection: prices has no entry " + std::to_string(c_no));
    return;
  }
  const int price = prices[static_cast<size_t>(c_no)];
  if (!locked(c_no)) {
    // An owned model is not sold again: the coins would buy nothing.
    log("Cycle_Selection: model " + std::to_string(c_no) + " is already owned");
    CarCheck();
    return;
  }
  // A negative price would pass the coin test below, and subtracting it would add coins.
  if (price < 0) {
    log("Cycle_Selection: model " + std::to_string(c_no) + " has a negative price");
    return;
  }
  engine::Store& store = engine().store();
  // Having exactly the price is enough: 500 coins buy a model priced at 500 and leave 0.
  if (store.getInt(kCoins) < price) {
    flow::setActive(*this, LowCashText, true, "LowCashText");
    return;
  }
  // Charge and grant in one write, so a crash cannot take the coins and leave the model locked.
  if (c_no >= 1 && c_no <= 4) store.setInts({{kCoins, store.getInt(kCoins) - price}, {gunKey(c_no), 1}});
  else store.setInt(kCoins, store.getInt(kCoins) - price);
  flow::setText(*this, cash, coinText(store.getInt(kCoins)), "cash");
  // Ownership may just have changed, so the buttons have to switch from buying to selecting.
  CarCheck();
}

void Cycle_Selection::Cars_Selected() {
  // onEnable() reads this key to open the shop on the same model next time.
  engine().store().setInt(kSelectBike, c_no);
  flow::setActive(*this, loading, true, "loading");
}

void Cycle_Selection::selectmode() {
  flow::setActive(*this, loading, true, "loading");
  // Written before the delay, so leaving the screen during the wait cancels the scene load but
  // keeps the gun.
  engine().store().setInt(kGun, shared().activeObjectIdx + 2);
  log("Gun selected :" + std::to_string(engine().store().getInt(kGun)));
  invoke("Delayselectmode", kSceneDelay);
}

void Cycle_Selection::Delayselectmode() { engine().loadScene(kGamePlayScene); }

void Cycle_Selection::gotomap() {
  flow::setActive(*this, loading, true, "loading");
  invoke("DelayNextScene", kSceneDelay);
}

void Cycle_Selection::DelayNextScene() { engine().loadScene(kLevelSelectionScene); }

void Cycle_Selection::back() {
  if (auto* m = flow::entry(*this, Cars_Model, c_no, "Cars_Model")) m->setActive(false);
  engine().loadScene(kMainMenuScene);
}

void Cycle_Selection::Mainmode() { engine().loadScene(kMainMenuScene); }

// ---- rewarded videos ----

void Cycle_Selection::LoadVideoCycle() { ShowVideoCycle(); }

void Cycle_Selection::ShowVideoCycle() {
  flow::setActive(*this, loading2, false, "loading2");
  // The callback holds the model number by value and needs only the engine. It therefore unlocks
  // the model that was on show at the request, even if c_no has moved on since.
  requestRewardedVideo(*this, mediation, &Cycle_Selection::RewardedVideoCycle, [model = c_no](engine::Engine& e) {
    if (model >= 1 && model <= 4) e.store().setInt(gunKey(model), 1);
  });
}

void Cycle_Selection::RewardedVideoCycle() {
  // Only models 1..4 have a lock; any other index would hand out a gun's key for free.
  if (c_no >= 1 && c_no <= 4) engine().store().setInt(gunKey(c_no), 1);
  else log("Cycle_Selection: model " + std::to_string(c_no) + " has nothing to unlock");
  // Ownership is read again here, so a model just unlocked gets its select button without another
  // press.
  CarCheck();
}

void Cycle_Selection::LoadVideoCoins() {
  flow::setActive(*this, loading2, true, "loading2");
  flow::setActive(*this, LowCashText, false, "LowCashText");
  // The loading2 panel stays up for the 7 seconds of kVideoDelay; ShowVideo() takes it down before
  // it asks for the video.
  invoke("ShowVideo", kVideoDelay);
}

void Cycle_Selection::ShowVideo() {
  flow::setActive(*this, loading2, false, "loading2");
  // The callback captures nothing and passes a null screen, so it can pay without this object;
  // RewardedVideoWithTimer() passes the screen and has its coin text updated too.
  requestRewardedVideo(*this, mediation, &Cycle_Selection::RewardedVideoWithTimer,
                       [](engine::Engine& e) { payCoinReward(e, nullptr); });
}

void Cycle_Selection::RewardedVideoWithTimer() { payCoinReward(engine(), this); }

void Cycle_Selection::payCoinReward(engine::Engine& eng, engine::Ref<Cycle_Selection> screen) {
  // The payment comes first and needs only the store; the text is refreshed afterwards, and only
  // if the screen still exists.
  int32_t coins = menus::addCoins(eng.store(), kCoinReward);
  if (Cycle_Selection* s = screen.get()) flow::setText(*s, s->cash, std::to_string(coins), "cash");
}

void Cycle_Selection::NoThanks() { flow::setActive(*this, LowCashText, false, "LowCashText"); }
void Cycle_Selection::textoff() { flow::setActive(*this, LowCashText, false, "LowCashText"); }

void Cycle_Selection::ShowRewarded() {
  if (mayShowAds(mediation, engine())) log("...........................");
}

}  // namespace game
