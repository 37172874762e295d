/*
 * Tests the gun shop screen: stepping through the guns, buying with coins, filling the loading bar
 * into play, and the ways out to other scenes. A test writes its stored values first, then calls
 * buildShop() to assemble the screen and goLive() to start it. After that it calls the screen's
 * methods and reads the outcome from the panels, the store and the list of loaded scenes. The
 * index of the shown gun sits in shared state that outlives a screen, so tests that loop over
 * cases call restart() first. Gun indexes count from 0 but ownership keys from 1: gun 2 is owned
 * through "Gun3".
 */
#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Slider.h"
#include "game/menus/Cycle_Selection.h"
#include "game/menus/KRV_GunSelection.h"
#include "tests/game/menus/MenuFixture.h"

using engine::GameObject;
using game::KRV_GunSelection;

namespace {

// Holds plain pointers to the objects of the latest buildShop(). They are replaced by the next
// call, so nothing read from an earlier screen may be used after it.
class GunSelectionTest : public krv::test::MenuFixture {
 protected:
  /// A shop of four guns priced 0, 100, 250 and 400 coins; gun 0 shown.
  KRV_GunSelection* buildShop(int guns = 4) {
    // Six prices exist, so `guns` can be 6 at most; a larger count would read past the array.
    const int kPrices[] = {0, 100, 250, 400, 900, 1200};
    shop = obj("Shop");
    holder = obj("Models");
    // Several tests build more than one shop. Without clearing, the lists would keep the objects
    // of the screen before and the indexes would no longer match the guns.
    models.clear();
    sheets.clear();
    balance = text("Balance", shop);
    price = text("Price", shop);
    name = text("Name", shop);
    playButton = obj("PlayButton", shop);
    lock = obj("Lock", shop, false);
    buyButton = obj("BuyButton", shop, false);
    watchButton = obj("WatchVideo", shop, false);
    left = obj("Left", shop)->addComponent<engine::ui::Button>();
    right = obj("Right", shop)->addComponent<engine::ui::Button>();
    loadingPanel = obj("Loading", nullptr, false);
    gunPanel = obj("GunPanel", nullptr, false);
    slider = obj("Bar", loadingPanel)->addComponent<engine::ui::Slider>();
    percent = text("Percent", loadingPanel);
    // The component sits on the root and not under the shop panel, so it keeps running when
    // Loading() hides that panel.
    gs = root()->addComponent<KRV_GunSelection>();
    audio = root()->addComponent<engine::audio::AudioSource>();
    for (int k = 0; k < guns; ++k) {
      // Models, sheets, prices and names are filled in step, so one index means the same gun in
      // all of them.
      models.push_back(obj("Gun" + std::to_string(k), holder, k == 0));
      sheets.push_back(obj("Stats" + std::to_string(k), shop, k == 0));
      gs->GunList.push_back(&models.back()->transform());
      gs->Specifications.push_back(sheets.back());
      gs->GunsPrice.push_back(kPrices[k]);
      gs->NameofGun.push_back("Gun " + std::to_string(k));
    }
    gs->totalEarningTxt = balance;
    gs->GunPrice = price;
    gs->GunNameText = name;
    gs->playButton = playButton;
    gs->Lock = lock;
    gs->BuyButton = buyButton;
    gs->watchvideobutton = watchButton;
    gs->LoadingPanel = loadingPanel;
    gs->leftButton = left;
    gs->rightButton = right;
    gs->loadingslider = slider;
    gs->loadingtext = percent;
    gs->Shop = shop;
    gs->GunPenal = gunPanel;
    return gs;
  }
  /// Index of the one model shown, -1 when none or several are.
  int shownModel() {
    // -2 marks a second active model and stays once set. With models 1 and 3 active, `shown` goes
    // -1, 1, -2 and the result is -1.
    int shown = -1;
    for (size_t k = 0; k < models.size(); ++k)
      if (models[k]->activeSelf()) shown = shown == -1 ? static_cast<int>(k) : -2;
    return shown < 0 ? -1 : shown;
  }
  // Checks all four objects, as does lockedDisplay(). The two are not opposites: a half-updated
  // screen fails both.
  bool ownedDisplay() {
    return playButton->activeSelf() && !lock->activeSelf() && !buyButton->activeSelf() && !watchButton->activeSelf();
  }
  bool lockedDisplay() {
    return !playButton->activeSelf() && lock->activeSelf() && buyButton->activeSelf() && watchButton->activeSelf();
  }
  // Calls the method directly and not through the button, so presses still arrive when the right
  // arrow is no longer interactable.
  void pressNext(int n) {
    for (int i = 0; i < n; ++i) gs->NextVehicle();
  }

