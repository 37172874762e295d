// Template files: the input is a template under content/, loaded through the asset cache as a
// scene field naming it would load it, copied into the scene twice and played for a few frames.
#include "engine/assets/Assets.h"
#include "engine/scene/Template.h"
#include "tools/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::put("fuzz/template.json", data, size);
  auto engine = fuzz::newEngine();
  std::shared_ptr<engine::Template> found;
  try {
    found = engine->service<engine::Assets>().load<engine::Template>("fuzz/template.json");
  } catch (const engine::AssetError&) {  // a SceneError too
    return 0;
  }
  try {
    found->instantiate(*engine);
    found->instantiate(*engine, engine::Vec3{1.f, 0.f, 2.f});
  } catch (const std::exception&) {
    // A component's hook that throws is the game's to report, as a scene load reports it.
  }
  fuzz::stepFrames(*engine, 3);
  return 0;
}
