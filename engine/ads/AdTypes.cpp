/*
 * Turns ad formats and event kinds into fixed words, and format words back into formats.
 */
#include "engine/ads/AdTypes.h"

namespace engine::ads {

namespace {
// The order must follow AdFormat, whose number is the index. AdNetwork also builds its settings
// keys from these words, so changing one changes the key it reads.
constexpr std::array<std::string_view, kAdFormatCount> kFormatNames = {"banner", "mrec", "interstitial", "rewarded",
                                                                       "appopen"};
}  // namespace

std::string_view formatName(AdFormat format) { return kFormatNames[static_cast<size_t>(format)]; }

// The match is exact and case-sensitive; an unknown word gives nullopt.
std::optional<AdFormat> parseFormat(std::string_view name) {
  for (size_t i = 0; i < kFormatNames.size(); ++i)
    if (kFormatNames[i] == name) return static_cast<AdFormat>(i);
  return std::nullopt;
}

std::string_view eventName(AdEventKind kind) {
  switch (kind) {
    case AdEventKind::Loaded: return "loaded";
    case AdEventKind::LoadFailed: return "load failed";
    case AdEventKind::Displayed: return "displayed";
    case AdEventKind::Clicked: return "clicked";
    case AdEventKind::RevenuePaid: return "revenue paid";
    case AdEventKind::Hidden: return "hidden";
    case AdEventKind::DisplayFailed: return "display failed";
    case AdEventKind::ReceivedReward: return "received reward";
  }
  // Reached only by a number outside the enum.
  return "?";
}

}  // namespace engine::ads
