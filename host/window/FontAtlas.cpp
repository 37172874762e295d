/*
 * Bakes a font into one glyph texture per pixel size and lays out and draws text with it. A string
 * is first decoded to glyph slots and split into lines by layout, which touches no texture; draw
 * then fetches the page for that size, baking it on first use, and sends one quad per visible
 * glyph. One slot numbering is shared by lookup, advances and baked glyphs: 95 ASCII, then 96
 * Latin-1, then the extras. Pages are stamped with a frame counter that trim advances, and trim
 * drops sizes left idle. Text space has its origin at the box's bottom-left, with y upwards.
 */
#include "host/window/FontAtlas.h"

#include <algorithm>
#include <cmath>

#include "host/window/Painter.h"

namespace host::window {

namespace {

// Beyond Latin-1: en and em dash, curly quotes, bullet, ellipsis, euro, trade mark, minus.
constexpr std::array<int, 10> kExtras = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2122};

}  // namespace

// Maps a codepoint to its slot: 'A' (65) gives 33, 0xE9 gives 168 and the euro, ninth of the
// extras, gives 199. The minus sign borrows the hyphen, and whatever has no slot shows as '?'.
int FontAtlas::index(uint32_t cp) {
  if (cp >= 32 && cp <= 126) return static_cast<int>(cp - 32);
  if (cp >= 160 && cp <= 255) return static_cast<int>(95 + cp - 160);
  for (size_t i = 0; i < kExtras.size(); ++i)
    if (cp == static_cast<uint32_t>(kExtras[i])) return static_cast<int>(95 + 96 + i);
  if (cp == 0x2212) return '-' - 32;
  return '?' - 32;
}

// info_ keeps pointing into bytes_, so the bytes have to stay unchanged and in place as long as
// the atlas lives. Input under 12 bytes is too short for the font header and is refused before stb
// reads it.
FontAtlas::FontAtlas(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
  const int offset = bytes_.size() >= 12 ? stbtt_GetFontOffsetForIndex(bytes_.data(), 0) : -1;
  if (offset < 0 || !stbtt_InitFont(&info_, bytes_.data(), offset)) throw std::runtime_error("not a TrueType font");
  emScale_ = stbtt_ScaleForMappingEmToPixels(&info_, 1.f);
  int a = 0, d = 0, g = 0;
  stbtt_GetFontVMetrics(&info_, &a, &d, &g);
  ascent_ = static_cast<float>(a);
  descent_ = static_cast<float>(d);
  lineGap_ = static_cast<float>(g);
  // Advances are stored in font units, so one table serves all sizes. The slots written below must
  // match index() and the ranges in bake().
  auto measure = [&](int slot, int cp) {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&info_, cp, &adv, &lsb);
    advances_[static_cast<size_t>(slot)] = static_cast<float>(adv);
  };
  for (int cp = 32; cp <= 126; ++cp) measure(cp - 32, cp);
  for (int cp = 160; cp <= 255; ++cp) measure(95 + cp - 160, cp);
  for (size_t i = 0; i < kExtras.size(); ++i) measure(static_cast<int>(95 + 96 + i), kExtras[i]);
}

// Deletes GL textures, so the context has to be current.
FontAtlas::~FontAtlas() {
  for (auto& b : pages_)
    if (b.page->texture) glDeleteTextures(1, &b.page->texture);
}

// Clamps as layout does, so a layout's size finds its own page. A miss bakes at once, which needs
// a current GL context. Pages are held by pointer, so the reference survives growth of the list,
// but not a trim that drops the page.
const FontAtlas::Page& FontAtlas::page(int pixels) {
  pixels = std::clamp(pixels, kMinPixels, kMaxPixels);
  for (auto& b : pages_)
    if (b.page->pixels == pixels) {
      b.usedAt = frame_;
      return *b.page;
    }
  auto page = std::make_unique<Page>();
  page->pixels = pixels;
  bake(*page);
  pages_.push_back({std::move(page), frame_});
  return *pages_.back().page;
}

