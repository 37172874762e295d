/*
 * Counts allocations while the animation system runs 240 passes over two objects, one driven by a
 * state machine and one by a ui clip. The controller is parsed from inline JSON and its curves
 * write to a probe component and to the object's transform. Two ordinary frames come first, then
 * the loop calls the system directly, so the rest of an engine frame stays out of the count.
 */
#include <gtest/gtest.h>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/ui/Animation.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineFixture.h"

namespace {
class SteadyProbe : public engine::Component {
  KRV_COMPONENT(SteadyProbe)
 public:
  engine::Vec3 angles{0.f};
  float weight = 0;
  int step = 0;
  bool flag = false;
};
}  // namespace

KRV_REGISTER(SteadyProbe, engine::Component)
void SteadyProbe::reflect(engine::TypeBuilder<SteadyProbe>& t) {
  // The curves in the controller JSON find these fields by name, so the strings here and there
  // have to match.
  t.field("angles", &SteadyProbe::angles)
      .field("weight", &SteadyProbe::weight)
      .field("step", &SteadyProbe::step)
      .field("flag", &SteadyProbe::flag);
}

class SteadyFrameTest : public krv::test::EngineFixture {};

// Transitions, triggers and clips writing every kind of field, once everything is bound.
TEST_F(SteadyFrameTest, AnimationFramesAllocateNothing) {
  // State B has no condition on its way back to A, only an exit time, so one Fire is enough to
  // exercise both transitions.
  auto controller = std::make_shared<engine::AnimatorController>(engine::AnimatorController::parse(engine::Json::parse(R"({
    "parameters": [{"name": "Mode", "type": "int"}, {"name": "Fire", "type": "trigger"}],
    "layers": [{"states": [
        {"name": "A", "loop": true, "clip": {"curves": [
          {"type": "SteadyProbe", "field": "angles", "axis": "y", "keys": [[0, 0], [1, 9]]},
          {"type": "SteadyProbe", "field": "weight", "keys": [[0, 0], [1, 1]]},
          {"type": "SteadyProbe", "field": "step", "interpolation": "step", "keys": [[0, 0], [0.5, 3]]},
          {"type": "SteadyProbe", "field": "flag", "keys": [[0, 0], [0.5, 1]]},
          {"type": "Transform", "field": "localPosition", "axis": "x", "keys": [[0, 0], [1, 2]]},
          {"type": "Transform", "field": "localScale", "keys": [[0, [1, 1, 1]], [1, [2, 1, 2]]]},
          {"type": "Transform", "field": "localRotation", "keys": [[0, [0, 0, 0, 1]], [1, [0, 0.7071, 0, 0.7071]]]}]}},
        {"name": "B", "length": 0.1}],
      "transitions": [{"from": "A", "to": "B", "conditions": [{"param": "Fire"}]},
                      {"from": "B", "to": "A", "exitTime": 1}]}]})"), "test", nullptr));
  auto* go = eng().createObject("Npc");
  go->addComponent<SteadyProbe>();
  auto* a = go->addComponent<engine::Animator>();
  a->setController(controller);
  auto* panel = eng().createObject("Panel");
  panel->addComponent<engine::ui::RectTransform>();
  auto* ui = panel->addComponent<engine::ui::Animation>();
  ui->clip = "pulse";  // content/anim/clips/pulse.json
  // Has to come before the counter is created, or first-use work such as loading the pulse clip
  // would be counted.
  frames(2);
  auto& system = eng().service<engine::AnimationSystem>();
  krv::test::AllocationCounter counter;
  for (int i = 0; i < 240; ++i) {
    // Fires on passes 0, 20, 40 and so on, twelve in all. No transition reads Mode; it changes
    // each pass just to exercise the setter.
    if (i % 20 == 0) a->setTrigger("Fire");
    a->setInteger("Mode", i % 3);
    system.run(eng(), engine::Phase::Systems);
  }
  EXPECT_EQ(counter.count(), 0);
  // Without this, a clip that never loaded would also give a count of zero and pass.
  EXPECT_NE(panel->transform().localScale().x, 1.f) << "the ui clip did play";
}
