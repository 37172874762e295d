// Sound through OpenAL, heard for real: OpenAL Soft's wave writer records what the mixer
// outputs (stereo, 16 bit, 44.1 kHz, in real time) and each case reads the file back.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SilentAudioBackend.h"
#include "host/window/OpenAlBackend.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::AudioClip;
using engine::Vec3;
using engine::audio::RolloffMode;
using engine::audio::VoiceParams;
using host::window::OpenAlBackend;
using Clock = std::chrono::steady_clock;

// OpenAL Soft reads its configuration once, at the first AL call of the process, and honours
// ALSOFT_CONF (checked with 1.19): the wave writer must be chosen before any device opens.
class WaveOutput {
 public:
  // The static is built on the first call and lives until the process ends, so the configuration
  // is written once for all tests. Whatever opens a device here has to call get() first; tests
  // that need nothing from the result still call it for that effect.
  static const WaveOutput& get() {
    static WaveOutput out;
    return out;
  }
  // All devices record to this one path, so a recording has to be read back before the next device
  // opens.
  std::string file;

 private:
  WaveOutput() {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/krv-openal-XXXXXX";
    const char* made = mkdtemp(pattern);
    dir_ = made ? made : "/tmp";
    file = dir_ + "/out.wav";
    const std::string conf = dir_ + "/alsoft.conf";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // variable points OpenAL Soft to it.
    std::ofstream(conf) << "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=44100\nhrtf=false\n"
                        << "[wave]\nfile=" << file << "\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    unsetenv("ALSOFT_DRIVERS");  // it would override the config's driver list
  }
  ~WaveOutput() {
    std::error_code ec;
    // When mkdtemp failed, dir_ is the shared /tmp itself, which must not be deleted. The
    // error_code form keeps a failed removal from throwing out of a destructor.
    if (dir_ != "/tmp") std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;
};

struct Wave {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved, -1..1
  // A frame is one sample for each channel. The zero check covers the empty Wave that readWave
  // returns on failure.
  size_t frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// Each byte goes through uint8_t first, because a plain char may be signed and 0xAC would
// otherwise spread ones over the higher bits. The bytes 44 AC 00 00 give 0xAC44, which is 44100.
// The caller makes sure that four bytes are there.
uint32_t le32(const std::string& d, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(d[at])) | static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(d[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d[at + 3])) << 24;
}
uint16_t le16(const std::string& d, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8);
}

/// The 16-bit PCM file the wave writer left; empty (with a test failure) when it is not one.
Wave readWave(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Wave w;
  // The length is tested first, since compare() throws when its start lies past the end of the
  // string.
  if (d.size() < 12 || d.compare(0, 4, "RIFF") != 0 || d.compare(8, 4, "WAVE") != 0) {
    ADD_FAILURE() << path << " is not a RIFF WAVE file (" << d.size() << " bytes)";
    return w;
  }
  int bits = 0;
  // Walks the chunks, each a four-byte id, a four-byte size and then the body. Unknown chunks are
  // stepped over; the format chunk has to come before the data chunk, which is judged by what it
  // said.
  for (size_t at = 12; at + 8 <= d.size();) {
    const std::string id = d.substr(at, 4);
    const size_t size = le32(d, at + 4);
    const size_t body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= d.size()) {
      w.channels = le16(d, body + 2);
      w.rate = static_cast<int>(le32(d, body + 4));
      bits = le16(d, body + 14);
    } else if (id == "data") {
      // bits is still 0 when no usable format chunk came first, so such data is refused. The size
      // check refuses a file cut short, before the loop below could read past its end.
      if (bits != 16 || w.channels <= 0 || body + size > d.size()) {
        ADD_FAILURE() << path << ": unexpected data chunk (" << bits << " bits, " << w.channels << " channels, " << size
                      << " of " << d.size() - body << " bytes)";
        return Wave{};
      }
      w.samples.resize(size / 2);
      // The cast to int16_t brings back the sign: 0xC000 becomes -16384, and divided by 32768 that
      // is -0.5.
      for (size_t i = 0; i < w.samples.size(); ++i)
        w.samples[i] = static_cast<float>(static_cast<int16_t>(le16(d, body + 2 * i))) / 32768.f;
      return w;
    }
    // RIFF pads a body of odd size with one byte, so a chunk of size 5 moves the position by 8 +
    // 6.
    at = body + size + (size & 1);
  }
  ADD_FAILURE() << path << " has no data chunk";
  return Wave{};
}

