/*
 * Implements the buffer, filters, oscillators and generators from which the effects and music are
 * made. A generator sizes a Sound in seconds, then fills it sample by sample from an oscillator or
 * filtered noise times an exponential decay. Sounds are combined by adding samples, which stay as
 * unbounded doubles until pcm turns them into 16-bit values. Filters carry state from one call to
 * the next, so each signal needs its own filter object, fed once per sample in order.
 */
#include "tools/soundgen/Synth.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

// a_ is the share of the gap to the input closed at each sample: about 0.13 for 500 Hz. A higher
// cutoff brings it nearer 1, where the input passes unchanged.
void LowPass::set(double cutoff) { a_ = 1.0 - std::exp(-2.0 * kPi * cutoff / kRate); }

// Everything is divided by a0 so the output needs no scaling, and the gain at the centre is 1. The
// middle input coefficient of this filter is zero, so it is not stored. `q` must not be zero, and
// the centre should stay below half of kRate.
void BandPass::set(double centre, double q) {
  const double w = 2.0 * kPi * centre / kRate;
  const double alpha = std::sin(w) / (2.0 * q);
  const double a0 = 1.0 + alpha;
  b0_ = alpha / a0;
  b2_ = -alpha / a0;
  a1_ = -2.0 * std::cos(w) / a0;
  a2_ = (1.0 - alpha) / a0;
}

double BandPass::operator()(double x) {
  const double y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  // Older values shift first; swapping these lines would lose x1_ and y1_ before they are saved.
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  return y;
}

void Sound::add(long i, double v, bool wrap) {
  const long n = static_cast<long>(samples.size());
  if (n == 0) return;
  // C++ keeps the sign in %, so n is added before the second one: with n = 10, index -1 becomes 9.
  // The empty check above also prevents a modulo by zero.
  if (wrap) i = ((i % n) + n) % n;
  if (i < 0 || i >= n) return;
  samples[static_cast<size_t>(i)] += v;
}

void Sound::mix(const Sound& other, double at, double gain, bool wrap) {
  const long start = std::lround(at * kRate);
  for (size_t i = 0; i < other.samples.size(); ++i) add(start + static_cast<long>(i), other.samples[i] * gain, wrap);
}

void Sound::normalise(double peak) {
  double top = 0.0;
  for (double s : samples) top = std::max(top, std::fabs(s));
  // Silence is left alone, which avoids dividing by zero.
  if (top <= 0.0) return;
  for (double& s : samples) s *= peak / top;
}

void Sound::fade(double in, double out) {
  const auto n = static_cast<double>(samples.size());
  const double a = in * kRate, b = out * kRate;
  for (size_t i = 0; i < samples.size(); ++i) {
    const double x = static_cast<double>(i);
    double g = 1.0;
    if (a > 0 && x < a) g *= x / a;
    // The last sample has n - x = 1, so it ends at a small gain of 1 / b rather than exactly zero.
    // If the two fades overlap, their gains multiply.
    if (b > 0 && n - x < b) g *= (n - x) / b;
    samples[i] *= g;
  }
}

void Sound::echo(double delay, double feedback, int repeats) {
  // Repeats are read from a copy; reading the live buffer would echo the echoes already added. The
  // length does not grow, so repeats past the end are dropped.
  const std::vector<double> dry = samples;
  double g = 1.0;
  for (int r = 1; r <= repeats; ++r) {
    g *= feedback;
    const long off = std::lround(delay * r * kRate);
    for (size_t i = 0; i < dry.size(); ++i) add(static_cast<long>(i) + off, dry[i] * g);
  }
}

std::vector<int16_t> Sound::pcm() const {
  std::vector<int16_t> out(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    // tanh above 0.9 keeps a stray peak from wrapping round; below it the sound is untouched.
    double s = samples[i];
    if (std::fabs(s) > 0.9) s = std::copysign(0.9 + 0.1 * std::tanh((std::fabs(s) - 0.9) * 10.0), s);
    // The curve above stays within 1.0, so the result never exceeds 32000 and fits 16 bits. A
    // sample of 1.2 becomes about 0.9995, written as 31984.
    out[i] = static_cast<int16_t>(std::lround(s * 32000.0));
  }
  return out;
}

// These oscillators take phase in cycles, not radians, so 1.0 is a full period and any real value
// is accepted.
double sine(double phase) { return std::sin(2.0 * kPi * phase); }
double saw(double phase) { return 2.0 * (phase - std::floor(phase + 0.5)); }
double square(double phase, double duty) { return phase - std::floor(phase) < duty ? 1.0 : -1.0; }
// Starts at its peak: 1 at phase 0, 0 at a quarter, -1 at a half.
double triangle(double phase) { return 1.0 - 4.0 * std::fabs(phase - std::floor(phase + 0.5)); }

Sound tone(double seconds, double from, double to, double decay, double (*wave)(double)) {
  Sound s(seconds);
  double phase = 0.0;
  const auto n = static_cast<double>(s.samples.size());
  for (size_t i = 0; i < s.samples.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double f = from + (to - from) * (static_cast<double>(i) / n);
    // Adding up small steps keeps the wave continuous while the pitch glides.
    phase += f / kRate;
    s.samples[i] = wave(phase) * std::exp(-decay * t);
  }
  return s;
}

Sound burst(double seconds, double cutoff, double decay, uint32_t seed) {
  Sound s(seconds);
  Noise noise(seed);
  // With no filtering wanted the object is still built, but its output is not used.
  LowPass lp(cutoff > 0 ? cutoff : kRate);
  for (size_t i = 0; i < s.samples.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double x = noise.next();
    s.samples[i] = (cutoff > 0 ? lp(x) * 2.0 : x) * std::exp(-decay * t);
  }
  return s;
}

Sound band(double seconds, double centre, double q, double decay, uint32_t seed) {
  Sound s(seconds);
  Noise noise(seed);
  BandPass bp(centre, q);
  for (size_t i = 0; i < s.samples.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    s.samples[i] = bp(noise.next()) * 3.0 * std::exp(-decay * t);
  }
  return s;
}

Sound bell(double seconds, double base, double decay, const std::vector<double>& partials) {
  Sound s(seconds);
  for (size_t k = 0; k < partials.size(); ++k) {
    const double f = base * partials[k];
    // Higher partials are quieter and die sooner: the third has a third of the gain and 2.2 times
    // the decay.
    const double d = decay * (1.0 + 0.6 * static_cast<double>(k));
    const double g = 1.0 / (1.0 + static_cast<double>(k));
    for (size_t i = 0; i < s.samples.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      s.samples[i] += g * std::sin(2.0 * kPi * f * t) * std::exp(-d * t);
    }
  }
  return s;
}

}  // namespace soundgen
