/*
 * Records each voice instead of sounding it. Updates replace its parameters and add to its played
 * time, and a stop moves it from the playing list to a ring of ended ones. Updates and stops for
 * an id that is not playing do nothing.
 */
#include "engine/audio/SilentAudioBackend.h"

#include <algorithm>

namespace engine::audio {

SilentAudioBackend::SilentAudioBackend() {
  // Room up front, so that steady play and stop (gunfire) does not allocate.
  playing_.reserve(64);
  ended_.reserve(kHistory);
}

void SilentAudioBackend::voiceStarted(VoiceId id, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& p) {
  Voice v;
  v.id = id;
  v.clip = clip;
  v.params = p;
  v.playing = true;
  playing_.push_back(std::move(v));
}

void SilentAudioBackend::voiceUpdated(VoiceId id, const VoiceParams& p, double elapsed) {
  for (Voice& v : playing_)
    if (v.id == id) {
      v.params = p;
      v.playedSeconds += elapsed;
      return;
    }
}

void SilentAudioBackend::voiceStopped(VoiceId id) {
  auto it = std::find_if(playing_.begin(), playing_.end(), [id](const Voice& v) { return v.id == id; });
  if (it == playing_.end()) return;
  Voice v = std::move(*it);
  playing_.erase(it);
  v.playing = false;
  if (ended_.size() < kHistory) {
    ended_.push_back(std::move(v));
  } else {
    // In a full ring endedNext_ marks the oldest entry, which the new one replaces.
    ended_[endedNext_] = std::move(v);
    endedNext_ = (endedNext_ + 1) % kHistory;
  }
}

void SilentAudioBackend::listenerMoved(const Vec3& position, const Quat&) { listenerPosition_ = position; }

// The result points into a vector, so a later start or stop can invalidate it.
const SilentAudioBackend::Voice* SilentAudioBackend::find(VoiceId id) const {
  for (const Voice& v : playing_)
    if (v.id == id) return &v;
  for (const Voice& v : ended_)
    if (v.id == id) return &v;
  return nullptr;
}

std::vector<SilentAudioBackend::Voice> SilentAudioBackend::ended() const {
  std::vector<Voice> out;
  out.reserve(ended_.size());
  // Until the ring is full endedNext_ is 0 and the slots are already in order. After 65 stops it
  // is 1, so reading runs from slot 1 to 63 and ends with slot 0, the newest.
  for (size_t i = 0; i < ended_.size(); ++i) out.push_back(ended_[(endedNext_ + i) % ended_.size()]);
  return out;
}

}  // namespace engine::audio
