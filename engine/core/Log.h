#pragma once
// Diagnostic lines: kept for the simulation and tests, echoed on the console.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log {
 public:
  void write(std::string_view line);
  void error(std::string_view line) { write(std::string("error: ").append(line)); }
  const std::vector<std::string>& lines() const { return lines_; }
  size_t count() const { return lines_.size(); }
  void setEcho(bool on) { echo_ = on; }

 private:
  std::vector<std::string> lines_;
  bool echo_ = true;
};

}  // namespace engine
