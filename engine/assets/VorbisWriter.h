#pragma once
// Writes 16-bit PCM as an Ogg Vorbis stream, so that content generators in tools/ and
// tests can make real sound files without an encoder library.
// Deliberately simple: short blocks only, a flat floor per block and 8-bit residue
// (about 8 bits per sample): fine for short effects and test clips, not for music.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace engine {

class VorbisWriter {
 public:
  /// `interleaved` holds frames * channels samples; channels 1..8, rate 8000..192000 Hz.
  static std::vector<uint8_t> encode(int channels, int rate, const std::vector<int16_t>& interleaved);
  static void writeFile(const std::filesystem::path& file, int channels, int rate,
                        const std::vector<int16_t>& interleaved);
};

}  // namespace engine
