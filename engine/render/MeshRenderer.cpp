/*
 * Keeps enabled renderers in a shared list and resolves the material for each model slot. While
 * `listed_` is set, `slot_` must equal the renderer's index in that list, so onDisable() also
 * corrects the index of the entry it moves.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Engine.h"

namespace engine {

KRV_REGISTER(MeshRenderer, Component)

void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& t) {
  t.field("mesh", &MeshRenderer::mesh)
      .field("material", &MeshRenderer::material)
      .field("model", &MeshRenderer::model)
      .field("materials", &MeshRenderer::materials)
      .field("castShadows", &MeshRenderer::castShadows);
}

const Material* MeshRenderer::modelMaterial(int slot) const {
  if (slot < 0) return nullptr;
  const auto i = static_cast<size_t>(slot);
  // An unset override falls through to the model's own material; a slot that neither list fills
  // gives null.
  if (i < materials.size() && materials[i]) return materials[i].get();
  return model && i < model->materials.size() ? model->materials[i].get() : nullptr;
}

void MeshRenderer::onEnable() {
  if (listed_) return;
  auto& list = engine().sharedValues<Shared>().enabled;
  slot_ = list.size();
  list.push_back(this);
  listed_ = true;
}

void MeshRenderer::onDisable() {
  if (!listed_) return;
  // Swap-remove keeps a scene's worth of deaths and deactivations linear.
  auto& list = engine().sharedValues<Shared>().enabled;
  if (slot_ < list.size() && list[slot_] == this) {
    list[slot_] = list.back();
    // When this renderer is itself the last entry, both writes change nothing and the pop removes
    // it.
    list[slot_]->slot_ = slot_;
    list.pop_back();
  }
  listed_ = false;
}

}  // namespace engine