/// RMS over [from, to) seconds of one channel (0 left, 1 right) or of both (-1).
double rms(const Wave& w, int channel, double from, double to) {
  // Both ends are clamped, so a range reaching before the start or past the end of the file
  // measures only what is there, and an empty range gives 0 instead of a division by zero.
  const size_t a = static_cast<size_t>(std::max(0.0, from) * w.rate);
  const size_t b = std::min(w.frames(), static_cast<size_t>(std::max(0.0, to) * w.rate));
  double sum = 0;
  size_t n = 0;
  for (size_t f = a; f < b; ++f)
    for (int c = 0; c < w.channels; ++c)
      if (channel < 0 || c == channel) {
        const double v = w.samples[f * static_cast<size_t>(w.channels) + static_cast<size_t>(c)];
        sum += v * v;
        // n counts the samples actually used, so with channel -1 the mean runs over both channels
        // and does not double.
        ++n;
      }
  return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

/// The whole sound of one channel (or both, -1): the root of its summed squares, so that files
/// of slightly different lengths compare fairly.
double loudness(const Wave& w, int channel) {
  const double seconds = static_cast<double>(w.frames()) / std::max(w.rate, 1);
  const double r = rms(w, channel, 0, seconds);
  // Multiplying by the root of the frame count undoes the averaging in rms(). If trailing silence
  // doubles the file, the RMS falls by the root of 2 and this factor rises by the same, so the
  // result stays put.
  return r * std::sqrt(static_cast<double>(w.frames()));
}

double peak(const Wave& w) {
  float p = 0;
  for (float v : w.samples) p = std::max(p, std::abs(v));
  return p;
}

/// Where the sound is: from the first to the end of the last 10 ms block that is not silent.
struct Span {
  // A negative start means nothing was heard, and length() is then 0.
  double start = -1, end = -1;  // seconds into the file
  double length() const { return end - start; }
};
Span loudSpan(const Wave& w) {
  Span s;
  const double block = 0.01;
  const double total = static_cast<double>(w.frames()) / std::max(w.rate, 1);
  // t gathers rounding errors as it is added up, so the small allowance keeps the last full block
  // from being lost. Since `end` moves on with each loud block, a silent gap between two loud ones
  // counts as part of the span.
  for (double t = 0; t + block <= total + 1e-9; t += block)
    if (rms(w, -1, t, t + block) > 0.02) {
      if (s.start < 0) s.start = t;
      s.end = t + block;
    }
  return s;
}

/// Pitch of the left channel over [from, to), from its zero crossings; Hz.
double frequency(const Wave& w, double from, double to) {
  // A sine crosses zero twice a period, hence the division by 2: 88 crossings in 0.1 s are 44
  // periods, so 440 Hz. Callers trim the ends of the span, because silence inside the range would
  // lower the result.
  const size_t a = static_cast<size_t>(from * w.rate), b = std::min(w.frames(), static_cast<size_t>(to * w.rate));
  int crossings = 0;
  for (size_t f = a + 1; f < b; ++f) {
    const float prev = w.samples[(f - 1) * static_cast<size_t>(w.channels)];
    const float cur = w.samples[f * static_cast<size_t>(w.channels)];
    if ((prev < 0) != (cur < 0)) ++crossings;
  }
  return b > a ? crossings / 2.0 / (static_cast<double>(b - a) / w.rate) : 0.0;
}

/// A sine at half of full scale; stereo clips carry it in both channels.
std::shared_ptr<AudioClip> sine(double hz, double seconds, int channels = 1) {
  auto c = std::make_shared<AudioClip>();
  c->path = "sounds/sine.ogg";
  c->channels = channels;
  c->rate = 44100;
  // 0.3 s at 44100 Hz gives 13230 frames. The lengths used with 440 Hz hold whole periods, 44 in
  // 0.1 s and 22 in 0.05 s, so a looping clip joins without a jump that would upset the measured
  // pitch.
  const size_t frames = static_cast<size_t>(std::lround(seconds * c->rate));
  c->samples.resize(frames * static_cast<size_t>(channels));
  for (size_t f = 0; f < frames; ++f)
    for (int ch = 0; ch < channels; ++ch)
      c->samples[f * static_cast<size_t>(channels) + static_cast<size_t>(ch)] =
          static_cast<int16_t>(std::lround(16384.0 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(f) / c->rate)));
  return c;
}

