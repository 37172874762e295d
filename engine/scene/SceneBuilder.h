#pragma once
// Turns a scene, fragment or template file into detached object trees, in two passes:
// first every object and component (so that references may point forwards), then every
// field. The caller puts the roots live (Engine::goLive) or keeps them as a template.
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {
class Assets;
class Template;
}  // namespace engine

namespace engine::scene {

class SceneBuilder final : private FieldContext {
 public:
  SceneBuilder(Engine& engine, Assets& assets);
  SceneBuilder(const SceneBuilder&) = delete;
  SceneBuilder& operator=(const SceneBuilder&) = delete;
  ~SceneBuilder() override;

  /// The roots of `file` (a path under content/), detached, fields assigned, in file order.
  /// Throws SceneError naming the file, the JSON location and the reason; on failure every
  /// object this call created is destroyed and nothing went live.
  std::vector<GameObject*> build(const std::string& file);

  /// Deepest nesting of JSON arrays and objects a file may have.
  static constexpr int kMaxJsonDepth = 128;
  /// Deepest chain of included files and templates within templates.
  static constexpr int kMaxFileDepth = 8;

 private:
  struct Doc {
    std::string file;
    Json json;
    const Doc* includer = nullptr;   // first file that included this one
    const Json* includeAt = nullptr;  // its include entry
  };
  struct Pending {
    Component* component;
    const TypeInfo* type;
    const Json* fields;
    const Doc* doc;
  };

  const Doc& open(const std::string& file, const Doc* includer, const Json* includeAt);
  const Json& objectsOf(const Doc& d);
  void createList(const Doc& d, const Json& list, Transform* parent);
  void createEntry(const Doc& d, const Json& entry, Transform* parent);
  void createObject(const Doc& d, const Json& entry, Transform* parent);
  void createComponent(const Doc& d, const Json& entry, GameObject& go);
  void include(const Doc& d, const Json& entry, Transform* parent);
  void placeTemplate(const Doc& d, const Json& entry, Transform* parent);
  void applyCommon(const Doc& d, const Json& entry, GameObject& go, bool isInstance);
  void assignFields();
  void discard();

  GameObject* findByPath(std::string_view path) const;
  std::string refPath(const Json& value) const;
  [[noreturn]] void fail(const Doc& d, const Json* at, const std::string& reason) const;

  // FieldContext: references resolve within the tree being built.
  GameObject* resolveObject(const Json& value) override;
  Component* resolveComponent(const Json& value, const TypeInfo& type) override;
  std::shared_ptr<Asset> resolveAsset(const Json& value, const std::type_info& type) override;

  Engine& engine_;
  Assets& assets_;
  std::deque<Doc> docs_;
  std::unordered_map<std::string, const Doc*> docByFile_;
  std::vector<std::string> includeStack_;
  std::vector<GameObject*> roots_;
  GameObject* holder_ = nullptr;  // detached parent for a root-level template copy while it is made
  std::vector<Pending> pending_;
  std::unordered_map<std::string, const TypeInfo*> types_;
  std::unordered_map<std::string_view, GameObject*> rootByName_;
  GameObject* current_ = nullptr;  // object whose fields are being assigned (relative references)
};

}  // namespace engine::scene
