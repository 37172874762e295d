/*
 * Plays animation controllers written as JSON on live objects and checks the state, the normalized
 * time and the fields that clips write. Most tests parse the JSON in memory, hand the controller
 * to an Animator, set parameters and step frames of a sixtieth of a second. A probe component
 * offers a vector, a float and an int as targets, which clips reach by their reflected names. The
 * parse tests need no engine and check the refusal message, while the asset tests write files into
 * a temporary content directory and let an engine load them by path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/anim/AnimationAssets.h"
#include "engine/anim/Animator.h"
#include "tests/support/EngineFixture.h"

using engine::AnimatorController;
using engine::Json;
using engine::Vec3;

namespace {

/// A component with the kinds of field a clip can drive.
class AnimProbe : public engine::Component {
  KRV_COMPONENT(AnimProbe)
 public:
  // The z value differs from 0, so a test can tell a component that no curve touched from one that
  // was reset.
  Vec3 angles{0, 0, 7};  ///< degrees
  float weight = 0;
  int frame = 0;
};

std::shared_ptr<const AnimatorController> controller(const char* text) {
  // With null as the last argument a clip named by its file cannot be loaded, so the controllers
  // passed here carry their clips inline. Bad data throws AnimError and fails the calling test.
  return std::make_shared<AnimatorController>(AnimatorController::parse(Json::parse(text), "test", nullptr));
}

// Idle -> Walk on Mode == 1, -> Run on Mode > 1; back to Idle on Mode < 1; any state -> Shoot on Fire;
// Shoot (0.5 s, not looping) -> Idle at its end.
const char* kLocomotion = R"({
  "parameters": [{"name": "Mode", "type": "int"}, {"name": "Fire", "type": "trigger"},
                 {"name": "Aim", "type": "bool"}, {"name": "Speed", "type": "float", "default": 0.5}],
  "layers": [{"name": "Base", "default": "Idle",
    "states": [{"name": "Idle", "loop": true}, {"name": "Walk", "loop": true}, {"name": "Run", "loop": true},
               {"name": "Shoot", "length": 0.5}],
    "transitions": [
      {"from": "*", "to": "Shoot", "conditions": [{"param": "Fire"}]},
      {"from": "Idle", "to": "Walk", "conditions": [{"param": "Mode", "op": "equals", "value": 1}]},
      {"from": "Idle", "to": "Run", "conditions": [{"param": "Mode", "op": "greater", "value": 1}]},
      {"from": "Walk", "to": "Idle", "conditions": [{"param": "Mode", "op": "less", "value": 1}]},
      {"from": "Run", "to": "Idle", "conditions": [{"param": "Mode", "op": "notEqual", "value": 2}]},
      {"from": "Shoot", "to": "Idle", "exitTime": 1}]}]})";

}  // namespace

KRV_REGISTER(AnimProbe, engine::Component)
void AnimProbe::reflect(engine::TypeBuilder<AnimProbe>& t) {
  // Clips find these fields by the strings given here, so a rename has to be carried into the JSON
  // of the tests.
  t.field("angles", &AnimProbe::angles).field("weight", &AnimProbe::weight).field("frame", &AnimProbe::frame);
}

class AnimatorTest : public krv::test::EngineFixture {
 protected:
  // Creates a new object on each call, so a test can run several animators side by side. Log
  // checks rely on the name, which appears as /Hero.
  engine::Animator& make(const char* json) {
    auto* go = eng().createObject("Hero");
    probe = go->addComponent<AnimProbe>();
    auto* a = go->addComponent<engine::Animator>();
    a->setController(controller(json));
    return *a;
  }
  // Points at the probe of the object made last, which owns it.
  AnimProbe* probe = nullptr;
};

// An animator takes at most one transition per frame. In {2, 3} the first frame enters Run and the
// second leaves it because 3 is not 2; although 3 is also above 1, Run is not entered again until
// a later frame. For the same reason {5} is checked after a single frame: with Mode still at 5,
// the next one would leave Run.
TEST_F(AnimatorTest, IntParameterPicksTheTransitionWhoseConditionHolds) {
  struct Case {
    std::vector<int> modes;  // one value per frame
    const char* state;
  } cases[] = {
      {{0}, "Idle"},        {{1}, "Walk"},        {{2}, "Run"},         {{5}, "Run"},
      {{1, 0}, "Idle"},     {{2, 2}, "Run"},      {{2, 3}, "Idle"},     {{1, 2}, "Walk"},  // Walk leaves only below 1
  };
  for (const Case& c : cases) {
    // A new animator per row, so each sequence starts in Idle with Mode at 0.
    engine::Animator& a = make(kLocomotion);
    // Collects the modes set so far, to name the failing sequence in the message.
    std::string trail;
    for (int m : c.modes) {
      a.setInteger("Mode", m);
      frames(1);
      trail += " " + std::to_string(m);
    }
    EXPECT_EQ(a.currentState(), c.state) << "modes" << trail;
    EXPECT_TRUE(a.isInState(c.state));
  }
}

TEST_F(AnimatorTest, TriggerFiresOnceAndIsConsumed) {
  engine::Animator& a = make(kLocomotion);
  frames(1);
  a.setTrigger("Fire");
  // A trigger reads as true from the moment it is set until a transition uses it.
  EXPECT_TRUE(a.getBool("Fire"));
  frames(1);
  EXPECT_EQ(a.currentState(), "Shoot");
  EXPECT_FALSE(a.getBool("Fire")) << "the transition consumes its trigger";
  // Ten frames are 1/6 s, a third of the 0.5 s state. The frame that entered Shoot does not count
  // towards its time.
  frames(10);
  // Not restarted by an any-state transition into itself: time kept running.
  EXPECT_NEAR(a.normalizedTime(), 10.0 / 60 / 0.5, 1e-4);
  // Makes 40 frames in Shoot, about 0.67 s, so the end at 0.5 s has been passed and the exit time
  // has led back to Idle.
  frames(30);
  EXPECT_EQ(a.currentState(), "Idle") << "exit time at the end of Shoot";
}

TEST_F(AnimatorTest, TriggerWaitsUntilATransitionUsesItOrItIsReset) {
  // Shoot only from Idle: a trigger set while walking stays set until back in Idle.
  engine::Animator& a = make(R"({
    "parameters": [{"name": "Mode", "type": "int"}, {"name": "Fire", "type": "trigger"}],
    "layers": [{"default": "Idle", "states": [{"name": "Idle"}, {"name": "Walk"}, {"name": "Shoot"}],
      "transitions": [
        {"from": "Idle", "to": "Shoot", "conditions": [{"param": "Fire"}]},
        {"from": "Idle", "to": "Walk", "conditions": [{"param": "Mode", "op": "equals", "value": 1}]},
        {"from": "Walk", "to": "Idle", "conditions": [{"param": "Mode", "op": "equals", "value": 0}]}]}]})");
  a.setInteger("Mode", 1);
  frames(1);
  a.setTrigger("Fire");
  // No transition out of Walk asks for Fire, so several frames pass without using it up.
  frames(3);
  EXPECT_EQ(a.currentState(), "Walk");
  EXPECT_TRUE(a.getBool("Fire"));
  a.setInteger("Mode", 0);
  // The way back takes two frames, because each frame takes one transition: Walk to Idle now, and
  // Idle to Shoot, with the waiting trigger, on the next.
  frames(1);
  EXPECT_EQ(a.currentState(), "Idle");
  frames(1);
  EXPECT_EQ(a.currentState(), "Shoot");

  // This layer names no default state and starts in the first one listed.
  engine::Animator& b = make(R"({"parameters": [{"name": "Fire", "type": "trigger"}],
    "layers": [{"states": [{"name": "Idle"}, {"name": "Shoot"}],
      "transitions": [{"from": "Idle", "to": "Shoot", "conditions": [{"param": "Fire"}]}]}]})");
  // Set and reset before a frame runs, so no transition gets to see the trigger.
  b.setTrigger("Fire");
  b.resetTrigger("Fire");
  frames(2);
  EXPECT_EQ(b.currentState(), "Idle");
}

TEST_F(AnimatorTest, NonLoopingStatePassesTheEndAndHolds) {
  // 0.5 s clip driving `weight` from 0 to 1; the state has no way out.
  engine::Animator& a = make(R"({"layers": [{"states": [{"name": "Open", "clip":
      {"curves": [{"type": "AnimProbe", "field": "weight", "keys": [[0, 0], [0.5, 1]]}]}}]}]})");
  // The state gives no length, so it lasts as long as its clip, 0.5 s up to the last key. Fifteen
  // frames are 0.25 s, half of that.
  frames(15);
  EXPECT_NEAR(a.normalizedTime(), 0.5, 1e-4);
  EXPECT_NEAR(probe->weight, 0.5f, 1e-4);
  EXPECT_LT(a.normalizedTime(), 0.99f);
  // Reaches 30 frames, which is 0.5 s. The checks compare with 0.99 and not 1, because summed
  // frame times may land just beside the end.
  frames(15);
  EXPECT_GT(a.normalizedTime(), 0.99f);
  float atEnd = a.normalizedTime();
  // Brings the total to 1.5 s, three times the length of the clip. The time goes on while the
  // written value stays at the last key.
  frames(60);
  EXPECT_GT(a.normalizedTime(), 1.f) << "keeps counting past the end";
  EXPECT_GE(a.normalizedTime(), atEnd);
  EXPECT_EQ(a.currentState(), "Open");
  EXPECT_FLOAT_EQ(probe->weight, 1.f) << "the clip holds its last pose";
}

TEST_F(AnimatorTest, LoopingStateWrapsItsTimeAndClip) {
  engine::Animator& a = make(R"({"layers": [{"states": [{"name": "Spin", "loop": true, "clip":
      {"curves": [{"type": "AnimProbe", "field": "weight", "keys": [[0, 0], [1, 1]]}]}}]}]})");
  // One and a half rounds of a 1 s clip. A looping state reports its time within the round, 0.5
  // and not 1.5, and the clip is sampled at that same place.
  frames(90);  // 1.5 s
  EXPECT_NEAR(a.normalizedTime(), 0.5, 1e-4);
  EXPECT_NEAR(probe->weight, 0.5f, 1e-4);
}

TEST_F(AnimatorTest, ClipDrivesVectorComponentsOfAFieldOnAChild) {
  // Both curves run from 0 to their end value in 0.5 s. Linear at 0.25 s is half way, so x is -5
  // and y is 10, and at 2 s both hold their last key. Step keeps the first key at 0.25 s and
  // changes when the second is reached at 0.5 s.
  struct Case {
    const char* interpolation;
    double seconds;
    Vec3 angles;  // z has no curve and keeps its value
  } cases[] = {
      {"linear", 0.25, {-5, 10, 7}}, {"linear", 0.5, {-10, 20, 7}}, {"linear", 2.0, {-10, 20, 7}},
      {"step", 0.25, {0, 0, 7}},     {"step", 0.5, {-10, 20, 7}},
  };
  for (const Case& c : cases) {
    auto* root = eng().createObject("Player");
    // The curve path "Camera" is looked up from the object that carries the Animator, so the child
    // needs exactly this name.
    auto* cam = eng().createObject("Camera", &root->transform());
    auto* angles = cam->addComponent<AnimProbe>();
    std::string json = std::string(R"({"layers": [{"states": [{"name": "Recoil", "clip": {"curves": [
        {"path": "Camera", "type": "AnimProbe", "field": "angles", "axis": "x", "interpolation": ")") +
                       c.interpolation + R"(", "keys": [[0, 0], [0.5, -10]]},
        {"path": "Camera", "type": "AnimProbe", "field": "angles", "axis": "y", "interpolation": ")" +
                       c.interpolation + R"(", "keys": [[0, 0], [0.5, 20]]}]}}]}]})";
    auto* a = root->addComponent<engine::Animator>();
    a->setController(controller(json.c_str()));
    seconds(c.seconds);
    EXPECT_NEAR(angles->angles.x, c.angles.x, 1e-3) << c.interpolation << " at " << c.seconds;
    EXPECT_NEAR(angles->angles.y, c.angles.y, 1e-3) << c.interpolation << " at " << c.seconds;
    EXPECT_EQ(angles->angles.z, c.angles.z);
    // Removes the parent together with its child. The frame that follows lets the destruction
    // happen before the next row builds objects with the same names.
    eng().destroy(root);
    frames(1);
  }
}

TEST_F(AnimatorTest, ClipWritesWholeNumberAndTransformFields) {
  auto* go = eng().createObject("Door");
  auto* p = go->addComponent<AnimProbe>();
  auto* a = go->addComponent<engine::Animator>();
  a->setController(controller(R"({"layers": [{"states": [{"name": "Swing", "clip": {"curves": [
      {"type": "AnimProbe", "field": "frame", "keys": [[0, 0], [1, 10]]},
      {"type": "Transform", "field": "localPosition", "axis": "y", "keys": [[0, 0], [1, 2]]}]}}]}]})"));
  // Half way through both curves: the int between 0 and 10 becomes 5, and y between 0 and 2
  // becomes 1. Transform is reached by type and field name just like a component.
  seconds(0.5);
  EXPECT_EQ(p->frame, 5);
  EXPECT_NEAR(go->transform().localPosition().y, 1.f, 1e-4);
}

TEST_F(AnimatorTest, CurvesWithoutATargetAreLoggedAndTheRestPlays) {
  auto* go = eng().createObject("Crate");
  auto* p = go->addComponent<AnimProbe>();
  auto* a = go->addComponent<engine::Animator>();
  // Five curves that cannot be bound come before one that can. They would write 5 and the good one
  // writes 3, so the value of `weight` tells which of them played.
  a->setController(controller(R"({"layers": [{"states": [{"name": "S", "clip": {"curves": [
      {"path": "Missing", "type": "AnimProbe", "field": "weight", "keys": [[0, 5]]},
      {"type": "NoSuchType", "field": "weight", "keys": [[0, 5]]},
      {"type": "AnimProbe", "field": "nope", "keys": [[0, 5]]},
      {"type": "AnimProbe", "field": "angles", "keys": [[0, 5]]},
      {"type": "AnimProbe", "field": "weight", "axis": "x", "keys": [[0, 5]]},
      {"type": "AnimProbe", "field": "weight", "keys": [[0, 3]]}]}}]}]})"));
  frames(2);
  EXPECT_EQ(p->weight, 3.f);
  // The curve on `angles` without an axis must not write to any component.
  EXPECT_EQ(p->angles, Vec3(0, 0, 7));
  for (const char* why : {"AnimProbe.weight has no object at \"Missing\"", "NoSuchType.weight finds no NoSuchType on /Crate",
                          "AnimProbe.nope names no field of AnimProbe", "AnimProbe.angles needs an axis within the vector",
                          "AnimProbe.weight has an axis but the field is a single value"})
    EXPECT_TRUE(logHas(std::string("error: animation inline clip on /Crate: curve ") + why)) << why;
}

// Bones: whole rotations turned along the shorter arc at a steady rate (slerp), whole vectors
// moved together.
TEST_F(AnimatorTest, RotationCurvesSlerpAlongTheShorterArcAndVectorCurvesMoveTogether) {
  struct Case {
    // Names the row in the failure output.
    const char* what;
    const char* keys;  // of a localRotation curve
    const char* interpolation;
    double seconds;
    // Worked out from the keys: a quarter of a 90 degree turn is 22.5, and 0.75 s lies half way
    // between 90 at 0.5 s and 0 at 1 s, giving 45. In the row with the other sign the keys stand
    // for 10 and -10 degrees about y, since a quaternion and its negative are the same rotation.
    // The short way passes 0 at the middle, while blending towards the key as written would turn
    // the long way round.
    Vec3 euler;  // expected localEulerAngles
  } cases[] = {
      {"a quarter of the way at a steady rate", "[[0, [0, 0, 0, 1]], [1, [0, 0.70710678, 0, 0.70710678]]]", "linear", 0.25, {0, 22.5f, 0}},
      {"half way", "[[0, [0, 0, 0, 1]], [1, [0, 0.70710678, 0, 0.70710678]]]", "linear", 0.5, {0, 45, 0}},
      {"held after the last key", "[[0, [0, 0, 0, 1]], [1, [0, 0.70710678, 0, 0.70710678]]]", "linear", 1.5, {0, 90, 0}},
      {"a key given with the other sign goes the short way", "[[0, [0, 0.08715574, 0, 0.9961947]], [1, [0, 0.08715574, 0, -0.9961947]]]",
       "linear", 0.5, {0, 0, 0}},
      {"stepping holds the key before", "[[0, [0, 0, 0, 1]], [1, [0, 0.70710678, 0, 0.70710678]]]", "step", 0.5, {0, 0, 0}},
      {"three keys, in the second segment", "[[0, [0, 0, 0, 1]], [0.5, [0.70710678, 0, 0, 0.70710678]], [1, [0, 0, 0, 1]]]",
       "linear", 0.75, {45, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* root = eng().createObject("Hero");
    auto* bone = eng().createObject("Spine", &root->transform());
    auto* a = root->addComponent<engine::Animator>();
    // The position curve gives no interpolation and so stays linear, also in the row where the
    // rotation steps. The clip does not loop, which is why 1.5 s reads its last keys.
    a->setController(controller((std::string(R"({"layers": [{"states": [{"name": "Walk", "clip": {"length": 1, "curves": [
        {"path": "Spine", "type": "Transform", "field": "localRotation", "interpolation": ")") + c.interpolation +
                                 R"(", "keys": )" + c.keys + R"(},
        {"path": "Spine", "type": "Transform", "field": "localPosition", "keys": [[0, [0, 1, 0]], [1, [2, 3, -4]]]}]}}]}]})")
                                    .c_str()));
    seconds(c.seconds);
    // Compares the angle between the two rotations and not their Euler angles, because different
    // Euler triples can describe the same rotation.
    EXPECT_LT(engine::math::angle(bone->transform().localRotation(), engine::math::euler(c.euler)), 0.01f)
        << bone->transform().localEulerAngles().x << " " << bone->transform().localEulerAngles().y;
    // The clip lasts 1 s and holds its end, so the fraction stops at 1. At 0.25 the expected
    // position is (0.5, 1.5, -1).
    const float u = static_cast<float>(std::min(c.seconds, 1.0));
    EXPECT_LT(glm::length(bone->transform().localPosition() - Vec3(2 * u, 1 + 2 * u, -4 * u)), 1e-4f);
    eng().destroy(root);
    frames(1);
  }
}

TEST_F(AnimatorTest, CurvesThatDoNotFitTheirFieldAreLoggedAndLeftOut) {
  auto* go = eng().createObject("Crate");
  auto* p = go->addComponent<AnimProbe>();
  auto* a = go->addComponent<engine::Animator>();
  // The first five curves are refused: a rotation driven by one axis, a rotation of three numbers,
  // a rotation key of all zeros, which has no direction to normalize, and two keys whose count
  // does not match the field. The last curve drives `angles` as well, which shows that a refused
  // curve does not block its field for others.
  a->setController(controller(R"({"layers": [{"states": [{"name": "S", "clip": {"curves": [
      {"type": "Transform", "field": "localRotation", "axis": "y", "keys": [[0, 90]]},
      {"type": "Transform", "field": "localRotation", "keys": [[0, [0, 90, 0]]]},
      {"type": "Transform", "field": "localRotation", "keys": [[0, [0, 0, 0, 1]], [1, [0, 0, 0, 0]]]},
      {"type": "AnimProbe", "field": "angles", "keys": [[0, [1, 2]]]},
      {"type": "AnimProbe", "field": "weight", "keys": [[0, [1, 2]]]},
      {"type": "AnimProbe", "field": "angles", "keys": [[0, [1, 2, 3]]]}]}}]}]})"));
  frames(2);
  EXPECT_EQ(p->angles, Vec3(1, 2, 3)) << "the curve that fits plays";
  // None of the three rotation curves may have left a trace.
  EXPECT_EQ(go->transform().localRotation(), engine::math::identity());
  // Four messages cover the five refused curves, because the first two rotation curves break the
  // same rule.
  for (const char* why : {"Transform.localRotation drives a rotation: its keys must be whole rotations [x, y, z, w]",
                          "Transform.localRotation has a rotation key that is zero",
                          "AnimProbe.angles has keys of 2 numbers but the field takes 3",
                          "AnimProbe.weight has keys of 2 numbers but the field takes 1"})
    EXPECT_TRUE(logHas(std::string("error: animation inline clip on /Crate: curve ") + why)) << why;
}

// A value the field cannot hold (a whole number beyond its range, a vector beyond float) stops
// the clip driving that field, and only that one.
TEST_F(AnimatorTest, AValueTheFieldCannotHoldStopsDrivingItAlone) {
  auto* go = eng().createObject("Gauge");
  auto* p = go->addComponent<AnimProbe>();
  auto* a = go->addComponent<engine::Animator>();
  // From 0.5 s the `frame` curve climbs from 1 to 9e9 within 30 frames, about 3e8 per frame. Seven
  // frames reach roughly 2.1e9, which an int still holds, and the eighth does not. The y keys each
  // fit a float, but the difference between them, 6e38, does not.
  a->setController(controller(R"({"layers": [{"states": [{"name": "S", "loop": true, "clip": {"length": 1, "curves": [
      {"type": "AnimProbe", "field": "frame", "keys": [[0, 1], [0.5, 1], [1, 9e9]]},
      {"type": "AnimProbe", "field": "angles", "axis": "x", "keys": [[0, 1], [0.5, 1], [1, 3e38]]},
      {"type": "AnimProbe", "field": "angles", "axis": "y", "keys": [[0, -3e38], [0.5, -3e38], [1, 3e38]]},
      {"type": "AnimProbe", "field": "weight", "keys": [[0, 0], [1, 1]]}]}}]}]})"));
  seconds(0.25);
  EXPECT_EQ(p->frame, 1);
  seconds(0.5);  // 0.75 s: the whole number is past an int; y's difference is past a float
  // Whatever was written last before the value stopped fitting. It has to be above 1, or the check
  // after the loop could not tell a held value from a curve that plays again.
  const int heldFrame = p->frame;
  EXPECT_GT(heldFrame, 1) << "driven while it fitted";
  EXPECT_NEAR(p->weight, 0.75f, 1e-3);
  // Takes the whole vector: x and y are parts of one field, and that field is no longer driven.
  const Vec3 held = p->angles;
  // Reaches 1.25 s, which the loop turns into 0.25 s. There the curve for `frame` gives 1 again,
  // so an unchanged value shows that driving did not resume.
  seconds(0.5);  // round the loop to 0.25 s, where every value would fit again
  EXPECT_EQ(p->frame, heldFrame) << "no longer driven";
  EXPECT_EQ(p->angles, held) << "no longer driven";
  EXPECT_NEAR(p->weight, 0.25f, 1e-3) << "the others play on";
}

TEST_F(AnimatorTest, UnknownParameterReadsZeroAndIsLoggedOnce) {
  engine::Animator& a = make(kLocomotion);
  a.setInteger("Mood", 3);
  a.setInteger("Mood", 4);
  // The values set under an unknown name are dropped, so reading it gives 0 and not 3 or 4.
  EXPECT_EQ(a.getInteger("Mood"), 0);
  // The two spaces before "has" are part of the expected text.
  EXPECT_TRUE(logHas("error: Animator on /Hero: controller  has no parameter \"Mood\""));
  EXPECT_FLOAT_EQ(a.getFloat("Speed"), 0.5f) << "declared default";
  frames(1);
  // The misspelt name must not have changed Mode, which would have led out of Idle.
  EXPECT_EQ(a.currentState(), "Idle");
}

TEST_F(AnimatorTest, DestroyedAnimatedComponentIsSkipped) {
  auto* go = eng().createObject("Hero");
  auto* p = go->addComponent<AnimProbe>();
  auto* a = go->addComponent<engine::Animator>();
  a->setController(controller(R"({"layers": [{"states": [{"name": "S", "loop": true, "clip": {"curves": [
      {"type": "AnimProbe", "field": "weight", "keys": [[0, 0], [1, 1]]}]}}]}]})"));
  frames(2);
  // Destroys the component alone. The object and its Animator live on with a curve whose target is
  // gone, and the frames that follow must neither write to it nor stop the state.
  eng().destroy(p);
  frames(3);
  EXPECT_EQ(a->currentState(), "S");
}

TEST_F(AnimatorTest, ReenabledAnimatorStartsFromTheDefaultState) {
  engine::Animator& a = make(kLocomotion);
  a.setInteger("Mode", 1);
  frames(1);
  // No frame runs between this line and the deactivation, so the animator is still in Walk when it
  // is switched off.
  a.setInteger("Mode", 0);
  a.gameObject().setActive(false);
  frames(1);
  // Parameters can be set while the object is inactive, and the value is kept for the restart.
  a.setInteger("Mode", 2);
  a.gameObject().setActive(true);
  // Read before a frame has run, so enabling itself goes back to the default state.
  EXPECT_EQ(a.currentState(), "Idle");
  frames(1);
  // Run proves the restart: Walk leaves only on a Mode below 1, so an animator that had stayed in
  // Walk would still be there with Mode at 2.
  EXPECT_EQ(a.currentState(), "Run") << "Idle again, then on to Run";
}

TEST(AnimatorControllerParse, BadDataIsRefusedWithTheReason) {
  struct Case {
    const char* json;
    // A part of the message, matched anywhere in it, so a row does not depend on the text around
    // the reason.
    const char* reason;
  } cases[] = {
      {R"([])", "test: a controller must be a JSON object"},
      {R"({"layers": []})", "needs at least one layer"},
      {R"({"layers": [{"states": []}]})", "a layer needs at least one state"},
      {R"({"layers": [{"states": [{"name": "A"}, {"name": "A"}]}]})", "state \"A\" is declared twice"},
      {R"({"layers": [{"default": "B", "states": [{"name": "A"}]}]})", "default state \"B\""},
      {R"({"layers": [{"states": [{"name": "A", "length": 0}]}]})", "length must be above 0"},
      {R"({"layers": [{"states": [{"name": "A", "speed": -1}]}]})", "speed must not be negative"},
      {R"({"layers": [{"states": [{"name": "A", "clip": "x.json"}]}]})", "clip x.json could not be loaded"},
      {R"({"parameters": [{"name": "P", "type": "long"}], "layers": [{"states": [{"name": "A"}]}]})",
       "type must be int, float, bool or trigger"},
      {R"({"parameters": [{"name": "P", "type": "int"}, {"name": "P", "type": "bool"}], "layers": [{"states": [{"name": "A"}]}]})",
       "declared twice"},
      {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "Z", "exitTime": 1}]}]})",
       "unknown state \"Z\""},
      {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]}]})",
       "needs conditions or an exit time"},
      {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "exitTime": 1, "duration": -0.2}]}]})",
       "duration must be 0 seconds or more"},
      {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "conditions": [{"param": "Q"}]}]}]})",
       "unknown parameter \"Q\""},
      {R"({"parameters": [{"name": "F", "type": "float"}], "layers": [{"states": [{"name": "A"}],
          "transitions": [{"from": "A", "to": "A", "conditions": [{"param": "F", "op": "equals", "value": 1}]}]}]})",
       "a float condition is greater or less"},
      {R"({"parameters": [{"name": "I", "type": "int"}], "layers": [{"states": [{"name": "A"}],
          "transitions": [{"from": "A", "to": "A", "conditions": [{"param": "I", "op": "greater"}]}]}]})",
       "needs a \"value\""},
      {R"({"parameters": [{"name": "T", "type": "trigger"}], "layers": [{"states": [{"name": "A"}],
          "transitions": [{"from": "A", "to": "A", "conditions": [{"param": "T", "op": "equals", "value": 1}]}]}]})",
       "a trigger condition takes no op"},
      {R"({"layers": [{"states": [{"name": "A", "clip": {"curves": [{"type": "T", "field": "f", "keys": [[1, 0], [0, 1]]}]}}]}]})",
       "keys must be in time order"},
      {R"({"layers": [{"states": [{"name": "A", "clip": {"curves": [{"type": "T", "field": "f", "keys": []}]}}]}]})",
       "non-empty list"},
      {R"({"layers": [{"states": [{"name": "A", "clip": {"curves": [{"type": "T", "field": "f", "axis": "q", "keys": [[0, 1]]}]}}]}]})",
       "axis must be x, y, z or w"},
      {R"({"layers": [{"states": [{"name": "A", "clip": {"curves": [{"type": "T", "field": "f", "interpolation": "cubic", "keys": [[0, 1]]}]}}]}]})",
       "interpolation must be linear or step"},
      {R"({"layers": [{"states": [{"name": "A", "clip": {"curves": [{"type": "T", "field": "f", "keys": [[0, 1], [1, [1, 2]]]}]}}]}]})",
       "every key of a curve has the same number of values"},
      {R"({"layers": [{"states": [{"name": "A", "clip": {"curves": [{"type": "T", "field": "f", "axis": "x", "keys": [[0, [1, 2, 3]]]}]}}]}]})",
       "a curve with an axis drives one number"},
      {R"({"layers": [{"states": [{"name": "A", "clip": {"curves": [{"type": "T", "field": "f", "keys": [[0, [1, 2, 3, 4, 5]]]}]}}]}]})",
       "a value is a number or a list of 2 to 4 numbers"},
      {R"({"layers": [{"states": [{"name": "A", "clip": {"curves": [{"type": "T", "field": "f", "keys": [[0, [1, "x"]]]}]}}]}]})",
       "value must be a number"},
  };
  for (const Case& c : cases) {
    try {
      // The null argument matters to the row with x.json, which expects that a clip named by file
      // cannot be loaded.
      AnimatorController::parse(Json::parse(c.json), "test", nullptr);
      // Reached when parse() did not throw. It records the failure and goes on, so one run lists
      // all the rows that were accepted.
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const engine::AnimError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// Does not use the engine fixture, because the content directory has to be known before the engine
// is built.
class AnimationAssetsTest : public ::testing::Test {
 protected:
  AnimationAssetsTest() {
    // The test name in the path gives each test a directory of its own.
    dir = std::filesystem::temp_directory_path() /
          ("krv_anim_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // write() does not create directories, so both levels have to exist before a test writes into
    // them.
    std::filesystem::create_directories(dir / "anim" / "clips");
  }
  // The engines are local to the test bodies and are gone by the time the directory is removed.
  ~AnimationAssetsTest() override { std::filesystem::remove_all(dir); }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before an engine reads it.
  void write(const std::string& path, const std::string& text) { std::ofstream(dir / path) << text; }
  std::unique_ptr<engine::Engine> makeEngine() {
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    // Paths such as "anim/panel.json" are resolved against this directory. It has to be set here,
    // because the configuration is moved into the engine on the next line.
    cfg.contentDir = dir;
    return std::make_unique<engine::Engine>(std::move(cfg));
  }
  std::filesystem::path dir;
};

TEST_F(AnimationAssetsTest, ControllerFileNamesItsClipFile) {
  // The last key is at 2 s, and this sets the length of the state, as the controller gives none.
  write("anim/clips/fade.json", R"({"curves": [{"type": "AnimProbe", "field": "weight", "keys": [[0, 0], [2, 1]]}]})");
  // The clip path starts from the content directory and not from the folder of the controller
  // file.
  write("anim/panel.json", R"({"layers": [{"states": [{"name": "Fade", "clip": "anim/clips/fade.json"}]}]})");
  auto e = makeEngine();
  auto* go = e->createObject("Panel");
  auto* p = go->addComponent<AnimProbe>();
  auto* a = go->addComponent<engine::Animator>();
  // Loads by path through the component's field, where the other tests hand over a parsed
  // controller.
  a->controller = "anim/panel.json";
  // Sixty steps are 1 s, half of the 2 s clip, so both time and weight come to 0.5.
  for (int i = 0; i < 60; ++i) e->step(1.0 / 60);
  EXPECT_EQ(a->currentState(), "Fade");
  EXPECT_NEAR(a->normalizedTime(), 0.5, 1e-4) << "the state's length is its clip's, 2 s";
  EXPECT_NEAR(p->weight, 0.5f, 1e-4);
}

TEST_F(AnimationAssetsTest, BrokenOrOutsideFilesLeaveTheAnimatorIdleWithOneLogLine) {
  write("anim/broken.json", R"({"layers": [)");
  write("anim/badclip.json", R"({"layers": [{"states": [{"name": "A", "clip": "anim/clips/none.json"}]}]})");
  struct Case {
    const char* path;
    // The start of the message after the common prefix. A clip that cannot be read names the
    // controller first and then the clip. The last two rows are refused because of the path
    // itself, so their message speaks of content/ and not of reading.
    const char* reason;
  } cases[] = {
      {"anim/broken.json", "anim/broken.json: not valid JSON"},
      {"anim/missing.json", "anim/missing.json: cannot read"},
      {"anim/badclip.json", "anim/badclip.json: anim/clips/none.json: cannot read"},
      {"../outside.json", "../outside.json: not a path inside content/"},
      {"/etc/passwd", "/etc/passwd: not a path inside content/"},
  };
  for (const Case& c : cases) {
    // A new engine for each row, so its log holds no lines from the rows before.
    auto e = makeEngine();
    auto* a = e->createObject("A")->addComponent<engine::Animator>();
    a->controller = c.path;
    // Several steps, so a load that was tried and logged again on each frame would give more than
    // one line.
    for (int i = 0; i < 3; ++i) e->step(1.0 / 60);
    a->setInteger("Mode", 1);
    // Without a controller there is no state, so the name is empty. There are no parameters
    // either, so the value just set reads back as 0.
    EXPECT_EQ(a->currentState(), "");
    EXPECT_EQ(a->getInteger("Mode"), 0);
    // Counts the lines that begin with the expected text. Exactly one is required, which catches
    // both a silent failure and a repeated message.
    int matching = 0;
    for (auto& l : e->log().lines())
      matching += l.find(std::string("error: animation controller ") + c.reason) == 0;
    EXPECT_EQ(matching, 1) << c.path;
  }
}
