/*
 * Appends lines to a bounded buffer and turns absolute marks into positions within it.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <iostream>

namespace engine {

void Log::write(std::string_view line) {
  if (lines_.size() >= kMaxLines) {
    const size_t drop = kMaxLines / 4;
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(drop));
    dropped_ += drop;
  }
  lines_.emplace_back(line);
  if (echo_) std::clog << line << '\n';
}

std::span<const std::string> Log::since(size_t mark) const {
  // With 2500 dropped, mark 2600 starts at index 100; mark 2000 starts at 0, the oldest kept line.
  const size_t first = mark > dropped_ ? std::min(mark - dropped_, lines_.size()) : 0;
  return std::span<const std::string>(lines_).subspan(first);
}

}  // namespace engine
