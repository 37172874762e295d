#pragma once
// The mission briefing of the gameplay scene: picks the level's text from two lists (one for
// the police modes 1 and 3, one for the gangster modes 2 and 4) and types it out a character
// at a time with a typing sound. It stops game time when it is created; its waits count game
// time, so the typing starts once something sets time running (the GameManager's start, or
// TimeSchale1). sounoff silences it, which also finishes the text at once.
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/ui/Text.h"

namespace game {

class AutoType : public engine::Component {
  KRV_COMPONENT(AutoType)
 public:
  float letterPause = 0.1f;             ///< seconds of game time after each typed character
  float StartTime = 0.1f;               ///< seconds of game time before the first character
  engine::Ref<engine::ui::Text> guiText;
  std::vector<std::string> message1;    ///< briefings of modes 1 and 3, by level 0..9
  std::vector<std::string> message2;    ///< briefings of modes 2 and 4, by level 0..9
  engine::Ref<engine::audio::AudioSource> audioS;  ///< the typing sound
  bool audiooff = true;                 ///< typing with sound; sounoff clears it

  /// Chooses the briefing, empties the text and types it from the start.
  void crossbutton();
  /// No more typing sound: the rest of the text appears at once.
  void sounoff();
  void TimeSchale1();

  const std::string& currentMessage() const { return message; }

 protected:
  void awake() override;

 private:
  void chooseMessage();
  engine::Routine TypeText();

  std::string message;  // the briefing being typed
};

}  // namespace game
