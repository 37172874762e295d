#pragma once
// The headless sound output: plays nothing, remembers what would be playing and for how long.
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine::audio {

class SilentAudioBackend : public AudioBackend {
 public:
  struct Voice {
    VoiceId id = 0;
    std::shared_ptr<const AudioClip> clip;
    VoiceParams params;        ///< as last started or updated
    double playedSeconds = 0;  ///< real time it has been playing
    bool playing = false;
  };
  static constexpr size_t kHistory = 64;  ///< ended voices kept for reading

  SilentAudioBackend();

  void voiceStarted(VoiceId id, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& p) override;
  void voiceUpdated(VoiceId id, const VoiceParams& p, double elapsed) override;
  void voiceStopped(VoiceId id) override;
  void listenerMoved(const Vec3& position, const Quat& rotation) override;

  /// Voices playing now, in the order they started.
  const std::vector<Voice>& playing() const { return playing_; }
  /// A playing voice, else one of the last kHistory that ended; null when unknown.
  const Voice* find(VoiceId id) const;
  /// The last voices that ended, oldest first.
  std::vector<Voice> ended() const;
  const Vec3& listenerPosition() const { return listenerPosition_; }

 private:
  std::vector<Voice> playing_;
  std::vector<Voice> ended_;  // ring of kHistory
  size_t endedNext_ = 0;
  Vec3 listenerPosition_{0.f};
};

}  // namespace engine::audio
