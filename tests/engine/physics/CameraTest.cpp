/*
 * Checks the camera's geometry and the choice of the main camera. Rays through viewport points are
 * compared with directions worked out by hand, and points on such rays are projected back to see
 * that both ways agree. The matrices are tested on their own for handedness and depth range, then
 * with senseless lens values that must still give finite numbers. Each test places its cameras
 * through one helper and changes their public fields afterwards, so the results have to follow the
 * fields as they are at the time of the call.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "tests/support/EngineFixture.h"

using engine::Camera;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

namespace {

class CameraTest : public krv::test::EngineFixture {
 protected:
  // Each call adds a new object with a camera and leaves earlier ones in the scene. The component
  // belongs to that object, so the pointer is good only until the object is destroyed.
  Camera* camera(Vec3 euler, Vec3 pos = {0, 0, 0}, const std::string& tag = "MainCamera") {
    auto* go = eng().createObject("Cam");
    go->setTag(tag);
    go->transform().setPosition(pos);
    go->transform().setEulerAngles(euler);
    return go->addComponent<Camera>();
  }
};

// The tolerance holds for each axis by itself; the text names the case when a check in a loop
// fails.
void expectNear(const Vec3& a, const Vec3& b, float eps, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

// Sine and cosine of 30 degrees, the parts of a unit vector pitched by that angle.
const float kS30 = 0.5f, kC30 = std::sqrt(3.f) / 2.f;

}  // namespace

TEST_F(CameraTest, ViewCentreRayRunsAlongTheCamerasForward) {
  struct Case {
    Vec3 euler;
    Vec3 direction;
    const char* what;
  };
  // Yaw turns +z towards +x, and a positive pitch looks down. The last case fixes the order: pitch
  // gives (0, -0.5, 0.87), then a yaw of 90 carries the z part over to x. The other order would
  // give another direction.
  for (Case c : {Case{{0, 0, 0}, {0, 0, 1}, "unturned"}, Case{{0, 90, 0}, {1, 0, 0}, "yaw 90"},
                 Case{{0, -90, 0}, {-1, 0, 0}, "yaw -90"}, Case{{30, 0, 0}, {0, -kS30, kC30}, "pitch 30 looks down"},
                 Case{{-30, 0, 0}, {0, kS30, kC30}, "pitch -30 looks up"},
                 Case{{30, 90, 0}, {kC30, -kS30, 0}, "pitch 30 after yaw 90"}}) {
    // The position is away from the origin so that a direction with the position mixed in would
    // show.
    Camera* cam = camera(c.euler, {1, 2, 3});
    engine::Ray r = cam->viewportPointToRay({0.5f, 0.5f});
    expectNear(r.direction, c.direction, 1e-4f, c.what);
    // The ray starts on the near plane, straight ahead of the camera.
    expectNear(r.origin, Vec3(1, 2, 3) + c.direction * cam->nearClipPlane, 1e-4f, c.what);
    // The next pass adds another camera; this one stays in the scene but inactive.
    cam->gameObject().setActive(false);
  }
}

TEST_F(CameraTest, ViewportEdgesSpanTheFieldOfView) {
  Camera* cam = camera({0, 0, 0});
  cam->fieldOfView = 60;
  cam->aspect = 2;
  // The field of view is vertical, so its half, 30 degrees, gives the top edge at 0.577 for a
  // depth of 1. The aspect of 2 widens the side edges to 1.155.
  const float t = std::tan(30.f * engine::math::kDeg2Rad);
  struct Case {
    Vec2 viewport;
    Vec3 local;  // unnormalised camera-space direction
  };
  // Viewport y runs upwards: 1 is the top edge, and (0, 0) is the lower left corner.
  for (Case c : {Case{{0.5f, 1.f}, {0, t, 1}}, Case{{0.5f, 0.f}, {0, -t, 1}}, Case{{1.f, 0.5f}, {2 * t, 0, 1}},
                 Case{{0.f, 0.f}, {-2 * t, -t, 1}}}) {
    expectNear(cam->viewportPointToRay(c.viewport).direction, glm::normalize(c.local), 1e-4f,
               std::to_string(c.viewport.x) + "," + std::to_string(c.viewport.y));
  }
}

TEST_F(CameraTest, WorldToViewportInvertsViewportRays) {
  Camera* cam = camera({20, 130, 0}, {4, 5, -6});
  cam->fieldOfView = 50;
  cam->aspect = 1.5f;
  for (Vec2 v : {Vec2(0.5f, 0.5f), Vec2(0.1f, 0.9f), Vec2(0.75f, 0.2f)}) {
    engine::Ray r = cam->viewportPointToRay(v);
    // Any point on the ray must project to the viewport point that the ray came from, whatever its
    // distance.
    Vec3 world = r.point(12.f);
    Vec3 back = cam->worldToViewportPoint(world);
    EXPECT_NEAR(back.x, v.x, 1e-4f);
    EXPECT_NEAR(back.y, v.y, 1e-4f);
    EXPECT_GT(back.z, 0.f);  // in front
    // Screen coordinates are the viewport ones times the size, with y still upwards: (0.1, 0.9)
    // becomes (192, 972).
    Vec3 screen = cam->worldToScreenPoint(world, {1920, 1080});
    EXPECT_NEAR(screen.x, v.x * 1920, 0.05f);
    EXPECT_NEAR(screen.y, v.y * 1080, 0.05f);
    // The z of the projected point carries the depth, without which the way back to the world
    // would be ambiguous.
    expectNear(cam->viewportToWorldPoint(back), world, 1e-3f, "viewport to world");
  }
  // Behind the camera the depth is negative.
  EXPECT_LT(cam->worldToViewportPoint(cam->transform().position() - cam->transform().forward()).z, 0.f);
}

TEST_F(CameraTest, MatricesAreLeftHandedLookingDownPlusZ) {
  Camera* cam = camera({0, 90, 0}, {10, 0, 0});
  cam->nearClipPlane = 0.5f;
  cam->farClipPlane = 100.f;
  // Straight ahead (+x in the world) at the near and far planes maps to depth -1 and +1.
  for (auto [dist, depth] : {std::pair{0.5f, -1.f}, std::pair{100.f, 1.f}}) {
    // The camera stands at x = 10 and looks along +x, so the planes are at x = 10.5 and x = 110.
    // The depth is compared after the division by w, which must be positive for points in front.
    Vec4 clip = cam->projectionMatrix() * cam->viewMatrix() * Vec4(10.f + dist, 0, 0, 1);
    EXPECT_GT(clip.w, 0.f);
    EXPECT_NEAR(clip.z / clip.w, depth, 1e-4f);
    EXPECT_NEAR(clip.x / clip.w, 0.f, 1e-5f);
  }
  // The world's +z is to the camera's left after a right turn: negative x on screen.
  Vec4 clip = cam->projectionMatrix() * cam->viewMatrix() * Vec4(20, 0, 1, 1);
  EXPECT_LT(clip.x / clip.w, 0.f);
}

TEST_F(CameraTest, NonsenseFieldsGiveFiniteResults) {
  Camera* cam = camera({0, 0, 0});
  // Each field is bad in its own way: not a number, zero, negative, and a far plane behind the
  // near one.
  cam->fieldOfView = std::nanf("");
  cam->aspect = 0;
  cam->nearClipPlane = -1;
  cam->farClipPlane = -5;
  engine::Ray r = cam->viewportPointToRay({0.5f, 0.5f});
  expectNear(r.direction, {0, 0, 1}, 1e-5f, "direction");
  engine::Mat4 p = cam->projectionMatrix();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(p[i][j]));
  // A point at the eye has no depth to divide by, so a plain perspective division would give
  // infinity or NaN.
  Vec3 v = cam->worldToViewportPoint({0, 0, 0});  // on the camera itself
  EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
}

TEST_F(CameraTest, MainIsTheEnabledCameraOnAnActiveObjectTaggedMainCamera) {
  EXPECT_EQ(Camera::main(eng()), nullptr);
  Camera* other = camera({0, 0, 0}, {}, "Untagged");
  EXPECT_EQ(Camera::main(eng()), nullptr);
  Camera* first = camera({0, 0, 0});
  Camera* second = camera({0, 0, 0});
  // Both cameras qualify here, and the one made first wins.
  EXPECT_EQ(Camera::main(eng()), first);
  first->setEnabled(false);
  EXPECT_EQ(Camera::main(eng()), second);
  second->gameObject().setActive(false);
  EXPECT_EQ(Camera::main(eng()), nullptr);
  // The second camera's object is still inactive, so this shows that enabling the first is enough
  // to bring it back.
  first->setEnabled(true);
  EXPECT_EQ(Camera::main(eng()), first);
  eng().destroy(&first->gameObject());
  // The result is checked after a frame has run, by which time the destroyed object must be gone.
  // The pointer to its camera must not be used from here on.
  frames(1);
  EXPECT_EQ(Camera::main(eng()), nullptr);
  (void)other;
}