void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

/// Opens the wave output, lets `play` start voices on it, waits `seconds` of real time, closes
/// the device (which finishes the file) and reads back what was heard.
Wave render(double seconds, const std::function<void(OpenAlBackend&)>& play) {
  // Asking for the path also sets up the configuration, so this must stay ahead of
  // OpenAlBackend::open.
  const std::string& file = WaveOutput::get().file;
  engine::Log log;
  log.setEcho(false);
  {
    // The backend lives in this inner block so that the device is closed before readWave runs. The
    // log is declared outside it and outlives the backend, so anything logged while closing is
    // caught below as well.
    auto backend = OpenAlBackend::open(log);
    if (!backend) {
      ADD_FAILURE() << "the wave device did not open: " << (log.lines().empty() ? "" : log.lines().front());
      return Wave{};
    }
    play(*backend);
    sleepFor(seconds);
  }
  for (const std::string& line : log.lines()) ADD_FAILURE() << "logged: " << line;
  return readWave(file);
}

// A fully positioned voice. The tests that leave the listener at the origin read the position
// directly as distance and direction.
VoiceParams at(const Vec3& position, float minDistance = 1.f, float maxDistance = 500.f,
               RolloffMode mode = RolloffMode::Logarithmic) {
  VoiceParams p;
  p.spatialBlend = 1.f;
  p.position = position;
  p.minDistance = minDistance;
  p.maxDistance = maxDistance;
  p.rolloff = mode;
  return p;
}

// ---- through the engine --------------------------------------------------------------------

class OpenAlThroughTheEngine : public krv::test::EngineFixture {
 protected:
  // The constructor runs before the test body, so the wave writer is chosen before any backend is
  // made there.
  OpenAlThroughTheEngine() { (void)WaveOutput::get(); }

  /// Steps the engine on the wall clock for `seconds`, or until `until` holds.
  void realTime(double seconds, const std::function<bool()>& until = {}) {
    // The engine is stepped by the time that really passed, not by a fixed 5 ms: a sleep that took
    // 8 ms becomes a step of 0.008. Otherwise its clock would fall behind the mixer, which runs in
    // real time. `until` is asked after each step, and an empty one lets the full time run.
    const auto start = Clock::now();
    auto last = start;
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
      sleepFor(0.005);
      const auto now = Clock::now();
      eng().step(std::chrono::duration<double>(now - last).count());
      last = now;
      if (until && until()) return;
    }
  }
};

