#include "host/window/OpenAlBackend.h"

#include <AL/alext.h>
#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <string>

namespace host::window {

using engine::AudioClip;
using engine::audio::RolloffMode;
using engine::audio::VoiceId;
using engine::audio::VoiceParams;

namespace {

constexpr float kMaxPitch = 3.f;   // the engine's own range; AL would take more
constexpr float kMinPitch = 0.01f; // below this the voice holds still (pitch 0 freezes it)
// The engine's playback time moves on by elapsed × pitch each update; a larger step is a jump.
constexpr double kSeekTolerance = 0.02;  // seconds
// A clip end reported by the engine lets AL play the last few milliseconds it has not mixed
// yet instead of clipping them; anything longer than this is stopped at once.
constexpr double kDrainLimit = 0.1;  // seconds
// The inverse model reads a reference distance of 0 as "no fading at all".
constexpr float kMinReference = 0.01f;  // metres

enum Kind : unsigned {
  kUpload = 1u << 0,
  kPlay = 1u << 1,
  kSettings = 1u << 2,
  kListener = 1u << 3,
  kPool = 1u << 4,
  kInternal = 1u << 5,
};

float unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f; }
bool finite(const engine::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool positioned(const VoiceParams& p) { return p.spatialBlend > 0.f; }  // false for NaN
// 0 when the voice should hold still.
float pitchOf(const VoiceParams& p) {
  if (std::isnan(p.pitch)) return 1.f;
  if (p.pitch < kMinPitch) return 0.f;
  return std::min(p.pitch, kMaxPitch);
}
double clipOffset(const VoiceParams& p, double length) {
  double at = std::isfinite(p.time) && p.time > 0 ? p.time : 0.0;
  if (p.loop && length > 0) at = std::fmod(at, length);
  return std::min(at, length);
}

std::string hex(unsigned v) {
  static const char* digits = "0123456789abcdef";
  std::string s = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) s += digits[(v >> shift) & 0xf];
  return s;
}

// AL's own code, by name, shown as what AL said rather than as a diagnosis: OpenAL Soft's
// ALSA driver reports a missing sound card as out of memory.
std::string alcReason(ALCdevice* device) {
  switch (const ALCenum e = alcGetError(device)) {
    case ALC_INVALID_DEVICE: return "ALC_INVALID_DEVICE";
    case ALC_INVALID_CONTEXT: return "ALC_INVALID_CONTEXT";
    case ALC_INVALID_VALUE: return "ALC_INVALID_VALUE";
    case ALC_OUT_OF_MEMORY: return "ALC_OUT_OF_MEMORY";
    case ALC_NO_ERROR: return "no error code";
    default: return "ALC error " + hex(static_cast<unsigned>(e));
  }
}

// ALSA (which OpenAL loads when it is there) reports a missing sound card on the terminal in
// many lines of its own; the game says it in one log line. This handler drops ALSA's messages.
void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void quietenAlsa() {
  if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
    using SetHandler = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&dropAlsaMessage);
    // Kept loaded, so the handler stays installed for OpenAL's use of it.
  }
}

}  // namespace

// ---- opening and closing -------------------------------------------------------------------

std::unique_ptr<OpenAlBackend> OpenAlBackend::open(engine::Log& log, const char* deviceName) {
  const std::string which = deviceName ? std::string("device \"") + deviceName + "\"" : "default device";
  quietenAlsa();
  ALCdevice* device = alcOpenDevice(deviceName);
  if (!device) {
    log.write("no sound device: OpenAL cannot open the " + which + " (AL says " + alcReason(nullptr) + "); the game runs silent");
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
    const std::string reason = alcReason(device);
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    log.write("no sound device: OpenAL cannot make a context on the " + which + " (AL says " + reason + "); the game runs silent");
    return nullptr;
  }
  std::unique_ptr<OpenAlBackend> backend;
  try {
    backend.reset(new OpenAlBackend(log, device, context));
    backend->buffers_.reserve(64);
  } catch (const std::exception& e) {
    if (!backend) {
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
      alcCloseDevice(device);
    }
    backend.reset();
    log.write(std::string("no sound device: ") + e.what() + "; the game runs silent");
    return nullptr;
  }
  if (backend->slotCount_ == 0) {
    backend.reset();
    log.write("no sound device: OpenAL gives no sources on the " + which + "; the game runs silent");
    return nullptr;
  }
  return backend;
}

