/*
 * Exercises the vehicle shop on six hand-made models, and the gun shop where the two share
 * ownership keys. Balance, selection and ownership pass through the store: a test writes them,
 * builds the shop and goes live, and the component picks them up from there. Arrows, purchases and
 * videos are then called directly, and both the display and the store are checked. Models 0 and 5
 * are owned without a key, while models 1 to 4 are owned once their "Gun" key is not zero. Delayed
 * actions are checked just before and just after they fall due.
 */
#include <gtest/gtest.h>

#include "game/menus/Cycle_Selection.h"
#include "game/menus/KRV_GunSelection.h"
#include "tests/game/menus/MenuFixture.h"

using engine::GameObject;
using game::Cycle_Selection;

namespace {

class VehicleSelectionTest : public krv::test::MenuFixture {
 protected:
  /// Six models priced 0, 100, ... 500; the scene shows model `shown`.
  Cycle_Selection* buildShop(int shown = 0, bool active = true) {
    panel = obj("Vehicles", nullptr, active);
    buy = obj("Buy", panel);
    watch = obj("WatchVideo", panel);
    select = obj("Select", panel);
    lowCash = obj("LowCash", panel, false);
    lockImage = obj("LockImage", panel);
    cash = text("Cash", panel);
    required = text("Required", panel);
    loading = obj("Loading", nullptr, false);
    waitingForAd = obj("LoadingForAd", nullptr, false);
    // The component lives on the panel, so deactivating the panel is how a test leaves the screen.
    // The two loading objects are made outside it and do not vanish with it.
    cs = panel->addComponent<Cycle_Selection>();
    models.clear();
    for (int n = 0; n < 6; ++n) {
      // Going live does not change which model is visible, so shown should equal the stored
      // "selectbike" unless a test wants the two to differ.
      models.push_back(obj("Model" + std::to_string(n), panel, n == shown));
      cs->Cars_Model.push_back(models.back());
      cs->specification.push_back(obj("Stats" + std::to_string(n), panel, n == shown));
      cs->gunnames.push_back(obj("Name" + std::to_string(n), panel, n == shown));
      // A price of 100 times the index lets a test work out the expected text from the model
      // number: model 3 costs 300.
      cs->prices.push_back(100 * n);
    }
    cs->CarsBuy = buy;
    cs->watchVideoToBuy = watch;
    cs->Selectbtn = select;
    cs->LowCashText = lowCash;
    cs->LockImage = lockImage;
    cs->cash = cash;
    cs->CashRequired = required;
    cs->loading = loading;
    cs->loading2 = waitingForAd;
    return cs;
  }
  // Gives the index of the one active model, or -1 when there is none or more than one. With
  // models 1 and 4 active, shown becomes 1, then -2, and a further active model keeps it at -2;
  // the last line turns that into -1.
  int shownModel() {
    int shown = -1;
    for (size_t n = 0; n < models.size(); ++n)
      if (models[n]->activeSelf()) shown = shown == -1 ? static_cast<int>(n) : -2;
    return shown < 0 ? -1 : shown;
  }
  // This is not simply the opposite of lockedDisplay: when the four objects disagree, both return
  // false. That is why tests often check the two together.
  bool ownedDisplay() {
    return select->activeSelf() && !buy->activeSelf() && !lockImage->activeSelf() && !watch->activeSelf();
  }
  bool lockedDisplay() {
    return !select->activeSelf() && buy->activeSelf() && lockImage->activeSelf() && watch->activeSelf();
  }

  Cycle_Selection* cs = nullptr;
  GameObject *panel = nullptr, *buy = nullptr, *watch = nullptr, *select = nullptr, *lowCash = nullptr,
             *lockImage = nullptr, *loading = nullptr, *waitingForAd = nullptr;
  engine::ui::Text *cash = nullptr, *required = nullptr;
  std::vector<GameObject*> models;
};

TEST_F(VehicleSelectionTest, NextWrapsAfterTheLastModelPreviousStopsAtZero) {
  struct Case {
    int from;
    bool next;
    int shown;
  };
  // The arrows differ at the ends: next from 5 wraps round to 0, while previous from 0 stays at 0.
  const Case cases[] = {{5, true, 0}, {0, true, 1}, {3, true, 4}, {0, false, 0}, {2, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.next ? "next" : "previous") + " from model " + std::to_string(c.from));
    restart();
    store().setInt("selectbike", c.from);
    buildShop(c.from);
    goLive();
    if (c.next) cs->NextModleBtn();
    else cs->PreviousModleBtn();
    EXPECT_EQ(shownModel(), c.shown);
    for (int n = 0; n < 6; ++n) {
      EXPECT_EQ(cs->specification[static_cast<size_t>(n)]->activeSelf(), n == c.shown) << n;
      EXPECT_EQ(cs->gunnames[static_cast<size_t>(n)]->activeSelf(), n == c.shown) << n;
    }
    // No "Gun" key is written in this test, so models 1 to 4 are locked and show their price; 0
    // and 5 are owned and show "0".
    bool locked = c.shown >= 1 && c.shown <= 4;
    EXPECT_EQ(lockedDisplay(), locked);
    EXPECT_EQ(ownedDisplay(), !locked);
    EXPECT_EQ(required->text, locked ? std::to_string(100 * c.shown) : "0");
  }
}

