#include "game/level/AutoType.h"

#include <algorithm>

#include "game/flow/FlowSupport.h"
#include "game/flow/LevelChoice.h"

namespace game {

KRV_REGISTER(AutoType, engine::Component)

void AutoType::reflect(engine::TypeBuilder<AutoType>& t) {
  t.field("letterPause", &AutoType::letterPause)
      .field("StartTime", &AutoType::StartTime)
      .field("guiText", &AutoType::guiText)
      .field("message1", &AutoType::message1)
      .field("message2", &AutoType::message2)
      .field("audioS", &AutoType::audioS)
      .field("audiooff", &AutoType::audiooff)
      .op("crossbutton", &AutoType::crossbutton)
      .op("sounoff", &AutoType::sounoff)
      .op("TimeSchale1", &AutoType::TimeSchale1);
}

namespace {

// Bytes of the UTF-8 character starting with `lead`, so a typed character is never half a letter.
size_t characterLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

void AutoType::awake() {
  engine().setTimeScale(0);
  crossbutton();
}

void AutoType::chooseMessage() {
  // A stored mode outside 1..4 plays mode 1, and so briefs it (game::LevelChoice).
  const LevelChoice choice = LevelChoice::read(engine().store());
  // Police modes (1 Squad, 3 Investigation) read the first list, gangster modes the second.
  const bool police = choice.mode == 1 || choice.mode == 3;
  const std::vector<std::string>& list = police ? message1 : message2;
  const size_t at = static_cast<size_t>(choice.level);
  if (at >= list.size()) {
    log("error: AutoType: " + std::string(police ? "message1" : "message2") + " has no entry " +
        std::to_string(choice.level) + " (it holds " + std::to_string(list.size()) + ")");
    return;
  }
  message = list[at];
}

void AutoType::crossbutton() {
  chooseMessage();
  if (guiText) guiText->text.clear();
  else flow::missing(*this, "guiText");
  // Typing again starts over: two typists on one text would interleave their letters.
  stopRoutines("TypeText");
  startRoutine(TypeText(), "TypeText");
}

void AutoType::sounoff() {
  audiooff = false;
  if (audioS) audioS->stop();
}

void AutoType::TimeSchale1() { engine().setTimeScale(1); }

engine::Routine AutoType::TypeText() {
  co_await engine::wait::seconds(StartTime);
  const std::string text = message;  // a later choice does not change a briefing under way
  if (guiText) guiText->text.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t n = std::min(characterLength(static_cast<unsigned char>(text[at])), text.size() - at);
    if (guiText) guiText->text.append(text, at, n);
    at += n;
    if (!audiooff) continue;
    if (audioS) audioS->play();
    co_await engine::wait::nextFrame();
    co_await engine::wait::seconds(letterPause);
  }
}

}  // namespace game
