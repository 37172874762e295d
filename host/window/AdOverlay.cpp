/*
 * Paints the ad network's current state afresh on each call, keeping nothing between calls but
 * scratch storage for text. Visible banner and medium-rectangle views go down first, then the
 * full-screen ad on an opaque backdrop that covers them. Shapes go to the painter as quads in
 * pixels, with y upwards and sizes scaled by dp, while text is laid out and drawn through the font
 * atlas. Text leaves a glyph texture selected on the painter, so each group of shapes selects
 * texture 0 again first.
 */
#include "host/window/AdOverlay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

namespace host::window {

namespace {

using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
using engine::ads::AdFormat;
using engine::ui::Rect;

constexpr float kReferenceHeight = 720.f;  // canvas units: one dp is one unit at this height

// Taken from the height alone: 1080 pixels give 1.5, so a 24 dp radius becomes 36 pixels whatever
// the width.
float dpOf(Vec2 fb) { return fb.y / kReferenceHeight; }

// Bottom-left, top-left, top-right, bottom-right: the same order in which FontAtlas::draw passes a
// glyph's corners.
void corners(const Rect& r, Vec3 out[4]) {
  out[0] = {r.x, r.y, 0.f};
  out[1] = {r.x, r.y + r.height, 0.f};
  out[2] = {r.x + r.width, r.y + r.height, 0.f};
  out[3] = {r.x + r.width, r.y, 0.f};
}

void fill(Painter& p, const Rect& r, Vec4 colour) {
  Vec3 c[4];
  corners(r, c);
  p.texturedQuad(c, {0.f, 0.f}, {1.f, 1.f}, colour);
}

void rounded(Painter& p, const Rect& r, float radius, float border, Vec4 colour) {
  Vec3 c[4];
  corners(r, c);
  p.roundedQuad(c, {r.width, r.height}, radius, border, colour);
}

// A bar from `a` to `b`, `thickness` wide, with round ends.
void bar(Painter& p, Vec2 a, Vec2 b, float thickness, Vec4 colour) {
  const Vec2 d = b - a;
  const float len = std::sqrt(d.x * d.x + d.y * d.y);
  // The negated test also catches a NaN length; a zero length has no direction to divide out.
  if (!(len > 0.f)) return;
  const Vec2 along = d / len, across{-along.y, along.x};
  const float t = 0.5f * thickness;
  // Both ends move out by half the thickness to make room for the caps: (0,0) to (10,0) at
  // thickness 2 becomes a quad from x = -1 to 11, 12 long, with corner radius 1.
  const Vec2 s = a - along * t, e = b + along * t;
  const Vec3 c[4] = {Vec3(s - across * t, 0.f), Vec3(s + across * t, 0.f), Vec3(e + across * t, 0.f),
                     Vec3(e - across * t, 0.f)};
  p.roundedQuad(c, {len + thickness, thickness}, t, 0.f, colour);
}

std::string_view title(AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial: return "Interstitial";
    case AdFormat::Rewarded: return "Rewarded video";
    case AdFormat::AppOpen: return "App open";
    case AdFormat::Banner: return "Banner";
    case AdFormat::MRec: return "Medium rectangle";
  }
  // Reached only by a value outside the listed formats.
  return "Ad";
}

// "<prefix><n><suffix>" into `buffer`, cut to fit.
std::string_view compose(std::array<char, 96>& buffer, std::string_view prefix, int n, std::string_view suffix) {
  size_t used = 0;
  // Copies what still fits and drops the rest, so `used` cannot pass the buffer's 96 characters.
  auto put = [&](std::string_view s) {
    const size_t k = std::min(s.size(), buffer.size() - used);
    std::memcpy(buffer.data() + used, s.data(), k);
    used += k;
  };
  put(prefix);
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  if (ec == std::errc()) put(std::string_view(digits, static_cast<size_t>(end - digits)));
  put(suffix);
  // Points into the caller's buffer, so the next compose into it changes this text; no terminating
  // zero is written.
  return {buffer.data(), used};
}

}  // namespace

void AdOverlay::label(Painter& painter, FontAtlas& font, std::string_view text, const Rect& box, float sizePixels,
                      int alignment, Vec4 colour) {
  // layout_ is scratch that each label overwrites, so it has to be drawn before the next one is
  // laid out.
  font.layout(text, static_cast<int>(std::lround(sizePixels)), box.width, layout_);
  const engine::Mat4 at = glm::translate(engine::Mat4(1.f), Vec3(std::round(box.x), std::round(box.y), 0.f));
  font.draw(painter, layout_, at, {box.width, box.height}, alignment, colour, true);
}

