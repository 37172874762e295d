#pragma once
// A sound in the scene. Playback runs in real time, so sound goes on while the game is
// paused (time scale 0); the Audio service advances it every frame.
#include <memory>
#include <vector>

#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioBackend.h"
#include "engine/core/Component.h"

namespace engine::audio {

class Audio;

class AudioSource : public Component {
  KRV_COMPONENT(AudioSource)
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1.f;         ///< 0..1
  float pitch = 1.f;          ///< playback rate, 0..3 (1 as recorded; negative reads as 0)
  float spatialBlend = 0.f;   ///< 0 plain stereo .. 1 fully positioned at the object
  bool loop = false;
  bool playOnAwake = true;    ///< plays whenever the source becomes active
  bool mute = false;
  float dopplerLevel = 1.f;   ///< 0..5
  bool bypassEffects = false;
  bool bypassListenerEffects = false;
  bool bypassReverbZones = false;
  float minDistance = 1.f;    ///< metres
  float maxDistance = 500.f;  ///< metres
  RolloffMode rolloffMode = RolloffMode::Logarithmic;
  AudioGroup group = AudioGroup::Effects;  ///< whose volume it follows: 0 effects, 1 music, 2 interface, 3 voice

  /// Plays `clip` from the start (again, if it was playing). A disabled or inactive source,
  /// or one without a clip, logs why and stays silent.
  void play();
  /// Plays `clip` once over whatever this source plays; `volumeScale` 0..1 multiplies volume.
  /// It is not the source's clip: isPlaying() and stop() of the clip do not see it, stop() ends it.
  void playOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1.f);
  /// Ends the clip and every one-shot.
  void stop();
  /// The clip (not a one-shot) is playing.
  bool isPlaying() const { return playing_; }
  /// One-shots still sounding.
  size_t oneShotsPlaying() const { return oneShots_.size(); }
  /// Playback position in the clip, seconds.
  double time() const { return time_; }
  void setTime(double seconds);
  /// The voice the clip plays on (0 when stopped), as the backend knows it.
  VoiceId voice() const { return voice_; }

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  friend class Audio;
  struct OneShot {
    std::shared_ptr<AudioClip> clip;
    float scale;   // 0..1
    double time;   // seconds into the clip
    VoiceId voice;
  };
  /// Moves playback on by `elapsed` real seconds; ends what reached its end.
  void advance(Audio& audio, double elapsed);
  VoiceParams params(const Audio& audio, float scale, double at) const;
  float rate() const;

  std::shared_ptr<AudioClip> playingClip_;  // the clip as started; the field may change meanwhile
  VoiceId voice_ = 0;
  bool playing_ = false;
  double time_ = 0.0;  // seconds into playingClip_
  std::vector<OneShot> oneShots_;
};

}  // namespace engine::audio
