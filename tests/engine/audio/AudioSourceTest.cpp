/*
 * Tests how audio sources start, mix, time and end their sounds, by looking at the voices the
 * backend was told about. A test makes a source with source(), calls play() or playOneShot(), lets
 * the engine run with seconds() or frames(), and then reads the voice's record from the silent
 * backend by its id. Changes to volume or position are read after a frame has run, because that is
 * when voices are checked for them here. The last test swaps the silent backend for one that notes
 * its calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "tests/support/EngineFixture.h"

using engine::AudioClip;
using engine::GameObject;
using engine::audio::Audio;
using engine::audio::AudioSource;
using engine::audio::SilentAudioBackend;
using engine::audio::VoiceId;

namespace {

/// A mono clip of `seconds` at 100 samples per second.
std::shared_ptr<AudioClip> clipOf(double seconds, const char* path = "sounds/test.ogg") {
  auto c = std::make_shared<AudioClip>();
  c->path = path;
  c->channels = 1;
  c->rate = 100;
  // At 100 samples per second 0.25 s becomes 25 samples, and even a 100 s clip stays at 10000.
  // lround keeps a product such as 28.9999 from losing a sample.
  c->samples.assign(static_cast<size_t>(std::lround(seconds * 100)), 0);
  return c;
}

}  // namespace

class AudioSources : public krv::test::EngineFixture {
 protected:
  // silentBackend() is dereferenced, so it must not be null at this point. The reference is bound
  // once and does not follow a later setBackend().
  AudioSources() : audio(eng().service<Audio>()), silent(*audio.silentBackend()) {}

  /// An active source that does not play by itself.
  AudioSource* source(const char* name, double clipSeconds) {
    // The clip is assigned after addComponent(), so the source has none at the moment it joins its
    // active object.
    AudioSource* s = eng().createObject(name)->addComponent<AudioSource>();
    s->clip = clipOf(clipSeconds);
    return s;
  }
  // Also finds voices that have stopped, which lets tests read how long a finished one was heard.
  const SilentAudioBackend::Voice* voice(VoiceId id) const { return silent.find(id); }

  // Must stay declared before silent: members are initialized in declaration order, and silent's
  // initializer uses audio.
  Audio& audio;
  SilentAudioBackend& silent;
};

TEST_F(AudioSources, PlayAndStop) {
  AudioSource* s = source("Siren", 2);
  EXPECT_FALSE(s->isPlaying());
  s->play();
  ASSERT_TRUE(s->isPlaying());
  // The id is kept because the stopped voice is examined further down, after the source has let go
  // of it.
  const VoiceId id = s->voice();
  ASSERT_NE(voice(id), nullptr);
  EXPECT_TRUE(voice(id)->playing);
  EXPECT_EQ(voice(id)->clip, s->clip);
  seconds(0.5);
  EXPECT_NEAR(s->time(), 0.5, 1e-6);
  s->stop();
  EXPECT_FALSE(s->isPlaying());
  // The source's position goes back to 0 on stop, while the voice's record keeps its 0.5 s.
  EXPECT_EQ(s->time(), 0.0);
  EXPECT_FALSE(voice(id)->playing);
  EXPECT_NEAR(voice(id)->playedSeconds, 0.5, 1e-6);
  s->play();
  EXPECT_NE(s->voice(), id) << "playing again starts a new voice";
}

TEST_F(AudioSources, AClipEndsAfterItsLengthInRealTimeEvenWhenTheGameIsPaused) {
  const struct {
    // endsAfter is length / pitch: 1 s at pitch 2 lasts 0.5 s, and 0.5 s at pitch 0.5 lasts 1 s.
    double length, pitch, endsAfter;  // seconds, rate, real seconds
  } cases[] = {{1.0, 1.0, 1.0}, {1.0, 2.0, 0.5}, {0.5, 0.5, 1.0}};
  // With a scale of 0 game time does not move, so a clip timed by the game clock would not end.
  eng().setTimeScale(0);
  for (const auto& c : cases) {
    AudioSource* s = source("Shot", c.length);
    s->pitch = static_cast<float>(c.pitch);
    s->play();
    const VoiceId id = s->voice();
    // Looks 0.05 s before the expected end and, after the next step, 0.05 s past it.
    seconds(c.endsAfter - 0.05);
    EXPECT_TRUE(s->isPlaying()) << c.length << " s at pitch " << c.pitch;
    seconds(0.1);
    EXPECT_FALSE(s->isPlaying()) << c.length << " s at pitch " << c.pitch;
    ASSERT_NE(voice(id), nullptr);
    EXPECT_FALSE(voice(id)->playing);
    // The engine has run 0.05 s beyond the end by now, yet the voice must count only the clip's
    // own duration.
    EXPECT_NEAR(voice(id)->playedSeconds, c.endsAfter, 1e-6) << "heard for as long as the clip lasts";
  }
  EXPECT_EQ(eng().now(), 0.0) << "game time stood still throughout";
}

TEST_F(AudioSources, OneShotsEndOnTheirOwnAndLeaveTheClipPlaying) {
  eng().setTimeScale(0);
  AudioSource* s = source("Gun", 10);
  s->loop = true;
  s->play();
  s->playOneShot(clipOf(0.5, "sounds/shot.ogg"), 0.5f);
  s->playOneShot(clipOf(0.25, "sounds/shell.ogg"), 1.0f);
  EXPECT_EQ(s->oneShotsPlaying(), 2u);
  // At 0.3 s the 0.25 s sound is over and the 0.5 s one is not; the next step reaches 0.55 s, past
  // both.
  seconds(0.3);
  EXPECT_EQ(s->oneShotsPlaying(), 1u) << "the shorter one ended";
  seconds(0.25);
  EXPECT_EQ(s->oneShotsPlaying(), 0u);
  EXPECT_TRUE(s->isPlaying()) << "the clip plays on";
  // Listed in the order they ended, not started: the shell began second but comes first. The
  // looping clip must not appear.
  const auto ended = silent.ended();
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[0].clip->path, "sounds/shell.ogg");
  EXPECT_NEAR(ended[0].playedSeconds, 0.25, 1e-6);
  EXPECT_EQ(ended[1].clip->path, "sounds/shot.ogg");
  EXPECT_NEAR(ended[1].params.gain, 0.5f, 1e-6f);
  EXPECT_NEAR(ended[1].playedSeconds, 0.5, 1e-6);
}

TEST_F(AudioSources, AOneShotIsNotTheClipAndStopEndsBoth) {
  AudioSource* s = source("Ui", 1);
  s->playOneShot(clipOf(1), 1);
  EXPECT_FALSE(s->isPlaying()) << "isPlaying is about the clip";
  EXPECT_EQ(s->oneShotsPlaying(), 1u);
  s->play();
  s->stop();
  EXPECT_EQ(s->oneShotsPlaying(), 0u);
  EXPECT_TRUE(silent.playing().empty());
}

TEST_F(AudioSources, ALoopingClipGoesRoundUntilStopped) {
  AudioSource* s = source("Engine", 0.5);
  s->loop = true;
  s->play();
  // 1.2 s is two full rounds of 0.5 s plus 0.2 s, which is the position expected below.
  seconds(1.2);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.2, 1e-6);
  EXPECT_NEAR(voice(s->voice())->params.time, 0.2, 1e-6);
  s->loop = false;  // the last round finishes, then it ends
  // From 0.2 s, 0.3 s of the round remain, so 0.35 s takes the source past its end.
  seconds(0.35);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSources, GainIsSourceVolumeTimesGlobalVolume) {
  const struct {
    float volume, global;
    bool mute;
    // Each factor is limited to 0..1 before the product: 0.8 with a global 2 gives 0.8, not 1, and
    // 3 with 0.5 gives 0.5. Mute or a NaN source volume gives 0.
    float gain;
  } cases[] = {{1, 1, false, 1},     {0.5f, 0.5f, false, 0.25f}, {0.8f, 2, false, 0.8f}, {1, -1, false, 0},
               {3, 0.5f, false, 0.5f}, {1, 1, true, 0},          {NAN, 1, false, 0}};
  // Long enough to keep one voice alive through the whole table.
  AudioSource* s = source("Music", 100);
  s->play();
  for (const auto& c : cases) {
    s->volume = c.volume;
    s->mute = c.mute;
    audio.setVolume(c.global);
    frames(1);
    EXPECT_FLOAT_EQ(voice(s->voice())->params.gain, c.gain) << c.volume << " × " << c.global << (c.mute ? " muted" : "");
  }
  audio.setVolume(0.4f);
  audio.setVolume(NAN);
  EXPECT_FLOAT_EQ(audio.volume(), 0.4f) << "NaN leaves the global volume as it was";
}

TEST_F(AudioSources, EachGroupHasItsVolumeAndTheMusicStartsUnderTheEffects) {
  using engine::audio::AudioGroup;
  AudioSource* music = source("Music", 100);
  music->group = AudioGroup::Music;
  // No group is set here, and the table below relies on such a source belonging to Effects.
  AudioSource* shot = source("Shot", 100);
  music->play();
  shot->play();
  frames(1);
  EXPECT_LT(voice(music->voice())->params.gain, voice(shot->voice())->params.gain);
  const struct {
    AudioGroup group;
    // Order matters: 7 is limited to 1, and the NaN that follows must leave that 1 in place.
    float set, want;
  } cases[] = {{AudioGroup::Music, 0.2f, 0.2f}, {AudioGroup::Music, 7.f, 1.f}, {AudioGroup::Music, NAN, 1.f},
               {AudioGroup::Effects, 0.6f, 0.6f}};
  // Shows the group volume multiplying with the global one: 0.2 becomes a gain of 0.1.
  audio.setVolume(0.5f);
  for (const auto& c : cases) {
    audio.setGroupVolume(c.group, c.set);
    frames(1);
    AudioSource* s = c.group == AudioGroup::Music ? music : shot;
    EXPECT_FLOAT_EQ(voice(s->voice())->params.gain, c.want * 0.5f) << static_cast<int>(c.group) << " set to " << c.set;
  }
}

TEST_F(AudioSources, PlayOnAwakeDisabledSourcesAndOperations) {
  GameObject* go = eng().createObject("Radio");
  // Switched off before the component is added, so playOnAwake has to wait for setActive(true), by
  // which time there is a clip.
  go->setActive(false);
  AudioSource* s = go->addComponent<AudioSource>();
  s->clip = clipOf(5);
  s->play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(logHas("audio source /Radio: cannot play while disabled or inactive"));
  go->setActive(true);
  EXPECT_TRUE(s->isPlaying()) << "playOnAwake plays when it becomes active";
  const VoiceId id = s->voice();
  s->setEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_FALSE(voice(id)->playing) << "switching a source off silences it";
  s->setEnabled(true);
  // Nothing is claimed about whether re-enabling restarts the clip; after Stop the source must be
  // silent either way.
  EXPECT_TRUE(eng().callOperation(*s, "Stop"));
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(eng().callOperation(*s, "Play"));
  EXPECT_TRUE(s->isPlaying());

  AudioSource* empty = eng().createObject("Empty")->addComponent<AudioSource>();
  empty->play();
  EXPECT_FALSE(empty->isPlaying());
  EXPECT_TRUE(logHas("audio source /Empty: no clip to play"));
}

TEST_F(AudioSources, VoicesFollowTheirObjectAndTheListenerIsReported) {
  GameObject* ears = eng().createObject("Camera");
  ears->addComponent<engine::audio::AudioListener>();
  ears->transform().setPosition({1, 2, 3});
  AudioSource* s = source("Car", 10);
  s->spatialBlend = 1;
  s->play();
  // Moved after play(), so the voice has to pick up the new place during the next frame.
  s->transform().setPosition({5, 0, -2});
  frames(1);
  EXPECT_EQ(voice(s->voice())->params.position, (engine::Vec3{5, 0, -2}));
  EXPECT_FLOAT_EQ(voice(s->voice())->params.spatialBlend, 1);
  EXPECT_EQ(silent.listenerPosition(), (engine::Vec3{1, 2, 3}));
}

namespace {
/// Stands in for the window's sound output: notes what it is told.
class NotingBackend : public engine::audio::AudioBackend {
 public:
  std::vector<std::string> notes;
  void voiceStarted(VoiceId id, const std::shared_ptr<const AudioClip>&, const engine::audio::VoiceParams& p) override {
    // The position is noted in whole hundredths of a second, so 0.5 s reads "at 50" without
    // rounding noise.
    notes.push_back("start " + std::to_string(id) + " at " + std::to_string(std::lround(p.time * 100)));
  }
  // Updates leave no note, so the list can be compared whole as starts and stops.
  void voiceUpdated(VoiceId, const engine::audio::VoiceParams&, double) override {}
  void voiceStopped(VoiceId id) override { notes.push_back("stop " + std::to_string(id)); }
};
}  // namespace

TEST_F(AudioSources, ANewBackendTakesOverPlayingVoicesWhereTheyAre) {
  AudioSource* s = source("Music", 10);
  s->play();
  seconds(0.5);
  auto owned = std::make_unique<NotingBackend>();
  // Taken before the move hands ownership to audio; the object lives on there.
  NotingBackend* real = owned.get();
  audio.setBackend(std::move(owned));
  EXPECT_EQ(audio.silentBackend(), nullptr);
  const VoiceId id = s->voice();
  // The whole list is compared: the voice is started once on the new backend, under its old id and
  // from 0.5 s.
  EXPECT_EQ(real->notes, (std::vector<std::string>{"start " + std::to_string(id) + " at 50"}));
  s->stop();
  EXPECT_EQ(real->notes.back(), "stop " + std::to_string(id));
}
