/*
 * Paints small icons in memory from flat-coloured shapes and writes them out as PNG files. Each
 * shape is a yes-or-no test on a point, handed to fill, which turns it into smooth edges and
 * blends the colour into the shared RGBA buffer. Coordinates are pixels with y growing downward. A
 * later shape covers an earlier one, so the order of calls inside a picture is its layering.
 */
#include "tools/menuart/MenuArt.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace menuart {

using engine::Vec2;
using engine::Vec4;

namespace {
// Each pixel is tested at 4 x 4 = 16 points, so edge coverage moves in steps of 1/16.
constexpr int kSamples = 4;  // per axis
const Vec4 kOutline{0.08f, 0.08f, 0.10f, 1.f};
}  // namespace

// Zeroed bytes make the picture start fully transparent. The sizes are widened before multiplying,
// so the product is not computed in int.
MenuArt::MenuArt(int width, int height)
    : width_(width), height_(height), rgba_(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0) {}

// The whole picture is scanned for every shape, with sixteen calls of `inside` per pixel. Samples
// sit at cell centres: pixel 0 is tested at 0.125, 0.375, 0.625 and 0.875 on each axis. Shapes
// reaching past the border are simply cut off.
void MenuArt::fill(const Vec4& color, const std::function<bool(float, float)>& inside) {
  for (int py = 0; py < height_; ++py)
    for (int px = 0; px < width_; ++px) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          if (inside(px + (sx + 0.5f) / kSamples, py + (sy + 0.5f) / kSamples)) ++hits;
      if (!hits) continue;
      float a = color.w * static_cast<float>(hits) / (kSamples * kSamples);
      uint8_t* p = &rgba_[(static_cast<size_t>(py) * static_cast<size_t>(width_) + static_cast<size_t>(px)) * 4];
      float dstA = p[3] / 255.f;
      // Source-over blending with colour stored unmultiplied, hence the division by outA below. An
      // opaque colour hitting 8 of 16 samples on an empty pixel gives a = 0.5 and outA = 0.5: the
      // colour stays at full strength and only alpha drops, to 128, so edges get no dark fringe.
      // The outA test covers a fully transparent colour on an empty pixel.
      float outA = a + dstA * (1 - a);
      for (int c = 0; c < 3; ++c) {
        float src = color[c], dst = p[c] / 255.f;
        float out = outA > 0 ? (src * a + dst * dstA * (1 - a)) / outA : 0;
        p[c] = static_cast<uint8_t>(std::lround(std::clamp(out, 0.f, 1.f) * 255));
      }
      p[3] = static_cast<uint8_t>(std::lround(std::clamp(outA, 0.f, 1.f) * 255));
    }
}

void MenuArt::rect(float x, float y, float w, float h, const Vec4& color) {
  // The right and bottom edges are excluded, so two rectangles that share an edge never both claim
  // a sample.
  fill(color, [=](float px, float py) { return px >= x && px < x + w && py >= y && py < y + h; });
}

void MenuArt::roundRect(float x, float y, float w, float h, float r, const Vec4& color) {
  fill(color, [=](float px, float py) {
    // The nearest point of the rectangle shrunk by r; the sample is inside when it lies within r
    // of it. For the lock's body (16, 40, 64 x 48, r 8) that rectangle spans 24..72 by 48..80, so
    // (17, 41) is at squared distance 98 > 64 and the corner is cut. r may be at most half of w
    // and of h, or std::clamp gets its bounds reversed.
    float cx = std::clamp(px, x + r, x + w - r), cy = std::clamp(py, y + r, y + h - r);
    float dx = px - cx, dy = py - cy;
    return px >= x && px < x + w && py >= y && py < y + h && dx * dx + dy * dy <= r * r;
  });
}

void MenuArt::circle(float cx, float cy, float r, const Vec4& color) {
  fill(color, [=](float px, float py) { return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r; });
}

void MenuArt::ring(float cx, float cy, float outer, float inner, const Vec4& color) {
  fill(color, [=](float px, float py) {
    float d = (px - cx) * (px - cx) + (py - cy) * (py - cy);
    return d <= outer * outer && d >= inner * inner;
  });
}

