#pragma once
// What every fuzzer shares: a content folder of its own that mirrors the real one (so the
// scenes, templates and assets an input names resolve) with the fuzzed file written into it,
// and a quiet engine on that folder. Nothing a fuzzer writes reaches the real content.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Engine.h"

namespace fuzz {

/// This process's content folder: made on first use (in /dev/shm when there is one), removed at exit.
const std::filesystem::path& content();
/// Writes the input to `rel` under content() as a real file and returns its path. `rel` lies in
/// scenes/, settings/ or fuzz/ (the folders that are not links into the real content).
std::filesystem::path put(const std::string& rel, const uint8_t* data, size_t size);
/// A fresh engine on content(): the given store (else a memory one), a headless device, no echo.
std::unique_ptr<engine::Engine> newEngine(std::unique_ptr<engine::Store> store = nullptr);
/// `frames` frames of 1/60 s; an exception out of a frame ends them (the window shows it and goes on).
void stepFrames(engine::Engine& engine, int frames);

}  // namespace fuzz
