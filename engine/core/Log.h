#pragma once
// Diagnostic lines: echoed on the console, and the most recent ones kept for the simulation
// and tests. A long session would otherwise hold every line it ever wrote: the log keeps at
// most kMaxLines, dropping the oldest quarter at once when a write would pass that (so it
// holds between 7,500 and 10,000 lines, and a write costs no more than a copy on average).
// The console keeps everything.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log {
 public:
  static constexpr size_t kMaxLines = 10000;

  void write(std::string_view line);
  void error(std::string_view line) { write(std::string("error: ").append(line)); }
  /// The kept lines, oldest first.
  const std::vector<std::string>& lines() const { return lines_; }
  /// Lines written so far, kept or not: a mark for since().
  size_t count() const { return dropped_ + lines_.size(); }
  /// The kept lines written since count() returned `mark` (all kept ones when older lines are gone).
  std::span<const std::string> since(size_t mark) const;
  void setEcho(bool on) { echo_ = on; }

 private:
  std::vector<std::string> lines_;
  size_t dropped_ = 0;
  bool echo_ = true;
};

}  // namespace engine
