/*
 * Converts between world, viewport and screen points and builds the matrices for drawing, all from
 * the object's position and rotation. The conversions and the projection read the lens fields
 * through the safe...() getters, so bad scene values are replaced in one place. Enabled cameras
 * sit in a list shared per engine run, which main() searches in the order they were enabled.
 */
#include "engine/camera/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"

namespace engine {

KRV_REGISTER(Camera, Component)

void Camera::reflect(TypeBuilder<Camera>& t) {
  t.field("fieldOfView", &Camera::fieldOfView)
      .field("nearClipPlane", &Camera::nearClipPlane)
      .field("farClipPlane", &Camera::farClipPlane)
      .field("aspect", &Camera::aspect)
      .field("depth", &Camera::depth);
}

Camera* Camera::main(Engine& engine) {
  for (Camera* c : engine.sharedValues<Shared>().enabled)
    if (c->gameObject().activeInHierarchy() && c->gameObject().compareTag("MainCamera")) return c;
  return nullptr;
}

void Camera::onEnable() {
  auto& list = engine().sharedValues<Shared>().enabled;
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Camera::onDisable() {
  auto& list = engine().sharedValues<Shared>().enabled;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

float Camera::safeFov() const {
  return std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 0.01f, 179.f) : 60.f;
}
float Camera::safeAspect() const { return std::isfinite(aspect) && aspect > 0.f ? aspect : 16.f / 9.f; }
float Camera::safeNear() const { return std::isfinite(nearClipPlane) && nearClipPlane > 0.f ? nearClipPlane : 0.01f; }
float Camera::safeFar() const {
  float n = safeNear();
  // The far plane has to lie beyond the near one, or the projection divides by zero or flips: near
  // 0.3 with far 0.1 gives 1000.3.
  return std::isfinite(farClipPlane) && farClipPlane > n ? farClipPlane : n + 1000.f;
}

Ray Camera::viewportPointToRay(const Vec2& v) const {
  float t = std::tan(safeFov() * 0.5f * math::kDeg2Rad);
  // A point on the plane one metre ahead, where t is half the view height. With 90 degrees and
  // aspect 2, viewport (1, 0.5) gives (2, 0, 1).
  Vec3 local((v.x * 2.f - 1.f) * t * safeAspect(), (v.y * 2.f - 1.f) * t, 1.f);
  Quat rot = transform().rotation();
  Ray r;
  // local has z = 1, so scaling it by the near distance puts the origin on the near plane. This
  // needs the vector before it is normalized.
  r.origin = transform().position() + rot * (local * safeNear());
  r.direction = math::normalized(rot * local);
  return r;
}

Ray Camera::screenPointToRay(const Vec2& px, const Vec2& size) const {
  // A screen size of zero, as before a window has one, falls back to the centre instead of
  // dividing by 0.
  return viewportPointToRay(Vec2(size.x > 0 ? px.x / size.x : 0.5f, size.y > 0 ? px.y / size.y : 0.5f));
}

Vec3 Camera::worldToViewportPoint(const Vec3& world) const {
  Vec3 p = glm::inverse(transform().rotation()) * (world - transform().position());
  float t = std::tan(safeFov() * 0.5f * math::kDeg2Rad);
  // A point on the camera plane has no projection; nudge it so the result stays finite.
  float z = std::fabs(p.z) < 1e-6f ? (p.z < 0.f ? -1e-6f : 1e-6f) : p.z;
  // Returns the true distance, not the nudged one. It is negative behind the camera, where x and y
  // come out mirrored, so callers should check z first.
  return {p.x / (z * t * safeAspect()) * 0.5f + 0.5f, p.y / (z * t) * 0.5f + 0.5f, p.z};
}

Vec3 Camera::worldToScreenPoint(const Vec3& world, const Vec2& size) const {
  Vec3 v = worldToViewportPoint(world);
  return {v.x * size.x, v.y * size.y, v.z};
}

Vec3 Camera::viewportToWorldPoint(const Vec3& v) const {
  float t = std::tan(safeFov() * 0.5f * math::kDeg2Rad);
  // Undoes worldToViewportPoint: the view widens in proportion to distance, so x and y scale with
  // v.z. At v.z = 0 every viewport point gives the camera's position.
  Vec3 local((v.x * 2.f - 1.f) * t * safeAspect() * v.z, (v.y * 2.f - 1.f) * t * v.z, v.z);
  return transform().position() + transform().rotation() * local;
}

Mat4 Camera::projectionMatrix() const {
  return glm::perspectiveLH_NO(safeFov() * math::kDeg2Rad, safeAspect(), safeNear(), safeFar());
}

Mat4 Camera::viewMatrix() const {
  Mat4 world = glm::translate(Mat4(1.f), transform().position()) * glm::mat4_cast(transform().rotation());
  return glm::inverse(world);
}

}  // namespace engine
