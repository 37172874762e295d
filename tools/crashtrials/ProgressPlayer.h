#pragma once
// The ways the game writes its progress, played at random against a store: the same keys,
// the same read-modify-writes and the same order of calls as the game's screens and levels
// (coin pickups in bursts, rewarded videos, purchases, level choice, wins and next level,
// unlocks, consent, the gun screen's bookkeeping).
//
// Deterministic for a seed and a starting store: the crash trials run it in a child against
// the file and, in the parent, against a memory copy of what the file held, and compare.
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "engine/store/Store.h"

namespace crashtrials {

class ProgressPlayer {
 public:
  ProgressPlayer(engine::Store& store, uint64_t seed);

  /// Plays one action of a player; `written` runs after every store write has returned.
  void act(const std::function<void()>& written);

 private:
  int below(int n);  ///< 0..n-1
  void setInt(const std::string& key, int32_t value);
  void setInts(std::initializer_list<std::pair<std::string_view, int32_t>> values);
  void addCoins(int32_t amount);

  void coinBurst();
  void rewardedVideo();
  void buyGun();
  void buyVehicle();
  void gunScreen();
  void chooseLevel();
  void winLevel();
  void unlockByVideo();
  void consent();
  void bookkeeping();

  engine::Store& store_;
  std::mt19937_64 random_;
  const std::function<void()>* written_ = nullptr;
};

}  // namespace crashtrials
