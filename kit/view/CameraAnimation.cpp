#include "kit/view/CameraAnimation.h"

#include "kit/player/PlayerWalker.h"

namespace kit {

KRV_REGISTER(CameraAnimation, engine::Component)

void CameraAnimation::reflect(engine::TypeBuilder<CameraAnimation>& t) {
  t.field("walker", &CameraAnimation::walker)
      .field("landDip", &CameraAnimation::landDip)
      .field("landRecover", &CameraAnimation::landRecover)
      .field("settleSpeed", &CameraAnimation::settleSpeed)
      .field("positionOffset", &CameraAnimation::positionOffset)
      .field("angleOffset", &CameraAnimation::angleOffset);
}

void CameraAnimation::start() {}
void CameraAnimation::update() {}

}  // namespace kit
