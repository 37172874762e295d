#pragma once
// Lets a button write a text: put it on the object of the text and bind Write with the words
// (the level list's SHOP and HOME name the gun shop on the loading panel that the level
// buttons share with them).
#include <string>

#include "engine/core/Engine.h"

namespace game {

class TextSwitch : public engine::Component {
  KRV_COMPONENT(TextSwitch)
 public:
  void Write(std::string words);
};

}  // namespace game
