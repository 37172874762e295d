#pragma once
// Flat pictures for the menus (stars, locks, coins, gun and vehicle silhouettes), drawn
// with a 4x4 supersampled coverage so edges stay smooth at any size the UI scales them to.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace menuart {

class MenuArt {
 public:
  MenuArt(int width, int height);

  /// Paints `color` (RGBA 0..1, alpha blended) wherever `inside(x, y)` holds; x, y in pixels, y down.
  void fill(const engine::Vec4& color, const std::function<bool(float, float)>& inside);
  void rect(float x, float y, float w, float h, const engine::Vec4& color);
  void roundRect(float x, float y, float w, float h, float radius, const engine::Vec4& color);
  void circle(float cx, float cy, float r, const engine::Vec4& color);
  void ring(float cx, float cy, float outer, float inner, const engine::Vec4& color);
  /// A convex or concave polygon (even-odd rule).
  void polygon(const std::vector<engine::Vec2>& points, const engine::Vec4& color);

  /// Writes a PNG; throws std::runtime_error naming the file when it cannot.
  void save(const std::filesystem::path& file) const;
  const std::vector<uint8_t>& pixels() const { return rgba_; }

  // ---- the menu pictures ----
  static MenuArt star();
  static MenuArt lock();
  static MenuArt coin();
  /// Side view of a gun; `kind` picks pistol (0), shotgun (1), smg (2), rifle (3), sniper (4), lmg (5).
  static MenuArt gun(int kind, const engine::Vec4& color);
  /// Side view of a vehicle; `kind` picks scooter (0), car (1), van (2), bike (3).
  static MenuArt vehicle(int kind, const engine::Vec4& color);

 private:
  int width_, height_;
  std::vector<uint8_t> rgba_;
};

}  // namespace menuart
