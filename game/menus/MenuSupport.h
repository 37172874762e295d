#pragma once
// Small pieces every menu screen shares: tolerant activation of scene references,
// coin arithmetic that cannot overflow the stored 32-bit balance, the ad
// pre-check and the outside links.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ads/AdsManagerApplovin.h"

namespace game::menus {

/// Activates or deactivates `object`; a reference the scene left empty is logged, not followed.
void setActive(engine::Component& owner, const engine::Ref<engine::GameObject>& object, bool on, const char* field);
/// Entry `index` of `list`, or null with a log line naming the field when the list is too short
/// or the entry is empty.
engine::GameObject* entry(engine::Component& owner, const std::vector<engine::Ref<engine::GameObject>>& list,
                          int index, const char* field);

/// Writes `value` into `text`; an unset text is logged.
void setText(engine::Component& owner, const engine::Ref<engine::ui::Text>& text, std::string value, const char* field);
/// Makes the Button on `object` (or `button` itself) interactable or not; a missing one is logged.
void setInteractable(engine::Component& owner, engine::GameObject* object, bool on, const char* field);
void setInteractable(engine::Component& owner, engine::ui::Button* button, bool on, const char* field);
/// Switches the Animation on `object` on or off; a missing one is logged.
void enableAnimation(engine::Component& owner, engine::GameObject* object, bool on, const char* field);

/// "Coins" raised by `amount`; stops at the largest storable balance instead of wrapping negative.
int32_t addCoins(engine::Store& store, int32_t amount);

/// The manager was found and the device reports some network connection: an ad may be asked for.
bool adsAvailable(const engine::Ref<AdsManagerApplovin>& mediation, engine::Engine& engine);

/// Opens the address stored under `key` in content/settings/links.json; a missing address is logged.
bool openSettingsLink(engine::Engine& engine, const char* key);

/// Link setting names shared by the menus and the consent screen.
inline constexpr const char* kDeveloperPageLink = "developerPage";
inline constexpr const char* kStorePageLink = "storePage";
inline constexpr const char* kPrivacyPolicyLink = "privacyPolicy";

/// Shortest decimal text that reads back as `value` (4.0 -> "4", 2.5 -> "2.5").
std::string shortestDecimal(float value);

}  // namespace game::menus
