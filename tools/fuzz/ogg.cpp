// Ogg Vorbis sounds through the asset cache, as an audio source's clip loads them.
#include "engine/assets/Assets.h"
#include "engine/assets/AudioClip.h"
#include "tools/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::put("fuzz/sound.ogg", data, size);
  auto engine = fuzz::newEngine();
  try {
    auto clip = engine->service<engine::Assets>().load<engine::AudioClip>("fuzz/sound.ogg");
    (void)clip->length();
  } catch (const engine::AssetError&) {
  }
  return 0;
}
