#include "tools/crashtrials/ProgressPlayer.h"

#include <algorithm>
#include <array>
#include <limits>

#include "game/flow/ProgressKeys.h"

namespace crashtrials {

namespace {

using namespace krv::flow;

// The shops' prices, as content/catalogue/ holds them (gun k, vehicle model m).
constexpr std::array<int32_t, 10> kGunPrices = {0, 800, 1500, 2500, 3500, 4500, 6000, 7500, 9000, 12000};
constexpr std::array<int32_t, 6> kVehiclePrices = {0, 1200, 2500, 4000, 6000, 0};
constexpr std::array<int32_t, 4> kVideoCoins = {1000, 500, 500, 200};

}  // namespace

ProgressPlayer::ProgressPlayer(engine::Store& store, uint64_t seed) : store_(store), random_(seed) {}

int ProgressPlayer::below(int n) { return static_cast<int>(random_() % static_cast<uint64_t>(n)); }

void ProgressPlayer::setInt(const std::string& key, int32_t value) {
  store_.setInt(key, value);
  (*written_)();
}

void ProgressPlayer::setInts(std::initializer_list<std::pair<std::string_view, int32_t>> values) {
  store_.setInts(values);
  (*written_)();
}

void ProgressPlayer::addCoins(int32_t amount) {
  const int64_t sum = static_cast<int64_t>(store_.getInt(kCoins)) + amount;
  setInt(kCoins, static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                          std::numeric_limits<int32_t>::max())));
}

void ProgressPlayer::act(const std::function<void()>& written) {
  written_ = &written;
  // Weights: what a session of play writes most often comes up most often.
  const int roll = below(100);
  if (roll < 30) coinBurst();
  else if (roll < 40) rewardedVideo();
  else if (roll < 48) buyGun();
  else if (roll < 53) buyVehicle();
  else if (roll < 61) gunScreen();
  else if (roll < 71) chooseLevel();
  else if (roll < 83) winLevel();
  else if (roll < 87) unlockByVideo();
  else if (roll < 91) consent();
  else bookkeeping();
}

// Coins picked up in a level: +20 each, several in quick succession.
void ProgressPlayer::coinBurst() {
  const int coins = 3 + below(28);
  for (int i = 0; i < coins; ++i) addCoins(20);
}

void ProgressPlayer::rewardedVideo() { addCoins(kVideoCoins[static_cast<size_t>(below(4))]); }

// The shops charge and grant in one write.
void ProgressPlayer::buyGun() {
  const int k = 1 + below(9);
  const int32_t price = kGunPrices[static_cast<size_t>(k)];
  if (store_.getInt(kCoins) < price || store_.getInt(gunKey(k + 1)) != 0) return;
  setInts({{kCoins, store_.getInt(kCoins) - price}, {gunKey(k + 1), 1}});
}

void ProgressPlayer::buyVehicle() {
  const int model = 1 + below(5);
  const int32_t price = kVehiclePrices[static_cast<size_t>(model)];
  if (model <= 4 && store_.getInt(gunKey(model)) != 0) return;
  if (store_.getInt(kCoins) < price) return;
  if (model <= 4) setInts({{kCoins, store_.getInt(kCoins) - price}, {gunKey(model), 1}});
  else setInt(kCoins, store_.getInt(kCoins) - price);
}

// Opening the gun shop, paging through it, playing with the gun shown.
void ProgressPlayer::gunScreen() {
  setInt(gunKey(1), 1);
  int shown = 0;
  for (int presses = below(6); presses > 0; --presses) {
    shown = std::clamp(shown + (below(3) == 0 ? -1 : 1), 0, 9);
    setInt(kBike, shown);
  }
  if (store_.getInt(gunKey(shown + 1)) == 1) setInt(kGun, shown + 2);
}

void ProgressPlayer::chooseLevel() {
  const int mode = 1 + below(kModeCount);
  setInt(kMode, mode);
  const ModeKeys* keys = modeKeys(mode);
  const int unlocked = std::clamp(store_.getInt(keys->highestUnlocked), 0, kLevelsPerMode - 1);
  setInt(keys->currentLevel, below(unlocked + 1));
}

// A win writes the star key; the next button then moves the current and highest levels on.
void ProgressPlayer::winLevel() {
  const ModeKeys* keys = modeKeys(store_.getInt(kMode));
  if (!keys) return;
  const int level = std::clamp(store_.getInt(keys->currentLevel), 0, kLevelsPerMode - 1);
  setInt(starKey(keys->mode, level), below(4));
  if (below(3) == 0) return;  // restart or home instead of next
  const int next = level + 1;
  setInts({{keys->currentLevel, next}, {keys->highestUnlocked, std::max(store_.getInt(keys->highestUnlocked), next)}});
}

void ProgressPlayer::unlockByVideo() {
  if (below(2) == 0) {
    setInt(modeButtonKey(1 + below(3)), 1);
    return;
  }
  const ModeKeys* keys = modeKeys(1 + below(kModeCount));
  const int32_t unlocked = store_.getInt(keys->highestUnlocked);
  if (unlocked < std::numeric_limits<int32_t>::max()) setInt(keys->highestUnlocked, unlocked + 1);
}

void ProgressPlayer::consent() { setInt(kConsentAd, below(4) == 0 ? 0 : 1); }

// The small keys written on the way: graphics tier, vehicle screen, the scene's game id.
void ProgressPlayer::bookkeeping() {
  switch (below(5)) {
    case 0: setInt(kGraphics, 1 + below(4)); break;
    case 1:
      if (store_.getInt(kReward) == 0) setInt(kReward, 1);
      setInt(kCarVehicle, below(6));
      break;
    case 2: setInt(kSelectBike, below(6)); break;
    case 3:
      store_.setText(kGameId, "krv-" + std::to_string(below(1000)));
      (*written_)();
      break;
    default: setInt(kClevels, std::clamp(store_.getInt(kClevels) + 1, 0, 10)); break;
  }
}

}  // namespace crashtrials