TEST_F(OpenAlThroughTheEngine, AClipPlaysOnceAtItsPitchAndGainZeroIsSilent) {
  // Only the first case may be heard. Each of the others silences the sound by one means alone:
  // the global volume, the source's volume or its mute flag.
  const struct {
    float globalVolume, sourceVolume;
    bool mute, heard;
  } cases[] = {{1.f, 1.f, false, true}, {0.f, 1.f, false, false}, {1.f, 0.f, false, false}, {1.f, 1.f, true, false}};
  auto& audio = eng().service<engine::audio::Audio>();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "global " << c.globalVolume << ", source " << c.sourceVolume << ", mute " << c.mute);
    auto backend = host::window::makeOpenAlBackend(eng().log());
    ASSERT_NE(backend, nullptr);
    audio.setBackend(std::move(backend));
    audio.setVolume(c.globalVolume);
    engine::GameObject* go = eng().createObject("Siren");
    auto* source = go->addComponent<engine::audio::AudioSource>();
    // Playback must begin at play() below, so that the 0.1 s before it is recorded as silence and
    // s.start can be checked.
    source->playOnAwake = false;
    source->clip = sine(440, 0.3);
    source->volume = c.sourceVolume;
    source->mute = c.mute;
    realTime(0.1);
    source->play();
    ASSERT_TRUE(source->isPlaying());
    realTime(2.0, [&] { return !source->isPlaying(); });
    EXPECT_FALSE(source->isPlaying());
    // The engine may call the clip finished while the mixer still holds its last milliseconds. The
    // extra time lets them out and records the silence that is measured up to 0.1 s after the end.
    realTime(0.15);
    // Swapping the backend out closes the device, which finishes the file.
    audio.setBackend(std::make_unique<engine::audio::SilentAudioBackend>());
    eng().destroy(go);
    eng().step(0.0);

    const Wave w = readWave(WaveOutput::get().file);
    ASSERT_EQ(w.channels, 2);
    // The waits add up to about 0.1 + 0.3 + 0.15 = 0.55 s, so a shorter file would mean that
    // output did not keep pace with the clock.
    ASSERT_GT(w.frames(), static_cast<size_t>(0.5 * w.rate)) << "the writer runs in real time";
    if (!c.heard) {
      // 1/16384 is two steps of a 16-bit sample, so at most a single step of rounding noise is let
      // through.
      EXPECT_LT(peak(w), 1.0 / 16384) << "silence expected";
      continue;
    }
    const Span s = loudSpan(w);
    EXPECT_GE(s.start, 0.03);
    EXPECT_LE(s.start, 0.4);
    EXPECT_NEAR(s.length(), 0.3, 0.03) << "plays the whole clip once";
    EXPECT_NEAR(frequency(w, s.start + 0.02, s.end - 0.02), 440, 10);
    // A sine at half of full scale has an RMS of about 0.35; the limit leaves room for what the
    // mixer takes off when it spreads a mono source over two channels.
    EXPECT_GT(rms(w, -1, s.start + 0.02, s.end - 0.02), 0.15);
    EXPECT_LT(rms(w, -1, s.end + 0.02, s.end + 0.1), 1e-3) << "silent after the clip";
  }
  for (const std::string& line : eng().log().lines())
    EXPECT_EQ(line.find("sound"), std::string::npos) << "logged: " << line;
}

// ---- the backend directly ------------------------------------------------------------------