OpenAlBackend::OpenAlBackend(engine::Log& log, ALCdevice* device, ALCcontext* context)
    : log_(log), device_(device), context_(context) {
  alGetError();
  perSourceModel_ = alIsExtensionPresent("AL_EXT_source_distance_model") == AL_TRUE;
  // Each voice picks linear or inverse fading; without the extension every voice fades inversely.
  if (perSourceModel_) alEnable(AL_SOURCE_DISTANCE_MODEL);
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  // Sources are made up front: a voice starting mid-game never waits on, or fails at, creation.
  for (slotCount_ = 0; slotCount_ < kMaxVoices; ++slotCount_) {
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) break;
    slots_[static_cast<size_t>(slotCount_)].source = source;
  }
}

OpenAlBackend::~OpenAlBackend() {
  // A backend that replaces this one may already be open: its context stays current.
  ALCcontext* other = alcGetCurrentContext();
  alcMakeContextCurrent(context_);
  for (int i = 0; i < slotCount_; ++i) {
    Slot& s = slots_[static_cast<size_t>(i)];
    alSourceStop(s.source);
    alSourcei(s.source, AL_BUFFER, 0);
    alDeleteSources(1, &s.source);
  }
  for (auto& [key, b] : buffers_) {
    if (b.asIs) alDeleteBuffers(1, &b.asIs);
    if (b.mono) alDeleteBuffers(1, &b.mono);
  }
  alcMakeContextCurrent(other != context_ ? other : nullptr);
  alcDestroyContext(context_);
  alcCloseDevice(device_);
}

void OpenAlBackend::makeCurrent() {
  if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
}

std::unique_ptr<engine::audio::AudioBackend> makeOpenAlBackend(engine::Log& log, const char* deviceName) {
  return OpenAlBackend::open(log, deviceName);
}

// ---- voices ------------------------------------------------------------------------------

void OpenAlBackend::voiceStarted(VoiceId id, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& p) {
  makeCurrent();
  try {
    if (Slot* old = find(id)) release(*old);
    if (!clip || clip->rate <= 0 || clip->channels <= 0 || clip->frames() == 0) return;  // nothing to hear
    const double length = clip->length();
    if (!p.loop && std::isfinite(p.time) && p.time >= length) return;  // already at its end
    const ALuint buffer = bufferFor(clip, positioned(p));
    if (!buffer) return;
    Slot* s = claim(unit(p.gain));
    if (!s) return;  // quieter than everything that plays: dropped
    s->state = State::Playing;
    s->id = id;
    s->clip = clip;
    s->buffer = buffer;
    s->started = ++startCounter_;
    s->ending = false;
    s->paused = pitchOf(p) == 0.f;
    alSourcei(s->source, AL_BUFFER, static_cast<ALint>(buffer));
    apply(*s, p);
    startPlaying(*s, p);
  } catch (const std::exception& e) {
    internalError(e);
  }
}

