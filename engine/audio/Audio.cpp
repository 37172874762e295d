/*
 * Keeps the active sources and listeners, hands out voice ids and passes starts and stops on to
 * the installed backend. Sources and listeners join and leave the lists from their onEnable and
 * onDisable, which is what keeps the raw pointers valid. Once a frame run() reports the listener,
 * then has each source advance itself, and the source sends its voice updates straight to the
 * backend.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"

namespace engine::audio {

namespace {
constexpr int kAudioOrder = 400;  // after navigation, animation and tweens: sounds follow this frame's moves
}

Audio::Audio(Engine& engine) : engine_(engine) {
  // A backend is there from the start and setBackend refuses null, so backend_ is used without a
  // check.
  auto silent = std::make_unique<SilentAudioBackend>();
  silent_ = silent.get();
  backend_ = std::move(silent);
  sources_.reserve(32);
  engine.addSystem(*this, Phase::Systems, kAudioOrder);
}

Audio::~Audio() { engine_.removeSystem(*this); }

void Audio::setVolume(float v) {
  if (std::isnan(v)) return;
  volume_ = std::clamp(v, 0.f, 1.f);
}

float Audio::groupVolume(AudioGroup g) const {
  const int i = static_cast<int>(g);
  // A group number outside the enum, as a scene file may hold, gets a factor of 1 instead of a
  // read past the array.
  return i >= 0 && i < kAudioGroupCount ? groups_[i] : 1.f;
}

void Audio::setGroupVolume(AudioGroup g, float v) {
  const int i = static_cast<int>(g);
  if (i < 0 || i >= kAudioGroupCount || std::isnan(v)) return;
  groups_[i] = std::clamp(v, 0.f, 1.f);
}

void Audio::setBackend(std::unique_ptr<AudioBackend> backend) {
  if (!backend) return;
  // Voices end on the old backend before it is destroyed and start on the new one under the same
  // ids, so the sources' own state needs no change.
  for (AudioSource* s : sources_) {
    if (s->voice_) backend_->voiceStopped(s->voice_);
    for (auto& o : s->oneShots_) backend_->voiceStopped(o.voice);
  }
  backend_ = std::move(backend);
  silent_ = dynamic_cast<SilentAudioBackend*>(backend_.get());
  for (AudioSource* s : sources_) {
    if (s->voice_) backend_->voiceStarted(s->voice_, s->playingClip_, s->params(*this, 1.f, s->time_));
    for (auto& o : s->oneShots_) {
      VoiceParams p = s->params(*this, o.scale, o.time);
      p.loop = false;
      backend_->voiceStarted(o.voice, o.clip, p);
    }
  }
}

void Audio::run(Engine& engine, Phase) {
  // Real time: sound does not stop when the game is paused.
  const double elapsed = engine.time().unscaledDeltaTime;
  if (AudioListener* l = listener()) backend_->listenerMoved(l->transform().position(), l->transform().rotation());
  for (AudioSource* s : sources_) s->advance(*this, elapsed);
}

VoiceId Audio::startVoice(const std::shared_ptr<AudioClip>& clip, const VoiceParams& p) {
  // Ids count up from 1, which leaves 0 free to mean no voice.
  const VoiceId id = nextVoice_++;
  backend_->voiceStarted(id, clip, p);
  return id;
}

void Audio::stopVoice(VoiceId id) {
  if (id) backend_->voiceStopped(id);
}

void Audio::addSource(AudioSource& s) {
  if (std::find(sources_.begin(), sources_.end(), &s) == sources_.end()) sources_.push_back(&s);
}

void Audio::removeSource(AudioSource& s) { sources_.erase(std::remove(sources_.begin(), sources_.end(), &s), sources_.end()); }

void Audio::addListener(AudioListener& l) {
  if (std::find(listeners_.begin(), listeners_.end(), &l) == listeners_.end()) listeners_.push_back(&l);
}

void Audio::removeListener(AudioListener& l) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &l), listeners_.end());
}

}  // namespace engine::audio