void MenuArt::polygon(const std::vector<Vec2>& pts, const Vec4& color) {
  // Capturing pts by reference is enough because fill finishes before this call returns.
  fill(color, [&pts](float px, float py) {
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const Vec2 &a = pts[i], &b = pts[j];
      // Even-odd rule: each edge crossed to the right of the sample flips `in`. The first test
      // also skips horizontal edges, which keeps b.y - a.y from being zero. On the pistol's grip,
      // the edge between (80, 60) and (72, 110) is at x = 76 for py = 85, so samples left of 76
      // flip.
      if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
  });
}

void MenuArt::save(const std::filesystem::path& file) const {
  // The PNG writer does not create folders, so they must exist before it opens the file.
  std::filesystem::create_directories(file.parent_path());
  if (!stbi_write_png(file.string().c_str(), width_, height_, 4, rgba_.data(), width_ * 4))
    throw std::runtime_error("cannot write " + file.string());
}

// ---- the pictures ----

MenuArt MenuArt::star() {
  MenuArt a(64, 64);
  std::vector<Vec2> outer, inner;
  for (int i = 0; i < 10; ++i) {
    float r = (i % 2 == 0) ? 30.f : 12.5f;
    // Ten corners 36 degrees apart, starting at -90 degrees, which is straight up with y downward:
    // the first tip is at (32, 3). Even corners are tips, odd ones notches.
    float ang = static_cast<float>(M_PI) * (-0.5f + static_cast<float>(i) / 5.f);
    outer.push_back({32 + r * std::cos(ang), 33 + r * std::sin(ang)});
    float ri = (i % 2 == 0) ? 24.f : 9.5f;
    inner.push_back({32 + ri * std::cos(ang), 33 + ri * std::sin(ang)});
  }
  a.polygon(outer, {0.55f, 0.35f, 0.02f, 1.f});
  // Drawn second and smaller, so the brown star stays visible as a rim.
  a.polygon(inner, {1.f, 0.80f, 0.15f, 1.f});
  return a;
}

MenuArt MenuArt::lock() {
  MenuArt a(96, 96);
  a.ring(48, 38, 26, 17, {0.75f, 0.78f, 0.82f, 1.f});
  // The body hides the ring from y = 40 down, leaving only the arch as a shackle; the keyhole must
  // come after it.
  a.roundRect(16, 40, 64, 48, 8, {0.95f, 0.70f, 0.15f, 1.f});
  a.circle(48, 58, 7, kOutline);
  a.rect(45, 60, 6, 16, kOutline);
  return a;
}

MenuArt MenuArt::coin() {
  MenuArt a(64, 64);
  a.circle(32, 32, 30, {0.70f, 0.48f, 0.05f, 1.f});
  a.circle(32, 32, 25, {1.f, 0.82f, 0.20f, 1.f});
  a.rect(28, 16, 8, 32, {0.80f, 0.55f, 0.08f, 1.f});
  return a;
}

