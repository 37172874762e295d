// Poses of a model's skeleton from its clips: sampling between keys, blending two clips by
// weight, and the skinning of a vertex by the pose (the reference the GPU's skinning follows).
#include <gtest/gtest.h>

#include "engine/render/ModelPose.h"
#include "tests/engine/render/ArmModel.h"

using engine::ModelPose;
using engine::Quat;
using engine::Vec3;
using engine::Vec4;

namespace {

using krv::test::armModel;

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
