#include "kit/view/MouseLook.h"

#include "kit/player/InputRecord.h"

namespace kit {

KRV_REGISTER(MouseLook, engine::Component)

void MouseLook::reflect(engine::TypeBuilder<MouseLook>& t) {
  t.field("sensitivity", &MouseLook::sensitivity)
      .field("minimumY", &MouseLook::minimumY)
      .field("maximumY", &MouseLook::maximumY)
      .field("recoilRecoverySpeed", &MouseLook::recoilRecoverySpeed)
      .field("input", &MouseLook::input)
      .field("rotationX", &MouseLook::rotationX)
      .field("rotationY", &MouseLook::rotationY)
      .field("recoilX", &MouseLook::recoilX)
      .field("recoilY", &MouseLook::recoilY)
      .field("horizontalDelta", &MouseLook::horizontalDelta)
      .field("xQuaternion", &MouseLook::xQuaternion)
      .field("yQuaternion", &MouseLook::yQuaternion)
      .field("originalRotation", &MouseLook::originalRotation)
      .field("thirdPerson", &MouseLook::thirdPerson)
      .field("idleRotation", &MouseLook::idleRotation)
      .field("movedTime", &MouseLook::movedTime);
}

void MouseLook::kick(float, float) {}
engine::Quat MouseLook::viewRotation() const { return originalRotation; }
void MouseLook::start() {}
void MouseLook::update() {}

}  // namespace kit