void OpenAlBackend::voiceUpdated(VoiceId id, const VoiceParams& p, double elapsed) {
  Slot* s = find(id);
  if (!s) return;
  makeCurrent();
  const double length = s->clip->length();
  if (s->clip->channels == 2) {
    // A stereo clip plays as recorded in 2D and downmixed when positioned; a change of mind
    // mid-play needs the other buffer, which AL only swaps on a stopped source.
    ALuint want = 0;
    try {
      want = bufferFor(s->clip, positioned(p));
    } catch (const std::exception& e) {
      internalError(e);
    }
    if (want && want != s->buffer) {
      alSourceRewind(s->source);
      alSourcei(s->source, AL_BUFFER, static_cast<ALint>(want));
      s->buffer = want;
      s->paused = pitchOf(p) == 0.f;
      apply(*s, p);
      startPlaying(*s, p);
      return;
    }
  }
  apply(*s, p);
  const bool hold = pitchOf(p) == 0.f;
  if (hold != s->paused) {
    ALint state = AL_STOPPED;
    alGetSourcei(s->source, AL_SOURCE_STATE, &state);
    if (hold && state == AL_PLAYING) alSourcePause(s->source);
    // A source that played out by itself stays stopped: playing it again would restart it.
    if (!hold && (state == AL_PAUSED || state == AL_INITIAL)) alSourcePlay(s->source);
    s->paused = hold;
  }
  if (!p.loop && p.time >= length - 1e-6) {
    s->ending = true;
  } else if (std::isfinite(p.time) && std::isfinite(elapsed)) {
    // Playback time that does not follow on from the last update was set (setTime): AL jumps too.
    const double rate = std::isnan(p.pitch) ? 1.0 : std::clamp(static_cast<double>(p.pitch), 0.0, double{kMaxPitch});
    double expected = s->time + std::max(elapsed, 0.0) * rate;
    const double now = clipOffset(p, length);
    if (p.loop && length > 0) expected = std::fmod(expected, length);
    double jump = std::abs(now - expected);
    if (p.loop && length > 0) jump = std::min(jump, length - jump);
    if (jump > kSeekTolerance) alSourcef(s->source, AL_SEC_OFFSET, static_cast<ALfloat>(now));
    s->time = now;
  }
  failed("updating a voice", kSettings);
}

void OpenAlBackend::voiceStopped(VoiceId id) {
  Slot* s = find(id);
  if (!s) return;
  makeCurrent();
  if (s->ending && !s->paused) {
    ALint state = AL_STOPPED;
    alGetSourcei(s->source, AL_SOURCE_STATE, &state);
    ALfloat at = 0.f, pitch = 1.f;
    alGetSourcef(s->source, AL_SEC_OFFSET, &at);
    alGetSourcef(s->source, AL_PITCH, &pitch);
    const double left = (s->clip->length() - static_cast<double>(at)) / std::max(pitch, kMinPitch);
    if (state == AL_PLAYING && left < kDrainLimit) {
      s->state = State::Draining;
      s->id = 0;
      return;
    }
  }
  release(*s);
}

void OpenAlBackend::listenerMoved(const engine::Vec3& position, const engine::Quat& rotation) {
  // The engine is left-handed (+z forward), OpenAL right-handed (-z forward): mirroring z maps
  // one onto the other, for the position and both orientation vectors alike.
  makeCurrent();
  if (finite(position)) alListener3f(AL_POSITION, position.x, position.y, -position.z);
  const engine::Vec3 at = rotation * engine::Vec3(0.f, 0.f, 1.f);
  const engine::Vec3 up = rotation * engine::Vec3(0.f, 1.f, 0.f);
  if (finite(at) && finite(up)) {
    const ALfloat orientation[6] = {at.x, at.y, -at.z, up.x, up.y, -up.z};
    alListenerfv(AL_ORIENTATION, orientation);
  }
  failed("moving the listener", kListener);
  collect();
}

bool OpenAlBackend::sounding(VoiceId id) const { return find(id) != nullptr; }

size_t OpenAlBackend::buffersHeld() const {
  size_t n = 0;
  for (const auto& [key, b] : buffers_) n += (b.asIs ? 1 : 0) + (b.mono ? 1 : 0);
  return n;
}

void OpenAlBackend::collect() {
  makeCurrent();
  for (int i = 0; i < slotCount_; ++i) {
    Slot& s = slots_[static_cast<size_t>(i)];
    if (s.state != State::Draining) continue;
    ALint state = AL_STOPPED;
    alGetSourcei(s.source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) release(s);
  }
  // Slots hold their clip, so an expired clip's buffers are attached to no source.
  for (auto it = buffers_.begin(); it != buffers_.end();) {
    if (it->second.clip.expired()) {
      if (it->second.asIs) alDeleteBuffers(1, &it->second.asIs);
      if (it->second.mono) alDeleteBuffers(1, &it->second.mono);
      it = buffers_.erase(it);
    } else {
      ++it;
    }
  }
}