TEST(OpenAlBackend, PitchOffsetsLoopingAndStopsReachTheOutput) {
  enum class Then { Nothing, Stop, EndAndStop, JumpTo };
  // `heard` follows from the other columns: 0.3 s at pitch 2 lasts 0.15 s and sounds at 880 Hz,
  // and a start 0.2 s into 0.3 s leaves 0.1 s. The jump plays 0.05 s, then the 0.05 s between 0.25
  // and the end.
  const struct {
    const char* name;
    double clipLength;  // seconds
    float pitch;
    double time;        // seconds into the clip at start
    bool loop;
    double after;       // real seconds after the start
    Then then;
    double jumpTo;      // seconds into the clip
    double hz, heard;   // Hz, seconds
  } cases[] = {
      {"double pitch", 0.3, 2.f, 0.0, false, 0, Then::Nothing, 0, 880, 0.15},
      {"starts 0.2 s in", 0.3, 1.f, 0.2, false, 0, Then::Nothing, 0, 440, 0.1},
      {"loops until stopped", 0.1, 1.f, 0.0, true, 0.35, Then::Stop, 0, 440, 0.35},
      {"stopped half way", 0.3, 1.f, 0.0, false, 0.15, Then::Stop, 0, 440, 0.15},
      // The engine's clock and the mixer's differ by the mixer's latency: the last
      // milliseconds of a clip that ended are played, not cut.
      {"an ended clip plays out", 0.3, 1.f, 0.0, false, 0.25, Then::EndAndStop, 0, 440, 0.3},
      {"a jump in playback time", 0.3, 1.f, 0.0, false, 0.05, Then::JumpTo, 0.25, 440, 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto clip = sine(440, c.clipLength);
    // render() waits this long after the callback returns. Cases that only start a voice need time
    // for all of it; the others have already slept inside the callback and need only the tail.
    const Wave w = render(c.then == Then::Nothing ? 0.35 : 0.2, [&](OpenAlBackend& b) {
      VoiceParams p;
      p.pitch = c.pitch;
      p.time = c.time;
      p.loop = c.loop;
      sleepFor(0.05);
      b.voiceStarted(1, clip, p);
      if (c.then == Then::Nothing) return;
      sleepFor(c.after);
      if (c.then == Then::JumpTo) {
        // Only 0.05 s have passed, but the voice now claims to be at 0.25 s. The backend has to
        // take that as a seek and not as drift between the two clocks, and the voice must go on
        // sounding.
        p.time = c.jumpTo;
        b.voiceUpdated(1, p, c.after);
        EXPECT_TRUE(b.sounding(1));
        return;
      }
      if (c.then == Then::EndAndStop) {
        // The clip is reported as ended after only 0.25 s of real time. The stop that follows must
        // free the voice at once, so sounding() is false, and still let the remaining 0.05 s be
        // heard; a plain stop, as in the case above it, cuts the sound.
        p.time = c.clipLength;
        b.voiceUpdated(1, p, c.after);
      }
      b.voiceStopped(1);
      EXPECT_FALSE(b.sounding(1));
    });
    const Span s = loudSpan(w);
    ASSERT_GE(s.start, 0.0) << "nothing heard";
    EXPECT_NEAR(s.length(), c.heard, 0.04);
    // The first and last 10 ms blocks may be partly silent, so they are left out of the pitch.
    EXPECT_NEAR(frequency(w, s.start + 0.01, s.end - 0.01), c.hz, c.hz * 0.03);
  }
}

TEST(OpenAlBackend, ASoundToTheListenersRightIsLouderOnTheRight) {
  enum class Side { Left, Right, Even };
  // In the moved listener case the source is at z = 7 and the listener at z = 10, so it lies
  // towards -z, on the right. Were the listener's position ignored, it would lie towards +z and be
  // heard on the left. The 2D cases put the source 8 units to the left, which must have no effect.
  const struct {
    const char* name;
    Vec3 listener;
    float yaw;  // degrees
    Vec3 source;
    float spatialBlend;
    int channels;
    Side heard;
  } cases[] = {
      {"to the right", {0, 0, 0}, 0, {3, 0, 0}, 1, 1, Side::Right},
      {"to the left", {0, 0, 0}, 0, {-3, 0, 0}, 1, 1, Side::Left},
      {"facing +x: right is -z", {0, 0, 0}, 90, {0, 0, -3}, 1, 1, Side::Right},
      {"facing +x: left is +z", {0, 0, 0}, 90, {0, 0, 3}, 1, 1, Side::Left},
      {"listener moved along z", {0, 0, 10}, 90, {0, 0, 7}, 1, 1, Side::Right},
      {"a stereo clip is positioned too", {0, 0, 0}, 0, {3, 0, 0}, 1, 2, Side::Right},
      {"2D plays on the listener, wherever the object is", {5, 0, 0}, 0, {-3, 0, 0}, 0, 1, Side::Even},
      {"2D stereo plays as recorded", {5, 0, 0}, 0, {-3, 0, 0}, 0, 2, Side::Even},
  };
  // The expected sides for yaw 90 rest on this direction, so it is checked before any sound is
  // judged.
  ASSERT_NEAR((engine::math::euler(0, 90, 0) * Vec3(0, 0, 1)).x, 1.f, 1e-4f) << "yaw 90 faces +x";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto clip = sine(440, 0.1, c.channels);
    const Wave w = render(0.2, [&](OpenAlBackend& b) {
      b.listenerMoved(c.listener, engine::math::euler(0, c.yaw, 0));
      VoiceParams p = at(c.source);
      p.spatialBlend = c.spatialBlend;
      b.voiceStarted(1, clip, p);
    });
    const double left = loudness(w, 0), right = loudness(w, 1);
    // Silence on both sides would make the ratio below 0 / 0, and a fault in playback would look
    // like one in positioning.
    ASSERT_GT(left + right, 1.0) << "nothing heard";
    if (c.heard == Side::Right)
      EXPECT_GT(right, 2 * left) << "left " << left << ", right " << right;
    else if (c.heard == Side::Left)
      EXPECT_GT(left, 2 * right) << "left " << left << ", right " << right;
    else
      EXPECT_NEAR(left / right, 1.0, 0.05) << "left " << left << ", right " << right;
  }
}

