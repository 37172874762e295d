#pragma once
// Writes a GenModel as a glTF 2.0 binary (.glb): one JSON chunk, one BIN chunk. The engine's
// space is mirrored in x into glTF's right-handed one on the way out (and back by the engine's
// reader). Deterministic: the same model gives the same bytes.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/modelgen/GenModel.h"

namespace modelgen {

class GlbWriter {
 public:
  static std::vector<uint8_t> encode(const GenModel& model);
  /// Writes the file; false with `error` set when it cannot.
  static bool writeFile(const std::filesystem::path& file, const GenModel& model, std::string& error);
};

}  // namespace modelgen
