// Keys holding values the game never writes (docs/STORED_VALUES.md), on the real menu scenes:
// each is read by the rule its screen has or by a sound default, and no screen is left stuck.
#include <gtest/gtest.h>

#include "engine/ads/AdNetwork.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ads/AdsConsentFirstController.h"
#include "game/ads/AdsManagerApplovin.h"
#include "game/flow/ProgressKeys.h"
#include "game/menus/KRV_GunSelection.h"
#include "game/menus/KRV_MainMenu.h"
#include "game/menus/KR_LevelSelection.h"
#include "game/menus/MenuSupport.h"
#include "game/menus/vornENV.h"
#include "tests/support/EngineFixture.h"

using namespace krv::flow;

namespace {

class StoredValues : public krv::test::EngineFixture {
 protected:
  engine::Store& store() { return eng().store(); }
  engine::ads::AdNetwork& net() { return eng().service<engine::ads::AdNetwork>(); }

  // Loading takes two steps, the request and then carrying it out; the frames after it let the new
  // scene's components start. A failed ASSERT leaves only this helper, not the test that called
  // it.
  void load(const char* scene) {
    eng().loadScene(scene);
    eng().loadPendingScene();
    frames(2);
    ASSERT_EQ(eng().sceneName(), scene);
  }
  template <class T>
  T& the() {
    T* found = eng().findObjectOfType<T>();
    EXPECT_NE(found, nullptr);
    return *found;
  }
  /// The ads manager, answering at once, as the first scene leaves it for the others.
  void startAds() {
    net().setLatency(0);
    // With automatic closing off, an ad stays on screen until the test closes or completes it, so
    // the test decides how it ends.
    net().setAutoClose(false);
    eng().createObject("AdsManager")->addComponent<game::AdsManagerApplovin>();
    frames(2);
  }
  /// A mode button of the mode selection, and its level list open after the pause (any
  /// interstitial on the way closed).
  void openModePanel(const char* button) {
    eng().callOperation(the<game::vornENV>(), button);
    // Waits just beyond the component's own pause constant, so a change to the pause needs no
    // change here. The close is conditional because some tests open a panel without starting ads.
    seconds(game::vornENV::kLoadingPause + 0.1);
    if (net().showing()) net().close();
    frames(2);
  }
  /// Levels of `mode` whose button can be pressed on the level selection screen.
  std::vector<int> playable(int mode) {
    game::KR_LevelSelection& screen = the<game::KR_LevelSelection>();
    // The mode must be 1 to 4, as it picks the list at mode - 1. Levels are returned as zero-based
    // indexes, so a mode with only its first level open gives {0}.
    const std::vector<engine::Ref<engine::GameObject>>* lists[] = {&screen.levels, &screen.level2, &screen.level3,
                                                                   &screen.level4};
    std::vector<int> out;
    for (size_t i = 0; i < lists[mode - 1]->size(); ++i)
      if ((*lists[mode - 1])[i]->getComponent<engine::ui::Button>()->interactable) out.push_back(static_cast<int>(i));
    return out;
  }
};

TEST_F(StoredValues, ABalanceBelowZeroIsShownAsItIsAndBuysNothing) {
  store().setInt(kCoins, -50);
  load(kMainMenuScene);
  EXPECT_EQ(the<game::KRV_MainMenu>().totalTxt->text, "$ -50");

  load(kGunSelectionScene);
  game::KRV_GunSelection& shop = the<game::KRV_GunSelection>();
  EXPECT_EQ(shop.totalEarningTxt->text, "$ -50");
  // Moves on to the second gun, the one stored under gunKey(2), so the purchase tried next is for
  // a gun not yet owned.
  eng().callOperation(shop, "NextVehicle");
  eng().callOperation(shop, "ShowDialogs");
  EXPECT_EQ(store().getInt(kCoins), -50);
  EXPECT_EQ(store().getInt(gunKey(2)), 0);
}

TEST_F(StoredValues, ACoinRewardAtTheTopOfTheStoreStopsThere) {
  // Only 47 below the largest 32-bit integer, so adding 1000 would overflow; the sum is held at
  // 2147483647. The second reward starts from that limit and has to stay there.
  store().setInt(kCoins, 2147483600);
  EXPECT_EQ(game::menus::addCoins(store(), 1000), 2147483647);
  EXPECT_EQ(game::menus::addCoins(store(), 200), 2147483647);
  EXPECT_EQ(store().getInt(kCoins), 2147483647);
}

TEST_F(StoredValues, ATextUnderAnIntegerKeyReadsAsZeroAndTheNextWriteReplacesIt) {
  store().setText(kCoins, "lots");
  store().setText(gunKey(2), "yes");
  load(kGunSelectionScene);
  game::KRV_GunSelection& shop = the<game::KRV_GunSelection>();
  EXPECT_EQ(shop.totalEarningTxt->text, "$ 0");
  eng().callOperation(shop, "NextVehicle");
  EXPECT_TRUE(shop.Lock->activeSelf()) << "a text is not ownership";

  EXPECT_EQ(game::menus::addCoins(store(), 5000), 5000);  // a reward on a text balance starts from 0
  eng().callOperation(shop, "ShowDialogs");
  // The price list is zero-based while gun keys count from one, so GunsPrice[1] is what the gun
  // under gunKey(2) costs.
  EXPECT_EQ(store().getInt(kCoins, -1), 5000 - shop.GunsPrice[1]);
  EXPECT_EQ(store().getInt(gunKey(2), -1), 1);
  EXPECT_FALSE(shop.Lock->activeSelf());
}

TEST_F(StoredValues, AHighestLevelBelowZeroLeavesLevelZeroPlayableAndAVideoUnlocksLevelOne) {
  startAds();
  store().setInt(modeKeys(2)->highestUnlocked, -3);
  load(kLevelSelectionScene);
  openModePanel("Envbtn2");
  EXPECT_EQ(playable(2), std::vector<int>{0});

  eng().callOperation(the<game::KR_LevelSelection>(), "LoadRewardedLevelsRobbery");
  // Stops the test here when no video came up, since there would be nothing to complete.
  ASSERT_NE(net().showing(), nullptr) << "no rewarded video on screen";
  net().complete();
  frames(2);
  // Adding one to the stored -3 would give -2 and open nothing. A value below zero counts as level
  // 0, so the video writes 1 and levels 0 and 1 become playable.
  EXPECT_EQ(store().getInt(modeKeys(2)->highestUnlocked), 1);
  EXPECT_EQ(playable(2), (std::vector<int>{0, 1}));
}

TEST_F(StoredValues, AModeOutsideOneToFourKeepsTheLevelsClosedUntilAModeIsChosen) {
  // One value above the range and one below. Both passes share a store, so the second overwrites
  // the mode 1 that the first left behind.
  for (int mode : {7, -1}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    store().setInt(kMode, mode);
    load(kLevelSelectionScene);
    EXPECT_FALSE(eng().findPath("/Canvas/LevelScreen")->activeSelf());
    openModePanel("Envbtn1");
    EXPECT_EQ(store().getInt(kMode), 1);
    EXPECT_EQ(playable(1), std::vector<int>{0});
  }
}

TEST_F(StoredValues, AModeUnlockKeyOtherThanOneLeavesTheModeLockedBehindItsVideo) {
  // Neither 2 nor -1 unlocks: the key has to be exactly 1. Consent, tested below, follows a
  // different rule, where any value but zero counts.
  store().setInt(modeButtonKey(1), 2);
  store().setInt(modeButtonKey(2), -1);
  store().setInt(modeButtonKey(3), 1);
  load(kLevelSelectionScene);
  game::vornENV& modes = the<game::vornENV>();
  EXPECT_TRUE(modes.mode1unlockvideo->activeSelf());
  EXPECT_TRUE(modes.mode2unlockvideo->activeSelf());
  EXPECT_FALSE(modes.mode3unlockvideo->activeSelf());
}

TEST_F(StoredValues, ConsentHeldAsAnyValueButZeroCountsAsGiven) {
  for (int consent : {7, -1}) {
    SCOPED_TRACE("ConsentAd " + std::to_string(consent));
    store().setInt(kConsentAd, consent);
    // This scene is requested by build index, so the load helper, which takes a name and compares
    // it, does not fit.
    eng().loadScene(kConsentSceneIndex);
    eng().loadPendingScene();
    frames(2);
    ASSERT_EQ(eng().sceneBuildIndex(), kConsentSceneIndex);
    game::AdsConsentFirstController& consentScreen = the<game::AdsConsentFirstController>();
    EXPECT_TRUE(consentScreen.userSplash->activeSelf());
    EXPECT_FALSE(consentScreen.consentadPanel->activeSelf());
    EXPECT_EQ(store().getInt(kConsentAd), consent) << "the answer is not rewritten";
  }
}

}  // namespace
