// PNG (and any image stb_image reads) through the asset cache, as a texture field loads it.
#include "engine/assets/Assets.h"
#include "engine/assets/Texture.h"
#include "tools/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::put("fuzz/image.png", data, size);
  auto engine = fuzz::newEngine();
  try {
    auto texture = engine->service<engine::Assets>().load<engine::Texture>("fuzz/image.png");
    // What drawing reads: every row, both corners.
    texture->pixel(0, 0);
    texture->pixel(texture->width - 1, texture->height - 1);
  } catch (const engine::AssetError&) {
  }
  return 0;
}
