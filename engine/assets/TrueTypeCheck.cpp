/*
 * Walks font 0 of a byte buffer and returns the first problem found as text, or an empty string.
 * trueTypeProblem() runs a Checker, which finds the font, records its directory, locates the
 * tables, takes the glyph count and location format, and then checks metrics, character map and
 * outlines. Later steps rely on members the earlier ones fill, so the order in run() matters.
 * Range checks end in need(), and a failure at any depth throws Bad, which ends the walk. Outlines
 * are kept by glyph number, so a part shared by many composites is measured once.
 */
#include "engine/assets/TrueTypeCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace engine {

namespace {

// outline() starts at depth 0, so a limit of 8 lets one chain hold nine glyphs.
constexpr int kMaxCompositeDepth = 8;       // glyphs made of glyphs made of ...
// composite() compares its running total with this after each part: a part of 1000 vertices passes
// 65 times and fails on the 66th.
constexpr long kMaxGlyphVertices = 1 << 16;  // one glyph's outline, composites included
constexpr int kMinUnitsPerEm = 16, kMaxUnitsPerEm = 16384;

// Thrown by Checker::bad() and caught in trueTypeProblem(). It does not derive from
// std::exception, so a handler for that type would miss it.
struct Bad {
  std::string why;
};

// What stb_truetype makes of one glyph's outline: its points' extent and how many vertices.
struct Outline {
  // Points plus two per contour for a simple glyph, the sum over the parts for a composite.
  long vertices = 0;
  int height = 0;  // composite levels below this glyph
  // Stays true for a glyph without contours and for a composite whose parts were all empty or
  // skipped; the box below then means nothing.
  bool empty = true;
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// Meant for one run() on one buffer: the members fill up as it goes and are not reset.
class Checker {
 public:
  explicit Checker(const std::vector<uint8_t>& bytes) : b_(bytes) {}

  void run() {
    if (b_.size() < 12) bad("shorter than a font's header");
    uint64_t start = 0;
    if (isFontTag(0)) {
      start = 0;
    } else if (tagIs(0, "ttcf")) {
      const uint32_t version = u32(4, b_.size());
      if (version != 0x00010000 && version != 0x00020000) bad("a font collection of an unknown version");
      // The count is compared as a signed number, so 0x80000000 or more turns negative and is
      // refused along with 0.
      if (static_cast<int32_t>(u32(8, b_.size())) < 1) bad("a font collection without fonts");
      start = u32(12, b_.size());
      if (!isFontTag(start)) bad("the collection's first font is not a font");
    } else {
      bad("not a TrueType font");
    }
    // isFontTag() lets these two tags through, so that such a font gets this message and not the
    // general one above.
    if (tagIs(start, "OTTO") || tagIs(start, "typ1")) bad("only TrueType outlines are supported, not CFF or Type 1");
    // table() searches the directory recorded here, so this has to come before the lookups below.
    readDirectory(start);

    const Table cmap = table("cmap"), head = table("head"), hhea = table("hhea"), hmtx = table("hmtx");
    glyf_ = table("glyf");
    loca_ = table("loca");
    const Table maxp = table("maxp");
    if (!cmap.found || !head.found || !hhea.found || !hmtx.found) bad("a table it needs is missing");
    if (!glyf_.found) bad("only TrueType outlines are supported, not CFF");
    if (!loca_.found || !maxp.found) bad("a table it needs is missing");

    // Needed by everything that follows: the metrics, the character map and the composite parts
    // are all measured against this count.
    glyphs_ = u16(maxp.begin + 4, maxp.end);
    // 0 means 16-bit glyph offsets stored halved, 1 means 32-bit offsets; glyphData() branches on
    // it.
    locaFormat_ = u16(head.begin + 50, head.end);
    if (locaFormat_ > 1) bad("an unknown glyph location format");
    const int unitsPerEm = u16(head.begin + 18, head.end);
    if (unitsPerEm < kMinUnitsPerEm || unitsPerEm > kMaxUnitsPerEm) bad("an impossible em size");

    checkMetrics(hhea, hmtx);
    checkCharacterMap(cmap);
    // Each glyph is measured from depth 0, whether or not the character map reaches it.
    for (int g = 0; g < glyphs_; ++g) outline(g, 0);
  }

