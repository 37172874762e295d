#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Assets;
}

namespace engine::scene {

/// content/build.json: {"scenes": ["Consent", "KRV_MainMenu", ...]}; a scene's build index is
/// its place in the list. Each name is content/scenes/NAME.json.
class BuildList {
 public:
  /// Reads and checks content/build.json; SceneError naming it when it is missing or malformed.
  static BuildList read(const Assets& assets);
  static BuildList parse(std::string_view text);

  const std::vector<std::string>& scenes() const { return scenes_; }
  /// -1 when the list does not name it.
  int indexOf(std::string_view name) const;
  /// Null when the index is outside the list.
  const std::string* nameAt(int index) const;
  /// The scene file of a listed name, under content/.
  static std::string fileOf(const std::string& name) { return "scenes/" + name + ".json"; }

  static constexpr const char* kFile = "build.json";

 private:
  std::vector<std::string> scenes_;
};

}  // namespace engine::scene
