#pragma once
// Small pieces the menu screens share: coin arithmetic that cannot overflow the stored
// 32-bit balance, the outside links, and the countdown's number format. Scene references
// go through game/flow/FlowSupport.h, ad requests through game/ads/AdRequests.h.
#include <cstdint>
#include <string>

#include "engine/core/Engine.h"

namespace game::menus {

/// "Coins" raised by `amount`; stops at the largest storable balance instead of wrapping negative.
int32_t addCoins(engine::Store& store, int32_t amount);

/// Opens the address stored under `key` in content/settings/links.json; a missing address is logged.
bool openSettingsLink(engine::Engine& engine, const char* key);

/// Link setting names shared by the menus and the consent screen.
inline constexpr const char* kDeveloperPageLink = "developerPage";
inline constexpr const char* kStorePageLink = "storePage";
inline constexpr const char* kPrivacyPolicyLink = "privacyPolicy";

/// Shortest decimal text that reads back as `value` (4.0 -> "4", 2.5 -> "2.5").
std::string shortestDecimal(float value);

}  // namespace game::menus