void AdOverlay::draw(engine::Engine& engine, Painter& painter, FontAtlas* font, Vec2 fb) {
  auto* net = engine.findService<engine::ads::AdNetwork>();
  if (!net) return;
  const float dp = dpOf(fb);
  constexpr int kMiddleCenter = 4;

  for (const auto& view : net->views()) {
    if (!view.visible() || (view.format != AdFormat::Banner && view.format != AdFormat::MRec)) continue;
    const Rect r = engine::ads::AdScreen::viewArea(view, fb);
    painter.setTexture(0);
    rounded(painter, r, 4.f * dp, 0.f, {0.94f, 0.94f, 0.96f, 1.f});
    // An outline over the card just filled. It is kept at one pixel or more because dp drops below
    // 1 in framebuffers under 720 pixels high.
    rounded(painter, r, 4.f * dp, std::max(1.f, dp), {0.55f, 0.56f, 0.62f, 1.f});
    const Rect badge{r.x + 6.f * dp, r.y + r.height - 24.f * dp, 30.f * dp, 18.f * dp};
    rounded(painter, badge, 4.f * dp, 0.f, {1.f, 0.76f, 0.1f, 1.f});
    if (font) {
      label(painter, *font, "Ad", badge, 13.f * dp, kMiddleCenter, {0.1f, 0.1f, 0.1f, 1.f});
      label(painter, *font, title(view.format), r, 18.f * dp, kMiddleCenter, {0.2f, 0.22f, 0.3f, 1.f});
    }
  }

  const auto* ad = net->showing();
  if (!ad) return;
  painter.setTexture(0);
  fill(painter, {0.f, 0.f, fb.x, fb.y}, {0.05f, 0.06f, 0.09f, 1.f});
  // Small windows shrink the card, leaving at least 16 dp at each side and 70 dp above and below.
  // At 1280x720 it is 560x300 with its corner at (360, 210).
  const float cw = std::min(560.f * dp, fb.x - 32.f * dp), ch = std::min(300.f * dp, fb.y - 140.f * dp);
  const Rect card{std::round(0.5f * (fb.x - cw)), std::round(0.5f * (fb.y - ch)), std::round(cw), std::round(ch)};
  rounded(painter, card, 24.f * dp, 0.f, {0.15f, 0.17f, 0.23f, 1.f});
  const Rect badge{card.x + 20.f * dp, card.y + card.height - 44.f * dp, 40.f * dp, 24.f * dp};
  rounded(painter, badge, 5.f * dp, 0.f, {1.f, 0.76f, 0.1f, 1.f});

  // The close control: a white disc with a dark cross.
  const Rect hit = engine::ads::AdScreen::closeArea(fb);
  const Vec2 centre = hit.center();
  const float r = 24.f * dp, arm = 9.f * dp;
  rounded(painter, {centre.x - r, centre.y - r, 2.f * r, 2.f * r}, r, 0.f, {1.f, 1.f, 1.f, 0.92f});
  bar(painter, centre + Vec2(-arm, -arm), centre + Vec2(arm, arm), 3.5f * dp, {0.1f, 0.1f, 0.12f, 1.f});
  bar(painter, centre + Vec2(-arm, arm), centre + Vec2(arm, -arm), 3.5f * dp, {0.1f, 0.1f, 0.12f, 1.f});

  if (!font) return;
  const int left = engine::ads::AdScreen::secondsLeft(engine, *ad);
  label(painter, *font, "Ad", badge, 15.f * dp, kMiddleCenter, {0.1f, 0.1f, 0.1f, 1.f});
  const Rect top{card.x, card.y + card.height * 0.5f, card.width, card.height * 0.3f};
  label(painter, *font, title(ad->format), top, 44.f * dp, kMiddleCenter, {1.f, 1.f, 1.f, 1.f});
  const Rect mid{card.x, card.y + card.height * 0.28f, card.width, card.height * 0.2f};
  // The composed view only has to last through this call, since the layout keeps glyph slots and
  // not the text. 1 gives "1 second left", 0 gives "Ad finished".
  label(painter, *font, left > 0 ? compose(line_, "", left, left == 1 ? " second left" : " seconds left") : "Ad finished",
        mid, 26.f * dp, kMiddleCenter, {0.82f, 0.85f, 0.92f, 1.f});
  if (ad->format == AdFormat::Rewarded && left > 0) {
    const Rect low{card.x, card.y + card.height * 0.08f, card.width, card.height * 0.18f};
    label(painter, *font, "Closing now gives no reward", low, 20.f * dp, kMiddleCenter, {1.f, 0.76f, 0.1f, 1.f});
  }
}

}  // namespace host::window
