#pragma once
// A content folder of its own under the temp directory, an engine reading from it, and one of
// its scenes built: for tests of tools that write scene files. The folder goes with the object.
//
//   krv::test::SceneFolder f("krv-my-test");
//   f.write("scenes/city.json", text);
//   auto roots = f.build("scenes/city.json");
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/scene/SceneBuilder.h"

namespace krv::test {

class SceneFolder {
 public:
  explicit SceneFolder(const std::string& name) : dir_(std::filesystem::temp_directory_path() / name) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~SceneFolder() {
    engine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  SceneFolder(const SceneFolder&) = delete;
  SceneFolder& operator=(const SceneFolder&) = delete;

  /// Writes `text` to the content-relative path, making its folders.
  void write(const std::string& path, const std::string& text) {
    std::filesystem::path file = dir_ / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  /// The engine over the folder, made on first use (after the files are written).
  engine::Engine& eng() {
    if (!engine_) {
      engine::EngineConfig cfg;
      cfg.echoLog = false;
      cfg.contentDir = dir_;
      engine_ = std::make_unique<engine::Engine>(std::move(cfg));
    }
    return *engine_;
  }

  /// The scene's roots, built detached (not yet live).
  std::vector<engine::GameObject*> build(const std::string& scene) {
    engine::scene::SceneBuilder builder(eng(), eng().service<engine::Assets>());
    return builder.build(scene);
  }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace krv::test
