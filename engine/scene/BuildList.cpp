/*
 * Reads the list of scenes and refuses the whole of it with a SceneError at the first problem.
 * read() fetches the text and passes it to parse(), which checks the outer shape and then each
 * name in turn, so that an error can point at its place, such as /scenes/2. A name's position
 * becomes its build index, so no name may appear twice.
 */
#include "engine/scene/BuildList.h"

#include "engine/assets/Assets.h"
#include "engine/scene/SceneError.h"

namespace engine::scene {

BuildList BuildList::read(const Assets& assets) {
  std::string text;
  try {
    text = assets.readFile(kFile);
  } catch (const AssetError& e) {
    throw SceneError(kFile, "", e.what());
  }
  return parse(text);
}

BuildList BuildList::parse(std::string_view text) {
  // The last argument turns exceptions off: bad text comes back as a discarded value, tested next.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) throw SceneError(kFile, "", "not valid JSON");
  if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
    throw SceneError(kFile, "", "expected {\"scenes\": [\"SceneName\", ...]}");
  for (auto& [k, v] : j.items())
    if (k != "scenes") throw SceneError(kFile, "/" + k, "unknown key");
  BuildList list;
  const Json& scenes = j["scenes"];
  for (size_t i = 0; i < scenes.size(); ++i) {
    std::string at = "/scenes/" + std::to_string(i);
    if (!scenes[i].is_string()) throw SceneError(kFile, at, "expected a scene name");
    std::string name = scenes[i].get<std::string>();
    if (name.empty()) throw SceneError(kFile, at, "empty scene name");
    try {
      // The name becomes part of a file path, so the finished path is what gets checked.
      Assets::checkPath(fileOf(name));
    } catch (const AssetError& e) {
      throw SceneError(kFile, at, "bad scene name \"" + name + "\": " + e.what());
    }
    if (list.indexOf(name) >= 0) throw SceneError(kFile, at, "scene \"" + name + "\" is listed twice");
    list.scenes_.push_back(std::move(name));
  }
  return list;
}

int BuildList::indexOf(std::string_view name) const {
  for (size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i] == name) return static_cast<int>(i);
  return -1;
}

const std::string* BuildList::nameAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= scenes_.size()) return nullptr;
  return &scenes_[static_cast<size_t>(index)];
}

}  // namespace engine::scene