MenuArt MenuArt::gun(int kind, const Vec4& color) {
  MenuArt a(256, 128);
  // Shade for grips and stocks, taken from the given colour but always opaque, whatever color.w
  // is.
  const Vec4 dark{color.x * 0.55f, color.y * 0.55f, color.z * 0.55f, 1.f};
  const Vec4 metal{0.22f, 0.23f, 0.26f, 1.f};
  switch (kind) {
    case 0:  // pistol
      a.roundRect(60, 38, 130, 26, 4, color);
      a.rect(190, 44, 18, 12, metal);
      a.polygon({{80, 60}, {115, 60}, {105, 110}, {72, 110}}, dark);
      a.ring(122, 66, 12, 7, metal);
      break;
    case 1:  // shotgun
      a.rect(70, 46, 176, 12, metal);
      a.roundRect(120, 58, 70, 12, 4, color);
      a.polygon({{10, 50}, {80, 44}, {90, 66}, {20, 86}}, dark);
      break;
    case 2:  // smg
      a.roundRect(60, 40, 120, 30, 5, color);
      a.rect(180, 48, 50, 10, metal);
      a.rect(110, 70, 18, 46, metal);
      a.polygon({{66, 68}, {92, 68}, {86, 104}, {62, 104}}, dark);
      a.rect(20, 44, 42, 8, dark);
      break;
    case 3:  // rifle
      a.roundRect(56, 40, 130, 28, 5, color);
      a.rect(186, 48, 62, 9, metal);
      a.polygon({{120, 68}, {140, 68}, {150, 112}, {128, 112}}, metal);
      a.polygon({{76, 66}, {98, 66}, {92, 104}, {70, 104}}, dark);
      a.polygon({{4, 46}, {58, 42}, {58, 68}, {10, 82}}, dark);
      break;
    case 4:  // sniper
      a.rect(70, 50, 180, 9, metal);
      a.roundRect(50, 46, 110, 22, 5, color);
      a.roundRect(86, 26, 70, 14, 7, metal);
      a.polygon({{2, 50}, {52, 46}, {52, 68}, {8, 84}}, dark);
      a.polygon({{88, 66}, {106, 66}, {100, 100}, {82, 100}}, dark);
      break;
    default:  // lmg
      a.roundRect(50, 36, 140, 36, 6, color);
      a.rect(190, 46, 60, 12, metal);
      a.roundRect(100, 72, 48, 36, 6, metal);
      a.polygon({{4, 42}, {52, 40}, {52, 70}, {8, 82}}, dark);
      a.rect(212, 58, 4, 34, metal);
      break;
  }
  return a;
}

MenuArt MenuArt::vehicle(int kind, const Vec4& color) {
  MenuArt a(256, 128);
  const Vec4 glass{0.55f, 0.75f, 0.90f, 1.f};
  const Vec4 tyre{0.08f, 0.08f, 0.09f, 1.f};
  const Vec4 hub{0.70f, 0.72f, 0.75f, 1.f};
  // Called last in each case, so the wheels lie over the body: the car's body ends at y = 88 while
  // its wheels span 72..112.
  auto wheel = [&](float x, float y, float r) {
    a.circle(x, y, r, tyre);
    a.circle(x, y, r * 0.45f, hub);
  };
  switch (kind) {
    case 0:  // scooter
      a.polygon({{70, 84}, {170, 84}, {190, 60}, {176, 56}, {160, 74}, {90, 74}}, color);
      a.rect(176, 28, 8, 34, tyre);
      a.roundRect(96, 62, 50, 12, 5, tyre);
      wheel(80, 96, 20);
      wheel(184, 96, 20);
      break;
    case 2:  // van
      a.roundRect(20, 24, 190, 76, 10, color);
      a.polygon({{210, 46}, {240, 62}, {240, 100}, {210, 100}}, color);
      a.polygon({{212, 52}, {234, 64}, {234, 76}, {212, 76}}, glass);
      wheel(66, 100, 20);
      wheel(196, 100, 20);
      break;
    case 3:  // bike
      a.polygon({{70, 88}, {120, 60}, {170, 60}, {190, 88}, {160, 80}, {110, 80}}, color);
      a.polygon({{110, 56}, {160, 48}, {170, 60}, {120, 62}}, color);
      a.rect(180, 34, 8, 40, tyre);
      wheel(70, 94, 24);
      wheel(190, 94, 24);
      break;
    // Kind 1 has no case of its own and lands here, as does any unknown number.
    default:  // car
      a.polygon({{16, 88}, {16, 64}, {70, 56}, {100, 32}, {170, 32}, {200, 56}, {240, 62}, {242, 88}}, color);
      a.polygon({{106, 38}, {140, 38}, {140, 56}, {84, 56}}, glass);
      a.polygon({{146, 38}, {166, 38}, {190, 56}, {146, 56}}, glass);
      wheel(62, 92, 20);
      wheel(196, 92, 20);
      break;
  }
  return a;
}

}  // namespace menuart