  [[noreturn]] static void bad(const std::string& why) { throw Bad{why}; }

 private:
  struct Table {
    uint64_t begin = 0, end = 0;
    bool found = false;
  };

  // ---- reads that stay inside [0, end) of the file ----
  uint64_t need(uint64_t at, uint64_t n, uint64_t end) const {
    // Ordered so that nothing wraps: at <= end is known before end - at is computed, and at + n is
    // never formed. With at = 10, n = 4 and end = 12, 4 > 2 and the read is refused.
    if (end > b_.size() || at > end || n > end - at) bad("a read past the end of a table");
    return at;
  }
  uint8_t u8(uint64_t at, uint64_t end) const { return b_[need(at, 1, end)]; }
  uint16_t u16(uint64_t at, uint64_t end) const {
    need(at, 2, end);
    // Big-endian: the bytes 0x01 0x02 give 258.
    return static_cast<uint16_t>(b_[at] << 8 | b_[at + 1]);
  }
  int16_t s16(uint64_t at, uint64_t end) const { return static_cast<int16_t>(u16(at, end)); }
  uint32_t u32(uint64_t at, uint64_t end) const {
    return static_cast<uint32_t>(u16(at, end)) << 16 | u16(at + 2, end);
  }
  bool tagIs(uint64_t at, const char* tag) const {
    return at + 4 <= b_.size() && std::memcmp(b_.data() + at, tag, 4) == 0;
  }
  bool isFontTag(uint64_t at) const {
    static const char kOne[4] = {'1', 0, 0, 0}, kOpenType[4] = {0, 1, 0, 0};
    return at + 4 <= b_.size() && (std::memcmp(b_.data() + at, kOne, 4) == 0 ||
                                   std::memcmp(b_.data() + at, kOpenType, 4) == 0 || tagIs(at, "typ1") ||
                                   tagIs(at, "OTTO") || tagIs(at, "true"));
  }

  // Like stb_truetype: the first record with the tag, and one at offset 0 counts as missing.
  void readDirectory(uint64_t start) {
    const int count = u16(start + 4, b_.size());
    // The records follow a 12-byte header and take 16 bytes each, with the tag at 0, the offset at
    // 8 and the length at 12.
    directory_ = start + 12;
    need(directory_, 16 * static_cast<uint64_t>(count), b_.size());
    tables_ = count;
    for (int i = 0; i < count; ++i) {
      const uint64_t offset = u32(directory_ + 16 * i + 8, b_.size());
      const uint64_t length = u32(directory_ + 16 * i + 12, b_.size());
      // Both are 32-bit values, so the 64-bit sum cannot wrap. Every record is tested, which lets
      // table() hand out ranges that lie inside the file.
      if (offset + length > b_.size()) bad("a table lies outside the file");
    }
  }
  Table table(const char* tag) const {
    for (int i = 0; i < tables_; ++i) {
      const uint64_t at = directory_ + 16 * static_cast<uint64_t>(i);
      if (!tagIs(at, tag)) continue;
      const uint64_t offset = u32(at + 8, b_.size());
      return Table{offset, offset + u32(at + 12, b_.size()), offset != 0};
    }
    return Table{};
  }

  // Every glyph's advance and side bearing, as stbtt_GetGlyphHMetrics reads them.
  void checkMetrics(const Table& hhea, const Table& hmtx) {
    need(hhea.begin, 36, hhea.end);
    const int longMetrics = u16(hhea.begin + 34, hhea.end);
    // Glyphs beyond the long records have only a 2-byte side bearing and share the last advance,
    // hence at least one long record. For 5 glyphs and 3 long records the table needs 4 * 3 + 2 *
    // 2 = 16 bytes.
    if (glyphs_ > longMetrics) {
      if (longMetrics < 1) bad("glyphs without horizontal metrics");
      need(hmtx.begin, 4 * static_cast<uint64_t>(longMetrics) + 2 * static_cast<uint64_t>(glyphs_ - longMetrics),
           hmtx.end);
    } else {
      need(hmtx.begin, 4 * static_cast<uint64_t>(glyphs_), hmtx.end);
    }
  }

