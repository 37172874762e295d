#pragma once
// The device of a real desktop: memory from the system, links opened by the desktop's opener.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "engine/device/Device.h"

namespace engine {

class SystemDevice : public Device {
 public:
  /// `opener` is looked up on PATH and gets the link as its only argument.
  explicit SystemDevice(std::string opener = "xdg-open", const std::filesystem::path& meminfo = "/proc/meminfo");
  ~SystemDevice() override;

  /// MemTotal of a /proc/meminfo-style file in MB; nothing when it cannot be read.
  static std::optional<int> readMemoryMB(const std::filesystem::path& meminfo);

 protected:
  /// Starts the opener without a shell and does not wait for it; false when it cannot start.
  bool launch(const std::string& url) override;

 private:
  void reap();

  std::string opener_;
  std::vector<pid_t> children_;  // started openers not yet reaped
};

}  // namespace engine
