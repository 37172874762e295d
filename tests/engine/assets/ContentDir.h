#pragma once
// A throw-away content folder and an engine that reads it, for asset and scene tests.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <stb_image_write.h>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "tests/support/EngineFixture.h"

namespace krv::test {

class ContentDir {
 public:
  ContentDir() {
    static std::atomic<int> serial{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("krv-content-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~ContentDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ContentDir(const ContentDir&) = delete;
  ContentDir& operator=(const ContentDir&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  /// The file behind `rel`, its folders made.
  std::filesystem::path file(const std::string& rel) const {
    std::filesystem::path p = dir_ / rel;
    std::filesystem::create_directories(p.parent_path());
    return p;
  }

  void write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::path p = dir_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << "cannot write " << p;
  }

  /// A PNG whose pixel (x, y) is {x * 16, y * 16, 200, 255}, so any pixel can be checked.
  void writePng(const std::string& rel, int w, int h) const {
    std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &rgba[static_cast<size_t>((y * w + x) * 4)];
        p[0] = static_cast<uint8_t>(x * 16);
        p[1] = static_cast<uint8_t>(y * 16);
        p[2] = 200;
        p[3] = 255;
      }
    std::filesystem::path p = dir_ / rel;
    std::filesystem::create_directories(p.parent_path());
    ASSERT_NE(stbi_write_png(p.c_str(), w, h, 4, rgba.data(), w * 4), 0) << "cannot write " << p;
  }

 private:
  std::filesystem::path dir_;
};

/// EngineFixture whose engine reads its content from a fresh temporary folder.
class ContentFixture : public EngineFixture {
 protected:
  ContentFixture() {
    engine_.reset();  // the old engine must end before the new one begins (current-engine chain)
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    cfg.seed = 7;
    cfg.contentDir = content_.dir();
    engine_ = std::make_unique<engine::Engine>(std::move(cfg));
  }
  ContentDir content_;
};

}  // namespace krv::test
