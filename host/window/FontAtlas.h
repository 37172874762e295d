#pragma once
// One TrueType face and its glyph atlases: every pixel size the UI asks for is baked once
// (so text stays sharp at any canvas scale instead of stretching one bitmap) and kept.
// Covers Latin-1 and the few typographic marks games write (dashes, quotes, ellipsis, euro,
// bullet); anything else shows as '?'.
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <stb_truetype.h>

#include "engine/math/Math.h"
#include "engine/ui/Rect.h"
#include "host/window/Gl.h"

namespace host::window {

class Painter;

/// The face of every text that names no font of its own. Bold reads best over a moving 3D
/// scene on a small screen.
inline constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

class FontAtlas {
 public:
  /// Glyphs of the face; `index(codepoint)` finds one.
  static constexpr int kGlyphCount = 95 + 96 + 10;
  static constexpr int kMinPixels = 4, kMaxPixels = 256;  ///< baked sizes are clamped to this range

  struct Page {
    int pixels = 0;  ///< em size in pixels
    GLuint texture = 0;
    int width = 0, height = 0;  ///< atlas pixels
    std::array<stbtt_packedchar, kGlyphCount> glyphs{};
  };

  /// Reads the face from a font file's bytes; std::runtime_error when they are not a TrueType font.
  explicit FontAtlas(std::vector<uint8_t> bytes);
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  /// Glyph slot of a codepoint; the slot of '?' when the face set has none.
  static int index(uint32_t codepoint);

  /// Metrics at an em size of `pixels`, in pixels.
  float ascent(float pixels) const { return ascent_ * scale(pixels); }
  float descent(float pixels) const { return descent_ * scale(pixels); }  ///< negative: below the baseline
  float lineHeight(float pixels) const { return (ascent_ - descent_ + lineGap_) * scale(pixels); }
  /// Pen advance of one glyph slot, pixels.
  float advance(int slot, float pixels) const { return advances_[static_cast<size_t>(slot)] * scale(pixels); }

  /// The atlas baked at `pixels` (clamped to kMinPixels..kMaxPixels), made on first use.
  const Page& page(int pixels);
  /// Once a frame, before anything is drawn: frees atlases no text has used for a while, so
  /// resizing the window through many sizes does not keep every size ever baked.
  void trim();

  /// A text broken into lines, in pixels at one em size. Reused from text to text so that
  /// laying out allocates nothing once its buffers have grown.
  struct Layout {
    struct Line {
      uint32_t begin = 0, end = 0;  ///< glyph range
      float width = 0;              ///< pixels, trailing spaces left out
    };
    int pixels = 0;
    std::vector<uint16_t> glyphs;  ///< slots; kNewline for a line break
    std::vector<Line> lines;
    bool brokeWord = false;  ///< a word wider than the box had to be split
    float height = 0;        ///< pixels from the top of the first line to the bottom of the last
  };
  static constexpr uint16_t kNewline = 0xffff;

  /// Decodes UTF-8 `text` (bad bytes read as '?') and breaks it into lines no wider than
  /// `maxWidth` pixels at spaces, inside a word when it alone is wider; maxWidth <= 0: no wrapping.
  void layout(std::string_view text, int pixels, float maxWidth, Layout& out) const;
  /// Draws a laid-out text in a box of `boxSize` pixels whose lower-left corner is the origin of
  /// `toPass` (text pixels to the painter's units). `alignment` is 0..8: upper, middle, lower rows
  /// of left, centre, right. `snap`: the text pixels are the framebuffer's, so glyphs sit on whole pixels.
  void draw(Painter& painter, const Layout& layout, const engine::Mat4& toPass, engine::Vec2 boxSize, int alignment,
            engine::Vec4 colour, bool snap);

  /// Where draw() puts a laid-out text in a box of `boxSize` pixels (origin at its lower-left
  /// corner), before snapping: the baseline of the first line, and the left end of `line`.
  float firstBaseline(const Layout& layout, engine::Vec2 boxSize, int alignment) const;
  static float lineStart(const Layout::Line& line, engine::Vec2 boxSize, int alignment);
  /// The rectangle the laid-out lines take in that box, pixels: the widest line's ends across,
  /// the first line's ascent to the last line's descent up and down.
  engine::ui::Rect extent(const Layout& layout, engine::Vec2 boxSize, int alignment) const;

  /// Best fit: the largest size from `lo` to `hi` (text units; `pixelsOf(size)` gives its em in
  /// pixels) whose text, wrapped at `boxWidth` pixels, fits `boxHeight` without splitting a word;
  /// `lo` when none does. `scratch` is left laid out at some size tried.
  template <class PixelsOf>
  int bestFit(std::string_view text, int lo, int hi, float boxWidth, float boxHeight, PixelsOf pixelsOf,
              Layout& scratch) const {
    int size = lo;
    while (lo <= hi) {
      const int mid = lo + (hi - lo) / 2;
      layout(text, pixelsOf(mid), boxWidth, scratch);
      if (!scratch.brokeWord && scratch.height <= boxHeight + 0.5f) {
        size = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    return size;
  }

 private:
  float scale(float pixels) const { return emScale_ * pixels; }
  void bake(Page& page);

  std::vector<uint8_t> bytes_;
  stbtt_fontinfo info_{};
  float emScale_ = 0;  // font units to pixels for a 1-pixel em
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;  // font units
  std::array<float, kGlyphCount> advances_{};      // font units
  struct Baked {
    std::unique_ptr<Page> page;
    uint64_t usedAt = 0;  // frame of trim() counting
  };
  std::vector<Baked> pages_;
  uint64_t frame_ = 0;
};

}  // namespace host::window
