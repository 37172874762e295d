// A character's animation controller playing the clips of its model on the bones of its
// skeleton: the pose the bones take is the model's own clip at the state's time, and a change
// of state with a duration cross-fades the two clips.
#include <gtest/gtest.h>

#include "engine/anim/AnimationAssets.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelSkeleton.h"
#include "tests/support/EngineFixture.h"

using engine::Json;

namespace {

constexpr const char* kPolice = "models/characters/police.glb";

class ModelAnimationTest : public krv::test::EngineFixture {
 protected:
  // The officer with its skeleton and a controller: "stand" and "run", run on Go == 1 faded in
  // over 0.2 s.
  engine::Animator& figure(double fade) {
    go = eng().createObject("Officer");
    auto* r = go->addComponent<engine::MeshRenderer>();
    r->model = eng().service<engine::Assets>().load<engine::Model>(kPolice);
    model = r->model;
    go->addComponent<engine::ModelSkeleton>();
    auto* a = go->addComponent<engine::Animator>();
    Json j = Json::parse(R"({"parameters": [{"name": "Go", "type": "int"}],
      "layers": [{"default": "stand", "states": [
        {"name": "stand", "clip": "models/characters/police.glb#stand", "loop": true},
        {"name": "run", "clip": "models/characters/police.glb#run", "loop": true}],
      "transitions": [{"from": "stand", "to": "run", "conditions": [{"param": "Go", "op": "equals", "value": 1}]}]}]})");
    j["layers"][0]["transitions"][0]["duration"] = fade;
    auto& clips = eng().service<engine::AnimationAssets>();
    a->setController(std::make_shared<engine::AnimatorController>(engine::AnimatorController::parse(
        j, "test", [&](const std::string& p) { return clips.loadClip(p); })));
    return *a;
  }
  const engine::ModelClip& clip(const char* name) { return model->clips[static_cast<size_t>(model->findClip(name))]; }
  // Every joint's bone where `expected` has it.
  void expectBones(const engine::ModelPose& expected, const char* when) {
    const auto* skeleton = go->getComponent<engine::ModelSkeleton>();
    for (int joint : model->skin.joints) {
      const engine::Transform* bone = skeleton->bone(joint);
      ASSERT_NE(bone, nullptr);
      const std::string& name = model->nodes[static_cast<size_t>(joint)].name;
      EXPECT_TRUE(engine::math::approximately(bone->localPosition(), expected.translation(joint), 1e-4f)) << when << ' ' << name;
      // q and -q are one rotation
      EXPECT_NEAR(std::abs(glm::dot(bone->localRotation(), expected.rotation(joint))), 1.f, 1e-4f) << when << ' ' << name;
    }
  }
  engine::GameObject* go = nullptr;
  std::shared_ptr<engine::Model> model;
};

TEST_F(ModelAnimationTest, TheStatesClipPosesTheBonesAsTheModelsOwnClip) {
  engine::Animator& a = figure(0);
  a.tick(0.3);
  engine::ModelPose expected(model);
  expected.play(clip("stand"), 0.3f);
  expectBones(expected, "stand at 0.3 s");

  // Run moves joints stand leaves at rest: they follow run, and go back to rest with stand.
  a.setInteger("Go", 1);
  a.tick(0.25);
  expected.play(clip("run"), 0.f);
  expectBones(expected, "run as it starts");
  a.setInteger("Go", 0);
  a.play("stand");
  a.tick(0.5);
  expected.play(clip("stand"), 0.5f);
  expectBones(expected, "stand again");
}

TEST_F(ModelAnimationTest, AChangeWithADurationFadesHalfWayAtHalfItsLength) {
  engine::Animator& a = figure(0.2);
  a.tick(0.1);
  a.setInteger("Go", 1);
  a.tick(0.1);  // the change: stand at 0.2 s, run starts
  EXPECT_EQ(a.currentState(), "run");
  a.tick(0.1);  // half way: stand at 0.3 s and run at 0.1 s, half each
  engine::ModelPose expected(model);
  expected.beginBlend();
  expected.blend(clip("stand"), 0.3f, 0.5f);
  expected.blend(clip("run"), 0.1f, 0.5f);
  expected.endBlend();
  expectBones(expected, "half way");

  a.tick(0.1);  // the fade is over: run alone
  expected.play(clip("run"), 0.2f);
  expectBones(expected, "after the fade");
}

TEST_F(ModelAnimationTest, AModelClipThatIsNotThereIsRefusedWithItsName) {
  auto& clips = eng().service<engine::AnimationAssets>();
  struct Case {
    const char* path;
    const char* reason;
  } cases[] = {
      {"models/characters/police.glb#moonwalk", "models/characters/police.glb has no clip moonwalk"},
      {"models/characters/nobody.glb#walk", "models/characters/nobody.glb"},
      {"../police.glb#walk", "../police.glb"},
  };
  for (const Case& c : cases) {
    try {
      clips.loadClip(c.path);
      ADD_FAILURE() << "loaded " << c.path;
    } catch (const engine::AnimError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

}  // namespace
