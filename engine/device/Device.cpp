/*
 * Picks the quality level and hands links to the system. openLink() filters a link through
 * linkAllowed(), records it in opened_, then passes it to the virtual launch() and returns whether
 * that worked. Refusals and failed launches are logged.
 */
#include "engine/device/Device.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/QualitySettings.h"

namespace engine {

std::vector<std::string> Device::qualityLevels() const {
  std::vector<std::string> names;
  for (int i = 0; i < QualitySettings::kLevelCount; ++i) names.emplace_back(QualitySettings::level(i).name);
  return names;
}

void Device::setQualityLevel(int level) {
  int n = static_cast<int>(qualityLevels().size());
  // Clamped to the list this device reports: with six levels, 9 becomes 5 and -2 becomes 0.
  quality_ = std::clamp(level, 0, n - 1);
}

bool Device::linkAllowed(std::string_view url) {
  static const char* const kSchemes[] = {"http://", "https://", "market://", "itms-apps://"};
  std::string lower(url);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  bool scheme = false;
  // Matched on the lower-cased copy, so case does not matter; a bare scheme with nothing after it
  // is refused.
  for (const char* s : kSchemes)
    if (lower.rfind(s, 0) == 0 && lower.size() > std::char_traits<char>::length(s)) scheme = true;
  if (!scheme) return false;
  // A link is one argument to the opener: no control characters or spaces that could split it.
  for (unsigned char c : url)
    if (c < 0x21 || c == 0x7f) return false;
  return true;
}

bool Device::openLink(std::string_view url, Log& log) {
  if (!linkAllowed(url)) {
    log.write("link refused: " + std::string(url));
    return false;
  }
  // Recorded before the launch, so openedLinks() also holds links that failed to open.
  opened_.emplace_back(url);
  log.write("open link: " + std::string(url));
  if (launch(std::string(url))) return true;
  log.error("link could not be opened: " + std::string(url));
  return false;
}

}  // namespace engine
