#pragma once
// Places a copy of an environment object at the world origin, unrotated, when it starts.
#include "engine/core/Engine.h"

namespace game {

class envinst : public engine::Component {
  KRV_COMPONENT(envinst)
 public:
  engine::Ref<engine::GameObject> envtemplate;  ///< the object to copy

 protected:
  void start() override;
};

}  // namespace game
