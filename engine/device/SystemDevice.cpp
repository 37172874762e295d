/*
 * Takes the total memory from a meminfo file at construction and opens links by spawning an opener
 * process. The id of each started process goes into children_, and reap() collects the finished
 * ones without blocking, before each launch and once more on destruction.
 */
#include "engine/device/SystemDevice.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace engine {

SystemDevice::SystemDevice(std::string opener, const std::filesystem::path& meminfo) : opener_(std::move(opener)) {
  setDeviceType(DeviceType::Desktop);
  // Without a usable value the base class's default memory size stays.
  if (auto mb = readMemoryMB(meminfo)) setSystemMemoryMB(*mb);
}

SystemDevice::~SystemDevice() { reap(); }

std::optional<int> SystemDevice::readMemoryMB(const std::filesystem::path& meminfo) {
  std::ifstream in(meminfo);
  std::string line;
  while (std::getline(in, line)) {
    static constexpr std::string_view kKey = "MemTotal:";
    if (line.rfind(kKey, 0) != 0) continue;
    size_t at = line.find_first_not_of(" \t", kKey.size());
    if (at == std::string::npos) return std::nullopt;
    unsigned long long kb = 0;
    const char* first = line.data() + at;
    const char* last = line.data() + line.size();
    auto [end, ec] = std::from_chars(first, last, kb);
    if (ec != std::errc() || end == first) return std::nullopt;
    std::string_view unit(end, static_cast<size_t>(last - end));
    // With nothing after the number the search gives npos; min() turns that into the full length,
    // so the unit becomes empty and is rejected below.
    unit.remove_prefix(std::min(unit.find_first_not_of(" \t"), unit.size()));
    if (unit != "kB") return std::nullopt;
    const unsigned long long mb = kb / 1024;
    // "MemTotal: 8192000 kB" gives 8000; the cap keeps the narrowing to int from overflowing.
    return static_cast<int>(std::min<unsigned long long>(mb, INT_MAX));
  }
  return std::nullopt;
}

void SystemDevice::reap() {
  // Openers usually hand the link to a browser and exit at once; collect them without waiting.
  children_.erase(std::remove_if(children_.begin(), children_.end(),
                                 [](pid_t pid) {
                                   int status = 0;
                                   // Returns 0 while the opener still runs, which keeps it in the
                                   // list. ECHILD means there is no such child left to collect, so
                                   // the entry is dropped too.
                                   pid_t r = waitpid(pid, &status, WNOHANG);
                                   return r == pid || (r < 0 && errno == ECHILD);
                                 }),
                  children_.end());
}

bool SystemDevice::launch(const std::string& url) {
  reap();
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  // The opener must not read the game's console.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The link is one argv entry, never parsed by a shell.
  char* argv[] = {opener_.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, opener_.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself; pid is meaningful only when that is 0. Success
  // means the opener started, not that the link opened.
  if (rc != 0) return false;
  children_.push_back(pid);
  return true;
}

}  // namespace engine
