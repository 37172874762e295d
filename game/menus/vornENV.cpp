/*
 * Runs the mode selection panel. A mode button stores the chosen mode, shows the loading panel and
 * schedules a delayed step by name; that step asks for an interstitial and opens one entry of
 * levelpannel. The unlock buttons take a similar delayed path to a rewarded video, whose reward
 * writes a flag to the store and hides the matching overlay. On start the same flags decide which
 * overlays are hidden.
 */
#include "game/menus/vornENV.h"

#include "game/ads/AdRequests.h"
#include "game/flow/FlowSupport.h"
#include "game/flow/ProgressKeys.h"
#include "game/menus/MenuSupport.h"

namespace game {

using namespace krv::flow;

KRV_REGISTER(vornENV, engine::Component)

void vornENV::reflect(engine::TypeBuilder<vornENV>& t) {
  // The names given here are also the strings passed to invoke, so a delayed step renamed in one
  // place must be renamed in the other.
  t.field("showalert", &vornENV::showalert)
      .field("playBtn", &vornENV::playBtn)
      .field("modeselect", &vornENV::modeselect)
      .field("loadingpnl", &vornENV::loadingpnl)
      .field("levelpannel", &vornENV::levelpannel)
      .field("mode1unlockvideo", &vornENV::mode1unlockvideo)
      .field("mode2unlockvideo", &vornENV::mode2unlockvideo)
      .field("mode3unlockvideo", &vornENV::mode3unlockvideo)
      .op("Envbtn1", &vornENV::Envbtn1)
      .op("Envbtn2", &vornENV::Envbtn2)
      .op("Envbtn3", &vornENV::Envbtn3)
      .op("Envbtn4", &vornENV::Envbtn4)
      .op("DelayEnvBtn", &vornENV::DelayEnvBtn)
      .privateOp("DelayEnvBtn2", &vornENV::DelayEnvBtn2)
      .privateOp("DelayEnvBtn3", &vornENV::DelayEnvBtn3)
      .privateOp("DelayEnvBtn4", &vornENV::DelayEnvBtn4)
      .op("ModeUnlockWatchVideo", &vornENV::ModeUnlockWatchVideo)
      .op("Mode2UnlockWatchVideo", &vornENV::Mode2UnlockWatchVideo)
      .op("Mode3UnlockWatchVideo", &vornENV::Mode3UnlockWatchVideo)
      .privateOp("ShowModeReward", &vornENV::ShowModeReward)
      .privateOp("ShowMode2Reward", &vornENV::ShowMode2Reward)
      .privateOp("ShowMode3Reward", &vornENV::ShowMode3Reward)
      .privateOp("RewardedVideoMode", &vornENV::RewardedVideoMode)
      .privateOp("RewardedGiveVideoMode2", &vornENV::RewardedGiveVideoMode2)
      .privateOp("RewardedGiveVideoMode3", &vornENV::RewardedGiveVideoMode3);
}

void vornENV::awake() { mediation = engine().findObjectOfType<AdsManagerApplovin>(); }

void vornENV::start() {
  // The panel is what the level selection scene always starts with: it runs the scene at normal
  // speed, whatever a paused level left behind (the level screen only starts once a mode is chosen).
  engine().setTimeScale(1);
  engine::Store& store = engine().store();
  // This is the key that unlockMode sets to 1; any other value leaves the overlay as the scene has
  // it.
  if (store.getInt(modeButtonKey(1)) == 1) {
    log("my mode");
    flow::setActive(*this, mode1unlockvideo, false, "mode1unlockvideo");
  }
  if (store.getInt(modeButtonKey(2)) == 1) flow::setActive(*this, mode2unlockvideo, false, "mode2unlockvideo");
  if (store.getInt(modeButtonKey(3)) == 1) flow::setActive(*this, mode3unlockvideo, false, "mode3unlockvideo");
}

void vornENV::setPanel(int index, bool on) {
  // The index counts from 0: mode 1 has entry 0 and mode 4 has entry 3. A null entry is skipped.
  if (engine::GameObject* panel = flow::entry(*this, levelpannel, index, "levelpannel")) panel->setActive(on);
}

void vornENV::showInterstitial() {
  // The callers go on to open their level panel whether or not an ad is allowed.
  if (mayShowAds(mediation, engine())) mediation->ShowInterstitial();
}

// ---- the mode buttons ----

void vornENV::Envbtn1() {
  engine().store().setInt(kMode, 1);
  flow::setActive(*this, loadingpnl, true, "loadingpnl");
  flow::setActive(*this, modeselect, false, "modeselect");
  setPanel(0, true);
  // The pause runs in game time, so a time scale of 0 left by a paused level would keep it from
  // ending; start resets the scale first.
  invoke("DelayEnvBtn", kLoadingPause);
  flow::setActive(*this, playBtn, true, "playBtn");
}

void vornENV::Envbtn2() {
  flow::setActive(*this, modeselect, false, "modeselect");
  setPanel(0, false);
  flow::setActive(*this, showalert, false, "showalert");
  engine().store().setInt(kMode, 2);
  flow::setActive(*this, playBtn, true, "playBtn");
  flow::setActive(*this, loadingpnl, true, "loadingpnl");
  invoke("DelayEnvBtn2", kLoadingPause);
}

void vornENV::Envbtn3() {
  flow::setActive(*this, modeselect, false, "modeselect");
  setPanel(0, false);
  setPanel(1, false);
  flow::setActive(*this, showalert, false, "showalert");
  engine().store().setInt(kMode, 3);
  flow::setActive(*this, playBtn, true, "playBtn");
  flow::setActive(*this, loadingpnl, true, "loadingpnl");
  invoke("DelayEnvBtn3", kLoadingPause);
}

void vornENV::Envbtn4() {
  flow::setActive(*this, modeselect, false, "modeselect");
  // setPanel touches one entry and leaves the others alone, so the panels of the lower modes have
  // to be closed one by one.
  setPanel(2, false);
  setPanel(0, false);
  setPanel(1, false);
  flow::setActive(*this, showalert, false, "showalert");
  engine().store().setInt(kMode, 4);
  flow::setActive(*this, playBtn, true, "playBtn");
  flow::setActive(*this, loadingpnl, true, "loadingpnl");
  invoke("DelayEnvBtn4", kLoadingPause);
}

void vornENV::DelayEnvBtn() {
  showInterstitial();
  setPanel(0, true);
  flow::setActive(*this, loadingpnl, false, "loadingpnl");
}

void vornENV::DelayEnvBtn2() {
  flow::setActive(*this, loadingpnl, false, "loadingpnl");
  showInterstitial();
  setPanel(1, true);
}

void vornENV::DelayEnvBtn3() {
  flow::setActive(*this, loadingpnl, false, "loadingpnl");
  showInterstitial();
  setPanel(2, true);
}

void vornENV::DelayEnvBtn4() {
  flow::setActive(*this, loadingpnl, false, "loadingpnl");
  showInterstitial();
  setPanel(3, true);
}

// ---- unlocks by rewarded video ----

void vornENV::ModeUnlockWatchVideo() {
  flow::setActive(*this, loadingpnl, true, "loadingpnl");
  invoke("ShowModeReward", kLoadingPause);
}
void vornENV::Mode2UnlockWatchVideo() {
  flow::setActive(*this, loadingpnl, true, "loadingpnl");
  invoke("ShowMode2Reward", kLoadingPause);
}
void vornENV::Mode3UnlockWatchVideo() {
  flow::setActive(*this, loadingpnl, true, "loadingpnl");
  invoke("ShowMode3Reward", kLoadingPause);
}

void vornENV::ShowModeReward() { requestUnlock(1); }
void vornENV::ShowMode2Reward() { requestUnlock(2); }
void vornENV::ShowMode3Reward() { requestUnlock(3); }

void vornENV::requestUnlock(int n) {
  // Takes down the loading panel that the unlock button put up 7 seconds earlier.
  flow::setActive(*this, loadingpnl, false, "loadingpnl");
  // Indexed by n - 1, so n must be 1 to 3; n = 2 picks RewardedGiveVideoMode2.
  static constexpr void (vornENV::*kRewards[])() = {&vornENV::RewardedVideoMode, &vornENV::RewardedGiveVideoMode2,
                                                      &vornENV::RewardedGiveVideoMode3};
  // The reward comes in two forms: a method that can update this panel, and a function that
  // captures only n and so works without the panel.
  requestRewardedVideo(*this, mediation, kRewards[n - 1], [n](engine::Engine& e) { unlockMode(e, nullptr, n); });
}

void vornENV::RewardedVideoMode() { unlockMode(engine(), this, 1); }
void vornENV::RewardedGiveVideoMode2() { unlockMode(engine(), this, 2); }
void vornENV::RewardedGiveVideoMode3() { unlockMode(engine(), this, 3); }

engine::Ref<engine::GameObject>& vornENV::overlay(int n) {
  // Returns the field itself, not a copy; an n other than 1 or 2 gives the third overlay.
  return n == 1 ? mode1unlockvideo : n == 2 ? mode2unlockvideo : mode3unlockvideo;
}

void vornENV::unlockMode(engine::Engine& eng, engine::Ref<vornENV> panel, int n) {
  // The flag is written before the panel is looked at, so the unlock is kept even if the panel is
  // null; the next start then hides the overlay.
  eng.store().setInt(modeButtonKey(n), 1);
  if (vornENV* p = panel.get()) {
    static const char* const kNames[] = {"mode1unlockvideo", "mode2unlockvideo", "mode3unlockvideo"};
    flow::setActive(*p, p->overlay(n), false, kNames[n - 1]);
  }
}

}  // namespace game
