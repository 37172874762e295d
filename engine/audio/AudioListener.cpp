/*
 * Enlists the component with the Audio service while it is enabled, so that the service can report
 * its position to the backend.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/Audio.h"

namespace engine::audio {

KRV_REGISTER(AudioListener, engine::Component)

void AudioListener::reflect(TypeBuilder<AudioListener>&) {}

void AudioListener::onEnable() { engine().service<Audio>().addListener(*this); }

void AudioListener::onDisable() {
  if (Audio* a = engine().findService<Audio>()) a->removeListener(*this);
}

}  // namespace engine::audio