void FontAtlas::trim() {
  ++frame_;
  // A handful of sizes stay whatever happens; beyond that, sizes unused for two seconds go.
  constexpr size_t kKept = 12;
  constexpr uint64_t kIdleFrames = 120;
  // Up to twelve pages nothing is dropped. Above that every idle page goes, so fewer than twelve
  // may remain.
  if (pages_.size() <= kKept) return;
  std::erase_if(pages_, [&](Baked& b) {
    // A page last used at frame 100 is kept through frame 220 and dropped at 221. The 120 frames
    // make two seconds only at 60 calls a second.
    if (b.usedAt + kIdleFrames >= frame_) return false;
    glDeleteTextures(1, &b.page->texture);
    return true;
  });
}

void FontAtlas::bake(Page& page) {
  // The smallest square-ish power-of-two sheet the glyphs fit on.
  int w = 128, h = 128;
  std::vector<uint8_t> alpha;
  for (;;) {
    // Each attempt starts from a blank sheet, since a failed one may have drawn some of the
    // glyphs.
    alpha.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    stbtt_pack_context pack;
    bool ok = false;
    // One pixel of padding keeps linear filtering from picking up a neighbouring glyph.
    if (stbtt_PackBegin(&pack, alpha.data(), w, h, 0, 1, nullptr)) {
      std::array<int, kExtras.size()> extras = kExtras;
      stbtt_pack_range ranges[3] = {};
      // The macro makes stb treat the size as the em size and not as ascent to descent, which
      // keeps the glyphs in step with emScale_.
      const float em = STBTT_POINT_SIZE(static_cast<float>(page.pixels));
      ranges[0] = {em, 32, nullptr, 95, page.glyphs.data(), 0, 0};
      ranges[1] = {em, 160, nullptr, 96, page.glyphs.data() + 95, 0, 0};
      ranges[2] = {em, 0, extras.data(), static_cast<int>(extras.size()), page.glyphs.data() + 95 + 96, 0, 0};
      ok = stbtt_PackFontRanges(&pack, bytes_.data(), 0, ranges, 3) != 0;
      stbtt_PackEnd(&pack);
    }
    // The shorter side doubles, width first on a tie: 128x128, 256x128, 256x256. At 4096x4096 the
    // loop ends whether or not everything fitted.
    if (ok || (w >= 4096 && h >= 4096)) break;
    if (w <= h) w *= 2;
    else h *= 2;
  }
  page.width = w;
  page.height = h;
  // White glyphs whose alpha is the coverage: the UI shader tints them like any sprite.
  std::vector<uint8_t> rgba(alpha.size() * 4, 255);
  // Colour stays 255 even where coverage is 0, so filtering at a glyph's edge blends alpha only
  // and leaves no dark rim.
  for (size_t i = 0; i < alpha.size(); ++i) rgba[i * 4 + 3] = alpha[i];
  glGenTextures(1, &page.texture);
  glBindTexture(GL_TEXTURE_2D, page.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // Baked for the size it is drawn at: no mipmaps, nothing to smear.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
}

namespace {

// One codepoint from UTF-8 at `i`, advancing `i`; malformed, overlong or surrogate sequences
// read as U+FFFD one byte at a time, so a broken string never stops the rest from showing.
uint32_t decode(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // The number of bytes that follow the lead. 0xC0 and 0xC1 could only begin overlong forms, and
  // leads above 0xF4 lie past the Unicode range, so they count as 0.
  const int n = b0 >= 0xf0 ? (b0 <= 0xf4 ? 3 : 0) : b0 >= 0xe0 ? 2 : b0 >= 0xc2 ? 1 : 0;
  if (n == 0 || i + static_cast<size_t>(n) >= s.size()) {  // not a lead byte, or cut short
    ++i;
    return 0xfffd;
  }
  // The mask keeps the lead's payload: 5, 4 or 3 bits for n = 1, 2 or 3. For E2 82 AC it leaves 2,
  // and the loop goes on to 0x82 and then 0x20AC.
  uint32_t cp = b0 & (0x3f >> n);
  for (int k = 1; k <= n; ++k) {
    const uint8_t b = byte(i + static_cast<size_t>(k));
    if ((b & 0xc0) != 0x80) {
      ++i;
      return 0xfffd;
    }
    cp = (cp << 6) | (b & 0x3f);
  }
  // Smallest codepoint that needs n following bytes; anything lower was written overlong.
  const uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
    ++i;
    return 0xfffd;
  }
  i += static_cast<size_t>(n) + 1;
  return cp;
}

constexpr uint16_t kSpace = 0;  // the slot of ' '

}  // namespace

