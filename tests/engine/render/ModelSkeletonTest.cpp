// A skinned model's skeleton as objects: the bones are made (or found) under the renderer's
// object, and moving them moves the model as the renderer poses it.
#include <gtest/gtest.h>

#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelSkeleton.h"
#include "tests/engine/render/ArmModel.h"
#include "tests/support/EngineFixture.h"

using engine::Vec3;

namespace {

using krv::test::armModel;

// A vertex bound wholly to joint 1, the arm. The arm rests at y = 1, so the vertex sits 1 m above
// its joint and shows both the arm's place and its turn.
engine::ModelVertex hand() {
  engine::ModelVertex v;
  v.position = Vec3(0.f, 2.f, 0.f);
  v.joints = {1, 0, 0, 0};
  v.weights = engine::Vec4(1.f, 0.f, 0.f, 0.f);
  return v;
}

class ModelSkeletonTest : public krv::test::EngineFixture {
 protected:
  // The model is set before the skeleton is added: the tests look up bones right after this call,
  // without running a frame, and the bones come from the model.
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
  // The pose picks up the moved bone during a frame. The vertex is 1 m along the arm's +y, which
  // now points to -x, so it goes from (0, 2, 0) to (0, 1, 0) + (-1, 0, 0).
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
  // Still one child: the existing Arm was adopted, not doubled. Its height of 1.5 plus the 1 m to
  // the vertex gives the 2.5 below.
  EXPECT_EQ(root->transform().children().size(), 1u);
  EXPECT_TRUE(engine::math::approximately(r->pose->skin(hand()), Vec3(0.f, 2.5f, 0.f)));

  engine::ModelPose pose(r->model);
  pose.play(r->model->clips[static_cast<size_t>(r->model->findClip("turn"))], 1.f);
  go->getComponent<engine::ModelSkeleton>()->apply(pose);
  EXPECT_TRUE(engine::math::approximately(engine::math::eulerAngles(arm->transform().localRotation()), Vec3(0.f, 0.f, 90.f), 1e-3f));
  // Applying a pose overwrites the scene's own placing. The clip holds the arm at (1, 1, 0) in
  // both keys, so the comparison can be exact.
  EXPECT_EQ(arm->transform().localPosition(), Vec3(1.f, 1.f, 0.f));
}

}  // namespace
