// Coin pickups with the HUD count-up, and the character change point.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "game/level/CharChange.h"
#include "game/level/CoinPickup.h"
#include "game/level/Coin_Particles.h"
#include "kit/minimap/MiniMapMarker.h"
#include "tests/game/level/LevelFixture.h"

using engine::Vec3;

namespace {

constexpr double kFineStep = 0.002;  // s: fine enough to see every 0.02 s count step on time

// Base for the coin tests and, through buildLevel(), for the change-point tests. level() must come
// first in each test, as it makes the scene, the player and the collector.
class CoinsAndChange : public krv::test::LevelFixture {
 protected:
  engine::GameObject* root = nullptr;
  LevelObjects lo;
  engine::GameObject* coinsImage = nullptr;
  engine::GameObject* player = nullptr;
  game::Coin_Particles* collector = nullptr;

  /// The level manager's HUD, a player carrying the coin collector, and the level started.
  void level(int coins) {
    // Stored before the level goes live, because the starting balance is read, and a negative one
    // corrected, at start.
    store().setInt("Coins", coins);
    root = make("Level");
    lo = levelScene(root);
    coinsImage = make("CoinsImage", root, false);
    lo.lm->CoinsImage = coinsImage;
    buildLevel();
    live(root);
    player = walker("Player", "Player");
    collector = player->addComponent<game::Coin_Particles>();
    frames(1, kFineStep);
  }
  // Hook for subclasses, called by level() while `root` is not yet live, so that what they add
  // starts together with the level.
  virtual void buildLevel() {}

  engine::GameObject* coin(Vec3 at, const std::string& tag = "coin") {
    engine::GameObject* c = make("Coin", nullptr);
    c->setTag(tag);
    zone(c, at);
    c->addComponent<game::CoinPickup>()->sound = headShotClip();
    live(c);
    return c;
  }