// Works in two passes: the text becomes glyph slots, then the slots are cut into lines. Line
// ranges therefore count slots, not bytes of the text. A tab becomes one space, and other control
// characters below 32 vanish.
void FontAtlas::layout(std::string_view text, int pixels, float maxWidth, Layout& out) const {
  out.pixels = std::clamp(pixels, kMinPixels, kMaxPixels);
  out.glyphs.clear();
  out.lines.clear();
  out.brokeWord = false;
  for (size_t i = 0; i < text.size();) {
    const uint32_t cp = decode(text, i);
    if (cp == '\r') continue;
    if (cp == '\n') out.glyphs.push_back(kNewline);
    else if (cp == '\t') out.glyphs.push_back(kSpace);
    else if (cp < 32) continue;
    else out.glyphs.push_back(static_cast<uint16_t>(index(cp)));
  }
  const float px = static_cast<float>(out.pixels);
  // A zero, negative, infinite or NaN width turns wrapping off; newlines still break.
  const bool wrap = maxWidth > 0.f && std::isfinite(maxWidth);
  // A hair of slack: a text measured to fit its box exactly must not wrap from rounding.
  const float limit = maxWidth + 0.01f;
  const auto n = static_cast<uint32_t>(out.glyphs.size());
  uint32_t start = 0;
  float width = 0;       // from the line's start to here
  int64_t space = -1;    // the last space on this line
  float afterSpace = 0;  // width up to and with that space
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t g = out.glyphs[i];
    if (g == kNewline) {
      // The range stops before the newline and the next begins after it, so draw never looks up
      // the newline marker as a glyph.
      out.lines.push_back({start, i, 0});
      start = i + 1;
      width = 0;
      space = -1;
      continue;
    }
    const float a = advance(g, px);
    // Spaces never cause a wrap; they may hang past the limit and are left out of the line's width
    // below.
    if (g == kSpace) {
      space = i;
      width += a;
      afterSpace = width;
      continue;
    }
    // `i > start` guarantees at least one glyph per line, so even a box narrower than a letter
    // makes progress.
    if (wrap && width + a > limit && i > start) {
      if (space >= static_cast<int64_t>(start)) {
        out.lines.push_back({start, static_cast<uint32_t>(space), 0});
        start = static_cast<uint32_t>(space) + 1;
        // Leaves the width of the word carried over. With glyphs 10 wide and a limit of 45, "ab
        // cdef" overflows at 'd': the first line is "ab", and 40 - 30 leaves 10 for 'c'.
        width -= afterSpace;
        space = -1;
      }
      // Tested again because the word may be too wide on a line of its own, or there was no space
      // to break at. It is then cut before this glyph and brokeWord tells the caller.
      if (width + a > limit && i > start) {
        out.lines.push_back({start, i, 0});
        out.brokeWord = true;
        start = i;
        width = 0;
      }
    }
    width += a;
  }
  // Always added, so empty text still has one line and the size() - 1 below cannot wrap round.
  out.lines.push_back({start, n, 0});
  for (auto& line : out.lines) {
    uint32_t end = line.end;
    while (end > line.begin && out.glyphs[end - 1] == kSpace) --end;
    float w = 0;
    for (uint32_t k = line.begin; k < end; ++k) w += advance(out.glyphs[k], px);
    line.width = w;
  }
  out.height = lineHeight(px) * static_cast<float>(out.lines.size() - 1) + ascent(px) - descent(px);
}