TEST_F(VehicleSelectionTest, LockDisplayFollowsTheSharedGunKeys) {
  struct Case {
    int model;
    int keyValue;  // under "Gun" + model
    bool locked;
  };
  // Any key value but zero means owned, including 2 and -1. Models 0 and 5 stay owned even with
  // their key at 0.
  const Case cases[] = {{0, 0, false}, {1, 0, true}, {1, 1, false}, {2, 2, false},
                        {4, -1, false}, {4, 0, true}, {5, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model) + " with key " + std::to_string(c.keyValue));
    restart();
    store().setInt("Gun" + std::to_string(c.model), c.keyValue);
    store().setInt("selectbike", c.model);
    buildShop(c.model);
    goLive();
    EXPECT_EQ(lockedDisplay(), c.locked);
    EXPECT_EQ(ownedDisplay(), !c.locked);
    EXPECT_EQ(required->text, c.locked ? std::to_string(100 * c.model) : "0");
  }
}

TEST_F(VehicleSelectionTest, ActivationShowsTheBalanceAndTheChosenModelsLock) {
  store().setInt("Coins", 320);
  store().setInt("selectbike", 3);
  eng().setTimeScale(0);
  buildShop(0);
  goLive();
  EXPECT_EQ(cash->text, "$ 320");
  EXPECT_EQ(shownModel(), 0);    // the scene's display stands until an arrow is pressed
  EXPECT_TRUE(lockedDisplay());  // while the lock already belongs to model 3
  EXPECT_EQ(eng().time().timeScale, 1);
  EXPECT_EQ(store().getInt("Reward"), 1);
}

TEST_F(VehicleSelectionTest, StoredModelOutsideTheCatalogueShowsModelZero) {
  // Valid indexes run from 0 to 5, so these are one value below, the first one past the end and
  // one far beyond.
  for (int bad : {-2, 6, 1000}) {
    SCOPED_TRACE(bad);
    restart();
    store().setInt("selectbike", bad);
    buildShop(0);
    goLive();
    EXPECT_TRUE(ownedDisplay());
    // The step to model 1 shows that the shop's own index fell back to 0, and not just the lock
    // display.
    cs->NextModleBtn();
    EXPECT_EQ(shownModel(), 1);
  }
}

TEST_F(VehicleSelectionTest, BuyingModelTwoOwnsGunOneAndTheReverse) {
  // Exactly the price of model 2, so this also checks that a balance equal to the price is enough
  // and leaves 0.
  store().setInt("Coins", 200);
  store().setInt("selectbike", 2);
  buildShop(2);
  goLive();
  cs->buy_Cars();
  EXPECT_EQ(store().getInt("Coins"), 0);
  EXPECT_EQ(store().getInt("Gun2"), 1);
  EXPECT_EQ(cash->text, "$ 0");
  EXPECT_TRUE(ownedDisplay());
  dropScreen();

  // The gun shop now finds gun 1 owned.
  auto* gs = root()->addComponent<game::KRV_GunSelection>();
  GameObject* play = obj("Play", nullptr, false);
  gs->playButton = play;
  for (int k = 0; k < 3; ++k) {
    gs->GunList.push_back(&obj("Gun" + std::to_string(k))->transform());
    gs->GunsPrice.push_back(150 * k);
  }
  goLive();
  // The shops number their keys differently: vehicle model n uses "Gun" + n, while the gun at
  // index k uses "Gun" + (k + 1). One step on, the gun at index 1 reads "Gun2", which the vehicle
  // purchase has just set.
  gs->NextVehicle();
  EXPECT_TRUE(play->activeSelf());
  dropScreen();

  // And the reverse: gun 2 bought in the gun shop is vehicle model 3 here.
  store().setInt("Coins", 300);
  auto* gs2 = root()->addComponent<game::KRV_GunSelection>();
  for (int k = 0; k < 3; ++k) {
    gs2->GunList.push_back(&obj("Gun" + std::to_string(k))->transform());
    gs2->GunsPrice.push_back(150 * k);
  }
  goLive();
  // Two steps reach the gun at index 2, priced 150 * 2 = 300, which is the whole balance. Its key
  // is "Gun3".
  gs2->NextVehicle();
  gs2->NextVehicle();
  gs2->ShowDialogs();
  // The check on the vehicle side below would mean nothing if this purchase had not gone through,
  // so the test stops here on failure.
  ASSERT_EQ(store().getInt("Gun3"), 1);
  dropScreen();
  store().setInt("selectbike", 3);
  buildShop(3);
  goLive();
  EXPECT_TRUE(ownedDisplay());
}

