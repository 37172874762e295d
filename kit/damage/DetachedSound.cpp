/*
 * Builds a single-sound object in `play`, then polls its source in `update` and destroys the
 * object once nothing is playing.
 */
#include "kit/damage/DetachedSound.h"

namespace kit {

KRV_REGISTER(DetachedSound, engine::Component)

void DetachedSound::reflect(engine::TypeBuilder<DetachedSound>&) {}

DetachedSound* DetachedSound::play(engine::Engine& engine, std::shared_ptr<engine::AudioClip> clip,
                                   const engine::Vec3& position, const std::string& name) {
  engine::GameObject* go = engine.createDetached(name);
  go->transform().setPosition(position);
  auto* source = go->addComponent<engine::audio::AudioSource>();
  source->clip = std::move(clip);
  source->spatialBlend = 1.f;
  source->playOnAwake = true;
  auto* self = go->addComponent<DetachedSound>();
  // Comes last, so the position, clip and playOnAwake are set before the object goes live.
  engine.goLive(*go);
  return self;
}

void DetachedSound::update() {
  auto* source = getComponent<engine::audio::AudioSource>();
  // A missing source counts as finished, so the object is not left behind.
  if (!source || !source->isPlaying()) engine().destroy(&gameObject());
}

}  // namespace kit