// ---- slots -------------------------------------------------------------------------------

OpenAlBackend::Slot* OpenAlBackend::find(VoiceId id) {
  if (id == 0) return nullptr;
  for (int i = 0; i < slotCount_; ++i)
    if (slots_[static_cast<size_t>(i)].state == State::Playing && slots_[static_cast<size_t>(i)].id == id)
      return &slots_[static_cast<size_t>(i)];
  return nullptr;
}

const OpenAlBackend::Slot* OpenAlBackend::find(VoiceId id) const { return const_cast<OpenAlBackend*>(this)->find(id); }

OpenAlBackend::Slot* OpenAlBackend::claim(float gain) {
  Slot* victim = nullptr;
  float victimLoudness = 2.f;
  for (int i = 0; i < slotCount_; ++i) {
    Slot& s = slots_[static_cast<size_t>(i)];
    if (s.state == State::Free) return &s;
    // How loud it is now: a tail that is playing out, or a clip AL already finished, counts
    // as quieter than any voice that still sounds.
    float loudness = s.gain;
    if (s.state == State::Draining) {
      loudness = -2.f;
    } else if (!s.paused) {
      ALint state = AL_STOPPED;
      alGetSourcei(s.source, AL_SOURCE_STATE, &state);
      if (state == AL_STOPPED) loudness = -1.f;
    }
    if (!victim || loudness < victimLoudness || (loudness == victimLoudness && s.started < victim->started)) {
      victim = &s;
      victimLoudness = loudness;
    }
  }
  if (!victim) {
    if (!(loggedKinds_ & kPool)) {
      loggedKinds_ |= kPool;
      log_.write("sound: OpenAL gave no sources; voices stay silent");
    }
    return nullptr;
  }
  if (victimLoudness > gain) return nullptr;
  release(*victim);
  return victim;
}

void OpenAlBackend::release(Slot& s) {
  // Rewind leaves the source initial, so the next voice's start offset applies at its play.
  alSourceRewind(s.source);
  alSourcei(s.source, AL_BUFFER, 0);
  s.state = State::Free;
  s.id = 0;
  s.clip.reset();
  s.buffer = 0;
  s.gain = 0.f;
  s.paused = false;
  s.ending = false;
  s.time = 0.0;
}

