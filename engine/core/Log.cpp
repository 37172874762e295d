#include "engine/core/Log.h"

#include <iostream>

namespace engine {

void Log::write(std::string_view line) {
  lines_.emplace_back(line);
  if (echo_) std::clog << line << '\n';
}

}  // namespace engine
