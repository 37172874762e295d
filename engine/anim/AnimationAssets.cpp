/*
 * Turns content paths into parsed clips and controllers, and keeps the outcome of each first
 * request, good or bad, in two maps. A clip path with a '#' names a clip inside a model; its
 * keyframes are rewritten as the JSON a clip file would hold, so both kinds go through
 * AnimationClip::parse. Controllers fetch their clips through loadClip and so share the clip map.
 * The throwing loaders do the work; controller and clip wrap them and turn an AnimError into null.
 */
#include "engine/anim/AnimationAssets.h"

#include <algorithm>
#include <fstream>

#include "engine/assets/AssetError.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Model.h"
#include "engine/core/Engine.h"

namespace engine {

namespace {
// Content names are relative and stay inside content/: data must not reach other files.
bool safeContentPath(const std::string& path) {
  if (path.empty()) return false;
  std::filesystem::path p(path);
  // On Windows "C:x" and "/x" are not absolute, yet joining either to the content directory would
  // replace part or all of it, so root names and root directories are tested as well.
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  // Compares whole path parts: "a/../b.json" is refused even though it would stay inside, while a
  // name such as "a..b.json" passes.
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

// A model's clip as curves on the bone objects a ModelSkeleton makes (named and nested as the
// model's nodes), so that a controller plays it on the object carrying the skeleton. Joints the
// clip leaves alone are held at rest: otherwise they would keep whatever the last state left.
Json modelClipJson(const Model& model, const ModelClip& clip) {
  Json curves = Json::array();
  auto add = [&](int node, ChannelPath what, bool step, const std::vector<float>& times, const std::vector<Vec4>& values) {
    std::string path;
    // Climbs from the node to its root, putting each parent's name in front: Spine under Hips
    // gives "Hips/Spine".
    for (int n = node; n >= 0; n = model.nodes[static_cast<size_t>(n)].parent)
      path = path.empty() ? model.nodes[static_cast<size_t>(n)].name : model.nodes[static_cast<size_t>(n)].name + "/" + path;
    const bool rotation = what == ChannelPath::Rotation;
    Json keys = Json::array();
    for (size_t k = 0; k < times.size(); ++k) {
      const Vec4& v = values[k];
      keys.push_back(Json::array({times[k], rotation ? Json::array({v.x, v.y, v.z, v.w}) : Json::array({v.x, v.y, v.z})}));
    }
    const char* field = rotation ? "localRotation" : what == ChannelPath::Translation ? "localPosition" : "localScale";
    curves.push_back({{"path", path}, {"type", "Transform"}, {"field", field},
                      {"interpolation", step ? "step" : "linear"}, {"keys", std::move(keys)}});
  };
  for (const ModelChannel& ch : clip.channels) add(ch.node, ch.path, ch.step, ch.times, ch.values);
  for (int joint : model.skin.joints) {
    const ModelNode& n = model.nodes[static_cast<size_t>(joint)];
    // Translation and rotation are checked separately, so a joint with only a rotation channel
    // still gets a rest curve for its translation.
    for (ChannelPath what : {ChannelPath::Translation, ChannelPath::Rotation}) {
      const bool moved = std::any_of(clip.channels.begin(), clip.channels.end(),
                                     [&](const ModelChannel& ch) { return ch.node == joint && ch.path == what; });
      if (moved) continue;
      const Vec4 rest = what == ChannelPath::Rotation ? Vec4(n.rotation.x, n.rotation.y, n.rotation.z, n.rotation.w) : Vec4(n.translation, 0.f);
      // One step key at time 0 is enough: a curve with a single key gives that key's value at any
      // time.
      add(joint, what, true, {0.f}, {rest});
    }
  }
  // AnimationClip::parse refuses a length of 0, so a model clip of no length gets 0.001 seconds.
  return {{"length", std::max(clip.length, 1e-3f)}, {"curves", std::move(curves)}};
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

Json AnimationAssets::clipJson(const std::string& path) const {
  // "models/x.glb#walk" splits at the first '#' into the file models/x.glb and the clip name walk.
  const size_t hash = path.find('#');
  if (hash == std::string::npos) return readJson(path);
  const std::string file = path.substr(0, hash);
  std::shared_ptr<Model> model;
  try {
    model = engine_.service<Assets>().load<Model>(file);
  } catch (const AssetError& e) {
    throw AnimError(path + ": " + e.what());
  }
  const int clip = model->findClip(std::string_view(path).substr(hash + 1));
  if (clip < 0) throw AnimError(path + ": " + file + " has no clip " + path.substr(hash + 1));
  return modelClipJson(*model, model->clips[static_cast<size_t>(clip)]);
}

std::shared_ptr<const AnimationClip> AnimationAssets::loadClip(const std::string& path) {
  auto it = clips_.find(path);
  if (it == clips_.end()) {
    Entry<AnimationClip> entry;
    // An AnimError is stored like a result, so a broken clip is tried once and later calls throw
    // the same message again.
    try {
      auto clip = std::make_shared<AnimationClip>(AnimationClip::parse(clipJson(path), path));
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
      // Puts the controller's path in front of a clip's error, so the message leads from
      // controller to clip to reason.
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
  // Must be read before loading: loadController adds an entry on failure too, after which a first
  // failure would look like a repeated one.
  bool known = controllers_.count(path) > 0;
  try {
    return loadController(path);
  } catch (const AnimError& e) {
    if (!known) engine_.log().error(std::string("animation controller ") + e.what());
    return nullptr;
  }
}

std::shared_ptr<const AnimationClip> AnimationAssets::clip(const std::string& path) {
  // A clip that already failed while a controller was loading it counts as known, so its failure
  // is not logged here.
  bool known = clips_.count(path) > 0;
  try {
    return loadClip(path);
  } catch (const AnimError& e) {
    if (!known) engine_.log().error(std::string("animation clip ") + e.what());
    return nullptr;
  }
}

}  // namespace engine