void FontAtlas::draw(Painter& painter, const Layout& layout, const engine::Mat4& toPass, engine::Vec2 box,
                     int alignment, engine::Vec4 colour, bool snap) {
  // Returns before page() is called, so invisible text never causes a bake.
  if (layout.lines.empty() || Painter::byte(colour.w) == 0) return;
  const Page& pg = page(layout.pixels);
  const float px = static_cast<float>(pg.pixels);
  const float lh = lineHeight(px);
  float baseline = firstBaseline(layout, box, alignment);  // from the box's bottom
  if (snap) baseline = std::round(baseline);
  painter.setTexture(pg.texture);
  const float iw = 1.f / static_cast<float>(pg.width), ih = 1.f / static_cast<float>(pg.height);
  for (const auto& line : layout.lines) {
    float pen = lineStart(line, box, alignment);
    if (snap) pen = std::round(pen);
    for (uint32_t k = line.begin; k < line.end; ++k) {
      const uint16_t g = layout.glyphs[k];
      const stbtt_packedchar& c = pg.glyphs[g];
      // Blank glyphs such as the space have no area and only move the pen.
      if (c.x1 > c.x0 && c.y1 > c.y0) {
        const float x0 = snap ? std::floor(pen + c.xoff + 0.5f) : pen + c.xoff;
        const float x1 = x0 + (c.xoff2 - c.xoff);
        // stb measures offsets downwards from the baseline, hence the subtraction: with the
        // baseline at 50, offsets -10 and 2 give top 60 and bottom 48.
        const float top = baseline - c.yoff, bottom = baseline - c.yoff2;
        const engine::Vec3 corners[4] = {
            engine::Vec3(toPass * engine::Vec4(x0, bottom, 0.f, 1.f)), engine::Vec3(toPass * engine::Vec4(x0, top, 0.f, 1.f)),
            engine::Vec3(toPass * engine::Vec4(x1, top, 0.f, 1.f)), engine::Vec3(toPass * engine::Vec4(x1, bottom, 0.f, 1.f))};
        painter.texturedQuad(corners, {c.x0 * iw, c.y0 * ih}, {c.x1 * iw, c.y1 * ih}, colour);
      }
      // The pen itself is not rounded, so snapping moves each glyph by itself and no rounding
      // error builds up along the line.
      pen += advance(g, px);
    }
    baseline -= lh;
  }
}

// Alignment runs 0 to 8 in rows of three: top, middle, bottom. In a box 100 high, a middle block
// of height 30 has its top at 65 and its bottom at 35. The bottom row rests the last line's
// descent on the box's edge.
float FontAtlas::firstBaseline(const Layout& layout, engine::Vec2 box, int alignment) const {
  const float px = static_cast<float>(layout.pixels);
  const int row = std::clamp(alignment, 0, 8) / 3;
  if (row == 0) return box.y - ascent(px);
  if (row == 1) return 0.5f * (box.y + layout.height) - ascent(px);
  return -descent(px) + lineHeight(px) * static_cast<float>(layout.lines.size() - 1);
}

float FontAtlas::lineStart(const Layout::Line& line, engine::Vec2 box, int alignment) {
  const int column = std::clamp(alignment, 0, 8) % 3;
  // A line wider than the box starts at a negative x: centred, 120 in a box of 100 starts at -10
  // and sticks out equally on both sides.
  return column == 0 ? 0.f : column == 1 ? 0.5f * (box.x - line.width) : box.x - line.width;
}

// Uses the same two helpers as draw but without snapping, so drawn text may sit a fraction of a
// pixel away from this rectangle.
engine::ui::Rect FontAtlas::extent(const Layout& layout, engine::Vec2 box, int alignment) const {
  if (layout.lines.empty()) return {};
  const float px = static_cast<float>(layout.pixels);
  float left = box.x, right = 0.f;
  for (const auto& line : layout.lines) {
    const float x = lineStart(line, box, alignment);
    left = std::min(left, x);
    right = std::max(right, x + line.width);
  }
  const float top = firstBaseline(layout, box, alignment) + ascent(px);
  return {left, top - layout.height, std::max(0.f, right - left), layout.height};
}

}  // namespace host::window
