#include "engine/anim/AnimationAssets.h"

#include <fstream>

#include "engine/core/Engine.h"

namespace engine {

namespace {
// Content names are relative and stay inside content/: data must not reach other files.
bool safeContentPath(const std::string& path) {
  if (path.empty()) return false;
  std::filesystem::path p(path);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}
}  // namespace

Json AnimationAssets::readJson(const std::string& path) const {
  if (!safeContentPath(path)) throw AnimError(path + ": not a path inside content/");
  std::filesystem::path full = engine_.contentDir() / path;
  std::ifstream in(full);
  if (!in) throw AnimError(path + ": cannot read " + full.string());
  try {
    return Json::parse(in);
  } catch (const Json::exception& e) {
    throw AnimError(path + ": not valid JSON: " + e.what());
  }
}

std::shared_ptr<const AnimationClip> AnimationAssets::loadClip(const std::string& path) {
  auto it = clips_.find(path);
  if (it == clips_.end()) {
    Entry<AnimationClip> entry;
    try {
      auto clip = std::make_shared<AnimationClip>(AnimationClip::parse(readJson(path), path));
      clip->path = path;
      entry.asset = std::move(clip);
    } catch (const AnimError& e) {
      entry.error = e.what();
    }
    it = clips_.emplace(path, std::move(entry)).first;
  }
  if (!it->second.asset) throw AnimError(it->second.error);
  return it->second.asset;
}

std::shared_ptr<const AnimatorController> AnimationAssets::loadController(const std::string& path) {
  auto it = controllers_.find(path);
  if (it == controllers_.end()) {
    Entry<AnimatorController> entry;
    try {
      Json json = readJson(path);
      auto loader = [&](const std::string& clipPath) -> std::shared_ptr<const AnimationClip> {
        try {
          return loadClip(clipPath);
        } catch (const AnimError& e) {
          throw AnimError(path + ": " + e.what());
        }
      };
      auto c = std::make_shared<AnimatorController>(AnimatorController::parse(json, path, loader));
      c->path = path;
      entry.asset = std::move(c);
    } catch (const AnimError& e) {
      entry.error = e.what();
    }
    it = controllers_.emplace(path, std::move(entry)).first;
  }
  if (!it->second.asset) throw AnimError(it->second.error);
  return it->second.asset;
}

std::shared_ptr<const AnimatorController> AnimationAssets::controller(const std::string& path) {
  bool known = controllers_.count(path) > 0;
  try {
    return loadController(path);
  } catch (const AnimError& e) {
    if (!known) engine_.log().error(std::string("animation controller ") + e.what());
    return nullptr;
  }
}

std::shared_ptr<const AnimationClip> AnimationAssets::clip(const std::string& path) {
  bool known = clips_.count(path) > 0;
  try {
    return loadClip(path);
  } catch (const AnimError& e) {
    if (!known) engine_.log().error(std::string("animation clip ") + e.what());
    return nullptr;
  }
}

}  // namespace engine
