#include "engine/ads/AdScreen.h"

#include <algorithm>
#include <cmath>

namespace engine::ads {

namespace {
constexpr float kReferenceHeight = 720.f;  // canvas units: one dp is one unit at this height

float dpOf(Vec2 screen) { return screen.y / kReferenceHeight; }

bool usable(Vec2 s) { return s.x > 0.f && s.y > 0.f && std::isfinite(s.x) && std::isfinite(s.y); }
}  // namespace

ui::Rect AdScreen::closeArea(Vec2 screen) {
  const float dp = dpOf(screen);
  const float side = 72.f * dp;  // a finger-sized target around the 48 dp disc
  return {screen.x - 40.f * dp - 0.5f * side, screen.y - 40.f * dp - 0.5f * side, side, side};
}

ui::Rect AdScreen::viewArea(const AdNetwork::AdView& view, Vec2 screen) {
  const float dp = dpOf(screen);
  const bool banner = view.format == AdFormat::Banner;
  float w = (banner ? (view.widthDp > 0.f && std::isfinite(view.widthDp) ? view.widthDp : 320.f) : 300.f) * dp;
  float h = (banner ? 50.f : 250.f) * dp;
  w = std::min(w, screen.x);
  h = std::min(h, screen.y);
  // Same numbers for BannerPosition and AdViewPosition; an unknown one sits where each format usually does.
  int pos = view.position;
  if (pos < 0 || pos > 8) pos = banner ? 7 : 3;
  static constexpr int kColumn[9] = {0, 1, 2, 1, 0, 2, 0, 1, 2};  // left, centre, right
  static constexpr int kRow[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};     // top, middle, bottom
  const float x = kColumn[pos] == 0 ? 0.f : kColumn[pos] == 1 ? 0.5f * (screen.x - w) : screen.x - w;
  const float y = kRow[pos] == 0 ? screen.y - h : kRow[pos] == 1 ? 0.5f * (screen.y - h) : 0.f;
  return {std::round(x), std::round(y), std::round(w), std::round(h)};
}

int AdScreen::secondsLeft(const Engine& engine, const AdNetwork::ShowingAd& ad) {
  const double left = ad.duration - (engine.time().real - ad.since);
  if (!std::isfinite(left) || left <= kTimeEpsilon) return 0;
  return static_cast<int>(std::min(std::ceil(left - kTimeEpsilon), 1e6));
}

bool AdScreen::covered(const Engine& engine) {
  const auto* net = engine.findService<AdNetwork>();
  return net && net->showing();
}

bool AdScreen::press(Engine& engine, Vec2 pixels, Vec2 screen) {
  auto* net = engine.findService<AdNetwork>();
  const auto* ad = net ? net->showing() : nullptr;
  if (!ad) return false;
  // An unusable screen has no close control to hit, but the ad still covers everything.
  if (!usable(screen) || !closeArea(screen).contains(pixels)) return true;
  if (secondsLeft(engine, *ad) > 0) net->close();
  else if (!net->autoClose()) net->complete();
  // Time is up with auto-close on: the network completes it this frame; closing now would take the reward.
  return true;
}

}  // namespace engine::ads
