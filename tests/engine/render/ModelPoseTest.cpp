// Poses of a model's skeleton from its clips: sampling between keys, blending two clips by
// weight, and the skinning of a vertex by the pose (the reference the GPU's skinning follows).
#include <gtest/gtest.h>

#include "engine/render/ModelPose.h"

using engine::ChannelPath;
using engine::ModelChannel;
using engine::ModelClip;
using engine::ModelPose;
using engine::Quat;
using engine::Vec3;
using engine::Vec4;

namespace {

Vec4 asVec4(const Quat& q) { return {q.x, q.y, q.z, q.w}; }

// Root > Arm (1 m up), skinned; clips "up" (arm at rest, raised 0.5 m) and "turn" (arm turned
// 90 degrees about z, moved 1 m along x), each over one second.
std::shared_ptr<engine::Model> armModel() {
  auto m = std::make_shared<engine::Model>();
  engine::ModelNode root, arm;
  arm.parent = 0;
  arm.translation = Vec3(0.f, 1.f, 0.f);
  arm.rest = glm::translate(engine::Mat4(1.f), arm.translation);
  m->nodes = {root, arm};
  m->skin.joints = {0, 1};
  m->skin.inverseBind = {engine::Mat4(1.f), glm::inverse(arm.rest)};
  auto channel = [](ChannelPath path, Vec4 a, Vec4 b) {
    ModelChannel c;
    c.node = 1;
    c.path = path;
    c.times = {0.f, 1.f};
    c.values = {a, b};
    return c;
  };
  const Vec4 none = asVec4(engine::math::identity()), quarter = asVec4(engine::math::angleAxis(90.f, Vec3(0.f, 0.f, 1.f)));
  ModelClip up{"up", 1.f, {channel(ChannelPath::Translation, Vec4(0.f, 1.f, 0.f, 0.f), Vec4(0.f, 1.5f, 0.f, 0.f))}};
  ModelClip turn{"turn", 1.f,
                 {channel(ChannelPath::Rotation, none, quarter),
                  channel(ChannelPath::Translation, Vec4(1.f, 1.f, 0.f, 0.f), Vec4(1.f, 1.f, 0.f, 0.f))}};
  m->clips = {up, turn};
  return m;
}

float degreesAboutZ(const Quat& q) { return engine::math::eulerAngles(q).z; }

TEST(ModelPose, AClipIsSampledBetweenItsKeysAndHeldOutsideThem) {
  auto m = armModel();
  ModelPose pose(m);
  const struct {
    float seconds;
    float raised;  // arm's y
    float turned;  // degrees about z
  } cases[] = {{-1.f, 1.f, 0.f}, {0.f, 1.f, 0.f}, {0.5f, 1.25f, 45.f}, {1.f, 1.5f, 90.f}, {3.f, 1.5f, 90.f}};
  for (const auto& c : cases) {
    pose.play(m->clips[0], c.seconds);
    EXPECT_NEAR(pose.translation(1).y, c.raised, 1e-5f) << c.seconds;
    pose.play(m->clips[1], c.seconds);
    EXPECT_NEAR(degreesAboutZ(pose.rotation(1)), c.turned, 1e-3f) << c.seconds;
  }
}

TEST(ModelPose, ABlendAtOneHalfLiesHalfWayBetweenTheTwoClips) {
  auto m = armModel();
  ModelPose pose(m);
  // At the end of both clips: "up" holds the arm raised and unturned, "turn" turned and moved.
  pose.beginBlend();
  pose.blend(m->clips[0], 1.f, 0.5f);
  pose.blend(m->clips[1], 1.f, 0.5f);
  pose.endBlend();
  EXPECT_NEAR(degreesAboutZ(pose.rotation(1)), 45.f, 1e-3f);
  // "up" moves no rotation, so half the turn is mixed with the rest rotation.
  EXPECT_NEAR(pose.translation(1).x, 0.5f, 1e-5f);
  EXPECT_NEAR(pose.translation(1).y, 1.25f, 1e-5f);
  // The node no clip moves keeps its rest values.
  EXPECT_EQ(pose.translation(0), Vec3(0.f));
}

TEST(ModelPose, SkinningFollowsTheJointsFromTheBindPose) {
  auto m = armModel();
  ModelPose pose(m);
  engine::ModelVertex hand;
  hand.position = Vec3(0.f, 2.f, 0.f);  // 1 m up the arm in the bind pose
  hand.joints = {1, 0, 0, 0};
  hand.weights = Vec4(1.f, 0.f, 0.f, 0.f);
  EXPECT_TRUE(engine::math::approximately(pose.skin(hand), Vec3(0.f, 2.f, 0.f)));  // rest = bind
  pose.play(m->clips[1], 1.f);  // arm at (1, 1, 0), turned 90 degrees about z: its +y points to -x
  EXPECT_TRUE(engine::math::approximately(pose.skin(hand), Vec3(0.f, 1.f, 0.f))) << pose.skin(hand).x;
  // Shared half and half with the root, which stays put: half way between both places.
  hand.joints = {1, 0, 0, 0};
  hand.weights = Vec4(0.5f, 0.5f, 0.f, 0.f);
  EXPECT_TRUE(engine::math::approximately(pose.skin(hand), Vec3(0.f, 1.5f, 0.f)));
}

}  // namespace