TEST_F(VehicleSelectionTest, TooFewCoinsShowsTheNoticeOnly) {
  // One coin less than the 300 that model 3 costs, the closest balance that must be refused.
  store().setInt("Coins", 299);
  store().setInt("selectbike", 3);
  buildShop(3);
  goLive();
  cs->buy_Cars();
  EXPECT_TRUE(lowCash->activeSelf());
  EXPECT_EQ(store().getInt("Coins"), 299);
  EXPECT_EQ(store().getInt("Gun3"), 0);
  EXPECT_TRUE(lockedDisplay());
  cs->NoThanks();
  EXPECT_FALSE(lowCash->activeSelf());
}

TEST_F(VehicleSelectionTest, OwnedModelIsNotSoldAgain) {
  struct Case {
    int model;
    const char* key;  // set to 1 first, or null
  };
  // Covers both ways of being owned: models 0 and 5 by rule, model 2 by its key.
  const Case cases[] = {{0, nullptr}, {2, "Gun2"}, {5, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model));
    restart();
    // More than the dearest price of 500, so an unchanged balance means the sale was refused for
    // ownership and not for lack of coins.
    store().setInt("Coins", 1000);
    if (c.key) store().setInt(c.key, 1);
    store().setInt("selectbike", c.model);
    buildShop(c.model);
    goLive();
    cs->buy_Cars();
    EXPECT_EQ(store().getInt("Coins"), 1000);
    EXPECT_TRUE(ownedDisplay());
  }
}

TEST_F(VehicleSelectionTest, CoinVideoPaysFiveHundredAndShowsTheBareNumber) {
  store().setInt("Coins", 200);
  startAds();
  buildShop();
  goLive();
  ASSERT_EQ(cash->text, "$ 200");
  // The notice is raised by hand so that the test can see the coin video take it down.
  lowCash->setActive(true);
  cs->LoadVideoCoins();
  EXPECT_TRUE(waitingForAd->activeSelf());
  EXPECT_FALSE(lowCash->activeSelf());
  seconds(7 - 0.05);
  EXPECT_EQ(net().showing(), nullptr);
  frames(4);
  EXPECT_FALSE(waitingForAd->activeSelf());
  watchRewardedVideo();
  // The 200 already held plus 500. The label is then written without the "$ " that it had on going
  // live.
  EXPECT_EQ(store().getInt("Coins"), 700);
  EXPECT_EQ(cash->text, "700");
}

TEST_F(VehicleSelectionTest, VideoUnlocksTheShownModel) {
  startAds();
  store().setInt("selectbike", 3);
  buildShop(3);
  goLive();
  ASSERT_TRUE(lockedDisplay());
  cs->LoadVideoCycle();
  watchRewardedVideo();
  // The grant goes to the key of the model on show, and the lock display changes at once, with no
  // arrow pressed in between.
  EXPECT_EQ(store().getInt("Gun3"), 1);
  EXPECT_TRUE(ownedDisplay());
  EXPECT_EQ(required->text, "0");
}

TEST_F(VehicleSelectionTest, VideosOfflineGrantNothing) {
  startAds();
  store().setInt("selectbike", 1);
  buildShop(1);
  goLive();
  eng().device().setReachability(engine::Reachability::NotReachable);
  // Raised by hand so that the offline call has something to hide; otherwise the check below would
  // pass without it doing anything.
  waitingForAd->setActive(true);
  cs->LoadVideoCycle();
  EXPECT_FALSE(waitingForAd->activeSelf());
  cs->LoadVideoCoins();
  // Runs past the seven-second pause of the coin video, so an ad or a payment that was merely late
  // would be seen.
  seconds(7.1);
  EXPECT_FALSE(waitingForAd->activeSelf());
  EXPECT_EQ(net().showing(), nullptr);
  EXPECT_EQ(store().getInt("Gun1"), 0);
  EXPECT_EQ(store().getInt("Coins"), 0);
  cs->ShowRewarded();
  // Online, the same call writes this dotted line, as the last test of this namespace checks;
  // offline it must stay out of the log.
  EXPECT_FALSE(logHas("..........................."));
}