  void glyphFor(uint32_t glyph) const {
    if (glyph >= static_cast<uint32_t>(glyphs_)) bad("the character map names a glyph the font does not have");
  }

  // The encoding stb_truetype picks (the last Unicode one), and every lookup it can make in it.
  void checkCharacterMap(const Table& cmap) {
    const int records = u16(cmap.begin + 2, cmap.end);
    // Still 0 after the loop only if no record matched, since a table that was found has a nonzero
    // offset. A later match replaces an earlier one.
    uint64_t map = 0;
    for (int i = 0; i < records; ++i) {
      const uint64_t record = cmap.begin + 4 + 8 * static_cast<uint64_t>(i);
      const int platform = u16(record, cmap.end), encoding = u16(record + 2, cmap.end);
      if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0)
        map = cmap.begin + u32(record + 4, cmap.end);
    }
    if (map == 0) bad("no Unicode character map");
    const uint64_t end = cmap.end;
    switch (u16(map, end)) {
      case 0: {
        // The length counts the 6-byte header: 262 leaves 256 one-byte glyph numbers.
        const int bytes = u16(map + 2, end);
        for (int c = 0; c < bytes - 6; ++c) glyphFor(u8(map + 6 + static_cast<uint64_t>(c), end));
        break;
      }
      case 6: {
        const uint32_t count = u16(map + 8, end);
        for (uint32_t k = 0; k < count; ++k) glyphFor(u16(map + 10 + 2 * k, end));
        break;
      }
      case 4:
        // c is 32 bits wide so that it can pass 0xffff and end the loop. A code without a glyph
        // gives 0, which also has to be below the glyph count.
        for (uint32_t c = 0; c <= 0xffff; ++c) glyphFor(segmentLookup(map, end, c));
        break;
      case 12:
      case 13: {
        const uint32_t groups = u32(map + 12, end);
        // Checked before the loop, so that a huge group count fails here and not after a long
        // walk.
        need(map + 16, 12 * static_cast<uint64_t>(groups), end);
        for (uint32_t k = 0; k < groups; ++k) {
          const uint64_t group = map + 16 + 12 * static_cast<uint64_t>(k);
          const uint32_t first = u32(group, end), last = u32(group + 4, end), glyph = u32(group + 8, end);
          if (first > last) continue;  // never matched
          glyphFor(glyph);
          // In format 12 the glyph number rises with the code, so the group's last one is the
          // largest: codes 65 to 90 from glyph 36 end at 61. The sum is capped because wrapping at
          // 32 bits could turn it into a small, valid number. Format 13 gives the whole group one
          // glyph, already tested.
          if (u16(map, end) == 12) glyphFor(static_cast<uint32_t>(std::min<uint64_t>(0xffffffffu, uint64_t{glyph} + (last - first))));
        }
        break;
      }
      default: break;  // formats it does not read map everything to glyph 0
    }
  }

