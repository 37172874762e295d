#pragma once
// The player's settings: music and effects volume, touch and mouse look speed, inverted look,
// auto-fire and the graphics quality level. One per engine run (Settings::of), made when the
// run starts. Each setting is a whole number under a key of its own in the store (table in
// docs/SETTINGS.md); a missing or odd stored value (a text, a number out of range) reads as
// the setting's default, is logged once per run and left in the store as it is.
//
// A change takes effect at once: the volumes on the audio mix groups, the look speeds on the
// input layer and the touch look areas, the quality level on the device; inverted look and
// auto-fire are read by the player's input record every frame. A change is written to the
// store when it is made, or, for a slider being dragged, when the finger lifts (save).
//
// The stored values are read again at every scene load, so a value written by anyone else
// between scenes (a script's `prefs set`) takes effect with the next scene.
#include <array>

#include "engine/core/Engine.h"

namespace game {

enum class Setting { MusicVolume, EffectsVolume, TouchLookSpeed, MouseLookSpeed, InvertLook, AutoFire, QualityLevel };
inline constexpr int kSettingCount = 7;

class Settings : public engine::System {
 public:
  struct Entry {
    const char* key;
    int min, max, fallback;  ///< the stored range and the default
  };
  static const Entry& entry(Setting s);
  /// The quality setting's value for "the device chooses".
  static constexpr int kAutomaticQuality = -1;

  explicit Settings(engine::Engine& engine);
  ~Settings() override;
  static Settings& of(engine::Engine& engine) { return engine.service<Settings>(); }

  int get(Setting s) const { return values_[index(s)]; }
  /// Takes effect at once and is written to the store; with `persist` false it only takes
  /// effect (a slider on the move), and save() writes it later. Clamped to the setting's range.
  void set(Setting s, int value, bool persist = true);
  /// Writes the value in force to the store, if it differs from what the store holds.
  void save(Setting s);
  /// Every setting back to its default, in force and written.
  void reset();

  bool autoFire() const { return get(Setting::AutoFire) != 0; }
  bool invertLook() const { return get(Setting::InvertLook) != 0; }
  /// The level the device would be at without the player's choice: on a phone or tablet the
  /// one SystemCompatability picks from the memory, on a desktop the device's own.
  int automaticQuality() const;
  /// The level in force under the quality setting.
  int qualityInForce() const;

  void run(engine::Engine&, engine::Phase) override {}
  void sceneUnloading(engine::Engine&) override { reload(); }

 private:
  static size_t index(Setting s) { return static_cast<size_t>(s); }
  void reload();
  /// Puts the setting's value in force. A quality left to the device is put in force only when the
  /// player just chose it; otherwise the device keeps what SystemCompatability or it set.
  void apply(Setting s, bool chosenByPlayer);

  engine::Engine& engine_;
  std::array<int, kSettingCount> values_{};
  std::array<bool, kSettingCount> oddLogged_{};
  std::array<float, 4> mix_{};  // the audio groups' volumes before any setting, by AudioGroup
  int deviceLevel_ = 5;         // the device's own quality level when the run started
};

}  // namespace game
