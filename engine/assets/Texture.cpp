#include "engine/assets/Texture.h"

#include <algorithm>
#include <limits>
#include <stb_image.h>

#include "engine/assets/Assets.h"

namespace engine {

std::array<uint8_t, 4> Texture::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

std::shared_ptr<Texture> Texture::fromPixels(int width, int height, std::vector<uint8_t> rgba) {
  if (width <= 0 || height <= 0) throw AssetError("texture size must be positive");
  if (rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    throw AssetError("texture of " + std::to_string(width) + "x" + std::to_string(height) + " needs " +
                     std::to_string(static_cast<size_t>(width) * static_cast<size_t>(height) * 4) + " bytes, got " +
                     std::to_string(rgba.size()));
  auto t = std::make_shared<Texture>();
  t->width = width;
  t->height = height;
  t->pixels = std::move(rgba);
  return t;
}

namespace {

const char kPngSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};

bool isPng(const std::string& data) { return data.size() >= 8 && data.compare(0, 8, kPngSignature, 8) == 0; }

// A PNG data chunk may be empty; stb_image copies it from a buffer it has not yet made, which
// is undefined behaviour. Such a chunk holds nothing, so it is taken out before decoding, also
// when the file ends before its checksum (stb_image reads the chunk's data before that).
void dropEmptyPngDataChunks(std::string& png) {
  if (!isPng(png)) return;
  size_t at = 8;
  while (png.size() - at >= 8) {
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(png[at + i])); };
    const uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    const size_t left = png.size() - at;
    if (length == 0 && png.compare(at + 4, 4, "IDAT") == 0) {
      png.erase(at, std::min<size_t>(12, left));
      continue;
    }
    if (left < 12 || length > left - 12) return;  // cut short: the decoder says so
    at += 12 + length;
  }
}

}  // namespace

std::shared_ptr<Texture> Texture::load(Assets& assets, const std::string& path) {
  std::string data;
  try {
    data = assets.readFile(path);
  } catch (const AssetError& e) {
    throw AssetError("texture " + path + ": " + e.what());
  }
  if (data.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
    throw AssetError("texture " + path + ": file too large");
  // Our pictures are all PNG. stb_image would also try JPEG, BMP, GIF, PSD, TGA, HDR and PNM on
  // anything else, and its JPEG reader indexes past a Huffman table whose counts add up to
  // more than 256: nothing but a PNG reaches it.
  if (!isPng(data)) throw AssetError("texture " + path + ": not a readable image (not a PNG file)");
  dropEmptyPngDataChunks(data);
  int w = 0, h = 0, n = 0;
  // Sizes come from the file: refuse absurd ones before the decoder allocates for them.
  if (stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(data.data()), static_cast<int>(data.size()), &w, &h, &n) &&
      (w > kMaxSide || h > kMaxSide))
    throw AssetError("texture " + path + ": " + std::to_string(w) + "x" + std::to_string(h) + " is larger than " +
                     std::to_string(kMaxSide) + " pixels a side");
  stbi_uc* decoded = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(data.data()), static_cast<int>(data.size()),
                                           &w, &h, &n, 4);
  if (!decoded) {
    const char* why = stbi_failure_reason();
    throw AssetError("texture " + path + ": not a readable image (" + (why ? why : "unknown reason") + ")");
  }
  auto t = std::make_shared<Texture>();
  t->width = w;
  t->height = h;
  t->pixels.assign(decoded, decoded + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(decoded);
  return t;
}

}  // namespace engine