  // stbtt_FindGlyphIndex for format 4, step by step with the same arithmetic and every read checked.
  uint32_t segmentLookup(uint64_t map, uint64_t end, uint32_t codepoint) {
    const uint16_t segcount = u16(map + 6, end) >> 1;
    uint16_t searchRange = u16(map + 8, end) >> 1;
    uint16_t entrySelector = u16(map + 10, end);
    const uint16_t rangeShift = u16(map + 12, end) >> 1;
    // Each step halves a 16-bit range: more steps than that only repeat the last read.
    if (entrySelector > 16) bad("a character map with an impossible search");
    const uint32_t endCount = static_cast<uint32_t>(map) + 14;
    uint32_t search = endCount;
    if (codepoint >= u16(search + rangeShift * 2u, end)) search += rangeShift * 2u;
    // Starts one entry before the array of segment ends; the += 2 after the loop makes up for it.
    search -= 2;
    // With four segments, a searchRange of 4 and an entrySelector of 2, a code in segment 2 is
    // above the end of segment 1 and moves on two entries, then is not above the end of segment 2
    // and stays. item becomes 2.
    while (entrySelector) {
      searchRange >>= 1;
      const uint16_t last = u16(uint64_t{search} + searchRange * 2u, end);
      if (codepoint > last) search += searchRange * 2u;
      --entrySelector;
    }
    search += 2;
    const uint16_t item = static_cast<uint16_t>((search - endCount) >> 1);
    // From base, the ends start at 0, the starts at segcount * 2 + 2, the deltas at segcount * 4 +
    // 2 and the offsets at segcount * 6 + 2. The extra 2 is a pad after the ends.
    const uint64_t base = map + 14;
    const uint16_t start = u16(base + segcount * 2u + 2 + 2u * item, end);
    const uint16_t last = u16(endCount + 2u * item, end);
    // The search looks at segment ends only, so the code may still lie in the gap before this
    // segment.
    if (codepoint < start || codepoint > last) return 0;
    const uint16_t offset = u16(base + segcount * 6u + 2 + 2u * item, end);
    // The delta is added modulo 65536: code 65 with a delta of -36 gives glyph 29.
    if (offset == 0) return static_cast<uint16_t>(codepoint + s16(base + segcount * 4u + 2 + 2u * item, end));
    // A nonzero offset counts from the position of its own entry, so that position is part of the
    // address.
    return u16(uint64_t{offset} + (codepoint - start) * 2u + base + segcount * 6u + 2 + 2u * item, end);
  }

  // ---- outlines, as stbtt__GetGlyphShapeTT reads them ----

  /// [begin, end) of a glyph's data; begin == end for an empty one.
  std::pair<uint64_t, uint64_t> glyphData(int g) const {
    // Glyph g ends where glyph g + 1 starts, so the table needs one entry more than there are
    // glyphs.
    uint64_t a, b;
    if (locaFormat_ == 0) {
      // Short entries hold half the offset: 50 means byte 100.
      a = 2 * uint64_t{u16(loca_.begin + 2 * static_cast<uint64_t>(g), loca_.end)};
      b = 2 * uint64_t{u16(loca_.begin + 2 * static_cast<uint64_t>(g) + 2, loca_.end)};
    } else {
      a = u32(loca_.begin + 4 * static_cast<uint64_t>(g), loca_.end);
      b = u32(loca_.begin + 4 * static_cast<uint64_t>(g) + 4, loca_.end);
    }
    if (a > b || glyf_.begin + b > glyf_.end) bad("a glyph lies outside the glyph table");
    return {glyf_.begin + a, glyf_.begin + b};
  }

  /// `depth`: composite levels above this glyph, so a long chain stops before the stack does.
  const Outline& outline(int g, int depth) {
    if (depth > kMaxCompositeDepth) bad("composite glyphs nested too deep");
    // A cached glyph skips the recursion and its depth tests, so its stored height is added
    // instead: height 5 met at depth 4 makes 9 and is refused.
    if (auto it = outlines_.find(g); it != outlines_.end()) {
      if (depth + it->second.height > kMaxCompositeDepth) bad("composite glyphs nested too deep");
      return it->second;
    }
    // open_ holds the glyphs still being measured, so meeting one again means a cycle. A finished
    // glyph has left the set and may be used as a part repeatedly.
    if (!open_.insert(g).second) bad("a composite glyph contains itself");
    Outline o;
    const auto [begin, end] = glyphData(g);
    if (begin != end) {
      need(begin, 10, end);
      // The rasterizer sizes the glyph's bitmap from this box: one turned inside out has a
      // negative width, which it clears with a negative length.
      if (s16(begin + 2, end) > s16(begin + 6, end) || s16(begin + 4, end) > s16(begin + 8, end))
        bad("a glyph whose bounding box is inside out");
      const int contours = s16(begin, end);
      if (contours > 0) o = simple(begin, end, contours);
      else if (contours < 0) o = composite(begin, end, depth);
    }
    open_.erase(g);
    // std::map keeps references valid as entries are added, so the result survives the measuring
    // of other glyphs.
    return outlines_.emplace(g, o).first->second;
  }

