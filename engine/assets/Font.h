#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"

namespace engine {

class Assets;

/// A TrueType font's file, kept whole for the text renderer.
class Font : public Asset {
 public:
  std::string file;            ///< the font file that was read
  std::vector<uint8_t> bytes;  ///< its contents

  /// A .ttf/.otf under content/, or content/fonts/NAME.json {"file": "..."} naming one under
  /// content/ or an absolute system font path (e.g. /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf).
  static std::shared_ptr<Font> load(Assets& assets, const std::string& path);
};

}  // namespace engine
