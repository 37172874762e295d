/*
 * Builds the short game effects by layering the synthesis kit's tones, noise bursts and bells into
 * one buffer per effect. Each recipe ends by levelling its buffer to a fixed peak, so the gains
 * passed to mix set only the balance between layers, and the final peak sets how loud effects are
 * against each other. Every noise layer gets a fixed or computed seed, so a rerun gives the same
 * samples. effectSounds runs the recipes and pairs each result with its file name; gun recipes
 * pick their variant by comparing class strings.
 */
#include "tools/soundgen/Effects.h"

#include <cmath>
#include <string>

namespace soundgen {

namespace {

// The order matters as well as the names: effectSounds steps the shot seed once per entry, so
// inserting or moving a class changes the noise in the shots after it.
const std::vector<const char*> kClasses = {"pistol", "shotgun", "smg", "rifle", "sniper", "lmg"};

// Takes the sound by value, so the caller's samples stay as they were.
Sound scaled(Sound s, double gain) {
  for (double& v : s.samples) v *= gain;
  return s;
}

// ---- interface ----

Sound click() {
  // This first tone fixes the length at 0.05 s; mix never lengthens a buffer, it drops what runs
  // past the end.
  Sound s = tone(0.05, 1800.0, 1200.0, 90.0);
  s.mix(burst(0.01, 6000.0, 400.0, 11), 0.0, 0.3);
  s.fade(0.0, 0.01);
  s.normalise(0.5);
  return s;
}

// Notes start `spacing` apart and ring over each other. Four notes at 0.08 with length 0.7 give a
// 1.02 s buffer; the last starts at 0.24 and ends at 0.94, so no note is cut off.
Sound chime(const std::vector<double>& notes, double spacing, double length) {
  Sound s(spacing * static_cast<double>(notes.size()) + length);
  for (size_t i = 0; i < notes.size(); ++i)
    s.mix(bell(length, notes[i], 4.0, {1.0, 2.0, 3.01, 4.2}), spacing * static_cast<double>(i), 0.6);
  s.fade(0.002, 0.1);
  s.normalise(0.6);
  return s;
}

Sound typingTick() {
  Sound s = band(0.025, 3500.0, 2.0, 220.0, 21);
  s.mix(tone(0.015, 900.0, 700.0, 250.0), 0.0, 0.3);
  s.normalise(0.35);
  return s;
}

// ---- guns ----

struct ShotStyle {
  // Filled by position in shotStyle, so the order of fields must match the tables there. Times are
  // in seconds and decays per second, so a larger decay or tail dies sooner; an echoDelay of 0
  // means no echo.
  double length, boomHz, boomDecay, crackCutoff, crackDecay, tail, echoDelay, echoFeedback;
};

// Three layers: a bright noise crack, a falling boom and a duller rumble. It uses both `seed` and
// `seed + 1`, so callers must space their seeds by at least two to keep shots distinct.
Sound shot(const ShotStyle& st, uint32_t seed) {
  Sound s(st.length);
  s.mix(burst(st.length, st.crackCutoff, st.crackDecay, seed), 0.0, 1.0);
  // The boom falls to boomHz from 2.2 times that pitch: 330 to 150 Hz for the pistol.
  s.mix(tone(st.length, st.boomHz * 2.2, st.boomHz, st.boomDecay), 0.0, 0.9);
  s.mix(burst(st.length, 900.0, st.tail, seed + 1), 0.005, 0.5);  // the rumble after
  // The echo goes before the fade and the levelling: repeats are cut at the end of the buffer,
  // which the fade smooths, and they can raise the peak.
  if (st.echoDelay > 0) s.echo(st.echoDelay, st.echoFeedback, 3);
  s.fade(0.0, 0.05);
  s.normalise(0.9);
  return s;
}

// A class not listed here gets the pistol's style without any error.
ShotStyle shotStyle(const std::string& c) {
  if (c == "shotgun") return {0.7, 70, 9, 3500, 14, 6, 0.09, 0.25};
  if (c == "smg") return {0.22, 130, 30, 6000, 45, 25, 0.0, 0.0};
  if (c == "rifle") return {0.45, 95, 16, 7000, 30, 10, 0.11, 0.2};
  if (c == "sniper") return {1.2, 60, 7, 8000, 22, 4, 0.18, 0.35};
  if (c == "lmg") return {0.32, 85, 20, 5000, 32, 14, 0.0, 0.0};
  return {0.3, 150, 22, 6500, 40, 18, 0.0, 0.0};  // pistol
}

// The level is applied last, to ring and noise together, and the result is not normalised, so
// reload can balance several clicks against each other.
Sound metalClick(double f, double level, uint32_t seed) {
  Sound s = bell(0.08, f, 45.0, {1.0, 2.76, 5.4});
  s.mix(band(0.03, f * 1.5, 3.0, 160.0, seed), 0.0, 0.6);
  return scaled(s, level);
}

Sound reload(const std::string& c) {
  // Magazine out, magazine in, then the slide or bolt; a shotgun loads shells and pumps.
  Sound s(c == "shotgun" ? 1.6 : 1.3);
  if (c == "shotgun") {
    // Three shells at 0.15, 0.47 and 0.79 s, each 60 Hz lower than the one before, with seeds 30
    // to 32.
    for (int i = 0; i < 3; ++i) s.mix(metalClick(1400.0 - i * 60, 0.6, 30 + i), 0.15 + i * 0.32);
    s.mix(band(0.12, 900.0, 1.5, 20.0, 40), 1.2, 0.7);   // pump back
    // Lands at 1.32 s, just as the 0.12 s pump noise begun at 1.2 s ends.
    s.mix(metalClick(700.0, 0.9, 41), 1.32);
    s.mix(band(0.1, 1100.0, 1.5, 25.0, 42), 1.38, 0.6);  // and forward
  } else {
    // The other clicks are fractions of this pitch, so one number tunes the whole set: for the
    // pistol 1900, then 1520 seated and 1140 home. Rifle, sniper and lmg share 1300.
    const double f = c == "pistol" ? 1900.0 : c == "smg" ? 1600.0 : 1300.0;
    s.mix(metalClick(f, 0.7, 50), 0.1);
    s.mix(band(0.15, 600.0, 1.0, 18.0, 51), 0.3, 0.3);    // the magazine sliding out
    s.mix(metalClick(f * 0.8, 1.0, 52), 0.65);            // seated
    s.mix(band(0.08, 1200.0, 1.5, 30.0, 53), 0.95, 0.7);  // slide back
    s.mix(metalClick(f * 0.6, 0.9, 54), 1.05);            // and home
  }
  s.normalise(0.75);
  return s;
}

Sound empty(const std::string& c) {
  Sound s = metalClick(c == "pistol" ? 2400.0 : 2000.0, 1.0, 60);
  s.normalise(0.45);
  return s;
}

// ---- the world ----

Sound impact(const std::string& kind) {
  // Half a second holds every layer below in full; the metal ring fills it exactly and is closed
  // by the fade.
  Sound s(0.5);
  if (kind == "flesh") {
    s.mix(tone(0.2, 140.0, 60.0, 25.0), 0.0, 1.0);
    s.mix(burst(0.15, 700.0, 30.0, 70), 0.0, 0.8);
  } else if (kind == "metal") {
    s.mix(bell(0.5, 820.0, 7.0, {1.0, 2.32, 3.87, 5.13}), 0.0, 0.8);
    s.mix(burst(0.03, 8000.0, 150.0, 71), 0.0, 0.6);
  } else {  // concrete
    s.mix(burst(0.3, 4500.0, 28.0, 72), 0.0, 1.0);
    s.mix(band(0.2, 350.0, 1.2, 25.0, 73), 0.0, 0.8);
    // Five 20 ms grains start 25 ms apart, from 0.05 to 0.15 s, rising from 5000 to 6600 Hz.
    for (int i = 0; i < 5; ++i) s.mix(band(0.02, 5000.0 + i * 400, 2.0, 200.0, 74 + i), 0.05 + i * 0.025, 0.25);  // grit
  }
  s.fade(0.0, 0.05);
  s.normalise(0.8);
  return s;
}

// The variant shifts pitch, brightness and noise seeds. Variants 0 to 3 start the thud at 110 to
// 134 Hz and lower the cutoff from 2500 to 1900; from variant 10 the two seed ranges would
// overlap.
Sound footstep(int variant) {
  Sound s(0.25);
  s.mix(tone(0.12, 110.0 + variant * 8, 60.0, 35.0), 0.0, 0.7);
  s.mix(burst(0.1, 2500.0 - variant * 200, 45.0, 80 + variant), 0.005, 0.6);
  s.mix(band(0.08, 3000.0, 1.0, 50.0, 90 + variant), 0.03, 0.25);  // scuff
  s.fade(0.0, 0.03);
  s.normalise(0.55);
  return s;
}

Sound engineLoop() {
  // Idle at 900 rpm of a four-stroke four: 30 firings a second, so one second holds whole
  // cycles of every part and the loop is seamless.
  Sound s(1.0);
  Noise noise(100);
  LowPass lp(500.0);
  for (size_t i = 0; i < s.samples.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The cosine is moved into 0..1, and the sixth power narrows it to a short pulse at each
    // firing.
    const double firing = std::pow(0.5 + 0.5 * std::cos(2.0 * kPi * 30.0 * t), 6.0);
    const double body = 0.6 * sine(30.0 * t) + 0.35 * sine(60.0 * t) + 0.2 * saw(90.0 * t) + 0.1 * sine(150.0 * t);
    // The body swings between half and one and a half times its level with each firing, while the
    // noise is heard only in the pulses.
    s.samples[i] = lp(body * (0.5 + firing) + noise.next() * 0.15 * firing);
  }
  // There is no fade here: ramping the ends to zero would put a dip in every pass of the loop.
  s.normalise(0.6);
  return s;
}

Sound tyreSqueal() {
  Sound s(1.2);
  BandPass bp(1100.0, 8.0);
  Noise noise(110);
  double phase = 0.0;
  for (size_t i = 0; i < s.samples.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Two wobbles, at 5 and 13 Hz, keep the pitch between 820 and 1080 Hz.
    const double f = 950.0 + 90.0 * std::sin(2.0 * kPi * 5.0 * t) + 40.0 * std::sin(2.0 * kPi * 13.0 * t);
    // The phase is summed step by step because the frequency changes; computing it as f times t
    // would distort the glide.
    phase += f / kRate;
    // The last factor ramps the sound in over the first 1/15 s, which is why the fade below
    // handles only the end.
    s.samples[i] = (bp(noise.next()) * 2.0 + 0.35 * triangle(phase)) * std::min(1.0, t * 15.0);
  }
  s.fade(0.0, 0.3);
  s.normalise(0.6);
  return s;
}

Sound headShotSting() {
  // A hard metallic hit with a rising shimmer: it must cut through the gunfire.
  Sound s(0.8);
  s.mix(bell(0.8, 1320.0, 5.0, {1.0, 1.5, 2.0, 3.0}), 0.0, 0.7);
  // The shimmer climbs one octave, 880 to 1760 Hz, starting 50 ms after the hit.
  s.mix(tone(0.35, 880.0, 1760.0, 6.0, triangle), 0.05, 0.5);
  s.mix(burst(0.04, 7000.0, 90.0, 120), 0.0, 0.7);
  s.mix(tone(0.15, 180.0, 70.0, 25.0), 0.0, 0.8);
  s.fade(0.0, 0.15);
  s.normalise(0.85);
  return s;
}

}  // namespace

// Hands out the file's own vector, which lives as long as the program. Initialisers of globals in
// other files must not read it, as it may not be built yet.
const std::vector<const char*>& gunClasses() { return kClasses; }

std::vector<NamedSound> effectSounds() {
  std::vector<NamedSound> out;
  out.push_back({"ui/click.ogg", click()});
  out.push_back({"ui/purchase.ogg", chime({659.3, 987.8}, 0.09, 0.6)});
  out.push_back({"ui/reward.ogg", chime({523.3, 659.3, 784.0, 1046.5}, 0.08, 0.7)});
  out.push_back({"gameplay/type.ogg", typingTick()});
  out.push_back({"gameplay/coin.ogg", chime({987.8, 1318.5}, 0.07, 0.35)});
  uint32_t seed = 1000;
  for (const char* c : kClasses) {
    // The seed is raised before use: pistol gets 1010, shotgun 1020, up to 1060 for lmg, which
    // leaves room for the second seed shot takes.
    out.push_back({std::string("weapons/") + c + "_shot.ogg", shot(shotStyle(c), seed += 10)});
    out.push_back({std::string("weapons/") + c + "_reload.ogg", reload(c)});
    out.push_back({std::string("weapons/") + c + "_empty.ogg", empty(c)});
  }
  for (const char* k : {"flesh", "metal", "concrete"}) out.push_back({std::string("impacts/") + k + ".ogg", impact(k)});
  for (int i = 0; i < 4; ++i) out.push_back({"footsteps/step_" + std::to_string(i) + ".ogg", footstep(i)});
  out.push_back({"vehicle/engine_loop.ogg", engineLoop()});
  out.push_back({"vehicle/tyre_squeal.ogg", tyreSqueal()});
  out.push_back({"gameplay/headshot.ogg", headShotSting()});
  return out;
}

}  // namespace soundgen