  // Replays the decoding in file order: contour ends, instructions, flags, all x, then all y. Each
  // stage has to consume exactly its bytes, since p is the only record of where the next one
  // starts.
  Outline simple(uint64_t begin, uint64_t end, int contours) const {
    Outline o;
    const uint64_t endPoints = begin + 10;
    int previous = -1;
    std::vector<int> last(static_cast<size_t>(contours));
    for (int c = 0; c < contours; ++c) {
      last[static_cast<size_t>(c)] = u16(endPoints + 2 * static_cast<uint64_t>(c), end);
      // End points must rise strictly; previous starts at -1, so the first may be 0. With at least
      // one contour, n is then at least 1 and min_element below has an element to return.
      if (last[static_cast<size_t>(c)] <= previous) bad("a glyph's contours are out of order");
      previous = last[static_cast<size_t>(c)];
    }
    const int n = previous + 1;
    uint64_t p = endPoints + 2 * static_cast<uint64_t>(contours);
    p += 2 + u16(p, end);  // instructions

    std::vector<uint8_t> flags(static_cast<size_t>(n));
    uint8_t flag = 0, repeat = 0;
    for (int i = 0; i < n; ++i) {
      if (repeat == 0) {
        flag = u8(p++, end);
        // The byte counts further points: a repeat of 3 makes the flag cover four.
        if (flag & 8) repeat = u8(p++, end);
      } else {
        --repeat;
      }
      flags[static_cast<size_t>(i)] = flag;
    }
    std::vector<int16_t> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n));
    for (int axis = 0; axis < 2; ++axis) {
      // With a one-byte difference the second bit gives its sign. Without one, a set bit means the
      // coordinate is unchanged and takes no data, and a clear bit means a signed 16-bit
      // difference follows.
      const uint8_t isByte = axis == 0 ? 2 : 4, sameOrPositive = axis == 0 ? 16 : 32;
      int32_t v = 0;
      for (int i = 0; i < n; ++i) {
        const uint8_t f = flags[static_cast<size_t>(i)];
        if (f & isByte) {
          const int16_t d = u8(p++, end);
          v += (f & sameOrPositive) ? d : -d;
        } else if (!(f & sameOrPositive)) {
          v += s16(p, end);
          p += 2;
        }
        (axis == 0 ? xs : ys)[static_cast<size_t>(i)] = static_cast<int16_t>(v);
      }
    }
    // A contour that starts off the curve takes its next point as well: a lone point would make
    // stb_truetype read past the glyph's points.
    for (int c = 0, first = 0; c < contours; first = last[static_cast<size_t>(c)] + 1, ++c)
      if (!(flags[static_cast<size_t>(first)] & 1) && last[static_cast<size_t>(c)] == first)
        bad("a glyph contour of a single off-curve point");
    o.empty = false;
    o.vertices = n + 2L * contours;
    // Lines and moves carry a control point of (0, 0), which a composite moves too.
    o.xMin = std::min<int>(0, *std::min_element(xs.begin(), xs.end()));
    o.xMax = std::max<int>(0, *std::max_element(xs.begin(), xs.end()));
    o.yMin = std::min<int>(0, *std::min_element(ys.begin(), ys.end()));
    o.yMax = std::max<int>(0, *std::max_element(ys.begin(), ys.end()));
    return o;
  }

  // Merges the transformed box of each part into one. A record is read to its end before its part
  // can be skipped, so p stands at the next record either way.
  Outline composite(uint64_t begin, uint64_t end, int depth) {
    Outline o;
    uint64_t p = begin + 10;
    for (bool more = true; more;) {
      const uint16_t flags = u16(p, end), part = u16(p + 2, end);
      p += 4;
      // m[0] to m[3] are the matrix and m[4], m[5] the offset; the identity stays if no scale flag
      // is set.
      float m[6] = {1, 0, 0, 1, 0, 0};
      if (!(flags & 2)) bad("a composite glyph placed by matching points (not read)");
      if (flags & 1) {
        m[4] = s16(p, end), m[5] = s16(p + 2, end);
        p += 4;
      } else {
        m[4] = static_cast<int8_t>(u8(p, end)), m[5] = static_cast<int8_t>(u8(p + 1, end));
        p += 2;
      }
      // Signed with 14 fraction bits: 0x4000 is 1.0, 0x2000 is 0.5 and 0x8000 is -2.0.
      auto f2dot14 = [&](uint64_t at) { return s16(at, end) / 16384.0f; };
      if (flags & (1 << 3)) {
        m[0] = m[3] = f2dot14(p);
        p += 2;
      } else if (flags & (1 << 6)) {
        m[0] = f2dot14(p), m[3] = f2dot14(p + 2);
        p += 4;
      } else if (flags & (1 << 7)) {
        m[0] = f2dot14(p), m[1] = f2dot14(p + 2), m[2] = f2dot14(p + 4), m[3] = f2dot14(p + 6);
        p += 8;
      }
      more = flags & (1 << 5);
      if (part >= glyphs_) continue;  // stb_truetype skips it
      const Outline& inner = outline(part, depth + 1);
      if (inner.empty) continue;
      // stb_truetype turns each transformed point back into 16 bits: it has to fit.
      const float sx = std::sqrt(m[0] * m[0] + m[1] * m[1]), sy = std::sqrt(m[2] * m[2] + m[3] * m[3]);
      // A linear map reaches its extremes at a box's corners, so four corners stand for all the
      // part's points. The offset is scaled too: at scale 0.5, an offset of 100 and cx = 200 give
      // 0.5 * (100 + 100) = 100.
      for (int cx : {inner.xMin, inner.xMax})
        for (int cy : {inner.yMin, inner.yMax}) {
          const float x = sx * (m[0] * cx + m[2] * cy + m[4]), y = sy * (m[1] * cx + m[3] * cy + m[5]);
          // Written as a negated <= so that a NaN is refused as well.
          if (!(std::fabs(x) <= 32767.f && std::fabs(y) <= 32767.f)) bad("a composite glyph's outline does not fit");
          if (o.empty) o.xMin = o.xMax = o.yMin = o.yMax = 0;  // and (0, 0), as above
          // Rounded outwards, so that the stored whole-number box still encloses the corners for
          // the next level up.
          o.xMin = std::min(o.xMin, static_cast<int>(std::floor(x)));
          o.xMax = std::max(o.xMax, static_cast<int>(std::ceil(x)));
          o.yMin = std::min(o.yMin, static_cast<int>(std::floor(y)));
          o.yMax = std::max(o.yMax, static_cast<int>(std::ceil(y)));
          o.empty = false;
        }
      o.vertices += inner.vertices;
      // A composite of simple glyphs gets height 1.
      o.height = std::max(o.height, inner.height + 1);
      if (o.vertices > kMaxGlyphVertices) bad("a composite glyph of too many points");
    }
    return o;
  }

  // Held by reference: the buffer has to outlive the Checker.
  const std::vector<uint8_t>& b_;
  uint64_t directory_ = 0;
  int tables_ = 0;
  Table glyf_, loca_;
  int glyphs_ = 0, locaFormat_ = 0;
  std::map<int, Outline> outlines_;
  std::set<int> open_;
};

}  // namespace

// Only Bad becomes text; another exception, such as std::bad_alloc, reaches the caller.
std::string trueTypeProblem(const std::vector<uint8_t>& bytes) {
  try {
    Checker(bytes).run();
    return {};
  } catch (const Bad& bad) {
    return bad.why;
  }
}

}  // namespace engine
