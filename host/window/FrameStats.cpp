#include "host/window/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host::window {

void FrameStats::add(double work, double interval) {
  // Past an hour of frames the early ones say enough.
  if (work_.size() >= 216000) return;
  work_.push_back(work);
  interval_.push_back(interval);
}

double FrameStats::quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  q = std::clamp(q, 0.0, 1.0);
  size_t rank = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
  size_t i = rank == 0 ? 0 : rank - 1;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(i), v.end());
  return v[i] * 1000.0;
}

double FrameStats::workMs(double q) const { return quantile(work_, q); }
// The first frame has no predecessor: its interval is left out.
double FrameStats::intervalMs(double q) const {
  return interval_.size() < 2 ? 0 : quantile({interval_.begin() + 1, interval_.end()}, q);
}

std::string FrameStats::summary() const {
  char line[200];
  std::snprintf(line, sizeof line, "frames %zu · work median %.2f ms, p99 %.2f ms · interval median %.2f ms, p99 %.2f ms",
                frames(), workMs(0.5), workMs(0.99), intervalMs(0.5), intervalMs(0.99));
  return line;
}

}  // namespace host::window
