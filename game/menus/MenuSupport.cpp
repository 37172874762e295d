#include "game/menus/MenuSupport.h"

#include <charconv>
#include <limits>

#include "engine/ui/Animation.h"
#include "game/flow/ProgressKeys.h"

namespace game::menus {

void setActive(engine::Component& owner, const engine::Ref<engine::GameObject>& object, bool on, const char* field) {
  if (engine::GameObject* go = object.get()) {
    go->setActive(on);
    return;
  }
  owner.log(owner.type().name + ": " + field + " is not set");
}

engine::GameObject* entry(engine::Component& owner, const std::vector<engine::Ref<engine::GameObject>>& list,
                          int index, const char* field) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) {
    owner.log(owner.type().name + ": " + field + " has no entry " + std::to_string(index));
    return nullptr;
  }
  engine::GameObject* go = list[static_cast<size_t>(index)].get();
  if (!go) owner.log(owner.type().name + ": " + field + " entry " + std::to_string(index) + " is not set");
  return go;
}

void setText(engine::Component& owner, const engine::Ref<engine::ui::Text>& text, std::string value, const char* field) {
  if (engine::ui::Text* t = text.get()) t->setText(std::move(value));
  else owner.log(owner.type().name + ": " + field + " is not set");
}

void setInteractable(engine::Component& owner, engine::ui::Button* button, bool on, const char* field) {
  if (button) button->interactable = on;
  else owner.log(owner.type().name + ": " + field + " has no button");
}

void setInteractable(engine::Component& owner, engine::GameObject* object, bool on, const char* field) {
  if (!object) return;  // the caller's lookup has already said what is missing
  setInteractable(owner, object->getComponent<engine::ui::Button>(), on, field);
}

void enableAnimation(engine::Component& owner, engine::GameObject* object, bool on, const char* field) {
  if (!object) return;
  if (auto* anim = object->getComponent<engine::ui::Animation>()) anim->setEnabled(on);
  else owner.log(owner.type().name + ": " + field + " " + object->name() + " has no Animation");
}

int32_t addCoins(engine::Store& store, int32_t amount) {
  int64_t sum = static_cast<int64_t>(store.getInt(krv::flow::kCoins)) + amount;
  if (sum > std::numeric_limits<int32_t>::max()) sum = std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) sum = std::numeric_limits<int32_t>::min();
  store.setInt(krv::flow::kCoins, static_cast<int32_t>(sum));
  return static_cast<int32_t>(sum);
}

bool adsAvailable(const engine::Ref<AdsManagerApplovin>& mediation, engine::Engine& engine) {
  return mediation && engine.device().online();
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

std::string shortestDecimal(float value) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

}  // namespace game::menus
