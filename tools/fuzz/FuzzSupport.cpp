#include "tools/fuzz/FuzzSupport.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>

#include "engine/device/Device.h"

namespace fuzz {

namespace fs = std::filesystem;

namespace {

// Folders made real here, their entries linked one by one, so inputs can be written beside them.
const std::set<std::string> kOwnFolders = {"scenes", "settings"};
// Folders made real and left empty: the engine may write there (navigation bakes).
const std::set<std::string> kEmptyFolders = {"navmesh", "fuzz"};

fs::path scratchBase() {
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
  return fs::temp_directory_path();
}

// Folders of fuzzer processes that died (a crash is how a fuzzer reports) go at the next start.
void removeStale(const fs::path& base) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(base, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("krv-fuzz-", 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + 9, nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
  }
}

fs::path makeContent() {
  const fs::path real = KRV_CONTENT_DIR;
  const fs::path base = scratchBase();
  removeStale(base);
  const fs::path dir = base / ("krv-fuzz-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(real)) {
    const std::string name = entry.path().filename().string();
    if (kEmptyFolders.count(name) || name == "build.json") continue;
    if (kOwnFolders.count(name)) {
      fs::create_directory(dir / name);
      for (const auto& inner : fs::directory_iterator(entry.path()))
        fs::create_symlink(inner.path(), dir / name / inner.path().filename());
    } else {
      fs::create_symlink(entry.path(), dir / name);
    }
  }
  for (const std::string& name : kEmptyFolders) fs::create_directories(dir / name);
  // The real build list and the fuzzed scene after it.
  std::ifstream in(real / "build.json");
  std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = list.rfind(']');
  if (close == std::string::npos) throw std::runtime_error("content/build.json has no scene list");
  list.insert(close, ", \"Fuzz\"");
  std::ofstream(dir / "build.json") << list;
  return dir;
}

}  // namespace

const fs::path& content() {
  // Never destroyed: the clean-up registered here runs after the statics that were made after it
  // are gone, and a static path made inside this initialiser would be one of them.
  static const fs::path& dir = [] () -> const fs::path& {
    const fs::path& made = *new fs::path(makeContent());
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(content(), ec);  // links go, never what they point at
    });
    return made;
  }();
  return dir;
}

fs::path put(const std::string& rel, const uint8_t* data, size_t size) {
  const fs::path file = content() / rel;
  std::error_code ec;
  fs::remove(file, ec);  // a link into the real content is replaced, never written through
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

std::unique_ptr<engine::Engine> newEngine(std::unique_ptr<engine::Store> store) {
  engine::EngineConfig cfg;
  cfg.echoLog = false;
  cfg.contentDir = content();
  cfg.store = std::move(store);
  cfg.device = std::make_unique<engine::Device>();
  return std::make_unique<engine::Engine>(std::move(cfg));
}

void stepFrames(engine::Engine& engine, int frames) {
  try {
    for (int i = 0; i < frames; ++i) engine.step(1.0 / 60.0);
  } catch (const std::exception&) {
  }
}

}  // namespace fuzz
