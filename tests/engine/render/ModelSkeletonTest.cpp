// A skinned model's skeleton as objects: the bones are made (or found) under the renderer's
// object, and moving them moves the model as the renderer poses it.
#include <gtest/gtest.h>

#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelSkeleton.h"
#include "tests/support/EngineFixture.h"

using engine::Vec3;

namespace {

// Root > Arm (1 m up), the arm skinned to joint 1; one clip turning the arm 90 degrees about z.
std::shared_ptr<engine::Model> armModel() {
  auto m = std::make_shared<engine::Model>();
  engine::ModelNode root, arm;
  root.name = "Root";
  arm.name = "Arm";
  arm.parent = 0;
  arm.translation = Vec3(0.f, 1.f, 0.f);
  arm.rest = glm::translate(engine::Mat4(1.f), arm.translation);
  m->nodes = {root, arm};
  m->skin.joints = {0, 1};
  m->skin.inverseBind = {engine::Mat4(1.f), glm::inverse(arm.rest)};
  engine::ModelChannel turn;
  turn.node = 1;
  turn.times = {0.f};
  const engine::Quat q = engine::math::angleAxis(90.f, Vec3(0.f, 0.f, 1.f));
  turn.values = {engine::Vec4(q.x, q.y, q.z, q.w)};
  m->clips = {{"turn", 0.f, {turn}}};
  return m;
}

engine::ModelVertex hand() {
  engine::ModelVertex v;
  v.position = Vec3(0.f, 2.f, 0.f);
  v.joints = {1, 0, 0, 0};
  v.weights = engine::Vec4(1.f, 0.f, 0.f, 0.f);
  return v;
}

class ModelSkeletonTest : public krv::test::EngineFixture {
 protected:
  engine::MeshRenderer* body(engine::GameObject* go) {
    auto* r = go->addComponent<engine::MeshRenderer>();
    r->model = armModel();
    go->addComponent<engine::ModelSkeleton>();
    return r;
  }
};

TEST_F(ModelSkeletonTest, BonesAreObjectsAndMovingOneMovesTheModel) {
  engine::GameObject* go = eng().createObject("Figure");
  engine::MeshRenderer* r = body(go);
  engine::Transform* arm = go->transform().find("Root/Arm");
  ASSERT_NE(arm, nullptr);
  EXPECT_EQ(arm, go->getComponent<engine::ModelSkeleton>()->bone("Arm"));
  EXPECT_EQ(arm->localPosition(), Vec3(0.f, 1.f, 0.f));
  ASSERT_TRUE(r->pose);
  EXPECT_TRUE(engine::math::approximately(r->pose->skin(hand()), Vec3(0.f, 2.f, 0.f)));

  arm->setLocalRotation(engine::math::angleAxis(90.f, Vec3(0.f, 0.f, 1.f)));
  frames(1);
  EXPECT_TRUE(engine::math::approximately(r->pose->skin(hand()), Vec3(-1.f, 1.f, 0.f)));
}

TEST_F(ModelSkeletonTest, BonesAlreadyThereAreTakenAndAPoseCanBeAppliedToThem) {
  engine::GameObject* go = eng().createObject("Figure");
  engine::GameObject* root = eng().createObject("Root", &go->transform());
  engine::GameObject* arm = eng().createObject("Arm", &root->transform());
  arm->transform().setLocalPosition({0.f, 1.5f, 0.f});  // a scene's own placing stays
  engine::MeshRenderer* r = body(go);
  EXPECT_EQ(go->transform().find("Root/Arm"), &arm->transform());
  EXPECT_EQ(root->transform().children().size(), 1u);
  EXPECT_TRUE(engine::math::approximately(r->pose->skin(hand()), Vec3(0.f, 2.5f, 0.f)));

  engine::ModelPose pose(r->model);
  pose.play(r->model->clips[0], 0.f);
  go->getComponent<engine::ModelSkeleton>()->apply(pose);
  EXPECT_TRUE(engine::math::approximately(engine::math::eulerAngles(arm->transform().localRotation()), Vec3(0.f, 0.f, 90.f), 1e-3f));
}

}  // namespace
