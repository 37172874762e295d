/*
 * Builds the saved progress keys from a fixed table with one row per mode, plus a few
 * prefix-and-number helpers.
 */
#include "game/flow/ProgressKeys.h"

namespace krv::flow {

namespace {
// The keys are irregular on purpose: stored progress already uses these names.
constexpr ModeKeys kModes[kModeCount] = {
    {1, "currentlevel", "CLevel", "star", "Squad"},
    {2, "currentlevel1", "CLevel2", "star1", "Robbery"},
    {3, "currentlevel2", "CLevel3", "star2", "Investigation"},
    {4, "currentlevel3", "CLevel4", "star3", "Mafia"},
};
}  // namespace

std::string keyWithIndex(std::string_view prefix, int index) { return std::string(prefix) + std::to_string(index); }
std::string modeButtonKey(int n) { return keyWithIndex("Mode", n) + "Button"; }
std::string gunKey(int n) { return keyWithIndex(kGun, n); }
std::string hudKey(std::string_view control, std::string_view field) {
  std::string key = "Hud";
  key += control;
  key += field;
  return key;
}

// Rows must stay in mode order, since mode 3 is read from kModes[2].
const ModeKeys* modeKeys(int mode) { return (mode >= 1 && mode <= kModeCount) ? &kModes[mode - 1] : nullptr; }

// Levels must stay below 10 for the keys to be distinct: mode 1 level 10 would give "star10",
// which is already mode 2 level 0.
std::string starKey(int mode, int level) {
  const ModeKeys* m = modeKeys(mode);
  return m ? keyWithIndex(m->starPrefix, level) : std::string();
}

std::string coinText(int coins) { return "$ " + std::to_string(coins); }

}  // namespace krv::flow
