// krv-navbake [--content DIR] [--check] [--each PATH] (--all | SCENE...)
//
// Loads each scene from content/scenes/, gathers its static geometry as the game does, builds
// the navigation mesh with content/settings/nav.json and writes
// content/navmesh/<scene>.<stamp>.bin, named and stamped by the hash of that geometry and those
// settings, which is how the game finds it. With --each PATH it bakes one mesh per child of the
// object at PATH, that child switched on and its siblings off (the gameplay scene's cities under
// /Environments: the level set-up switches on one). With --check it writes nothing and exits
// with 1 when a bake is missing.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/Navigation.h"
#include "engine/scene/BuildList.h"
#include "engine/scene/Scenes.h"

namespace {

int usage(const std::string& why) {
  std::fprintf(stderr,
               "krv-navbake: %s\n"
               "usage: krv-navbake [--content DIR] [--check] [--each PATH] (--all | SCENE...)\n",
               why.c_str());
  return 2;
}

/// Bakes (or checks) the scene as it stands now; `what` names it in the lines printed.
/// 0 baked or current, 1 missing under --check, 3 the mesh failed.
int bakeGeometry(engine::Engine& e, const std::string& scene, const std::string& what, bool check,
                 std::vector<std::filesystem::path>& made) {
  auto& nav = e.service<engine::Navigation>();
  engine::NavGeometry geometry = nav.sceneGeometry();
  const uint64_t stamp = engine::NavMesh::stampFor(geometry, nav.settings());
  const std::filesystem::path out = nav.cachePath(scene, stamp);
  made.push_back(out);
  if (geometry.empty()) {
    // Nothing to walk on: the game never asks for a mesh here, so there is nothing to bake.
    std::printf("%s: no static geometry, nothing to bake\n", what.c_str());
    return 0;
  }
  if (check) {
    const bool current = engine::NavMeshCache::stampOf(out) == stamp;
    std::printf("%s: %s (%s)\n", what.c_str(), current ? "current" : "missing", out.string().c_str());
    return current ? 0 : 1;
  }
  try {
    auto mesh = engine::NavMesh::build(geometry, nav.settings());
    engine::NavMeshCache::write(out, *mesh);
    std::printf("%s: %zu faces -> %d tiles, %d polygons in %.0f ms; %ju bytes, stamp %016" PRIx64 " -> %s\n",
                what.c_str(), geometry.triangles().size() / 3, mesh->tileCount(), mesh->polygonCount(),
                mesh->buildMilliseconds(), static_cast<uintmax_t>(std::filesystem::file_size(out)), stamp,
                out.string().c_str());
    return 0;
  } catch (const engine::NavMeshError& ex) {
    std::fprintf(stderr, "%s: %s\n", what.c_str(), ex.what());
    return 3;
  }
}

/// The scene's stamped bakes other than `kept`: made from geometry the scene no longer has.
void removeOtherBakes(const engine::Navigation& nav, const std::string& scene, const std::vector<std::filesystem::path>& kept) {
  const std::filesystem::path folder = nav.cachePath(scene, 0).parent_path();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // <scene>.<16 hex digits>.bin
    if (name.size() != scene.size() + 21 || name.compare(0, scene.size() + 1, scene + ".") != 0 ||
        name.compare(name.size() - 4, 4, ".bin") != 0)
      continue;
    if (name.find_first_not_of("0123456789abcdef", scene.size() + 1) != name.size() - 4) continue;
    if (std::find(kept.begin(), kept.end(), entry.path()) != kept.end()) continue;
    std::filesystem::remove(entry.path(), ec);
    std::printf("%s: removed %s (made from geometry the scene no longer has)\n", scene.c_str(), entry.path().string().c_str());
  }
}

/// 0 baked or current, 1 missing under --check, 3 the scene or its mesh failed.
int bakeScene(const std::filesystem::path& content, const std::string& scene, const std::string& each, bool check) {
  engine::EngineConfig cfg;
  cfg.echoLog = false;
  cfg.contentDir = content;
  engine::Engine e(std::move(cfg));
  try {
    engine::scene::Scenes(e).load({scene, -1});
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "%s: cannot load: %s\n", scene.c_str(), ex.what());
    return 3;
  }
  for (const std::string& line : e.log().lines())
    if (line.rfind("error: nav settings", 0) == 0) std::fprintf(stderr, "%s: %s\n", scene.c_str(), line.c_str());
  std::vector<std::filesystem::path> made;
  int worst = 0;
  if (each.empty()) {
    worst = bakeGeometry(e, scene, scene, check, made);
  } else {
    engine::GameObject* parent = e.findPath(each);
    if (!parent || parent->transform().childCount() == 0) {
      std::fprintf(stderr, "%s: no object %s with children to bake one by one\n", scene.c_str(), each.c_str());
      return 3;
    }
    const engine::Transform& holder = parent->transform();
    auto& nav = e.service<engine::Navigation>();
    const auto only = [&](size_t i) {
      for (size_t j = 0; j < holder.childCount(); ++j) holder.child(j)->gameObject().setActive(i == j);
      return engine::NavMesh::stampFor(nav.sceneGeometry(), nav.settings());
    };
    const uint64_t none = only(SIZE_MAX);
    for (size_t i = 0; i < holder.childCount(); ++i) {
      const std::string what = scene + " " + each + "/" + holder.child(i)->gameObject().name();
      // A child without static geometry of its own (a light, a look) changes no mesh.
      if (only(i) == none) {
        std::printf("%s: no static geometry of its own, nothing to bake\n", what.c_str());
        continue;
      }
      worst = std::max(worst, bakeGeometry(e, scene, what, check, made));
    }
  }
  if (!check && worst == 0) removeOtherBakes(e.service<engine::Navigation>(), scene, made);
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path content;
  std::string each;
  bool check = false, all = false;
  std::vector<std::string> scenes;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--content") {
      if (++i >= argc) return usage("--content needs a folder");
      content = argv[i];
    } else if (a == "--check") {
      check = true;
    } else if (a == "--each") {
      if (++i >= argc) return usage("--each needs an object path");
      each = argv[i];
    } else if (a == "--all") {
      all = true;
    } else if (a.rfind("--", 0) == 0) {
      return usage("unknown option " + a);
    } else {
      scenes.push_back(a);
    }
  }
  if (all) {
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    cfg.contentDir = content;
    engine::Engine e(std::move(cfg));
    try {
      engine::scene::BuildList list = engine::scene::Scenes(e).buildList();
      for (const std::string& s : list.scenes()) scenes.push_back(s);
    } catch (const std::exception& ex) {
      std::fprintf(stderr, "krv-navbake: %s\n", ex.what());
      return 3;
    }
  }
  if (scenes.empty()) return usage("name the scenes to bake, or --all");
  int worst = 0;
  for (const std::string& s : scenes) worst = std::max(worst, bakeScene(content, s, each, check));
  return worst;
}