  KRV_GunSelection* gs = nullptr;
  GameObject *shop = nullptr, *holder = nullptr, *playButton = nullptr, *lock = nullptr, *buyButton = nullptr,
             *watchButton = nullptr, *loadingPanel = nullptr, *gunPanel = nullptr;
  std::vector<GameObject*> models, sheets;
  engine::ui::Text *balance = nullptr, *price = nullptr, *name = nullptr, *percent = nullptr;
  engine::ui::Button *left = nullptr, *right = nullptr;
  engine::ui::Slider* slider = nullptr;
  engine::audio::AudioSource* audio = nullptr;
};

TEST_F(GunSelectionTest, FreshPlayerOwnsTheFirstGunAndCanPlay) {
  // Time scale and volume start from wrong values on purpose, to show that the screen's start puts
  // both back to 1.
  eng().setTimeScale(0);
  eng().service<engine::audio::Audio>().setVolume(0.2f);
  buildShop();
  goLive();
  EXPECT_EQ(store().getInt("Gun1"), 1);
  EXPECT_TRUE(ownedDisplay());
  EXPECT_EQ(balance->text, "$ 0");
  EXPECT_EQ(KRV_GunSelection::shared(eng()).ins_Gun.get(), gs);
  EXPECT_EQ(eng().time().timeScale, 1);
  EXPECT_EQ(eng().service<engine::audio::Audio>().volume(), 1.f);
  EXPECT_TRUE(eng().device().screenNeverSleeps());
  EXPECT_GE(audio->volume, 1.f);
}

// Each case checks that model, sheet, price, name, stored "Bike" index and arrow states agree on
// one gun. With 7 next and 9 previous the index stops at 3, then at 0, and surplus presses are not
// saved up.
TEST_F(GunSelectionTest, ArrowsStopAtBothEndsAndDisableThemselves) {
  struct Case {
    int next, previous;  // presses, next first
    int shown;
    bool leftOn, rightOn;
  };
  const Case cases[] = {
      {1, 0, 1, true, true},
      {3, 0, 3, true, false},
      {7, 0, 3, true, false},  // past the last gun: stays on it
      {2, 1, 1, true, true},
      {1, 1, 0, false, true},
      {0, 1, 0, false, true},  // previous on gun 0
      {7, 9, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("next x" + std::to_string(c.next) + ", previous x" + std::to_string(c.previous));
    // The shared index would otherwise carry over from the case before.
    restart();
    buildShop();
    goLive();
    pressNext(c.next);
    for (int i = 0; i < c.previous; ++i) gs->PreviousVehicle();
    EXPECT_EQ(shownModel(), c.shown);
    EXPECT_EQ(KRV_GunSelection::shared(eng()).activeObjectIdx, c.shown);
    for (size_t k = 0; k < sheets.size(); ++k) EXPECT_EQ(sheets[k]->activeSelf(), static_cast<int>(k) == c.shown);
    EXPECT_EQ(price->text, "$" + std::to_string(gs->GunsPrice[static_cast<size_t>(c.shown)]));
    EXPECT_EQ(name->text, "Gun " + std::to_string(c.shown));
    EXPECT_EQ(store().getInt("Bike"), c.shown);
    EXPECT_EQ(left->interactable, c.leftOn);
    EXPECT_EQ(right->interactable, c.rightOn);
  }
}

// Covers the boundary: 400 coins for a price of 400 is enough and leaves 0. Buying and playing
// take separate calls to Play().
TEST_F(GunSelectionTest, BuyingWithExactlyThePriceOwnsTheGunAndShowsItOwned) {
  store().setInt("Coins", 400);
  buildShop();
  goLive();
  pressNext(3);
  ASSERT_TRUE(lockedDisplay());
  gs->Play();  // a locked gun: play tries to buy it
  EXPECT_EQ(store().getInt("Coins"), 0);
  EXPECT_EQ(store().getInt("Gun4"), 1);
  EXPECT_TRUE(ownedDisplay());
  EXPECT_EQ(balance->text, "$ 0");
  EXPECT_FALSE(gunPanel->activeSelf());
  EXPECT_TRUE(loads.empty());

  // The gun is owned now, so this call plays. "Gun" stores the index plus 2, so gun 3 is saved as
  // 5.
  gs->Play();
  frames(1);
  EXPECT_EQ(store().getInt("Gun"), 5);
  EXPECT_TRUE(logHas("Gun selected :5"));
  EXPECT_EQ(loads, std::vector<std::string>{"KRV_GamePlay"});
}

// A purchase needs enough coins and an ownership key of 0. 249 is one coin short of 250, and a key
// of 2 or -1 neither counts as owned nor lets the gun be sold, however many coins there are.
TEST_F(GunSelectionTest, GunThatCannotBeBoughtOpensTheGunPanelAndNeverPlays) {
  struct Case {
    const char* why;
    int coins;
    int gun;
    int keyValue;  // of that gun's ownership key
  };
  const Case cases[] = {
      {"too few coins", 249, 2, 0},
      {"key holding 2", 5000, 2, 2},
      {"key holding -1", 5000, 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    restart();
    store().setInt("Coins", c.coins);
    store().setInt("Gun" + std::to_string(c.gun + 1), c.keyValue);
    buildShop();
    goLive();
    pressNext(c.gun);
    EXPECT_TRUE(lockedDisplay());
    gs->Play();
    EXPECT_EQ(store().getInt("Coins"), c.coins);
    EXPECT_EQ(store().getInt("Gun" + std::to_string(c.gun + 1)), c.keyValue);
    EXPECT_TRUE(gunPanel->activeSelf());
    EXPECT_FALSE(shop->activeSelf());
    EXPECT_FALSE(holder->activeSelf());
    // Gives a delayed load time to show up before the list is checked.
    seconds(1);
    EXPECT_TRUE(loads.empty());
    // nobuy() undoes the refusal: the gun panel closes, and the shop and the models come back.
    gs->nobuy();
    EXPECT_TRUE(shop->activeSelf());
    EXPECT_TRUE(holder->activeSelf());
    EXPECT_FALSE(gunPanel->activeSelf());
  }
}

// Two positions exist: the shared index, which survives the screen, and the arrows' own, which
// starts at 0 with each new screen. After a return with gun 2 remembered, one press on next
// therefore leads to gun 1, not gun 3.
TEST_F(GunSelectionTest, ShownGunOutlivesTheScreenButTheArrowsStartOver) {
  buildShop();
  goLive();
  pressNext(2);
  dropScreen();

  buildShop();
  goLive();
  EXPECT_EQ(KRV_GunSelection::shared(eng()).activeObjectIdx, 2);
  EXPECT_TRUE(lockedDisplay());  // the lock state of the remembered gun
  gs->NextVehicle();
  EXPECT_EQ(KRV_GunSelection::shared(eng()).activeObjectIdx, 1);
  EXPECT_EQ(shownModel(), 1);
}

// The bar takes 10 seconds: half full at 5, at 99% after 9.9, and full by 10.1, when the load
// happens. loadcheck stays true while it fills.
TEST_F(GunSelectionTest, LoadingBarFillsEveryFrameThenPlays) {
  buildShop();
  goLive();
  gs->Loading();
  EXPECT_TRUE(loadingPanel->activeSelf());
  EXPECT_FALSE(shop->activeSelf());
  seconds(5);
  EXPECT_NEAR(slider->value(), 0.5f, 0.01f);
  EXPECT_EQ(percent->text, "50%");
  EXPECT_TRUE(loads.empty());
  seconds(4.9);
  EXPECT_TRUE(gs->loadcheck);
  EXPECT_EQ(percent->text, "99%");
  EXPECT_TRUE(loads.empty());
  seconds(0.2);  // full: play, and the screen goes with its scene
  EXPECT_EQ(loads, std::vector<std::string>{"KRV_GamePlay"});
}

// A full bar goes through the same ownership check as Play(). Gun 1 costs 100 and the player has
// no coins, so the gun panel opens, loadcheck is cleared and no scene loads.
TEST_F(GunSelectionTest, FullBarOnALockedGunTriesToBuyInsteadOfPlaying) {
  buildShop();
  goLive();
  pressNext(1);
  gs->Loading();
  seconds(10.1);
  EXPECT_FALSE(gs->loadcheck);
  EXPECT_TRUE(gunPanel->activeSelf());
  seconds(1);
  EXPECT_TRUE(loads.empty());
}

TEST_F(GunSelectionTest, WaysOutLoadAfterTheirDelays) {
  struct Case {
    const char* op;
    double delay;
    const char* scene;
  };
  const Case cases[] = {{"Back", 3, "KRV_MainMenu"},
                        {"gotomap", 3, "KRV_LevelSelection"},
                        {"Bact_To_MainMenu", 0, "KRV_MainMenu"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    // Also empties the list of loads, which must hold exactly one scene at the end of each case.
    restart();
    buildShop();
    goLive();
    press(*gs, c.op);
    EXPECT_TRUE(loadingPanel->activeSelf());
    // A delayed exit is checked from both sides: nothing has loaded at 2.95 seconds, and the scene
    // is there four frames later. Exits without a delay skip the first check.
    if (c.delay > 0) {
      seconds(c.delay - 0.05);
      EXPECT_TRUE(loads.empty());
    }
    frames(4);
    EXPECT_EQ(loads, std::vector<std::string>{c.scene});
  }
}

TEST_F(GunSelectionTest, SetGunValuesOwnsTheFirstFiveGuns) {
  // Needs a sixth gun, to show that the grant stops at the fifth and leaves "Gun6" at 0.
  buildShop(6);
  goLive();
  gs->Set_Gun_Values();
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(store().getInt("Gun" + std::to_string(n)), 1) << n;
  EXPECT_EQ(store().getInt("Gun6"), 0);
}

// The lists are cut after the build, so four models remain with 2 prices, 1 name and 3 sheets. Gun
// 3 lies past the end of all three lists, yet its model must still show.
TEST_F(GunSelectionTest, ShortCatalogueListsAreLoggedNotFollowed) {
  buildShop();
  gs->GunsPrice.resize(2);
  gs->NameofGun.resize(1);
  gs->Specifications.resize(3);
  // Far more than any price, so the refusal below can't come from a lack of coins. A missing price
  // must not be taken as a price of 0.
  store().setInt("Coins", 10000);
  goLive();
  pressNext(3);
  EXPECT_EQ(shownModel(), 3);
  EXPECT_TRUE(logHas("KRV_GunSelection: GunsPrice has no entry 3"));
  EXPECT_TRUE(logHas("KRV_GunSelection: NameofGun has no entry 3"));
  gs->ShowDialogs();  // no price: nothing to buy
  EXPECT_EQ(store().getInt("Coins"), 10000);
  EXPECT_EQ(store().getInt("Gun4"), 0);
  EXPECT_TRUE(gunPanel->activeSelf());
}

// SelectGun() updates the model, price, "Bike" and the shared index, but not the lock state. Gun 2
// is not owned here, yet the display still shows the owned state left by gun 0. An index past the
// list changes nothing.
TEST_F(GunSelectionTest, SelectGunShowsTheGunWithoutTouchingArrowsOrLock) {
  buildShop();
  goLive();
  gs->SelectGun(2);
  EXPECT_EQ(shownModel(), 2);
  EXPECT_EQ(price->text, "$250");
  EXPECT_EQ(store().getInt("Bike"), 2);
  EXPECT_TRUE(ownedDisplay());  // no refresh
  gs->SelectGun(9);             // past this catalogue
  EXPECT_EQ(shownModel(), 2);
  EXPECT_EQ(KRV_GunSelection::shared(eng()).activeObjectIdx, 2);
}

}  // namespace

namespace {

// Owned guns say so beside their price, and the gun play starts with says EQUIPPED; the price
// text itself stays what it was.
TEST_F(GunSelectionTest, AnOwnedGunShowsOwnedBesideItsPriceAndTheGunInUseShowsEquipped) {
  // "Gun" holds the index plus 2, so 3 means gun 1 is in use; with nothing stored, gun 0 counts as
  // the one in use. Ownership is decided first: in the last case gun 1 is in use, but its key of 2
  // keeps the badge hidden.
  struct Case {
    const char* what;
    int next;       // presses from gun 0
    int gun2, gun;  // stored "Gun2" (gun 1 owned when 1) and "Gun" (index in use + 2; 0: never played)
    const char* badge;  // null: the badge is hidden
  };
  const Case cases[] = {
      {"a fresh player's first gun", 0, 0, 0, "EQUIPPED"},
      {"a gun to buy", 1, 0, 0, nullptr},
      {"a bought gun", 1, 1, 0, "OWNED"},
      {"the bought gun in use", 1, 1, 3, "EQUIPPED"},
      {"the first gun, another in use", 0, 1, 3, "OWNED"},
      {"an ownership key holding 2 is not owned", 1, 2, 3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    store().setInt("Gun2", c.gun2);
    // A 0 is left unstored, so those cases run with the key absent, as for a player who has never
    // played.
    if (c.gun) store().setInt("Gun", c.gun);
    buildShop();
    engine::ui::Text* badge = text("Owned", shop);
    // buildShop() does not set a badge, so it is attached here, before goLive(), for the first
    // display to use it.
    gs->ownedBadge = badge;
    goLive();
    pressNext(c.next);
    EXPECT_EQ(badge->gameObject().activeSelf(), c.badge != nullptr);
    if (c.badge) {
      EXPECT_EQ(badge->text, c.badge);
    }
    if (c.next > 0) {
      EXPECT_EQ(price->text, "$" + std::to_string(gs->GunsPrice[static_cast<size_t>(c.next)]));
    }
  }
}

TEST_F(GunSelectionTest, ABoughtGunShowsOwnedAtOnce) {
  store().setInt("Coins", 100);
  buildShop();
  engine::ui::Text* badge = text("Owned", shop);
  gs->ownedBadge = badge;
  goLive();
  pressNext(1);
  EXPECT_FALSE(badge->gameObject().activeSelf());
  // Buys with exactly the price of 100, and the badge must appear with no frame in between. It
  // says OWNED and not EQUIPPED, because buying alone does not make gun 1 the one in use.
  gs->ShowDialogs();
  EXPECT_TRUE(badge->gameObject().activeSelf());
  EXPECT_EQ(badge->text, "OWNED");
  EXPECT_EQ(price->text, "$100");
}

}  // namespace