void OpenAlBackend::apply(Slot& s, const VoiceParams& p) {
  const ALuint src = s.source;
  s.gain = unit(p.gain);
  alSourcef(src, AL_GAIN, s.gain);
  if (const float pitch = pitchOf(p); pitch > 0.f) alSourcef(src, AL_PITCH, pitch);
  alSourcei(src, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
  // OpenAL has no blend between 2D and 3D: any spatial blend above 0 places the voice fully.
  // Without velocities there is no Doppler shift, whatever dopplerLevel says.
  if (positioned(p)) {
    alSourcei(src, AL_SOURCE_RELATIVE, AL_FALSE);
    if (finite(p.position)) alSource3f(src, AL_POSITION, p.position.x, p.position.y, -p.position.z);
    const bool linear = p.rolloff == RolloffMode::Linear && perSourceModel_;
    float minD = std::isfinite(p.minDistance) && p.minDistance >= 0.f ? p.minDistance : 1.f;
    if (!linear) minD = std::max(minD, kMinReference);
    const float maxD = std::isfinite(p.maxDistance) ? std::max(minD, p.maxDistance) : std::max(minD, 500.f);
    alSourcef(src, AL_REFERENCE_DISTANCE, minD);
    alSourcef(src, AL_MAX_DISTANCE, maxD);
    alSourcef(src, AL_ROLLOFF_FACTOR, 1.f);
    // Custom curves have no AL counterpart; they fade like logarithmic ones.
    if (perSourceModel_) alSourcei(src, AL_DISTANCE_MODEL, linear ? AL_LINEAR_DISTANCE_CLAMPED : AL_INVERSE_DISTANCE_CLAMPED);
  } else {
    // 2D: on the listener, never faded by distance.
    alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(src, AL_POSITION, 0.f, 0.f, 0.f);
    alSourcef(src, AL_ROLLOFF_FACTOR, 0.f);
    if (perSourceModel_) alSourcei(src, AL_DISTANCE_MODEL, AL_NONE);
  }
}

void OpenAlBackend::startPlaying(Slot& s, const VoiceParams& p) {
  const double length = s.clip->length();
  s.time = clipOffset(p, length);
  if (!p.loop && s.time >= length) {
    release(s);  // nothing left to play
    return;
  }
  alSourcef(s.source, AL_SEC_OFFSET, static_cast<ALfloat>(s.time));
  if (!s.paused) alSourcePlay(s.source);
  if (failed("starting a voice", kPlay)) release(s);
}

// ---- buffers -----------------------------------------------------------------------------

ALuint OpenAlBackend::bufferFor(const std::shared_ptr<const AudioClip>& clip, bool positioned) {
  auto it = buffers_.find(clip.get());
  if (it != buffers_.end() && it->second.clip.lock() != clip) {
    // Same address, new clip: the old one died and its memory was reused.
    if (it->second.asIs) alDeleteBuffers(1, &it->second.asIs);
    if (it->second.mono) alDeleteBuffers(1, &it->second.mono);
    buffers_.erase(it);
    it = buffers_.end();
  }
  if (it == buffers_.end()) {
    collect();  // a new clip is the moment to let go of dead ones, listener or not
    it = buffers_.emplace(clip.get(), Buffers{clip, 0, 0}).first;
  }
  // Mono plays as it is everywhere; stereo as it is in 2D and downmixed when positioned (both
  // uploads kept, each made on first need); more channels are always downmixed.
  const bool asIs = clip->channels == 1 || (clip->channels == 2 && !positioned);
  ALuint& name = asIs ? it->second.asIs : it->second.mono;
  if (!name) name = upload(*clip, !asIs);
  const ALuint result = name;
  if (!it->second.asIs && !it->second.mono) buffers_.erase(it);
  return result;
}

ALuint OpenAlBackend::upload(const AudioClip& clip, bool downmix) {
  const size_t frames = clip.frames();
  const size_t channels = static_cast<size_t>(clip.channels);
  std::vector<int16_t> mixed;
  const int16_t* data = clip.samples.data();
  size_t values = frames * channels;
  if (downmix) {
    // The mean of the channels cannot clip.
    mixed.resize(frames);
    for (size_t f = 0; f < frames; ++f) {
      int32_t sum = 0;
      for (size_t c = 0; c < channels; ++c) sum += clip.samples[f * channels + c];
      mixed[f] = static_cast<int16_t>(sum / static_cast<int32_t>(channels));
    }
    data = mixed.data();
    values = frames;
  }
  if (values > static_cast<size_t>(INT_MAX) / sizeof(int16_t)) {
    if (!(loggedKinds_ & kUpload)) {
      loggedKinds_ |= kUpload;
      log_.write("sound: clip " + clip.path + " is too long for OpenAL; it stays silent");
    }
    return 0;
  }
  ALuint name = 0;
  alGenBuffers(1, &name);
  if (failed("making a buffer", kUpload)) return 0;
  alBufferData(name, downmix || channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data,
               static_cast<ALsizei>(values * sizeof(int16_t)), clip.rate);
  if (failed(("uploading clip " + clip.path).c_str(), kUpload)) {
    alDeleteBuffers(1, &name);
    return 0;
  }
  return name;
}

void OpenAlBackend::internalError(const std::exception& e) {
  if (loggedKinds_ & kInternal) return;
  loggedKinds_ |= kInternal;
  try {
    log_.write(std::string("sound: a voice could not play: ") + e.what());
  } catch (...) {
  }
}

bool OpenAlBackend::failed(const char* what, unsigned kind) {
  const ALenum e = alGetError();
  if (e == AL_NO_ERROR) return false;
  if (!(loggedKinds_ & kind)) {
    loggedKinds_ |= kind;
    log_.write(std::string("sound: ") + what + " failed (AL error " + hex(static_cast<unsigned>(e)) + ")");
  }
  return true;
}

}  // namespace host::window
