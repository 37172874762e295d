/*
 * Plays a tap sound through an AudioSource that awake settles once and play reaches through a Ref,
 * so play stays silent until awake has run.
 */
#include "engine/ui/ClickSound.h"

#include "engine/core/Engine.h"

namespace engine::ui {

KRV_REGISTER(ClickSound, engine::Component)

void ClickSound::reflect(TypeBuilder<ClickSound>& t) { t.field("clip", &ClickSound::clip).field("volume", &ClickSound::volume); }

void ClickSound::awake() {
  audio::AudioSource* s = gameObject().getComponent<audio::AudioSource>();
  // An AudioSource already on the object is used with its own settings; playOnAwake and the mix
  // group are set just on one added here.
  if (!s) {
    s = gameObject().addComponent<audio::AudioSource>();
    s->playOnAwake = false;
    s->group = audio::AudioGroup::Interface;
  }
  source_ = s;
}

void ClickSound::play() {
  if (!clip || !isActiveAndEnabled()) return;
  if (audio::AudioSource* s = source_.get(); s && s->isActiveAndEnabled()) s->playOneShot(clip, volume);
}

ClickSound* ClickSound::above(GameObject& object) {
  for (Transform* t = &object.transform(); t; t = t->parent())
    if (ClickSound* c = t->gameObject().getComponent<ClickSound>()) return c;
  return nullptr;
}

}  // namespace engine::ui
