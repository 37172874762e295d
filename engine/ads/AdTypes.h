#pragma once
// Values the ad mediation SDK and its simulated network pass around: formats,
// screen positions of ad views, events and their payloads.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Reflection.h"

namespace engine::ads {

enum class AdFormat { Banner, MRec, Interstitial, Rewarded, AppOpen };
inline constexpr int kAdFormatCount = 5;

/// "banner", "mrec", "interstitial", "rewarded", "appopen" (the simulation's words).
std::string_view formatName(AdFormat format);
std::optional<AdFormat> parseFormat(std::string_view name);
/// Formats that take the whole screen while shown (one at a time).
constexpr bool isFullscreen(AdFormat f) { return f == AdFormat::Interstitial || f == AdFormat::Rewarded || f == AdFormat::AppOpen; }

/// Where a banner sits on the screen. Scene data may name it ("TopCenter") or give its number.
enum class BannerPosition { TopLeft, TopCenter, TopRight, Centered, CenterLeft, CenterRight, BottomLeft, BottomCenter, BottomRight };
/// Where a medium rectangle sits on the screen; same places, same numbers as BannerPosition.
enum class AdViewPosition { TopLeft, TopCenter, TopRight, Centered, CenterLeft, CenterRight, BottomLeft, BottomCenter, BottomRight };

inline constexpr std::array<std::string_view, 9> kPositionNames = {
    "TopLeft", "TopCenter", "TopRight", "Centered", "CenterLeft", "CenterRight", "BottomLeft", "BottomCenter", "BottomRight"};

enum class AdEventKind { Loaded, LoadFailed, Displayed, Clicked, RevenuePaid, Hidden, DisplayFailed, ReceivedReward };
std::string_view eventName(AdEventKind kind);

enum class AdErrorCode {
  None,
  NoFill,          ///< the network had no ad for this request
  NoConnection,    ///< the device was offline when asked or when the answer was due
  InvalidAdUnit,   ///< empty ad unit id
  NotInitialized,  ///< asked before initialize()
  AlreadyShowing,  ///< another full-screen ad is on screen
  DisplayFailed,   ///< the ad could not be presented
};

struct AdError {
  AdErrorCode code = AdErrorCode::None;
  std::string_view message;  ///< fixed text, never an ad unit id
};

struct AdReward {
  std::string label;
  int amount = 0;
};

/// One SDK event. Fields beyond format, kind and ad unit are filled for the kinds that carry them.
struct AdEvent {
  AdFormat format = AdFormat::Interstitial;
  AdEventKind kind = AdEventKind::Loaded;
  std::string adUnitId;
  AdError error;      ///< LoadFailed, DisplayFailed
  AdReward reward;    ///< ReceivedReward
  double revenue = 0; ///< RevenuePaid, US dollars for this impression
};

using AdHandler = std::function<void(const AdEvent&)>;

namespace detail {
template <class P>
struct PositionCodec {
  static constexpr ValueKind kind = ValueKind::Int;
  static Json get(const P& v) { return static_cast<int>(v); }
  static void set(P& v, const Json& j, FieldContext&) {
    if (j.is_number_integer()) {
      auto n = j.get<long long>();
      if (n < 0 || n >= static_cast<long long>(kPositionNames.size()))
        throw FieldError("a screen position 0.." + std::to_string(kPositionNames.size() - 1) + ", got " + j.dump());
      v = static_cast<P>(n);
      return;
    }
    if (j.is_string()) {
      const auto s = j.get<std::string>();
      for (size_t i = 0; i < kPositionNames.size(); ++i)
        if (kPositionNames[i] == s) {
          v = static_cast<P>(i);
          return;
        }
    }
    throw FieldError("a screen position (TopLeft, TopCenter, TopRight, Centered, CenterLeft, CenterRight, "
                     "BottomLeft, BottomCenter, BottomRight), got " + j.dump());
  }
};
}  // namespace detail

}  // namespace engine::ads

namespace engine {
// Positions come from scene data: an out-of-range number must be refused, not cast.
template <>
struct FieldCodec<ads::BannerPosition> : ads::detail::PositionCodec<ads::BannerPosition> {};
template <>
struct FieldCodec<ads::AdViewPosition> : ads::detail::PositionCodec<ads::AdViewPosition> {};
}  // namespace engine
