#pragma once
// A struck part of a character (head, arm, ...) on a child object of its CharacterDamage.
#include <memory>

#include "engine/assets/AudioClip.h"
#include "engine/core/Component.h"

namespace kit {

class CharacterDamage;

class BodyPart : public engine::Component {
  KRV_COMPONENT(BodyPart)
 public:
  /// Played when a killing shot here counts as a head-shot; empty: this part gives none.
  std::shared_ptr<engine::AudioClip> headShotSound;
  bool headShotCounted = false;  ///< this part already counted its one head-shot

  /// The character this part belongs to: the nearest CharacterDamage on it or above it.
  CharacterDamage* character() const;

  /// A hit here from no one in particular; a part without a character logs and does nothing.
  void Hit(int amount);
  /// A hit here from the object tagged "Player".
  void PlayerShot(int amount);

  /// Marks the head-shot as counted and plays its sound.
  void countHeadShot();
};

}  // namespace kit
