#pragma once
// Frame times kept for `krv --stats`: how long each frame's work took and how far apart frames came.
#include <string>
#include <vector>

namespace host::window {

class FrameStats {
 public:
  FrameStats() { work_.reserve(1 << 16); interval_.reserve(1 << 16); }

  /// One frame: its work (update, draw, swap) and the time since the previous frame began, seconds.
  void add(double workSeconds, double intervalSeconds);

  size_t frames() const { return work_.size(); }
  /// The q-th quantile (0..1, nearest rank) of the work times, milliseconds; 0 with no frames.
  double workMs(double q) const;
  double intervalMs(double q) const;
  /// "frames 600 · work median 3.10 ms, p99 5.20 ms · interval median 16.70 ms, p99 17.10 ms"
  std::string summary() const;

 private:
  static double quantile(std::vector<double> values, double q);
  std::vector<double> work_, interval_;  // seconds
};

}  // namespace host::window
