#pragma once
// A fresh engine with the memory store and a fixed step, for component tests.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"

namespace krv::test {

class EngineFixture : public ::testing::Test {
 protected:
  static constexpr double kStep = 1.0 / 60.0;

  EngineFixture() {
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    cfg.seed = 7;
    engine_ = std::make_unique<engine::Engine>(std::move(cfg));
  }

  engine::Engine& eng() { return *engine_; }
  void frames(int n, double dt = kStep) {
    for (int i = 0; i < n; ++i) engine_->step(dt);
  }
  /// Runs frames until `s` seconds of real time have passed.
  void seconds(double s, double dt = kStep) {
    double end = engine_->time().real + s - 1e-9;
    while (engine_->time().real < end) engine_->step(dt);
  }
  bool logHas(std::string_view line) const {
    for (auto& l : engine_->log().lines())
      if (l == line) return true;
    return false;
  }

  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace krv::test
