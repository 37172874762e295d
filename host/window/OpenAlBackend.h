#pragma once
// The engine's voices on OpenAL: one AL source per sounding voice from a small pool, one AL
// buffer per clip. Call it from the frame thread only; each call makes its own context
// current, so a new backend may replace an old one. Logging goes to the log given at open,
// which must outlive it.
#include <AL/al.h>
#include <AL/alc.h>

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <unordered_map>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Log.h"

namespace host::window {

class OpenAlBackend : public engine::audio::AudioBackend {
 public:
  static constexpr int kMaxVoices = 32;  ///< AL sources in the pool

  /// Opens `deviceName` (null: the default device) and a context. Without either, writes one
  /// line to `log` naming the reason and returns null: the game then runs silent.
  static std::unique_ptr<OpenAlBackend> open(engine::Log& log, const char* deviceName = nullptr);
  ~OpenAlBackend() override;
  OpenAlBackend(const OpenAlBackend&) = delete;
  OpenAlBackend& operator=(const OpenAlBackend&) = delete;

  void voiceStarted(engine::audio::VoiceId id, const std::shared_ptr<const engine::AudioClip>& clip,
                    const engine::audio::VoiceParams& p) override;
  void voiceUpdated(engine::audio::VoiceId id, const engine::audio::VoiceParams& p, double elapsed) override;
  void voiceStopped(engine::audio::VoiceId id) override;
  void listenerMoved(const engine::Vec3& position, const engine::Quat& rotation) override;

  /// The voice holds an AL source now (false once stopped, ended, dropped for a louder one, or never played).
  bool sounding(engine::audio::VoiceId id) const;
  /// AL buffers held for clips (a stereo clip that was also positioned holds two).
  size_t buffersHeld() const;
  /// Frees the buffers of clips that no longer exist and the sources of voices that played out.
  /// Runs by itself once a frame from listenerMoved.
  void collect();

 private:
  struct Buffers {
    std::weak_ptr<const engine::AudioClip> clip;
    ALuint asIs = 0;  // the clip's own channels
    ALuint mono = 0;  // stereo downmixed, for positioning (OpenAL positions mono buffers only)
  };
  enum class State : uint8_t { Free, Playing, Draining };
  struct Slot {
    ALuint source = 0;
    State state = State::Free;
    engine::audio::VoiceId id = 0;
    std::shared_ptr<const engine::AudioClip> clip;  // keeps the buffer alive while attached
    ALuint buffer = 0;
    float gain = 0.f;      // 0..1, as last set
    double time = 0.0;     // seconds into the clip, as the engine last said
    bool paused = false;   // pitch 0 holds the sound where it is
    bool ending = false;   // the last update reached the clip's end (play once)
    uint64_t started = 0;  // start order, for dropping the oldest of equally quiet voices
  };

  OpenAlBackend(engine::Log& log, ALCdevice* device, ALCcontext* context);

  Slot* find(engine::audio::VoiceId id);
  const Slot* find(engine::audio::VoiceId id) const;
  /// A slot for a new voice of `gain`: a free one, else the quietest (then oldest) if it is
  /// no louder than the new voice; null when the new voice is the quietest of all.
  Slot* claim(float gain);
  void release(Slot& s);
  void makeCurrent();
  ALuint bufferFor(const std::shared_ptr<const engine::AudioClip>& clip, bool positioned);
  ALuint upload(const engine::AudioClip& clip, bool downmix);
  /// Sets what follows VoiceParams on the slot's source: gain, pitch, looping, placement.
  void apply(Slot& s, const engine::audio::VoiceParams& p);
  void startPlaying(Slot& s, const engine::audio::VoiceParams& p);
  /// Logs, once, what kept a voice from playing (out of memory); never throws.
  void internalError(const std::exception& e);
  /// True when AL reports an error; logs `what` with it, once per kind of failure.
  bool failed(const char* what, unsigned kind);

  engine::Log& log_;
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  bool perSourceModel_ = false;  // AL_EXT_source_distance_model
  std::array<Slot, kMaxVoices> slots_{};
  int slotCount_ = 0;
  uint64_t startCounter_ = 0;
  std::unordered_map<const engine::AudioClip*, Buffers> buffers_;
  unsigned loggedKinds_ = 0;  // kinds of failure already reported
};

/// The window host's sound output, or null after one log line when there is no device.
std::unique_ptr<engine::audio::AudioBackend> makeOpenAlBackend(engine::Log& log, const char* deviceName = nullptr);

}  // namespace host::window
