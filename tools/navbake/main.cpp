// krv-navbake [--content DIR] [--check] (--all | SCENE...)
//
// Loads each scene from content/scenes/, gathers its static geometry as the game does, builds
// the navigation mesh with content/settings/nav.json and writes content/navmesh/<scene>.bin,
// stamped with the hash of that geometry and those settings. With --check it writes nothing
// and exits with 1 when a scene's baked file is missing or stale.
#include <algorithm>
#include <cinttypes>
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
               "usage: krv-navbake [--content DIR] [--check] (--all | SCENE...)\n",
               why.c_str());
  return 2;
}

/// 0 baked or current, 1 stale or missing under --check, 3 the scene or its mesh failed.
int bakeScene(const std::filesystem::path& content, const std::string& scene, bool check) {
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
  auto& nav = e.service<engine::Navigation>();
  for (const std::string& line : e.log().lines())
    if (line.rfind("error: nav settings", 0) == 0) std::fprintf(stderr, "%s: %s\n", scene.c_str(), line.c_str());
  const std::filesystem::path out = nav.cachePath(scene);
  engine::NavGeometry geometry = nav.sceneGeometry();
  const uint64_t stamp = engine::NavMesh::stampFor(geometry, nav.settings());
  if (geometry.empty()) {
    // Nothing to walk on: the game never asks for a mesh here, so there is nothing to bake.
    std::printf("%s: no static geometry, nothing to bake\n", scene.c_str());
    return 0;
  }

  if (check) {
    const uint64_t has = engine::NavMeshCache::stampOf(out);
    const char* state = has == stamp ? "current" : std::filesystem::exists(out) ? "stale" : "missing";
    std::printf("%s: %s (%s)\n", scene.c_str(), state, out.string().c_str());
    return has == stamp ? 0 : 1;
  }
  try {
    auto mesh = engine::NavMesh::build(geometry, nav.settings());
    engine::NavMeshCache::write(out, *mesh);
    std::printf("%s: %zu faces -> %d tiles, %d polygons in %.0f ms; %ju bytes, stamp %016" PRIx64 " -> %s\n",
                scene.c_str(), geometry.triangles().size() / 3, mesh->tileCount(), mesh->polygonCount(),
                mesh->buildMilliseconds(), static_cast<uintmax_t>(std::filesystem::file_size(out)), stamp,
                out.string().c_str());
    return 0;
  } catch (const engine::NavMeshError& ex) {
    std::fprintf(stderr, "%s: %s\n", scene.c_str(), ex.what());
    return 3;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path content;
  bool check = false, all = false;
  std::vector<std::string> scenes;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--content") {
      if (++i >= argc) return usage("--content needs a folder");
      content = argv[i];
    } else if (a == "--check") {
      check = true;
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
  for (const std::string& s : scenes) worst = std::max(worst, bakeScene(content, s, check));
  return worst;
}