  /// The HUD balance text whenever it changes, with the time since `from` (seconds of game time).
  std::vector<std::pair<double, std::string>> watchCash(double from, double seconds,
                                                        std::vector<std::pair<double, std::string>> seen = {}) {
    // The end is fixed in engine time. The small tolerance in the loop keeps rounding in the
    // summed steps from adding one step too many.
    const double end = eng().now() + seconds;
    while (eng().now() < end - 1e-9) {
      eng().step(kFineStep);
      // Only changes are kept. Passing in the result of an earlier watch continues it without a
      // double entry, as long as `from` stays the same.
      if (seen.empty() || seen.back().second != lo.cash->text) seen.emplace_back(eng().now() - from, lo.cash->text);
    }
    return seen;
  }
};

// The store jumps from 100 to 120 on contact, while the text waits a second and then climbs by one
// every 0.02 s. The coins image shows from the pickup until the count ends.
TEST_F(CoinsAndChange, ACoinStoresTwentyAtOnceAndTheHudCountsUpASecondLater) {
  level(100);
  EXPECT_EQ(lo.cash->text, "$ 100");
  const double pickedAt = eng().now();
  player->transform().setPosition({0, 0, 5});
  engine::GameObject* c = coin({0, 0, 5});
  frames(1, kFineStep);
  EXPECT_EQ(store().getInt("Coins"), 120);
  EXPECT_FALSE(c->activeSelf());
  EXPECT_TRUE(coinsImage->activeSelf());
  ASSERT_NE(eng().find("CoinSound"), nullptr);

  const auto seen = watchCash(pickedAt, 2.0);
  // "$ 100" as the level showed it, then 100, 101 ... 120 in plain decimal.
  ASSERT_EQ(seen.size(), 22u);
  EXPECT_EQ(seen[0].second, "$ 100");
  // Entry 0 is the old "$ 100", so value v sits at index v - 99: 100 at 1 and 120 at 21, which
  // makes 22 entries. The 21 values have 20 gaps of 0.02 s, 0.40 s in all.
  for (int v = 100; v <= 120; ++v) EXPECT_EQ(seen[static_cast<size_t>(v - 99)].second, std::to_string(v));
  EXPECT_NEAR(seen[1].first, 1.02, 0.01);
  EXPECT_NEAR(seen.back().first - seen[1].first, 0.40, 0.01);  // 21 values in about 0.42 s
  EXPECT_FALSE(coinsImage->activeSelf());
  EXPECT_EQ(collector->currentcoins, 120);
}

// The second coin lands at half a second, before the first count begins. That count therefore runs
// straight to 140: 41 values and the opening text make 42 entries.
TEST_F(CoinsAndChange, TwoCoinsHalfASecondApartCountUpOnceToTheLastBalance) {
  level(100);
  const double first = eng().now();
  coin({0, 0, 5});
  coin({0, 0, 20});
  walkTo(player, {0, 0, 5}, kFineStep);
  auto seen = watchCash(first, 0.5);
  walkTo(player, {0, 0, 20}, kFineStep);
  EXPECT_EQ(store().getInt("Coins"), 140);
  seen = watchCash(first, 3.0, std::move(seen));
  ASSERT_EQ(seen.size(), 42u);  // "$ 100", then 100 to 140 once each
  for (int v = 100; v <= 140; ++v) EXPECT_EQ(seen[static_cast<size_t>(v - 99)].second, std::to_string(v));
  // One count, without a pause: the second coin's routine found nothing left to count.
  EXPECT_NEAR(seen[1].first, 1.02, 0.01);
  // Even spacing shows that no two counts ran over each other and that none restarted.
  for (size_t i = 2; i < seen.size(); ++i) EXPECT_NEAR(seen[i].first - seen[i - 1].first, 0.02, 0.003) << seen[i].second;
}

// Both sides check tags: a coin ignores an "Ally" walker, and the player's collector ignores an
// object not tagged "coin" even though it carries a CoinPickup.
TEST_F(CoinsAndChange, OtherTagsPassThroughCoins) {
  level(100);
  engine::GameObject* stranger = walker("Girl", "Ally");
  engine::GameObject* c = coin({0, 0, 5});
  walkTo(stranger, {0, 0, 5});
  // The collector takes only what is tagged "coin".
  engine::GameObject* notACoin = coin({0, 0, 20}, "Untagged");
  walkTo(player, {0, 0, 20});
  // 1.4 s, longer than the one-second delay, so a count started by mistake would show in the text.
  frames(700, kFineStep);
  EXPECT_TRUE(c->activeSelf());
  EXPECT_TRUE(notACoin->activeSelf());
  EXPECT_EQ(store().getInt("Coins"), 100);
  EXPECT_EQ(lo.cash->text, "$ 100");
  EXPECT_EQ(eng().find("CoinSound"), nullptr);
}

// A stored -35 is written back as 0. At the other end INT_MAX - 5 plus 20 would overflow, so the
// balance stops at INT_MAX, and the HUD's count has to end there too.
TEST_F(CoinsAndChange, TheBalanceStartsAtZeroAtTheLeastAndStopsAtTheTopOfTheStore) {
  level(-35);
  EXPECT_EQ(store().getInt("Coins"), 0);
  EXPECT_EQ(collector->currentcoins, 0);

  fresh();
  level(INT_MAX - 5);
  walkTo(player, {0, 0, 5});
  coin({0, 0, 5});
  frames(1, kFineStep);
  EXPECT_EQ(store().getInt("Coins"), INT_MAX);
  // One second of delay and six values at 0.02 s each fit into 1.3 s.
  watchCash(eng().now(), 1.3);
  EXPECT_EQ(lo.cash->text, std::to_string(INT_MAX));
  EXPECT_EQ(collector->currentcoins, INT_MAX);
}

// ---- the character change point ----

std::vector<std::string>& changes() {
  // One list for all SwitchLog objects, so that the order between them is kept. It outlives a
  // test; each test clears it before the part it checks.
  static std::vector<std::string> c;
  return c;
}

/// Notes "on NAME" / "off NAME" as its object comes and goes, with "+music" while the music plays.
class SwitchLog : public engine::Component {
  KRV_COMPONENT(SwitchLog)
 public:
  engine::Ref<engine::audio::AudioSource> music;

 protected:
  void onEnable() override { note("on "); }
  void onDisable() override { note("off "); }

 private:
  void note(const char* what) {
    // The suffix places the music's start within the order of switches. `music` may be unset, so
    // it is tested first.
    changes().push_back(what + gameObject().name() + (music && music->isPlaying() ? " +music" : ""));
  }
};
KRV_REGISTER(SwitchLog, engine::Component)
void SwitchLog::reflect(engine::TypeBuilder<SwitchLog>&) {}

// Adds a change point at z = 30 to the level. Each object it switches carries a SwitchLog, so a
// test can compare the whole sequence and not just the end state.
class CharChangeTest : public CoinsAndChange {
 protected:
  game::CharChange* change = nullptr;
  engine::BoxCollider* box = nullptr;
  kit::MiniMapMarker* marker = nullptr;
  engine::audio::AudioSource* music = nullptr;