TEST_F(VehicleSelectionTest, SelectModeRecordsGunTwoAndPlaysThreeSecondsLater) {
  buildShop();
  goLive();
  cs->NextModleBtn();
  cs->Cars_Selected();
  EXPECT_EQ(store().getInt("selectbike"), 1);
  cs->selectmode();
  EXPECT_TRUE(loading->activeSelf());
  // "Gun" and "selectbike" are separate keys and differ here: the selection holds the model index
  // 1, while "Gun" holds 2.
  EXPECT_EQ(store().getInt("Gun"), 2);
  EXPECT_TRUE(logHas("Gun selected :2"));
  // Just short of the three-second pause, when no scene may have been requested yet; the four
  // frames below cross it.
  seconds(3 - 0.05);
  EXPECT_TRUE(loads.empty());
  frames(4);
  EXPECT_EQ(loads, std::vector<std::string>{"KRV_GamePlay"});
}

TEST_F(VehicleSelectionTest, LeavingTheScreenCancelsWhatIsPending) {
  struct Case {
    const char* op;
  };
  const Case cases[] = {{"selectmode"}, {"gotomap"}, {"LoadVideoCoins"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    restart();
    startAds();
    store().setInt("selectbike", 4);
    buildShop(4);
    goLive();
    press(*cs, c.op);
    // Two seconds is before the three-second pause of selectmode and the seven-second one of the
    // coin video, so both are still waiting when the panel goes.
    seconds(2);
    panel->setActive(false);
    // By the time the screen is closed, the current model has been stored under "CarVehicle" too.
    EXPECT_EQ(store().getInt("CarVehicle"), 4);
    // Far enough to pass the time at which the pending work would have been due, so an empty list
    // means it was cancelled, not delayed. The mode selection screen behaves differently: there
    // the work goes on after its object is hidden.
    seconds(10);
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(net().showing(), nullptr);
  }
}

TEST_F(VehicleSelectionTest, WaysBackToTheMenuLoadAtOnce) {
  for (bool viaBack : {true, false}) {
    SCOPED_TRACE(viaBack ? "back" : "Mainmode");
    restart();
    store().setInt("selectbike", 2);
    buildShop(2);
    goLive();
    if (viaBack) {
      cs->back();
      EXPECT_FALSE(models[2]->activeSelf());
    } else {
      cs->Mainmode();
    }
    // A single frame is enough, as these two ways out have no pause, unlike selectmode.
    frames(1);
    EXPECT_EQ(loads, std::vector<std::string>{"KRV_MainMenu"});
  }
}

TEST_F(VehicleSelectionTest, ShowRewardedOnlyLogsWhenAdsCanBeAskedFor) {
  startAds();
  buildShop();
  goLive();
  cs->ShowRewarded();
  EXPECT_TRUE(logHas("..........................."));
  EXPECT_EQ(net().showing(), nullptr);
}

}  // namespace

namespace {

// Owned models say so beside their price ("0", as it always was for them); locked ones do not.
TEST_F(VehicleSelectionTest, AnOwnedModelShowsOwnedBesideItsPrice) {
  struct Case {
    const char* what;
    int from;
    bool next;
    int gun2;  // "Gun2": model 2 owned unless 0
    bool owned;
  };
  // The second case starts at model 0 and goes back, which leaves the index at 0; the badge must
  // still be brought up to date by that press.
  const Case cases[] = {{"model 0", 1, false, 0, true}, {"model 0 from the first press back", 0, false, 0, true},
                        {"model 2 to buy", 1, true, 0, false}, {"model 2 bought", 1, true, 1, true},
                        {"model 5, always owned", 4, true, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    // The models that cases start from, 1 and 4, are made owned, so a badge left over from the
    // starting model would show up beside the unbought model 2.
    store().setInt("Gun1", 1);
    store().setInt("Gun4", 1);
    store().setInt("Gun2", c.gun2);
    store().setInt("selectbike", c.from);
    buildShop(c.from);
    GameObject* badge = obj("Owned", panel, false);
    // Set here and not in buildShop, so the other tests run the shop with no badge assigned, which
    // it has to allow.
    cs->ownedBadge = badge;
    goLive();
    if (c.next) cs->NextModleBtn();
    else cs->PreviousModleBtn();
    EXPECT_EQ(badge->activeSelf(), c.owned);
    EXPECT_EQ(lockedDisplay(), !c.owned);
  }
  // Buying the shown model shows the badge with the lock display.
  restart();
  store().setInt("Coins", 500);
  store().setInt("selectbike", 2);
  buildShop(2);
  GameObject* badge = obj("Owned", panel, false);
  cs->ownedBadge = badge;
  goLive();
  // Model 2 is still locked on going live, so the badge has to come from the purchase that follows
  // and not from the start.
  EXPECT_FALSE(badge->activeSelf());
  cs->buy_Cars();
  EXPECT_TRUE(badge->activeSelf());
  EXPECT_EQ(required->text, "0");
}

}  // namespace
