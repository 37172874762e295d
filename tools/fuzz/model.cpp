// glTF models (.glb): the input is a model under content/, loaded through the asset cache as a
// MeshRenderer's `model` field loads it, then used as the game uses an accepted one: every clip
// posed at its start, middle and past its end and two blended, every skinned vertex put where
// the pose takes it, each clip read as the curves an Animator plays ("x.glb#clip") and applied
// to the bones a ModelSkeleton makes, and a few frames with the model on an object.
#include "engine/anim/AnimationAssets.h"
#include "engine/anim/ClipBinding.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Model.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelPose.h"
#include "engine/render/ModelSkeleton.h"
#include "tools/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string kPath = "fuzz/model.glb";
  fuzz::put(kPath, data, size);
  auto engine = fuzz::newEngine();
  std::shared_ptr<engine::Model> model;
  try {
    model = engine->service<engine::Assets>().load<engine::Model>(kPath);
  } catch (const engine::AssetError&) {
    return 0;
  }
  engine::ModelPose pose(model);
  for (const engine::ModelClip& clip : model->clips)
    for (float t : {0.f, clip.length * 0.5f, clip.length + 1.f}) pose.play(clip, t);
  if (model->clips.size() >= 2) {
    pose.beginBlend();
    pose.blend(model->clips[0], model->clips[0].length * 0.3f, 0.6f);
    pose.blend(model->clips[1], model->clips[1].length * 0.7f, 0.3f);
    pose.endBlend();
  }
  for (const engine::ModelPart& part : model->parts)
    if (part.skinned)
      for (const engine::ModelVertex& v : model->meshes[static_cast<size_t>(part.mesh)].vertices) pose.skin(v);

  engine::GameObject* go = engine->createObject("Fuzz Model");
  go->addComponent<engine::MeshRenderer>()->model = model;
  go->addComponent<engine::ModelSkeleton>();
  fuzz::stepFrames(*engine, 1);
  for (const engine::ModelClip& clip : model->clips) {
    try {
      auto curves = engine->service<engine::AnimationAssets>().loadClip(kPath + "#" + clip.name);
      engine::ClipBinding binding;
      binding.bind(curves, *go, engine->log());
      binding.apply(0.f);
      binding.apply(curves->length * 0.5f, 0.5f);
    } catch (const engine::AnimError&) {
      // A clip the animation system cannot use is logged there and not played.
    }
  }
  fuzz::stepFrames(*engine, 2);
  return 0;
}
