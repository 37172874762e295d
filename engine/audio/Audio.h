#pragma once
// The sound of one engine run: the global volume, the playing sources, the listener and the
// backend they play on. Runs in the Systems phase on real time.
#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/Engine.h"

namespace engine::audio {

class AudioSource;
class AudioListener;

class Audio : public System {
 public:
  explicit Audio(Engine& engine);
  ~Audio() override;

  /// Multiplies every voice, 0..1.
  float volume() const { return volume_; }
  void setVolume(float v);
  /// Multiplies the voices of one group, 0..1. The mix starts with the music at 0.45 and the
  /// interface at 0.8 of the effects and voices, so music sits under the game's sounds.
  float groupVolume(AudioGroup g) const;
  void setGroupVolume(AudioGroup g, float v);

  AudioBackend& backend() { return *backend_; }
  /// The default backend, or null when another one was installed.
  SilentAudioBackend* silentBackend() { return silent_; }
  /// Installs the real sound output; voices already playing move over at their position.
  void setBackend(std::unique_ptr<AudioBackend> backend);

  /// The listener that hears (the first active one); null when none.
  AudioListener* listener() const { return listeners_.empty() ? nullptr : listeners_.front(); }

  void run(Engine& engine, Phase phase) override;

  // ---- used by sources and listeners ----
  VoiceId startVoice(const std::shared_ptr<AudioClip>& clip, const VoiceParams& p);
  void stopVoice(VoiceId id);
  void addSource(AudioSource& s);
  void removeSource(AudioSource& s);
  void addListener(AudioListener& l);
  void removeListener(AudioListener& l);

 private:
  Engine& engine_;
  float volume_ = 1.f;  // 0..1
  float groups_[kAudioGroupCount] = {1.f, 0.45f, 0.8f, 1.f};
  std::unique_ptr<AudioBackend> backend_;
  SilentAudioBackend* silent_ = nullptr;
  VoiceId nextVoice_ = 1;
  std::vector<AudioSource*> sources_;  // active and enabled ones
  std::vector<AudioListener*> listeners_;
};

}  // namespace engine::audio
