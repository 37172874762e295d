/*
 * Holds the player's settings as whole numbers, checks them against a table of ranges and passes
 * them on to the audio, input and device services. The constructor notes the volumes and quality
 * level found at the start, before reload puts the stored values in force; later results are
 * worked out from those notes. set clamps, applies and, unless told otherwise, saves, while reload
 * runs again whenever a scene unloads and replaces the values in memory with the stored ones, so a
 * change made without persisting is lost there unless save follows.
 */
#include "game/settings/Settings.h"

#include <algorithm>
#include <climits>

#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/input/TouchLookArea.h"
#include "game/flow/ProgressKeys.h"
#include "game/level/SystemCompatability.h"

namespace game {

namespace {

namespace keys = krv::flow;

// Indexed by the Setting enum, so the rows must keep its order: key, smallest, largest, default.
constexpr Settings::Entry kEntries[kSettingCount] = {
    {keys::kMusicVolume, 0, 100, 100},
    {keys::kEffectsVolume, 0, 100, 100},
    {keys::kTouchLookSpeed, 25, 300, 100},
    {keys::kMouseLookSpeed, 25, 300, 100},
    {keys::kInvertLook, 0, 1, 0},
    {keys::kAutoFire, 0, 1, 1},
    {keys::kQualityLevel, Settings::kAutomaticQuality, 5, Settings::kAutomaticQuality},
};

// Every run has its settings in force from the first frame: the consent scene's sound too.
void install(engine::Engine& e) { Settings::of(e); }
const engine::InstallerRegistrar kInstall(&install);

constexpr int kOdd = INT_MIN;  // what a read of a key without a number gives

}  // namespace

const Settings::Entry& Settings::entry(Setting s) { return kEntries[index(s)]; }

Settings::Settings(engine::Engine& engine) : engine_(engine), deviceLevel_(engine.device().qualityLevel()) {
  auto& audio = engine.service<engine::audio::Audio>();
  // Must come before reload, which overwrites these volumes. The cast makes the index the
  // AudioGroup value, which is how apply looks them up.
  for (size_t g = 0; g < mix_.size(); ++g) mix_[g] = audio.groupVolume(static_cast<engine::audio::AudioGroup>(g));
  reload();
  engine.addSystem(*this, engine::Phase::Systems, 0);
}

Settings::~Settings() { engine_.removeSystem(*this); }

void Settings::reload() {
  engine::Store& store = engine_.store();
  for (int i = 0; i < kSettingCount; ++i) {
    const Entry& sp = kEntries[i];
    const int stored = store.getInt(sp.key, kOdd);
    // The read gives the same number for a missing key and for one holding no number, so hasKey
    // tells them apart. A missing key takes the default silently.
    const bool missing = stored == kOdd && !store.hasKey(sp.key);
    // A volume stored as 250 is outside 0..100, so it is logged once and 100 is used. kOdd lies
    // below each minimum in the table, so a value without a number is caught here too.
    const bool odd = !missing && (stored < sp.min || stored > sp.max);
    if (odd && !oddLogged_[static_cast<size_t>(i)]) {
      oddLogged_[static_cast<size_t>(i)] = true;
      const std::string what = stored == kOdd ? "holds no number" : "holds " + std::to_string(stored) + ", outside " +
                                                                        std::to_string(sp.min) + ".." + std::to_string(sp.max);
      engine_.log().write("settings: " + std::string(sp.key) + " " + what + "; using " + std::to_string(sp.fallback));
    }
    values_[static_cast<size_t>(i)] = missing || odd ? sp.fallback : stored;
    apply(static_cast<Setting>(i), false);
  }
}

void Settings::set(Setting s, int value, bool persist) {
  const Entry& sp = entry(s);
  values_[index(s)] = std::clamp(value, sp.min, sp.max);
  apply(s, true);
  if (persist) save(s);
}

void Settings::save(Setting s) {
  const Entry& sp = entry(s);
  engine::Store& store = engine_.store();
  // A store write is durable when it returns (a disk flush): none for a value already there.
  if (store.hasKey(sp.key) && store.getInt(sp.key, kOdd) == get(s)) return;
  store.setInt(sp.key, get(s));
}

void Settings::reset() {
  // Goes through set, so the automatic quality counts as the player's choice and reaches the
  // device at once.
  for (int i = 0; i < kSettingCount; ++i) set(static_cast<Setting>(i), kEntries[i].fallback);
}

int Settings::automaticQuality() const {
  const engine::Device& device = engine_.device();
  // Uses the level noted at the start, because the device's current level may already be one that
  // apply set.
  if (device.deviceType() == engine::DeviceType::Desktop) return deviceLevel_;
  return SystemCompatability::tierFor(device.systemMemoryMB()).qualityLevel;
}

int Settings::qualityInForce() const {
  const int chosen = get(Setting::QualityLevel);
  return chosen == kAutomaticQuality ? automaticQuality() : chosen;
}

void Settings::apply(Setting s, bool chosenByPlayer) {
  using engine::audio::AudioGroup;
  // Per cent to a factor, used by the volumes and look speeds only; 250 gives a look speed of 2.5.
  const float share = static_cast<float>(get(s)) / 100.f;
  switch (s) {
    case Setting::MusicVolume: {
      auto& audio = engine_.service<engine::audio::Audio>();
      // Scaled from the volume noted at the start, so moving the slider does not compound: 0.8 at
      // 50 per cent is 0.4, and back at 100 it is 0.8 again.
      audio.setGroupVolume(AudioGroup::Music, mix_[static_cast<size_t>(AudioGroup::Music)] * share);
      break;
    }
    case Setting::EffectsVolume: {
      // Everything that is not music: the game's sounds, the interface's clicks, the voices.
      auto& audio = engine_.service<engine::audio::Audio>();
      for (AudioGroup g : {AudioGroup::Effects, AudioGroup::Interface, AudioGroup::Voice})
        audio.setGroupVolume(g, mix_[static_cast<size_t>(g)] * share);
      break;
    }
    case Setting::TouchLookSpeed: engine::TouchLookArea::shared(engine_).speed = share; break;
    case Setting::MouseLookSpeed: engine_.service<engine::Input>().setMouseSpeed(share); break;
    case Setting::QualityLevel:
      // A reload that finds the automatic value leaves the device alone, while set with the same
      // value works out the level and puts it in force.
      if (get(s) != kAutomaticQuality || chosenByPlayer) engine_.device().setQualityLevel(qualityInForce());
      break;
    case Setting::InvertLook:
    case Setting::AutoFire: break;  // read where they act
  }
}

}  // namespace game