TEST(OpenAlBackend, DistanceFadesLinearlyOrInverselyBetweenMinAndMaxDistance) {
  const auto clip = sine(440, 0.15);
  // Each level opens its own device and gets its own recording, so no sound of one case leaks into
  // the next.
  auto level = [&](const VoiceParams& p) {
    const Wave w = render(0.3, [&](OpenAlBackend& b) { b.voiceStarted(1, clip, p); });
    return loudness(w, -1);
  };
  // Sources lie straight ahead on the z axis and are compared with this unfaded one, so the
  // panning and the mixer's own scaling cancel out and only the distance gain is left.
  const double full = level(at({0, 0, 0.5f}, 1, 11, RolloffMode::Linear));  // inside minDistance
  ASSERT_GT(full, 1.0);
  // Linear gain is 1 - (6 - 1) / (11 - 1) = 0.5 half way and 0 at 11. Logarithmic gain is
  // minDistance over distance, so 1/4 at 4; past maxDistance the distance counts as 10, which
  // holds the gain at 1/10.
  const struct {
    const char* name;
    VoiceParams p;
    double gain;
  } cases[] = {
      {"linear, half way", at({0, 0, 6}, 1, 11, RolloffMode::Linear), 0.5},
      {"linear, at maxDistance", at({0, 0, 11}, 1, 11, RolloffMode::Linear), 0.0},
      {"logarithmic, 4 x minDistance", at({0, 0, 4}, 1, 11), 0.25},
      {"logarithmic, clamped at maxDistance", at({0, 0, 20}, 1, 10), 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(level(c.p) / full, c.gain, 0.04);
  }
}

TEST(OpenAlBackend, AFullPoolDropsTheQuietestThenOldestVoice) {
  engine::Log log;
  log.setEcho(false);
  (void)WaveOutput::get();
  auto b = OpenAlBackend::open(log);
  ASSERT_NE(b, nullptr);
  const auto clip = sine(440, 0.05);
  VoiceParams p;
  // The clip lasts only 0.05 s, so without looping voices would end by themselves and free sources
  // while the pool is being tested.
  p.loop = true;
  p.gain = 0.5f;
  const int n = OpenAlBackend::kMaxVoices;
  // Ids 1 to n fill the pool. The ids used later for newcomers, 50 and 100 to 102, must lie
  // outside this range, and 7 inside it.
  for (int id = 1; id <= n; ++id) b->voiceStarted(static_cast<uint64_t>(id), clip, p);
  for (int id = 1; id <= n; ++id) ASSERT_TRUE(b->sounding(static_cast<uint64_t>(id))) << id;
  // The newest voice takes the first source, so age and pool order differ.
  b->voiceStopped(1);
  EXPECT_FALSE(b->sounding(1));
  b->voiceStarted(50, clip, p);
  EXPECT_TRUE(b->sounding(50)) << "a stopped voice frees its source";

  p.gain = 0.9f;
  // The pool is full again and all its voices have gain 0.5, so age decides. Voice 50 holds the
  // first source but is the newest, so a choice by pool order would wrongly drop it instead of
  // voice 2.
  b->voiceStarted(100, clip, p);
  EXPECT_TRUE(b->sounding(100));
  EXPECT_FALSE(b->sounding(2)) << "the oldest of the quietest goes";
  EXPECT_TRUE(b->sounding(50));
  EXPECT_TRUE(b->sounding(3));

  p.gain = 0.1f;
  b->voiceStarted(101, clip, p);
  EXPECT_FALSE(b->sounding(101)) << "a voice quieter than all others is the one dropped";
  // The voice never got a source, so its update and stop must be ignored and must not touch
  // another voice.
  b->voiceUpdated(101, p, 0.016);  // the engine goes on talking about it
  b->voiceStopped(101);

  p.gain = 0.2f;
  // Voice 7 started at 0.5 and is now at 0.2, below the newcomer's 0.3. Voice 3 is older but still
  // at 0.5, so it stays.
  b->voiceUpdated(7, p, 0.016);
  p.gain = 0.3f;
  b->voiceStarted(102, clip, p);
  EXPECT_TRUE(b->sounding(102));
  EXPECT_FALSE(b->sounding(7)) << "quietness is the current gain, not the starting one";
  EXPECT_TRUE(b->sounding(3));
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST(OpenAlBackend, ClipsUploadOnceAndLeaveWithTheirClip) {
  engine::Log log;
  log.setEcho(false);
  (void)WaveOutput::get();
  auto b = OpenAlBackend::open(log);
  ASSERT_NE(b, nullptr);
  auto mono = sine(440, 0.05);
  auto stereo = sine(440, 0.05, 2);
  VoiceParams flat;
  flat.loop = true;
  VoiceParams placed = at({1, 0, 0});
  placed.loop = true;
  b->voiceStarted(1, mono, flat);
  b->voiceStarted(2, mono, placed);
  EXPECT_EQ(b->buffersHeld(), 1u) << "a mono clip serves 2D and 3D alike";
  b->voiceStarted(3, stereo, flat);
  EXPECT_EQ(b->buffersHeld(), 2u);
  b->voiceStarted(4, stereo, placed);
  EXPECT_EQ(b->buffersHeld(), 3u) << "positioning a stereo clip needs its mono downmix";
  // Voice 3 was flat and turns positioned while playing. It must share the downmix already made
  // for voice 4, so the count stays at 3.
  b->voiceUpdated(3, placed, 0.016);
  EXPECT_TRUE(b->sounding(3)) << "moves to the downmix mid-play";
  EXPECT_EQ(b->buffersHeld(), 3u);

  // The weak pointer watches the clip without holding it. Once the test's own pointer is reset,
  // only the backend can keep the clip alive, and it has to let go after voices 1 and 2 have
  // stopped.
  std::weak_ptr<AudioClip> gone = mono;
  mono.reset();
  b->collect();
  EXPECT_EQ(b->buffersHeld(), 3u) << "playing voices keep their clip";
  b->voiceStopped(1);
  b->voiceStopped(2);
  b->collect();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(b->buffersHeld(), 2u);
  b->voiceStopped(3);
  b->voiceStopped(4);
  stereo.reset();
  // The collection is reached through the listener update here, not through collect(). Both
  // buffers of the stereo clip, the recorded one and the downmix, leave together.
  b->listenerMoved({0, 0, 0}, engine::math::identity());  // collects once a frame
  EXPECT_EQ(b->buffersHeld(), 0u);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST(OpenAlBackend, OddClipsAndValuesStaySilentWithoutErrors) {
  engine::Log log;
  log.setEcho(false);
  (void)WaveOutput::get();
  auto b = OpenAlBackend::open(log);
  ASSERT_NE(b, nullptr);
  auto empty = std::make_shared<AudioClip>();
  auto noRate = sine(440, 0.1);
  noRate->rate = 0;
  auto noChannels = sine(440, 0.1);
  noChannels->channels = 0;
  // No clip, no samples, no rate and no channels: each must be refused without a voice. The update
  // and stop that follow in the loop show that calls for a refused voice do no harm, and that id 1
  // can be tried again.
  const std::shared_ptr<const AudioClip> odd[] = {nullptr, empty, noRate, noChannels};
  for (const auto& clip : odd) {
    b->voiceStarted(1, clip, VoiceParams{});
    EXPECT_FALSE(b->sounding(1));
    b->voiceUpdated(1, VoiceParams{}, 0.016);
    b->voiceStopped(1);
  }
  // Unlike the odd clips, odd parameters must not cost the voice: with NaN in position, gain and
  // pitch, a negative maxDistance and a start before the clip, voice 2 still has to sound.
  const float nan = std::nanf("");
  VoiceParams bad = at({nan, 0, 0}, nan, -5);
  bad.gain = nan;
  bad.pitch = nan;
  bad.time = -3;
  bad.loop = true;
  const auto clip = sine(440, 0.1);
  b->voiceStarted(2, clip, bad);
  EXPECT_TRUE(b->sounding(2));
  bad.pitch = 0;  // holds still
  b->voiceUpdated(2, bad, 0.016);
  bad.pitch = 50;
  // As a sample offset this is far beyond any integer type, so it has to be brought into range
  // before it is converted. The voice loops, so the time does not mean that it has ended.
  bad.time = 1e30;
  b->voiceUpdated(2, bad, 0.016);
  b->listenerMoved({nan, 0, 0}, engine::Quat(nan, 0, 0, 0));
  // Looping is left off here, so a start at 5 s in a clip of 0.1 s has nothing left to play and
  // must not take a source.
  VoiceParams past;
  past.time = 5;  // beyond the end of a clip that plays once
  b->voiceStarted(3, clip, past);
  EXPECT_FALSE(b->sounding(3));
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST(OpenAlBackend, ABackendThatReplacesAnotherKeepsPlayingWhenTheOldOneCloses) {
  (void)WaveOutput::get();
  engine::Log log;
  log.setEcho(false);
  auto old = OpenAlBackend::open(log);
  auto replacement = OpenAlBackend::open(log);
  ASSERT_NE(old, nullptr);
  ASSERT_NE(replacement, nullptr);
  // Both devices are open at this point, and the current OpenAL context is shared by the whole
  // process. Closing the old backend must leave the newer one's context current, or the calls
  // below would fail. Handing a newly opened backend to setBackend gives the same order, since the
  // new one exists before the old one can go.
  old.reset();
  const auto clip = sine(440, 0.05);
  VoiceParams p;
  p.loop = true;
  replacement->voiceStarted(1, clip, p);
  EXPECT_TRUE(replacement->sounding(1));
  replacement->listenerMoved({0, 0, 0}, engine::math::identity());
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST(OpenAlBackend, NoDeviceLogsOneLineAndGivesNothing) {
  (void)WaveOutput::get();
  engine::Log log;
  log.setEcho(false);
  EXPECT_EQ(host::window::makeOpenAlBackend(log, "no such device"), nullptr);
  // This has to be an ASSERT, because front() on the next line needs at least one entry.
  ASSERT_EQ(log.lines().size(), 1u);
  const std::string& line = log.lines().front();
  EXPECT_NE(line.find("no sound device"), std::string::npos) << line;
  EXPECT_NE(line.find("\"no such device\""), std::string::npos) << "names what failed: " << line;
  EXPECT_NE(line.find("runs silent"), std::string::npos) << line;
}

}  // namespace
