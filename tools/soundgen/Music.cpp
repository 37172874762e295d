/*
 * Renders each song from a small table of chords and step patterns into a four-bar loop. render
 * walks the bars in sixteenth steps, synthesises a fresh drum, bass or arpeggio note wherever a
 * pattern asks for one, and lays a pad under each bar. Everything is mixed with wrapping on, so
 * tails that pass the end ring into the start and the loop closes. Levels are balanced by gains
 * during the mix and set once at the end.
 */
#include "tools/soundgen/Music.h"

#include <cmath>

namespace soundgen {

namespace {

// Equal temperament from note 69 at 440 Hz; twelve notes down halves it, so 57 gives 220 Hz.
double hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// render reads characters 0 to 15 of each pattern unchecked, so every string needs at least 16,
// and every chord at least one note. The table in musicLoops fills the fields by position.
struct Song {
  std::string file;
  double bpm;
  std::vector<std::vector<int>> chords;  // one per bar: MIDI notes, the first the root
  const char* kick;                      // 16 steps a bar: 'x' hit, 'o' soft, '.' rest
  const char* snare;
  const char* hat;
  const char* bass;  // 'r' root, 'f' fifth, 'o' octave, 'w' walking (a scale step each beat), '.' rest
  const char* arp;   // 'x' next chord note
  double padLevel, arpLevel, bassCutoff;
  double swing;  // 0 straight; delays every second sixteenth by this share of a step
  // Each snare and hat hit takes the next number. The busiest song has 18 such hits a bar, 72 in
  // all, so starts 100 apart keep the songs' noise separate.
  uint32_t seed;
};

// The noise seed is fixed, so hard and soft kicks differ only in level.
Sound kick(double level) {
  Sound s = tone(0.35, 130.0, 42.0, 9.0);
  s.mix(burst(0.01, 3000.0, 300.0, 5), 0.0, 0.4);
  for (double& v : s.samples) v *= level;
  return s;
}

Sound snare(double level, uint32_t seed) {
  Sound s = band(0.22, 1900.0, 0.7, 20.0, seed);
  s.mix(tone(0.12, 210.0, 160.0, 30.0), 0.0, 0.6);
  for (double& v : s.samples) v *= level;
  return s;
}

Sound hat(double level, uint32_t seed) {
  Sound s = band(0.06, 8000.0, 1.2, 70.0, seed);
  for (double& v : s.samples) v *= level * 0.5;
  return s;
}

Sound bassNote(double f, double seconds, double cutoff) {
  Sound s(seconds);
  LowPass lp(cutoff);
  double phase = 0.0;
  for (size_t i = 0; i < s.samples.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    phase += f / kRate;
    // A 5 ms attack, a steady decay and a release over the last 1/60 s, so the note neither starts
    // nor stops with a click.
    const double env = std::min(1.0, t * 200.0) * std::exp(-2.5 * t) * std::min(1.0, (seconds - t) * 60.0);
    s.samples[i] = lp(0.7 * saw(phase) + 0.5 * sine(phase)) * env;
  }
  return s;
}

Sound padChord(const std::vector<int>& notes, double seconds) {
  Sound s(seconds);
  LowPass lp(1400.0);
  // One running phase per voice, two voices per note, kept across samples so each oscillator stays
  // continuous.
  std::vector<double> phases(notes.size() * 2, 0.0);
  for (size_t i = 0; i < s.samples.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0.0;
    for (size_t k = 0; k < notes.size(); ++k)
      for (int d = 0; d < 2; ++d) {
        // Two voices a few cents apart give the chord its width.
        double& ph = phases[k * 2 + static_cast<size_t>(d)];
        // Sounds an octave above the written chord; the two factors put the voices about 7 cents
        // below and above the note.
        ph += hz(notes[k] + 12) * (d ? 1.004 : 0.996) / kRate;
        v += saw(ph);
      }
    const double env = std::min(1.0, t * 4.0) * std::min(1.0, (seconds - t) * 6.0);
    // Dividing by the number of voices keeps a four-note chord from being mixed in louder than a
    // triad.
    s.samples[i] = lp(v / static_cast<double>(notes.size() * 2)) * env;
  }
  return s;
}

// Start and end pitch are equal, so the tone holds still; the octave above it decays faster,
// leaving a brighter start than tail.
Sound arpNote(double f, double seconds) {
  Sound s = tone(seconds, f, f, 7.0, triangle);
  s.mix(tone(seconds, f * 2.0, f * 2.0, 12.0, sine), 0.0, 0.25);
  s.fade(0.003, 0.02);
  return s;
}

Sound render(const Song& song) {
  // At 100 bpm a beat is 0.6 s, a step 0.15 s and a bar 2.4 s, so four bars make 9.6 s.
  const double beat = 60.0 / song.bpm, step = beat / 4.0, bar = beat * 4.0;
  const size_t bars = song.chords.size();
  Sound out(bar * static_cast<double>(bars));
  uint32_t seed = song.seed;
  // Start time of step i in bar b. Odd steps come late by the swing share: at 110 bpm with 0.33
  // that is about 45 ms.
  auto at = [&](size_t b, int i) { return static_cast<double>(b) * bar + i * step + (i % 2 ? song.swing * step : 0.0); };
  for (size_t b = 0; b < bars; ++b) {
    const std::vector<int>& chord = song.chords[b];
    // Reset for each bar, so the arpeggio begins again on the root of the new chord.
    size_t arpIndex = 0;
    for (int i = 0; i < 16; ++i) {
      if (song.kick[i] != '.') out.mix(kick(song.kick[i] == 'x' ? 0.9 : 0.5), at(b, i), 1.0, true);
      if (song.snare[i] != '.') out.mix(snare(song.snare[i] == 'x' ? 0.55 : 0.25, ++seed), at(b, i), 1.0, true);
      if (song.hat[i] != '.') out.mix(hat(song.hat[i] == 'x' ? 0.5 : 0.25, ++seed), at(b, i), 1.0, true);
      const char bs = song.bass[i];
      if (bs != '.') {
        // The bass sits an octave below the chord's root; the letters below add semitones to that.
        int note = chord[0] - 12;
        if (bs == 'f') note += 7;
        if (bs == 'o') note += 12;
        // One entry per beat, so the line climbs 0, 3, 5 and 7 semitones over the bar.
        if (bs == 'w') note += std::vector<int>{0, 3, 5, 7}[static_cast<size_t>(i / 4)];
        // A walking note lasts 3.6 of its beat's 4 steps, the others 1.8 steps, and the `true`
        // wraps a note that crosses the loop's end.
        out.mix(bassNote(hz(note), step * (bs == 'w' ? 3.6 : 1.8), song.bassCutoff), at(b, i), 0.55, true);
      }
      if (song.arp[i] == 'x') {
        // Runs through the chord one octave up, then again two octaves up: 57, 60, 64 plays as 69,
        // 72, 76, 81, 84, 88 before starting over.
        const int note = chord[arpIndex % chord.size()] + 12 + (arpIndex >= chord.size() ? 12 : 0);
        out.mix(arpNote(hz(note), step * 1.8), at(b, i), song.arpLevel, true);
        arpIndex = (arpIndex + 1) % (chord.size() * 2);
      }
    }
    out.mix(padChord(chord, bar), static_cast<double>(b) * bar, song.padLevel, true);
  }
  // Done once over the whole loop, since overlapping parts can add up beyond full scale.
  out.normalise(0.7);
  return out;
}

}  // namespace

std::vector<NamedSound> musicLoops() {
  const std::vector<Song> songs = {
      {"music/menu.ogg", 100, {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}},
       "x.......x.......", "....x.......x...", "..o...o...o...o.", "r.......r...f...", "x.x.x.x.x.x.x.x.",
       0.45, 0.35, 500, 0.0, 100},
      // Squad: four on the floor, a driving bass, police-drama minor.
      {"music/mode_1.ogg", 128, {{50, 53, 57}, {46, 50, 53}, {48, 52, 55}, {45, 49, 52}},
       "x...x...x...x...", "....x.......x...", "oxoxoxoxoxoxoxox", "r.r.r.r.o.r.f.r.", "x...x...x...x.x.",
       0.3, 0.3, 700, 0.0, 200},
      // Robbery: syncopated kicks, stabbing arpeggio, faster.
      {"music/mode_2.ogg", 140, {{52, 55, 59}, {48, 52, 55}, {50, 54, 57}, {47, 51, 54}},
       "x..x..x...x..x..", "....x.......x..o", "x.x.x.x.x.x.x.x.", "r..r..r...r..f..", "xx.xx.xx.xx.x.x.",
       0.25, 0.3, 900, 0.0, 300},
      // Investigation: slow and sparse, the pad carries it.
      {"music/mode_3.ogg", 90, {{48, 51, 55}, {44, 48, 51}, {51, 55, 58}, {43, 47, 50}},
       "x.........x.....", "........o.......", "..o.......o...o.", "r.......f.......", "x...x...x...x...",
       0.6, 0.3, 400, 0.0, 400},
      // Mafia: a swung beat and a walking bass.
      {"music/mode_4.ogg", 110, {{55, 58, 62}, {48, 51, 55}, {50, 54, 57, 60}, {55, 58, 62}},
       "x.......x.o.....", "....x.......x...", "x.ox.ox.ox.ox.ox", "w...w...w...w...", "..x...x...x...x.",
       0.35, 0.25, 600, 0.33, 500},
  };
  std::vector<NamedSound> out;
  for (const Song& s : songs) out.push_back({s.file, render(s)});
  return out;
}

}  // namespace soundgen
