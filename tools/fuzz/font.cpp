// Fonts through the asset cache, then what the window's text renderer does with an accepted
// one (host/window/FontAtlas: metrics of its glyph set, one baked size), without GL.
#include <stb_truetype.h>

#include <array>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/Font.h"
#include "tools/fuzz/FuzzSupport.h"

namespace {

constexpr std::array<int, 10> kExtras = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C,
                                         0x201D, 0x2022, 0x2026, 0x20AC, 0x2122};

// All measured values and packing results are dropped, because only the reads of the font's tables
// matter here.
void useLikeTheAtlas(std::vector<uint8_t>& bytes) {
  stbtt_fontinfo info;
  const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
  // A negative offset means stb found no font at index 0, so it must be stopped before InitFont
  // takes it as a position.
  if (offset < 0 || !stbtt_InitFont(&info, bytes.data(), offset)) return;
  stbtt_ScaleForMappingEmToPixels(&info, 1.f);
  int a = 0, d = 0, g = 0;
  stbtt_GetFontVMetrics(&info, &a, &d, &g);
  int adv = 0, lsb = 0;
  for (int cp = 32; cp <= 255; ++cp) stbtt_GetCodepointHMetrics(&info, cp, &adv, &lsb);
  for (int cp : kExtras) stbtt_GetCodepointHMetrics(&info, cp, &adv, &lsb);

  constexpr int kSide = 256;
  std::vector<uint8_t> alpha(kSide * kSide);
  // One slot per packed glyph: 95 for 32..126, 96 for 160..255 and ten extras, 201 in all. The
  // ranges below write from slots 0, 95 and 191, so a longer range needs a larger array.
  std::array<stbtt_packedchar, 95 + 96 + kExtras.size()> glyphs{};
  std::array<int, kExtras.size()> extras = kExtras;
  stbtt_pack_context pack;
  if (!stbtt_PackBegin(&pack, alpha.data(), kSide, kSide, 0, 1, nullptr)) return;
  // STBTT_POINT_SIZE makes the size negative, which tells stb to scale by the em square instead of
  // ascent to descent.
  const float em = STBTT_POINT_SIZE(16.f);
  stbtt_pack_range ranges[3] = {};
  ranges[0] = {em, 32, nullptr, 95, glyphs.data(), 0, 0};
  ranges[1] = {em, 160, nullptr, 96, glyphs.data() + 95, 0, 0};
  ranges[2] = {em, 0, extras.data(), static_cast<int>(extras.size()), glyphs.data() + 95 + 96, 0, 0};
  stbtt_PackFontRanges(&pack, bytes.data(), 0, ranges, 3);
  stbtt_PackEnd(&pack);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::put("fuzz/font.ttf", data, size);
  auto engine = fuzz::newEngine();
  std::shared_ptr<engine::Font> font;
  try {
    font = engine->service<engine::Assets>().load<engine::Font>("fuzz/font.ttf");
  } catch (const engine::AssetError&) {
    // Only an AssetError counts as a refusal; another exception type would leave the function and
    // stop the fuzzer.
    return 0;
  }
  useLikeTheAtlas(font->bytes);
  return 0;
}
