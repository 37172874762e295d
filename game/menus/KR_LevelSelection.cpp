/*
 * Two stored keys per mode drive this screen: the highest unlocked level and the level to play.
 * awake draws the stars of all modes, then start calls setUpMode, which opens the buttons of the
 * one mode stored under kMode. A level button stores its level and starts play after a pause. A
 * finished video raises the unlock key in the store and, if the screen still exists, runs
 * setUpMode again, so the store remains the single source of what is open.
 */
#include "game/menus/KR_LevelSelection.h"

#include <algorithm>

#include "engine/math/Math.h"
#include "game/ads/AdRequests.h"
#include "game/flow/FlowSupport.h"
#include "game/flow/ProgressKeys.h"
#include "game/menus/MenuSupport.h"

namespace game {

using namespace krv::flow;

KRV_REGISTER(KR_LevelSelection, engine::Component)

void KR_LevelSelection::reflect(engine::TypeBuilder<KR_LevelSelection>& t) {
  using S = KR_LevelSelection;
  // invoke finds its targets by these op strings; "loadScene", "DelayHome" and "DisableMsgBox" are
  // used that way below and must stay the same in both places.
  t.field("levels", &S::levels)
      .field("level2", &S::level2)
      .field("level3", &S::level3)
      .field("level4", &S::level4)
      .field("locks", &S::locks)
      .field("lock2", &S::lock2)
      .field("lock3", &S::lock3)
      .field("lock4", &S::lock4)
      .field("loadingpannel", &S::loadingpannel)
      .field("loadingforads", &S::loadingforads)
      .field("timePanel", &S::timePanel)
      .field("videoBtn", &S::videoBtn)
      .field("MsgBox", &S::MsgBox)
      .field("Description", &S::Description)
      .op("selectlevel", &S::selectlevel)
      .op("selectlevel1", &S::selectlevel1)
      .op("selectlevel2", &S::selectlevel2)
      .op("selectlevel3", &S::selectlevel3)
      .op("loadScene", &S::loadScene)
      .op("LOadRewardedLevelsSquad", &S::LOadRewardedLevelsSquad)
      .op("LoadRewardedLevelsRobbery", &S::LoadRewardedLevelsRobbery)
      .op("LoadRewardedLevelsInvestigation", &S::LoadRewardedLevelsInvestigation)
      .op("LoadRewardedLevelsMafia", &S::LoadRewardedLevelsMafia)
      .privateOp("ShowLevelReward", &S::ShowLevelReward)
      .privateOp("ShowLevelRewardRobbery", &S::ShowLevelRewardRobbery)
      .privateOp("ShowLevelRewardInvestigation", &S::ShowLevelRewardInvestigation)
      .privateOp("ShowLevelRewardMafia", &S::ShowLevelRewardMafia)
      .privateOp("RewardedVideoSquadLevels", &S::RewardedVideoSquadLevels)
      .privateOp("RewardedVideoRobberyLevels", &S::RewardedVideoRobberyLevels)
      .privateOp("RewardedVideoInvestigationLevels", &S::RewardedVideoInvestigationLevels)
      .privateOp("RewardedVideoMafiaLevels", &S::RewardedVideoMafiaLevels)
      .op("Home", &S::Home)
      .privateOp("DelayHome", &S::DelayHome)
      .op("Map", &S::Map)
      .op("modeSetenv", &S::modeSetenv)
      .op("MoreGameApp", &S::MoreGameApp)
      .op("ShowMsgBox", &S::ShowMsgBox)
      .op("DisableMsgBox", &S::DisableMsgBox)
      .op("NoThanks", &S::NoThanks);
}

// Pairs the button and lock lists of a mode with their field names for log messages. The pointers
// refer to this component's own vectors. Mode 4 is served by the default branch, so an unknown
// mode would get its lists too; setUpMode turns such a mode away beforehand.
KR_LevelSelection::ModeLists KR_LevelSelection::lists(int mode) {
  switch (mode) {
    case 1: return {&levels, &locks, "levels", "locks"};
    case 2: return {&level2, &lock2, "level2", "lock2"};
    case 3: return {&level3, &lock3, "level3", "lock3"};
    default: return {&level4, &lock4, "level4", "lock4"};
  }
}

void KR_LevelSelection::awake() {
  mediation = engine().findObjectOfType<AdsManagerApplovin>();
  // The pauses before a scene load count game time, so a time scale left at 0 by an earlier scene
  // would keep them from ending.
  engine().setTimeScale(1);
  engine().device().setScreenNeverSleeps(true);
  for (int mode = 1; mode <= kModeCount; ++mode) drawStars(mode);
}

void KR_LevelSelection::start() { setUpMode(); }

// Level 0 is always playable: a highest-unlocked key below 0 (never written by the game)
// counts as 0, or the mode could not be played at all.
int KR_LevelSelection::unlockedOf(engine::Store& store, int mode) {
  // The result of modeKeys is used without a check, so mode must be one it knows. setUpMode tests
  // that first; the other callers pass fixed values from 1 to 4.
  return std::max(store.getInt(modeKeys(mode)->highestUnlocked), 0);
}

// Switches on the first `stars` images of each level up to the highest unlocked one, and never
// past the last level of a mode. Nothing is switched off here, so the images are expected to start
// inactive. A missing button or star holder skips that level only.
void KR_LevelSelection::drawStars(int mode) {
  ModeLists l = lists(mode);
  engine::Store& store = engine().store();
  for (int i = 0; i <= unlockedOf(store, mode) && i < kLevelsPerMode; ++i) {
    int stars = store.getInt(starKey(mode, i));
    // A level without a stored result, or with a value outside 1 to 3, keeps its images as they
    // are.
    if (stars < 1 || stars > 3) continue;
    engine::GameObject* button = flow::entry(*this, *l.buttons, i, l.buttonsField);
    if (!button) continue;
    engine::GameObject* holder = button->childCount() > 1 ? button->childObject(1) : nullptr;
    if (!holder || holder->childCount() < static_cast<size_t>(stars)) {
      log(std::string("KR_LevelSelection: ") + l.buttonsField + " entry " + std::to_string(i) +
          " has no star images for " + std::to_string(stars) + " stars");
      continue;
    }
    for (int s = 0; s < stars; ++s) holder->childObject(static_cast<size_t>(s))->setActive(true);
  }
}

// Can run repeatedly on the same screen, as it does after each video reward. It reads the mode
// from the store rather than from a parameter, and a mode without keys leaves the screen
// untouched.
void KR_LevelSelection::setUpMode() {
  engine::Store& store = engine().store();
  int mode = store.getInt(kMode);
  const ModeKeys* keys = modeKeys(mode);
  if (!keys) return;
  ModeLists l = lists(mode);
  const int unlocked = unlockedOf(store, mode);
  // An empty list gives -1 here and so for top as well, which skips both the loop and the
  // highlight at the end.
  const int last = static_cast<int>(l.buttons->size()) - 1;
  // Going on from the last level (or a video past it) leaves the key beyond the list: walk to the end.
  const int top = std::min(unlocked, last);
  if (unlocked > last)
    log(std::string("KR_LevelSelection: ") + keys->highestUnlocked + " " + std::to_string(unlocked) + " passes " +
        l.buttonsField + "; the walk stops at entry " + std::to_string(last));
  for (int i = 0; i <= top; ++i) {
    engine::GameObject* button = flow::entry(*this, *l.buttons, i, l.buttonsField);
    flow::setInteractable(*this, button, true, l.buttonsField);
    if (engine::GameObject* lock = flow::entry(*this, *l.locks, i, l.locksField)) lock->setActive(false);
    if (mode != 1) continue;
    // Mode 1 clears the animation on every open button, so after another unlock the former highest
    // button stops and only the one at top is started again below.
    flow::enableAnimation(*this, button, false, l.buttonsField);
    // Compares with the stored value, not with top, so a key beyond the list places no video
    // control. With 7 unlocked it goes onto lock 8; with 8 unlocked the next lock would be 9,
    // above kLastVideoLock, and the control is not moved.
    if (i == unlocked && i + 1 <= kLastVideoLock) {
      engine::GameObject* nextLock = flow::entry(*this, *l.locks, i + 1, l.locksField);
      engine::ui::RectTransform* video = videoBtn.get();
      if (!video) flow::missing(*this, "videoBtn");
      if (nextLock && video) {
        video->transform().setParent(&nextLock->transform(), false);
        // Set after the change of parent because the anchored position is relative to the parent;
        // zero puts the control on its anchor point at the new lock.
        video->anchoredPosition = {0.f, 0.f};
        video->gameObject().setActive(true);
      }
    }
  }
  if (top >= 0) flow::enableAnimation(*this, flow::entry(*this, *l.buttons, top, l.buttonsField), true, l.buttonsField);
}

// ---- level buttons ----

void KR_LevelSelection::choose(int mode, int level) {
  // Checked before anything is stored or shown, so a button wired with a wrong number leaves the
  // saved level alone and the loading panel closed.
  if (level < 0 || level >= kLevelsPerMode) {
    log("KR_LevelSelection: there is no level " + std::to_string(level) + "; levels are 0 to 9");
    return;
  }
  // The level is saved before the scene load is scheduled and is not passed along with it; only
  // the store carries the choice over.
  engine().store().setInt(modeKeys(mode)->currentLevel, level);
  flow::setActive(*this, loadingpannel, true, "loadingpannel");
  invoke("loadScene", kLoadingPause);
}

void KR_LevelSelection::selectlevel(int Scene) { choose(1, Scene); }
void KR_LevelSelection::selectlevel1(int Scene) { choose(2, Scene); }
void KR_LevelSelection::selectlevel2(int Scene) { choose(3, Scene); }
void KR_LevelSelection::selectlevel3(int Scene) { choose(4, Scene); }
void KR_LevelSelection::loadScene() { engine().loadScene(kGamePlayScene); }

// ---- one more level by rewarded video ----

void KR_LevelSelection::LOadRewardedLevelsSquad() { ShowLevelReward(); }
void KR_LevelSelection::LoadRewardedLevelsRobbery() { ShowLevelRewardRobbery(); }
void KR_LevelSelection::LoadRewardedLevelsInvestigation() { ShowLevelRewardInvestigation(); }
void KR_LevelSelection::LoadRewardedLevelsMafia() { ShowLevelRewardMafia(); }

void KR_LevelSelection::ShowLevelReward() { requestLevelVideo(1); }
void KR_LevelSelection::ShowLevelRewardRobbery() { requestLevelVideo(2); }
void KR_LevelSelection::ShowLevelRewardInvestigation() { requestLevelVideo(3); }
void KR_LevelSelection::ShowLevelRewardMafia() { requestLevelVideo(4); }

void KR_LevelSelection::requestLevelVideo(int mode) {
  flow::setActive(*this, loadingforads, false, "loadingforads");
  using S = KR_LevelSelection;
  // Ordered by mode, entry 0 for mode 1, to match the mode - 1 index below.
  static constexpr void (S::*kRewards[])() = {&S::RewardedVideoSquadLevels, &S::RewardedVideoRobberyLevels,
                                              &S::RewardedVideoInvestigationLevels, &S::RewardedVideoMafiaLevels};
  // The lambda copies only the mode and passes no screen, so it can still raise the key once this
  // component is gone.
  requestRewardedVideo(*this, mediation, kRewards[mode - 1],
                       [mode](engine::Engine& e) { unlockLevel(e, nullptr, mode); });
}

void KR_LevelSelection::RewardedVideoSquadLevels() { unlockLevel(engine(), this, 1); }
void KR_LevelSelection::RewardedVideoRobberyLevels() { unlockLevel(engine(), this, 2); }
void KR_LevelSelection::RewardedVideoInvestigationLevels() { unlockLevel(engine(), this, 3); }
void KR_LevelSelection::RewardedVideoMafiaLevels() { unlockLevel(engine(), this, 4); }

void KR_LevelSelection::unlockLevel(engine::Engine& eng, engine::Ref<KR_LevelSelection> screen, int mode) {
  // Starts from the clamped value, so a stored -3 becomes 1, not -2. The saturating sum keeps a
  // key at the integer maximum from wrapping round to a negative number.
  eng.store().setInt(modeKeys(mode)->highestUnlocked, engine::math::saturatingAdd(unlockedOf(eng.store(), mode), 1));
  // Redraws the mode stored under kMode, which need not be the mode that was just raised.
  if (KR_LevelSelection* s = screen.get()) s->setUpMode();
}

// ---- the rest ----

void KR_LevelSelection::Home() {
  // The way out leads to the gun shop, not the main menu: DelayHome loads that scene after the
  // pause.
  flow::setActive(*this, loadingpannel, true, "loadingpannel");
  invoke("DelayHome", kLoadingPause);
}

void KR_LevelSelection::DelayHome() { engine().loadScene(kGunSelectionScene); }
void KR_LevelSelection::Map() { engine().loadScene(kLevelSelectionScene); }
// Only stores the choice; the lists on screen follow when setUpMode next runs, for example after
// Map has loaded this scene again.
void KR_LevelSelection::modeSetenv(int i) { engine().store().setInt(kMode, i); }
void KR_LevelSelection::MoreGameApp() { menus::openSettingsLink(engine(), menus::kDeveloperPageLink); }

void KR_LevelSelection::ShowMsgBox(std::string msg) {
  flow::setText(*this, Description, msg, "Description");
  flow::setActive(*this, MsgBox, true, "MsgBox");
  invoke("DisableMsgBox", kMsgBoxSeconds);
}

void KR_LevelSelection::DisableMsgBox() { flow::setActive(*this, MsgBox, false, "MsgBox"); }

void KR_LevelSelection::NoThanks() {
  stopAllRoutines();
  flow::setActive(*this, timePanel, false, "timePanel");
}

}  // namespace game
