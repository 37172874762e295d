/*
 * Small helpers the menu screens share for the coin balance, outside links and number texts.
 */
#include "game/menus/MenuSupport.h"

#include <charconv>

#include "engine/math/Math.h"
#include "game/flow/ProgressKeys.h"

namespace game::menus {

// Returns the balance as stored, so callers can show it without another read. Near the integer
// maximum it stops there instead of wrapping.
int32_t addCoins(engine::Store& store, int32_t amount) {
  const int32_t sum = engine::math::saturatingAdd(store.getInt(krv::flow::kCoins), amount);
  store.setInt(krv::flow::kCoins, sum);
  return sum;
}

bool openSettingsLink(engine::Engine& engine, const char* key) {
  const engine::Json& links = engine.settings("links");
  auto it = links.find(key);
  if (it == links.end() || !it->is_string() || it->get<std::string>().empty()) {
    engine.log().error(std::string("settings links: ") + key + " is missing or not a text");
    return false;
  }
  return engine.device().openLink(it->get<std::string>(), engine.log());
}

// Gives the fewest digits that read back as the same float: 4 becomes "4", 2.5 becomes "2.5".
std::string shortestDecimal(float value) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

}  // namespace game::menus