  engine::GameObject* switched(const char* name, bool active) {
    engine::GameObject* go = make(name, root, active);
    go->addComponent<SwitchLog>()->music = music;
    return go;
  }
  void buildLevel() override {
    // Made first, because switched() hands this pointer to each log it creates.
    music = make("Music", root)->addComponent<engine::audio::AudioSource>();
    music->playOnAwake = false;
    music->clip = headShotClip();
    music->loop = true;
    lo.lm->backgroundsound = music;
    // The girl comes from levelScene(); she starts hidden so that the change point turning her on
    // is logged.
    lo.girl->setActive(false);
    lo.girl->addComponent<SwitchLog>()->music = music;
    engine::GameObject* go = make("Change", root);
    change = go->addComponent<game::CharChange>();
    box = zone(go, {0, 0, 30});
    marker = go->addComponent<kit::MiniMapMarker>();
    change->objOff = switched("Car", true);
    change->objOff1 = switched("CarCanvas", true);
    change->objOff2 = switched("CarCam", true);
    change->objON = switched("fpsmain", false);
    change->objON1 = switched("fpsbody", false);
    change->objON2 = switched("Goal", false);
    change->particle = switched("Marker", true);
    change->arrow1 = switched("Arrow1", true);
    change->arrow2 = switched("Arrow2", false);
  }
};

// The order is part of the contract: the car's three objects go off, the girl comes on, the music
// starts, and only then the rest switches. "+music" first appears at fpsmain, so the music starts
// between her and it.
TEST_F(CharChangeTest, ThePlayerSwitchesEverythingOnceInOrder) {
  level(0);
  changes().clear();
  walkTo(player, {0, 0, 30});
  EXPECT_EQ(changes(), (std::vector<std::string>{"off Car", "off CarCanvas", "off CarCam", "on Girl",
                                                 "on fpsmain +music", "on fpsbody +music", "off Marker +music",
                                                 "off Arrow1 +music", "on Arrow2 +music", "on Goal +music"}));
  EXPECT_FALSE(box->enabled());
  EXPECT_FALSE(marker->enabled());

  // A second entry finds no trigger: what was switched back stays as it is.
  change->objOff->setActive(true);
  changes().clear();
  walkOutAndBack(player, {0, 0, 30});
  EXPECT_TRUE(changes().empty());
  EXPECT_TRUE(change->objOff->activeSelf());
}

// Arriving by car must give the same sequence as arriving on foot, and the car must end up parked
// with the player out of it.
TEST_F(CharChangeTest, ACarThePlayerDrivesStopsThereAndHandsOverOnce) {
  level(0);
  kit::Vehicle* v = car(player, {0, 0, 10});
  changes().clear();
  player->getComponent<kit::InputRecord>()->moveY = 1;
  // At most 600 frames, so a car that never parks fails the next check instead of looping for
  // ever.
  for (int i = 0; i < 600 && !v->parked; ++i) frames(1);
  ASSERT_TRUE(v->parked);
  EXPECT_EQ(changes(), (std::vector<std::string>{"off Car", "off CarCanvas", "off CarCam", "on Girl",
                                                 "on fpsmain +music", "on fpsbody +music", "off Marker +music",
                                                 "off Arrow1 +music", "on Arrow2 +music", "on Goal +music"}));
  // The car's position plus 2.2 is its front, expected near z = 29, a unit short of the point's
  // centre at 30.
  EXPECT_NEAR(v->transform().position().z + 2.2f, 29.f, 0.6f) << "it stopped where its front met the point";
  EXPECT_EQ(player->tag(), "Player") << "on his feet again";
  EXPECT_FALSE(box->enabled());
  // Walking away and back in changes nothing more.
  changes().clear();
  walkOutAndBack(player, {0, 0, 30});
  EXPECT_TRUE(changes().empty());
}

TEST_F(CharChangeTest, OtherTagsPassThrough) {
  level(0);
  changes().clear();
  kit::Vehicle* empty = car(nullptr, {0, 0, 20});  // a car nobody drives, rolling through
  empty->speed = 15;
  frames(90);
  // Makes sure the car really passed the point at 30; otherwise the empty log would mean nothing.
  ASSERT_GT(empty->transform().position().z, 32.f);
  walkTo(walker("Car", "Untagged"), {0, 0, 30});
  walkTo(walker("Girl", "Ally"), {0, 0, 30});
  EXPECT_TRUE(changes().empty());
  EXPECT_TRUE(box->enabled());
  EXPECT_FALSE(music->isPlaying());
  // The player still gets it afterwards.
  walkTo(player, {0, 0, 30});
  // The earlier visitors must not have used up the one-time trigger.
  EXPECT_TRUE(change->objON->activeSelf());
}

}  // namespace
