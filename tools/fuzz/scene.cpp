// Scene files: the input is content/scenes/Fuzz.json, loaded the way the game loads a scene
// (it may include the real fragments and templates), then played for a few frames.
// A load may only fail with a SceneError; anything else escaping is a finding.
#include "engine/scene/SceneError.h"
#include "tools/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::put("scenes/Fuzz.json", data, size);
  auto engine = fuzz::newEngine();
  engine->loadScene("Fuzz");
  try {
    engine->loadPendingScene();
  } catch (const engine::SceneError&) {
    return 0;
  }
  fuzz::stepFrames(*engine, 3);
  return 0;
}
