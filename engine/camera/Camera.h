#pragma once
// A perspective camera looking along its object's +z. Viewport points run 0..1 from the
// bottom left; screen points are pixels from the bottom left; both carry the distance in
// front of the camera (metres along its forward) as z.
#include <vector>

#include "engine/camera/Ray.h"
#include "engine/core/Component.h"

namespace engine {

class Engine;

class Camera : public Component {
  KRV_COMPONENT(Camera)
 public:
  /// Kept per engine run (Engine::sharedValues).
  struct Shared {
    std::vector<Camera*> enabled;  ///< in the order they became active
  };
  float fieldOfView = 60.f;     ///< vertical, degrees
  float nearClipPlane = 0.3f;   ///< metres
  float farClipPlane = 1000.f;  ///< metres
  float aspect = 16.f / 9.f;    ///< width / height; the host sets it from the window
  float depth = 0.f;            ///< drawing order: lower depth draws first

  /// The enabled Camera on the first active object tagged "MainCamera"; null if none.
  static Camera* main(Engine& engine);

  /// A ray from the near plane through a viewport point; (0.5, 0.5) runs along forward.
  Ray viewportPointToRay(const Vec2& viewport) const;
  Ray screenPointToRay(const Vec2& pixels, const Vec2& screenSize) const;
  Vec3 worldToViewportPoint(const Vec3& world) const;
  Vec3 worldToScreenPoint(const Vec3& world, const Vec2& screenSize) const;
  /// The world point at a viewport point and a distance (z, metres) in front of the camera.
  Vec3 viewportToWorldPoint(const Vec3& viewport) const;

  /// Left-handed perspective (+z into the screen), clip depth -1..1, for the renderer.
  Mat4 projectionMatrix() const;
  /// World to camera space (rotation and position only; scale is ignored).
  Mat4 viewMatrix() const;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  // Sound values even when fields hold nonsense: the renderer and aim rays never see NaN.
  float safeFov() const;
  float safeAspect() const;
  float safeNear() const;
  float safeFar() const;
};

}  // namespace engine
