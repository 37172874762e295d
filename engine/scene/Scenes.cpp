/*
 * Connects the engine's scene requests to the build list and SceneBuilder. The constructor
 * registers the template asset kind and sets load() as the engine's scene loader. Each load
 * resolves the request to a name and index, builds detached roots from the file, then puts them
 * live in order.
 */
#include "engine/scene/Scenes.h"

#include "engine/assets/Assets.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneError.h"
#include "engine/scene/Template.h"

namespace engine::scene {

namespace {
const InstallerRegistrar kInstall(&install);
}

void install(Engine& engine) { engine.service<Scenes>(); }

Scenes::Scenes(Engine& engine) : engine_(engine) {
  engine.service<Assets>().addKind<Template>("template", &Template::load);
  // The lambda captures this, so the object must outlive the loader's use.
  engine.setSceneLoader([this](Engine&, const SceneRequest& r) { load(r); });
}

BuildList Scenes::buildList() const { return BuildList::read(engine_.service<Assets>()); }

void Scenes::load(const SceneRequest& request) {
  BuildList list = buildList();
  int index = request.buildIndex;
  std::string name = request.name;
  // A non-empty name wins: its list position replaces request.buildIndex.
  if (!name.empty()) {
    index = list.indexOf(name);
    if (index < 0) throw SceneError(BuildList::kFile, "", "unknown scene \"" + name + "\": the build list does not name it");
  } else {
    const std::string* listed = list.nameAt(index);
    if (!listed)
      throw SceneError(BuildList::kFile, "", "no scene at build index " + std::to_string(index) + " (the list has " +
                                                 std::to_string(list.scenes().size()) + ")");
    name = *listed;
  }
  // Set before the hooks run, so that Awake already sees the new scene.
  engine_.setSceneIdentity(name, index);
  SceneBuilder builder(engine_, engine_.service<Assets>());
  const std::string file = BuildList::fileOf(name);
  std::vector<GameObject*> roots = builder.build(file);
  // With three roots, if the second throws, only the third is destroyed here.
  for (size_t i = 0; i < roots.size(); ++i) {
    try {
      engine_.goLive(*roots[i]);
    } catch (const std::exception& e) {
      // A hook threw: what went live the engine clears; the roots not yet live go here.
      for (size_t j = i + 1; j < roots.size(); ++j) engine_.destroy(roots[j]);
      throw SceneError(file, "", "a component failed while the scene went live: " + std::string(e.what()));
    } catch (...) {
      // Something other than a std::exception has no what() to wrap, so it passes on unchanged
      // after the same cleanup.
      for (size_t j = i + 1; j < roots.size(); ++j) engine_.destroy(roots[j]);
      throw;
    }
  }
}

}  // namespace engine::scene
