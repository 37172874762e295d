/*
 * Lets a test write scenes and the build list as JSON into a content folder, load a scene by name
 * and look up the resulting objects by path.
 */
#pragma once
#include <initializer_list>
#include <string>

#include "engine/scene/SceneError.h"
#include "tests/engine/assets/ContentDir.h"
#include "tests/engine/scene/SceneProbe.h"

namespace krv::test {

class SceneFixture : public ContentFixture {
 protected:
  // The trace is one static for the whole process, so entries of an earlier test would otherwise
  // still be there.
  void SetUp() override { sceneTrace().clear(); }

  void buildList(std::initializer_list<std::string> names) {
    std::string list;
    for (auto& n : names) list += (list.empty() ? "\"" : ", \"") + n + "\"";
    content_.write("build.json", "{\"scenes\": [" + list + "]}");
  }
  void scene(const std::string& name, const std::string& json) { content_.write("scenes/" + name + ".json", json); }
  void load(const std::string& name) {
    eng().loadScene(name);
    eng().loadPendingScene();
  }
  engine::GameObject* at(const char* path) { return eng().findPath(path); }
  SceneProbe* probe(const char* path) {
    engine::GameObject* g = eng().findPath(path);
    return g ? g->getComponent<SceneProbe>() : nullptr;
  }
};

}  // namespace krv::test
