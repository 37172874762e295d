#pragma once
// The one register of the saved progress keys and scene names the game uses.
// Every component that touches progress goes through these names.
#include <string>
#include <string_view>

namespace krv::flow {

// ---- keys of the store ----
inline constexpr const char* kMode = "mode";            ///< 1..4, 0 = none chosen
inline constexpr const char* kCoins = "Coins";          ///< coin balance
inline constexpr const char* kGun = "Gun";              ///< chosen gun: catalogue index + 2
inline constexpr const char* kBike = "Bike";            ///< gun catalogue index last shown
inline constexpr const char* kSelectBike = "selectbike";  ///< vehicle model last chosen
inline constexpr const char* kCarVehicle = "CarVehicle";  ///< vehicle model shown when the screen closed
inline constexpr const char* kReward = "Reward";        ///< first visit of the vehicle screen
inline constexpr const char* kConsentAd = "ConsentAd";  ///< 1 = advertising consent given
inline constexpr const char* kGraphics = "Graphics";    ///< graphics tier 1..4
inline constexpr const char* kGameId = "GameId";        ///< text
inline constexpr const char* kClevels = "Clevels";      ///< linear level counters of the HUD manager
inline constexpr const char* kLevels = "levels";

// ---- the player's settings (game/settings; docs/SETTINGS.md lists each with its range) ----
inline constexpr const char* kMusicVolume = "MusicVolume";        ///< 0..100 %, 100
inline constexpr const char* kEffectsVolume = "EffectsVolume";    ///< 0..100 %, 100
inline constexpr const char* kTouchLookSpeed = "TouchLookSpeed";  ///< 25..300 %, 100
inline constexpr const char* kMouseLookSpeed = "MouseLookSpeed";  ///< 25..300 %, 100
inline constexpr const char* kInvertLook = "InvertLook";          ///< 0/1, 0
inline constexpr const char* kAutoFire = "AutoFire";              ///< 0/1, 1: fire by itself at a body under the crosshair
inline constexpr const char* kQualityLevel = "QualityLevel";      ///< -1 the device's choice, 0..5 the player's
inline constexpr const char* kControlsCardSeen = "ControlsCardSeen";  ///< 1 once the first level's controls card was put away
inline constexpr const char* kHudLeftHanded = "HudLeftHanded";    ///< 1 while the HUD is mirrored
inline constexpr const char* kHudOpacity = "HudOpacity";          ///< 25..200 % of the controls' own look, 100
/// The HUD layout: "Hud" + control + field, e.g. "HudFireX" (game/settings/HudLayout.h).
std::string hudKey(std::string_view control, std::string_view field);

/// "Mode1Button".."Mode3Button": the three modes unlocked by a rewarded video (n = 1..3).
std::string modeButtonKey(int n);
/// "Gun1".."Gun10": ownership of gun catalogue index k is gunKey(k + 1); vehicle model m uses gunKey(m).
std::string gunKey(int n);
/// Prefix followed by the decimal number, no separator: ("star1", 3) -> "star13".
std::string keyWithIndex(std::string_view prefix, int index);

// ---- modes ----
inline constexpr int kModeCount = 4;
inline constexpr int kLevelsPerMode = 10;

struct ModeKeys {
  int mode;                    ///< 1..4
  const char* currentLevel;    ///< the level being played
  const char* highestUnlocked; ///< levels 0..value are playable
  const char* starPrefix;      ///< star key of level i: starPrefix + i
  const char* name;            ///< as the level selection names its lists
};

/// The keys of mode 1..4; null for any other mode.
const ModeKeys* modeKeys(int mode);
/// Star key of level `level` of `mode` ("star" + level, "star1" + level, ...); empty for a bad mode.
std::string starKey(int mode, int level);

// ---- scenes ----
inline constexpr int kConsentSceneIndex = 0;
inline constexpr int kMainMenuIndex = 1;
inline constexpr const char* kMainMenuScene = "KRV_MainMenu";
inline constexpr const char* kGunSelectionScene = "KRV_GunSelections";
inline constexpr const char* kLevelSelectionScene = "KRV_LevelSelection";
inline constexpr const char* kGamePlayScene = "KRV_GamePlay";

/// "$ " followed by the balance in decimal, as every screen shows coins.
std::string coinText(int coins);

}  // namespace krv::flow
