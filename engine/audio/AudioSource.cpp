/*
 * Plays one main clip and, over it, overlapping one-shots, each on its own voice from the Audio
 * service. play() and playOneShot() start voices; the service then calls advance() every frame,
 * which moves the positions on, rebuilds the voice parameters from the current fields and ends
 * what has run out. A changed volume or pitch therefore reaches the backend with the next frame.
 * stop(), which also runs on disable, ends everything at once.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"

namespace engine::audio {

KRV_REGISTER(AudioSource, engine::Component)

void AudioSource::reflect(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("spatialBlend", &AudioSource::spatialBlend)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("mute", &AudioSource::mute)
      .field("dopplerLevel", &AudioSource::dopplerLevel)
      .field("bypassEffects", &AudioSource::bypassEffects)
      .field("bypassListenerEffects", &AudioSource::bypassListenerEffects)
      .field("bypassReverbZones", &AudioSource::bypassReverbZones)
      .field("minDistance", &AudioSource::minDistance)
      .field("maxDistance", &AudioSource::maxDistance)
      .field("rolloffMode", &AudioSource::rolloffMode)
      .field("group", &AudioSource::group)
      .property<double>("time", [](const AudioSource& s) { return s.time(); },
                        [](AudioSource& s, const double& v) { s.setTime(v); })
      .op("Play", &AudioSource::play)
      .op("Stop", &AudioSource::stop);
}

namespace {
// Scene values are not trusted: NaN or out-of-range numbers must not reach the output.
float unit(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }
float within(float v, float lo, float hi, float fallback) { return std::isnan(v) ? fallback : std::clamp(v, lo, hi); }
}  // namespace

// NaN reads as 1 and a negative pitch as 0, where the position stands still.
float AudioSource::rate() const { return within(pitch, 0.f, 3.f, 1.f); }

VoiceParams AudioSource::params(const Audio& audio, float scale, double at) const {
  VoiceParams p;
  // Each factor lies in 0..1, so the product does too: volume 0.5 in a group at 0.45, with the
  // rest at 1, gives 0.225. A muted voice keeps running at gain 0, so unmuting picks it up where
  // it would have been.
  p.gain = mute ? 0.f : unit(volume) * unit(scale) * audio.groupVolume(group) * audio.volume();
  p.pitch = rate();
  p.position = transform().position();
  p.spatialBlend = unit(spatialBlend);
  p.dopplerLevel = within(dopplerLevel, 0.f, 5.f, 1.f);
  p.minDistance = within(minDistance, 0.f, 1e9f, 1.f);
  // Keeps the range from turning inside out: a minimum of 10 with a maximum of 5 gives 10 for
  // both.
  p.maxDistance = std::max(p.minDistance, within(maxDistance, 0.f, 1e9f, 500.f));
  p.rolloff = rolloffMode;
  p.loop = loop;
  p.bypassEffects = bypassEffects;
  p.bypassListenerEffects = bypassListenerEffects;
  p.bypassReverbZones = bypassReverbZones;
  p.time = at;
  return p;
}

void AudioSource::play() {
  if (!isActiveAndEnabled()) {
    log("audio source " + gameObject().path() + ": cannot play while disabled or inactive");
    return;
  }
  if (!clip) {
    log("audio source " + gameObject().path() + ": no clip to play");
    return;
  }
  Audio& audio = engine().service<Audio>();
  // A restart takes a new voice id, so the old voice has to end before voice_ is overwritten.
  // One-shots play on.
  if (voice_) audio.stopVoice(voice_);
  playingClip_ = clip;
  time_ = 0.0;
  playing_ = true;
  voice_ = audio.startVoice(playingClip_, params(audio, 1.f, 0.0));
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
  if (!isActiveAndEnabled()) {
    log("audio source " + gameObject().path() + ": cannot play while disabled or inactive");
    return;
  }
  if (!oneShot) {
    log("audio source " + gameObject().path() + ": no clip to play once");
    return;
  }
  Audio& audio = engine().service<Audio>();
  VoiceParams p = params(audio, volumeScale, 0.0);
  p.loop = false;
  // The voice starts before the next line moves the clip pointer away, which leaves oneShot empty.
  VoiceId id = audio.startVoice(oneShot, p);
  oneShots_.push_back({std::move(oneShot), unit(volumeScale), 0.0, id});
}

void AudioSource::stop() {
  // If the service is gone there is no voice to end, but the source's own state is still cleared
  // below.
  Audio* audio = engine().findService<Audio>();
  if (audio) {
    if (voice_) audio->stopVoice(voice_);
    for (const OneShot& o : oneShots_) audio->stopVoice(o.voice);
  }
  oneShots_.clear();
  voice_ = 0;
  playing_ = false;
  time_ = 0.0;
  playingClip_.reset();
}

void AudioSource::setTime(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  // The limit comes from the clip as started, since the field may already name another. A playing
  // voice learns the new position at the next advance().
  const AudioClip* c = playingClip_ ? playingClip_.get() : clip.get();
  if (c) seconds = std::min(seconds, c->length());
  time_ = seconds;
}

void AudioSource::onEnable() {
  engine().service<Audio>().addSource(*this);
  if (playOnAwake && clip) play();
}

void AudioSource::onDisable() {
  // Voices end before the source leaves the service's list, as nothing would advance them
  // afterwards.
  stop();
  if (Audio* audio = engine().findService<Audio>()) audio->removeSource(*this);
}

void AudioSource::advance(Audio& audio, double elapsed) {
  const double r = rate();
  if (playing_) {
    const double length = playingClip_->length();
    const double before = time_;
    time_ += elapsed * r;
    // Wraps the position: at rate 1, 1.9 s plus 0.25 s in a 2 s clip gives 0.15 s. A clip of
    // length 0 must not get here, because fmod by 0 yields NaN; it ends in the branch below.
    if (loop && length > 0) {
      time_ = std::fmod(time_, length);
      audio.backend().voiceUpdated(voice_, params(audio, 1.f, time_), elapsed);
    } else if (time_ >= length - kTimeEpsilon) {
      // Only the part of this frame before the end was heard.
      const double heard = r > 0 ? std::clamp((length - before) / r, 0.0, elapsed) : elapsed;
      // With 0.1 s of clip left at rate 2, a frame of 0.1 s counts only 0.05 s as heard. Rate 0
      // skips that division and counts the whole frame.
      audio.backend().voiceUpdated(voice_, params(audio, 1.f, length), heard);
      audio.stopVoice(voice_);
      voice_ = 0;
      playing_ = false;
      time_ = 0.0;
      playingClip_.reset();
    } else {
      audio.backend().voiceUpdated(voice_, params(audio, 1.f, time_), elapsed);
    }
  }
  // One-shots follow the source's current rate and volume but keep their own scale and position.
  for (size_t i = 0; i < oneShots_.size();) {
    OneShot& o = oneShots_[i];
    const double length = o.clip->length();
    const double before = o.time;
    o.time += elapsed * r;
    VoiceParams p = params(audio, o.scale, std::min(o.time, length));
    p.loop = false;
    if (o.time >= length - kTimeEpsilon) {
      const double heard = r > 0 ? std::clamp((length - before) / r, 0.0, elapsed) : elapsed;
      audio.backend().voiceUpdated(o.voice, p, heard);
      audio.stopVoice(o.voice);
      // The next one-shot slides into slot i, so i stays as it is; o must not be used after this.
      oneShots_.erase(oneShots_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      audio.backend().voiceUpdated(o.voice, p, elapsed);
      ++i;
    }
  }
}

}  // namespace engine::audio
