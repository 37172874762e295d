#pragma once
// What the audio service asks of the sound output: voices that start, change and stop.
// Headless runs use the silent backend; the window host puts OpenAL behind this interface.
#include <cstdint>
#include <memory>

#include "engine/assets/AudioClip.h"
#include "engine/math/Math.h"

namespace engine::audio {

using VoiceId = uint64_t;  ///< 0 is never a voice

/// The mix group a source plays in: each has its own volume (Audio::groupVolume), so the
/// music sits under the effects and voices. Scene files write the number.
enum class AudioGroup { Effects = 0, Music = 1, Interface = 2, Voice = 3 };
inline constexpr int kAudioGroupCount = 4;

/// How a 3D sound fades with distance between minDistance and maxDistance.
enum class RolloffMode { Logarithmic, Linear, Custom };

struct VoiceParams {
  float gain = 1.f;          ///< 0..1: source volume × one-shot scale × group volume × global volume (0 when muted)
  float pitch = 1.f;         ///< playback rate, 0..3
  Vec3 position{0.f};        ///< world metres
  float spatialBlend = 0.f;  ///< 0 plain stereo .. 1 fully positioned
  float dopplerLevel = 1.f;
  float minDistance = 1.f;   ///< metres: full volume inside
  float maxDistance = 500.f; ///< metres: no further fading beyond
  RolloffMode rolloff = RolloffMode::Logarithmic;
  bool loop = false;
  bool bypassEffects = false;
  bool bypassListenerEffects = false;
  bool bypassReverbZones = false;
  double time = 0.0;         ///< position in the clip, seconds
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void voiceStarted(VoiceId id, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& p) = 0;
  /// Once a frame for every playing voice; `elapsed` is the real time since the last call, seconds.
  virtual void voiceUpdated(VoiceId id, const VoiceParams& p, double elapsed) = 0;
  virtual void voiceStopped(VoiceId id) = 0;
  /// Once a frame: where the active listener is (world metres); not called without a listener.
  virtual void listenerMoved(const Vec3& /*position*/, const Quat& /*rotation*/) {}
};

}  // namespace engine::audio
