#pragma once
// stb_truetype reads a font without any range check: a damaged file makes it read (and, for
// some glyph outlines, write) outside the file. Before a font is used, this walks every part
// of the file that stb_truetype's metrics, character map and glyph outlines will read, the way
// stb_truetype reads it, with the checks it leaves out.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

/// Empty when stb_truetype may use `bytes` (font 0 of the file) safely; otherwise what is wrong.
/// Only TrueType outlines are accepted (not CFF, the other outline format).
std::string trueTypeProblem(const std::vector<uint8_t>& bytes);

}  // namespace engine
