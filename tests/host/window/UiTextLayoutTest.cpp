// How the UI breaks texts into lines: at spaces within the box, inside a word only when it
// alone is too wide, at every line break; trailing spaces take no width; bad UTF-8 shows as '?'.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/window/FontAtlas.h"

using host::window::FontAtlas;

namespace {

// Both the existence check in SetUp and fontBytes read this one path, so the tests run with the
// UI's default font or not at all.
constexpr const char* kFont = host::window::kDefaultFontFile;

// Reads the whole file through stream iterators, in binary mode so that no byte is translated. A
// file that can't be opened gives an empty vector rather than an error, which is why SetUp looks
// for the font first.
std::vector<uint8_t> fontBytes() {
  std::ifstream in(kFont, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines as texts, spaces as they were, to compare with what a reader expects.
std::vector<std::string> lines(const FontAtlas::Layout& l) {
  std::vector<std::string> out;
  for (const auto& line : l.lines) {
    std::string s;
    // A line is the half-open range begin..end into the one glyph list of the layout. Slots of
    // ASCII characters are the code minus 32, so slot 33 gives 65, 'A'. This way back holds for
    // ASCII alone; the UTF-8 test compares slots instead.
    for (uint32_t i = line.begin; i < line.end; ++i) s += static_cast<char>(l.glyphs[i] + 32);
    out.push_back(s);
  }
  return out;
}

class UiTextLayout : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so font_ is set whenever a body uses it.
  void SetUp() override {
    if (!std::filesystem::exists(kFont)) GTEST_SKIP() << kFont << " is not installed";
    font_ = std::make_unique<FontAtlas>(fontBytes());
  }
  // The expected width is the plain sum of the glyph advances, with nothing added between pairs.
  // The cast to uint8_t keeps a char above 127 from becoming a negative code.
  float width(const std::string& ascii, int px) const {
    float w = 0;
    for (char c : ascii) w += font_->advance(FontAtlas::index(static_cast<uint8_t>(c)), static_cast<float>(px));
    return w;
  }
  std::unique_ptr<FontAtlas> font_;
  // Reused from case to case, so every call of layout must replace what the call before left here;
  // a stale line or a stale brokeWord would fail the next case.
  FontAtlas::Layout layout_;
};

TEST_F(UiTextLayout, LinesBreakAtSpacesInsideWordsOnlyWhenTheyMustAndAtLineBreaks) {
  const int px = 20;
  struct Case {
    const char* name;
    std::string text;
    float maxWidth;  // pixels; 0: no wrapping
    std::vector<std::string> expected;
    bool brokeWord;
  };
  // The box of the "fits exactly" case is this same sum, so a line as wide as the box must still
  // count as fitting.
  const float twoWords = width("KILL ALL", px);
  // In the wrapping case the limit falls inside the third word, so the break goes back to the
  // space after ALL, and that space belongs to neither line. In the split case GANG leaves 1
  // pixel, too little for the next S; STER fills the second line and the last S stands alone.
  const Case cases[] = {
      {"no wrapping", "KILL ALL GANGSTERS", 0.f, {"KILL ALL GANGSTERS"}, false},
      {"fits exactly", "KILL ALL", twoWords, {"KILL ALL"}, false},
      {"wraps at the last space that fits", "KILL ALL GANGSTERS", width("KILL ALL GANG", px), {"KILL ALL", "GANGSTERS"},
       false},
      {"a line break", "LEVEL 1\nCOMPLETE", 0.f, {"LEVEL 1", "COMPLETE"}, false},
      {"an empty line between", "A\n\nB", 0.f, {"A", "", "B"}, false},
      {"a word wider than the box is split", "GANGSTERS", width("GANG", px) + 1.f, {"GANG", "STER", "S"}, true},
      {"nothing", "", 100.f, {""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    font_->layout(c.text, px, c.maxWidth, layout_);
    EXPECT_EQ(lines(layout_), c.expected);
    EXPECT_EQ(layout_.brokeWord, c.brokeWord);
    // A limit of 0 means no wrapping, so there is no width to check. The 0.01 allows for rounding
    // in the sums of floats.
    for (const auto& line : layout_.lines) EXPECT_TRUE(c.maxWidth <= 0 || line.width <= c.maxWidth + 0.01f) << line.width;
  }
}

TEST_F(UiTextLayout, TrailingSpacesTakeNoWidthAndTheBlockHeightCountsEveryLine) {
  const int px = 30;
  font_->layout("GO   ", px, 0.f, layout_);
  ASSERT_EQ(layout_.lines.size(), 1u);
  EXPECT_FLOAT_EQ(layout_.lines[0].width, width("GO", px));
  const float one = layout_.height;
  // The descent is subtracted, so it counts as negative below the baseline. One line takes ascent
  // minus descent, and each further line adds one lineHeight: three lines give one + 2 *
  // lineHeight.
  EXPECT_NEAR(one, font_->ascent(px) - font_->descent(px), 1e-3f);
  font_->layout("GO\nGO\nGO", px, 0.f, layout_);
  EXPECT_NEAR(layout_.height, one + 2.f * font_->lineHeight(px), 1e-3f);
}

TEST_F(UiTextLayout, Utf8DecodesLatinOneAndShowsBrokenBytesAsQuestionMarks) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<int> slots;
  };
  const int q = FontAtlas::index('?');
  // Bad input gives one '?' per byte: the overlong pair gives two, the surrogate three. The last
  // case is a valid character the font lacks, so its three bytes give a single '?'. The literal
  // "A\x80" "B" is in two pieces because a hex escape would otherwise take the B as another digit.
  const Case cases[] = {
      {"e acute and sharp s", "\xc3\xa9\xc3\x9f", {FontAtlas::index(0xe9), FontAtlas::index(0xdf)}},
      {"euro sign", "\xe2\x82\xac", {FontAtlas::index(0x20ac)}},
      {"a lone continuation byte", "A\x80" "B", {FontAtlas::index('A'), q, FontAtlas::index('B')}},
      {"cut short at the end", "A\xc3", {FontAtlas::index('A'), q}},
      {"an overlong slash", "\xc0\xaf", {q, q}},
      {"a surrogate", "\xed\xa0\x80", {q, q, q}},
      {"outside the font's set", "\xe4\xb8\xad", {q}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    font_->layout(c.text, 16, 0.f, layout_);
    std::vector<int> got(layout_.glyphs.begin(), layout_.glyphs.end());
    EXPECT_EQ(got, c.slots);
  }
  // Without these two checks the accent and euro cases would also pass if index sent both
  // characters to the '?' slot.
  EXPECT_NE(FontAtlas::index(0xe9), q);
  EXPECT_NE(FontAtlas::index(0x20ac), q);
}

}  // namespace

namespace {

// The block a text takes in its box, as the renderer places it: the alignment's row decides
// top, middle or bottom, its column left, centre or right, for a wrapped block as for one line.
TEST_F(UiTextLayout, ExtentSitsWhereTheAlignmentPutsTheBlock) {
  const engine::Vec2 box{300.f, 200.f};
  for (const char* text : {"KILL ENEMY 4/1", "YOU NEED MORE COINS FOR THIS GUN"}) {
    font_->layout(text, 24, box.x, layout_);
    float widest = 0;
    for (const auto& line : layout_.lines) widest = std::max(widest, line.width);
    // The nine values are a grid read row by row: alignment 5 is row 5 / 3 = 1 and column 5 % 3 =
    // 2, so middle right.
    for (int alignment = 0; alignment < 9; ++alignment) {
      SCOPED_TRACE(std::string(text) + " alignment " + std::to_string(alignment));
      const engine::ui::Rect r = font_->extent(layout_, box, alignment);
      EXPECT_NEAR(r.height, layout_.height, 1e-3f);
      EXPECT_NEAR(r.width, widest, 1e-3f);
      // The rectangle's y is its lower edge and grows upwards, so a block in the top row ends at
      // box.y = 200 and one in the bottom row starts at 0.
      const float top = r.y + r.height, right = r.x + r.width;
      switch (alignment / 3) {
        case 0: EXPECT_NEAR(top, box.y, 1e-3f); break;
        case 1: EXPECT_NEAR(r.y + r.height / 2, box.y / 2, 1e-3f); break;
        default: EXPECT_NEAR(r.y, 0.f, 1e-3f); break;
      }
      switch (alignment % 3) {
        case 0: EXPECT_NEAR(r.x, 0.f, 1e-3f); break;
        case 1: EXPECT_NEAR(r.x + r.width / 2, box.x / 2, 1e-3f); break;
        default: EXPECT_NEAR(right, box.x, 1e-3f); break;
      }
    }
  }
}

}  // namespace
