#pragma once
// Small synthesis kit for the game's sounds: a mono float buffer with oscillators, noise,
// envelopes and simple filters. Everything is deterministic (own noise generator, no clocks),
// so a rerun writes the same samples.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace soundgen {

constexpr int kRate = 22050;  ///< samples per second of every sound the game ships
constexpr double kPi = 3.14159265358979323846;

/// Uniform noise in -1..1 from a fixed seed.
class Noise {
 public:
  explicit Noise(uint32_t seed = 1) : state_(seed ? seed : 1) {}
  double next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
  }

 private:
  uint32_t state_;
};

/// One-pole low-pass: `cutoff` in Hz.
class LowPass {
 public:
  explicit LowPass(double cutoff) { set(cutoff); }
  void set(double cutoff);
  double operator()(double x) { return y_ += a_ * (x - y_); }

 private:
  double a_ = 1.0, y_ = 0.0;
};

/// Two-pole band-pass (resonant), `centre` in Hz, `q` its sharpness.
class BandPass {
 public:
  BandPass(double centre, double q) { set(centre, q); }
  void set(double centre, double q);
  double operator()(double x);

 private:
  double b0_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

class Sound {
 public:
  explicit Sound(double seconds) : samples(static_cast<size_t>(seconds * kRate + 0.5), 0.0) {}
  std::vector<double> samples;

  double seconds() const { return static_cast<double>(samples.size()) / kRate; }
  /// Adds `v` at sample `i`; past the end it wraps round (a loop's tail rings into its start)
  /// when `wrap`, else it is dropped.
  void add(long i, double v, bool wrap = false);
  /// Adds another sound starting at `at` seconds, scaled by `gain`.
  void mix(const Sound& other, double at, double gain = 1.0, bool wrap = false);
  /// Scales to a peak of `peak` (0..1).
  void normalise(double peak);
  /// Fades in and out over `seconds` at each end (avoids clicks).
  void fade(double in, double out);
  /// A feedback echo: `delay` seconds, each repeat `feedback` as loud.
  void echo(double delay, double feedback, int repeats);
  /// 16-bit samples, clipped softly above full scale.
  std::vector<int16_t> pcm() const;
};

// Building blocks, each a fresh sound.
double sine(double phase);
double saw(double phase);
double square(double phase, double duty = 0.5);
double triangle(double phase);

/// A tone gliding from `from` to `to` Hz over its length, with an exponential decay of `decay` per second.
Sound tone(double seconds, double from, double to, double decay, double (*wave)(double) = sine);
/// Noise through a low-pass at `cutoff` Hz (0: unfiltered), decaying by `decay` per second.
Sound burst(double seconds, double cutoff, double decay, uint32_t seed);
/// Noise through a band-pass at `centre` Hz, decaying by `decay` per second.
Sound band(double seconds, double centre, double q, double decay, uint32_t seed);
/// A struck metal or glass: inharmonic partials of `base` Hz ringing down.
Sound bell(double seconds, double base, double decay, const std::vector<double>& partials);

}  // namespace soundgen
