// The render components as scene data (fields, defaults, bad values) and the lists of them the
// renderer reads every frame instead of walking the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/SceneError.h"
#include "engine/scene/Template.h"
#include "tests/engine/assets/ContentDir.h"

using engine::GameObject;
using engine::Light;
using engine::MeshRenderer;
using engine::Primitive;
using engine::RenderSettings;
using engine::Vec3;
using engine::Vec4;

namespace {

// Loads small scenes from files written into the fixture's content folder, so that fields go
// through the real parsing. A test calls writeScene, then load, then looks up components with on.
class RenderScene : public krv::test::ContentFixture {
 protected:
  // `objects` is pasted in as raw JSON and must be a whole array. A second call replaces the
  // scene, which lets one test load several variants.
  void writeScene(const std::string& objects) {
    content_.write("build.json", R"({"scenes": ["S"]})");
    content_.write("scenes/S.json", R"({"objects": )" + objects + "}");
  }
  // Carries out the load within this call instead of during a frame, so a SceneError reaches the
  // caller's own try block.
  void load() {
    eng().loadScene("S");
    eng().loadPendingScene();
  }
  // A missing object is recorded as a failure and gives null. A missing component gives null
  // without a failure, so callers check the result before using it.
  template <class T>
  T* on(const std::string& path) {
    GameObject* go = eng().findPath(path);
    EXPECT_NE(go, nullptr) << path;
    return go ? go->getComponent<T>() : nullptr;
  }
};

TEST_F(RenderScene, ComponentsLoadTheirFieldsAndShareMaterialsByPath) {
  content_.writePng("textures/brick.png", 2, 2);
  content_.write("materials/brick.json",
                 R"({"mainTexture": "textures/brick.png", "color": [0.8, 0.3, 0.2, 1], "floats": {"_Tiling": 4}})");
  writeScene(R"([
    {"name": "Look", "components": [{"type": "RenderSettings", "fields": {
       "ambientColor": [0.1, 0.2, 0.3, 1], "backgroundColor": [0.5, 0.7, 0.9, 1],
       "fog": true, "fogColor": [0.6, 0.6, 0.7, 1], "fogStart": 20, "fogEnd": 120}}]},
    {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light", "fields": {
       "color": [1, 0.9, 0.8, 1], "intensity": 0.75}}]},
    {"name": "Wall", "components": [{"type": "MeshRenderer", "fields": {
       "mesh": "cylinder", "material": {"asset": "materials/brick.json"}}}]},
    {"name": "Door", "components": [{"type": "MeshRenderer", "fields": {
       "mesh": "quad", "material": {"asset": "materials/brick.json"}}}]}])");
  load();

  MeshRenderer* wall = on<MeshRenderer>("/Wall");
  MeshRenderer* door = on<MeshRenderer>("/Door");
  ASSERT_TRUE(wall && door);
  EXPECT_EQ(wall->mesh, Primitive::Cylinder);
  EXPECT_EQ(door->mesh, Primitive::Quad);
  ASSERT_NE(wall->material, nullptr);
  // Compares pointers: both renderers must hold the same material object, not two equal ones.
  EXPECT_EQ(wall->material, door->material) << "one material per path";
  EXPECT_EQ(wall->material->color, Vec4(0.8f, 0.3f, 0.2f, 1.f));
  EXPECT_EQ(wall->material->getFloat("_Tiling"), 4.f);
  ASSERT_NE(wall->material->mainTexture, nullptr);
  EXPECT_EQ(wall->material->mainTexture->width, 2);
  EXPECT_EQ(wall->type().findField("mesh")->get(wall), "cylinder") << "the mesh reads back by name";

  Light* sun = on<Light>("/Sun");
  ASSERT_NE(sun, nullptr);
  EXPECT_FLOAT_EQ(sun->intensity, 0.75f);
  // Radiance is colour times intensity, channel by channel: 1 * 0.75, 0.9 * 0.75 = 0.675 and 0.8 *
  // 0.75 = 0.6.
  EXPECT_TRUE(engine::math::approximately(sun->radiance(), Vec3(0.75f, 0.675f, 0.6f)));
  EXPECT_TRUE(engine::math::approximately(sun->direction(), sun->transform().forward()));
  // A pitch of 50 degrees gives y = -sin(50), about -0.77, so the bound of -0.5 leaves room and
  // still fails if the sign is turned round.
  EXPECT_LT(sun->direction().y, -0.5f) << "pitched down 50 degrees, it shines downwards";

  const RenderSettings::Values look = RenderSettings::current(eng());
  // The scene gives colours with four channels. The values handed to the renderer keep the first
  // three.
  EXPECT_EQ(look.ambient, Vec3(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(look.background, Vec3(0.5f, 0.7f, 0.9f));
  EXPECT_TRUE(look.fog);
  EXPECT_EQ(look.fogColor, Vec3(0.6f, 0.6f, 0.7f));
  EXPECT_EQ(look.fogStart, 20.f);
  EXPECT_EQ(look.fogEnd, 120.f);
}

TEST_F(RenderScene, BareComponentsAndNoSettingsGiveTheDefaults) {
  writeScene(R"([{"name": "Thing", "components": [{"type": "MeshRenderer"}, {"type": "Light"}]}])");
  load();
  MeshRenderer* r = on<MeshRenderer>("/Thing");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->mesh, Primitive::Box);
  EXPECT_EQ(r->material, nullptr);
  EXPECT_GT(on<Light>("/Thing")->radiance().x, 0.5f) << "a bare light lights";

  // No settings component exists yet, so current() has to fall back to the same defaults as a
  // freshly made Values.
  const RenderSettings::Values none = RenderSettings::current(eng());
  const RenderSettings::Values d;
  EXPECT_EQ(none.ambient, d.ambient);
  EXPECT_EQ(none.background, d.background);
  EXPECT_FALSE(none.fog);
  EXPECT_GT(glm::length(none.ambient), 0.1f) << "without settings the scene is still visible";

  // A bare component looks exactly like no component.
  auto* bare = eng().createObject("Look")->addComponent<RenderSettings>();
  const RenderSettings::Values b = bare->values();
  EXPECT_EQ(b.ambient, d.ambient);
  EXPECT_EQ(b.background, d.background);
  EXPECT_EQ(b.fogColor, d.fogColor);
  EXPECT_EQ(b.fog, d.fog);
  EXPECT_EQ(b.fogStart, d.fogStart);
  EXPECT_EQ(b.fogEnd, d.fogEnd);
}

TEST_F(RenderScene, AMeshNameThatIsNoShapeFailsTheLoadNamingTheShapes) {
  // An unknown shape, a known one in the wrong case, a number and null. The strings carry their
  // own JSON quotes, as they are pasted into the scene text unchanged.
  const struct {
    const char* value;
  } cases[] = {{R"("cube")"}, {R"("Box")"}, {"3"}, {"null"}};
  for (const auto& c : cases) {
    writeScene(std::string(R"([{"name": "X", "components": [{"type": "MeshRenderer", "fields": {"mesh": )") +
               c.value + "}}]}]");
    try {
      // Reaching the next line means the bad value was accepted, so that line records the failure
      // itself. The caught error must both list the valid names and point to the field.
      load();
      ADD_FAILURE() << c.value << ": loaded";
    } catch (const engine::SceneError& e) {
      EXPECT_NE(e.reason().find("one of box, sphere, capsule, cylinder, plane, quad"), std::string::npos)
          << c.value << ": " << e.what();
      EXPECT_NE(e.location().find("fields/mesh"), std::string::npos) << e.what();
    }
  }
}

TEST_F(RenderScene, CopiesKeepTheShapeAndMaterial) {
  content_.write("materials/red.json", R"({"color": [1, 0, 0, 1]})");
  content_.write("templates/crate.json", R"({"objects": [{"name": "Crate", "components": [
      {"type": "MeshRenderer", "fields": {"mesh": "capsule", "material": {"asset": "materials/red.json"}}}]}]})");
  auto crate = eng().service<engine::Assets>().load<engine::Template>("templates/crate.json");
  // A reference to the live list, not a copy: the same variable is empty here and holds the new
  // renderer after the instantiation below.
  auto& listed = MeshRenderer::shared(eng()).enabled;
  EXPECT_TRUE(listed.empty()) << "a template never goes live, so it is not drawn";
  GameObject* copy = crate->instantiate(eng(), Vec3(1, 2, 3));
  auto* r = copy->getComponent<MeshRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->mesh, Primitive::Capsule);
  ASSERT_NE(r->material, nullptr);
  EXPECT_EQ(r->material->color, Vec4(1, 0, 0, 1));
  EXPECT_EQ(listed, std::vector<MeshRenderer*>{r});
}

// ---- the list the renderer reads -------------------------------------------------------

class RendererList : public krv::test::EngineFixture {
 protected:
  // Returned as a set because removing an entry moves the last one into its place. The tests are
  // about who is listed, not in what order.
  std::set<MeshRenderer*> listed() {
    auto& v = MeshRenderer::shared(eng()).enabled;
    return {v.begin(), v.end()};
  }
};

TEST_F(RendererList, FollowsEnableDisableActivationAndDestruction) {
  GameObject* group = eng().createObject("Group");
  std::vector<MeshRenderer*> r;
  // These four hang under the group, while the loose one made next does not. It serves as the
  // control when the group is switched off or destroyed.
  for (int i = 0; i < 4; ++i) r.push_back(eng().createObject("R" + std::to_string(i), &group->transform())->addComponent<MeshRenderer>());
  GameObject* loose = eng().createObject("Loose");
  MeshRenderer* l = loose->addComponent<MeshRenderer>();
  EXPECT_EQ(listed(), (std::set<MeshRenderer*>{r[0], r[1], r[2], r[3], l}));

  r[1]->setEnabled(false);  // from the middle: the last one moves into its place
  EXPECT_EQ(listed(), (std::set<MeshRenderer*>{r[0], r[2], r[3], l}));
  r[1]->setEnabled(false);  // twice is once
  // Leaves the list through its object, while r[0] and r[1] leave through the component's own
  // switch. Both ways must lead out of the list and back in.
  r[3]->gameObject().setActive(false);
  r[0]->setEnabled(false);
  EXPECT_EQ(listed(), (std::set<MeshRenderer*>{r[2], l}));
  r[1]->setEnabled(true);
  r[3]->gameObject().setActive(true);
  EXPECT_EQ(listed(), (std::set<MeshRenderer*>{r[1], r[2], r[3], l}));

  group->setActive(false);  // a parent takes its children's renderers along
  EXPECT_EQ(listed(), (std::set<MeshRenderer*>{l}));
  r[2]->setEnabled(false);  // disabled while inactive: stays out when the parent comes back
  group->setActive(true);
  EXPECT_EQ(listed(), (std::set<MeshRenderer*>{r[1], r[3], l}));

  eng().destroy(&r[3]->gameObject());
  eng().destroy(l);  // the component alone
  // Destruction is checked only after a frame has run. r[0] and r[2] are still disabled and r[3]
  // is gone, which leaves r[1] alone. The loose object itself stays, without its renderer.
  frames(1);
  EXPECT_EQ(listed(), (std::set<MeshRenderer*>{r[1]}));
  eng().destroy(group);
  frames(1);
  EXPECT_TRUE(listed().empty());

  // An object that starts inactive is listed from its first activation.
  GameObject* later = eng().createObject("Later");
  later->setActive(false);
  MeshRenderer* m = later->addComponent<MeshRenderer>();
  EXPECT_TRUE(listed().empty());
  later->setActive(true);
  EXPECT_EQ(listed(), (std::set<MeshRenderer*>{m}));
}

TEST_F(RendererList, LightsAndSettingsFollowActivationAndTheFirstActiveSettingsWin) {
  GameObject* a = eng().createObject("A");
  auto* first = a->addComponent<RenderSettings>();
  first->ambientColor = Vec4(0.1f, 0.1f, 0.1f, 1);
  auto* second = eng().createObject("B")->addComponent<RenderSettings>();
  second->ambientColor = Vec4(0.9f, 0.9f, 0.9f, 1);
  // Both components are active here, and the one made first wins. The steps below take them away
  // one at a time: the second takes over, then the built-in defaults do.
  EXPECT_EQ(RenderSettings::current(eng()).ambient, Vec3(0.1f));
  a->setActive(false);
  EXPECT_EQ(RenderSettings::current(eng()).ambient, Vec3(0.9f));
  second->setEnabled(false);
  EXPECT_EQ(RenderSettings::current(eng()).ambient, RenderSettings::Values{}.ambient);

  auto* sun = eng().createObject("Sun")->addComponent<Light>();
  EXPECT_EQ(Light::shared(eng()).enabled, std::vector<Light*>{sun});
  sun->gameObject().setActive(false);
  EXPECT_TRUE(Light::shared(eng()).enabled.empty());
}

// Feeds out-of-range and non-finite numbers into a settings component and checks what values()
// makes of them. The raw fields keep what was written; the correction happens on the way out.
TEST(RenderValues, NonsenseInTheSceneReadsAsSoundValues) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  engine::EngineConfig cfg;
  cfg.echoLog = false;
  engine::Engine e(std::move(cfg));
  auto* s = e.createObject("Look")->addComponent<RenderSettings>();
  const RenderSettings::Values d;
  // Each row gives the raw fields and the values expected from them. A NaN or infinite number
  // falls back to that field's default, a negative one becomes 0, and an end before the start is
  // moved just past it: 80 and 40 become 80 and 80.001.
  const struct Case {
    const char* what;
    Vec4 ambient;
    float start, end;
    Vec3 wantAmbient;
    float wantStart, wantEnd;
  } cases[] = {
      {"ordinary", {0.2f, 0.3f, 0.4f, 1}, 10, 50, {0.2f, 0.3f, 0.4f}, 10, 50},
      {"NaN channel and negative channel", {nan, -1.f, 0.5f, 1}, 10, 50, {d.ambient.x, 0.f, 0.5f}, 10, 50},
      {"fog before the camera", {0.2f, 0.2f, 0.2f, 1}, -30, 50, Vec3(0.2f), 0, 50},
      {"fog start not a number", {0.2f, 0.2f, 0.2f, 1}, nan, 500, Vec3(0.2f), d.fogStart, 500},
      {"end before start: a wall at the start", {0.2f, 0.2f, 0.2f, 1}, 80, 40, Vec3(0.2f), 80, 80.001f},
      {"endless end", {0.2f, 0.2f, 0.2f, 1}, 80, inf, Vec3(0.2f), 80, d.fogEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s->ambientColor = c.ambient;
    s->fog = true;
    s->fogStart = c.start;
    s->fogEnd = c.end;
    const RenderSettings::Values v = s->values();
    EXPECT_TRUE(engine::math::approximately(v.ambient, c.wantAmbient));
    EXPECT_FLOAT_EQ(v.fogStart, c.wantStart);
    EXPECT_NEAR(v.fogEnd, c.wantEnd, 1e-3f);
    // Strictly greater, since the fog amount is a fraction of the distance between start and end,
    // and equal values would make that distance zero.
    EXPECT_GT(v.fogEnd, v.fogStart);
    // Takes in both ends, a point far beyond the fog and a distance that is not a number. Even for
    // NaN the amount has to lie between 0 and 1.
    for (float metres : {0.f, v.fogStart, v.fogEnd, 1e6f, nan}) {
      const float f = v.fogAmount(metres);
      // Written as one condition because comparisons with NaN are false, so a NaN amount fails
      // here as well.
      EXPECT_TRUE(f >= 0.f && f <= 1.f) << metres << " m: " << f;
    }
  }
}

TEST(RenderValues, FogIsLinearBetweenStartAndEndAndAbsentWhenOff) {
  RenderSettings::Values v;
  v.fog = true;
  v.fogStart = 20;
  v.fogEnd = 120;
  // The amount is (metres - 20) / (120 - 20), held to 0..1: 45 m gives 25 / 100 = 0.25, and 500 m
  // stays at 1.
  const struct {
    float metres, amount;
  } cases[] = {{0, 0}, {20, 0}, {45, 0.25f}, {70, 0.5f}, {120, 1}, {500, 1}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(v.fogAmount(c.metres), c.amount) << c.metres << " m";
  v.fog = false;
  // 500 m gave full fog a moment ago, so the 0 comes from the switch alone and not from the
  // distance.
  EXPECT_EQ(v.fogAmount(500), 0.f);
}

TEST(RenderValues, ALightOfNoIntensityOrNonsenseGivesNoLight) {
  engine::EngineConfig cfg;
  cfg.echoLog = false;
  engine::Engine e(std::move(cfg));
  auto* l = e.createObject("Sun")->addComponent<Light>();
  // A useless intensity, be it zero, negative or NaN, darkens the whole light. A useless colour
  // channel only loses itself: in the last row NaN and -2 become 0 while 0.5 stays. Unlike the
  // ambient colour above, a NaN channel here turns to 0 and not to a default.
  const struct {
    float intensity;
    Vec4 color;
    Vec3 want;
  } cases[] = {{2.f, {0.5f, 0.25f, 1.f, 1.f}, {1.f, 0.5f, 2.f}},
               {0.f, {1, 1, 1, 1}, Vec3(0.f)},
               {-1.f, {1, 1, 1, 1}, Vec3(0.f)},
               {std::numeric_limits<float>::quiet_NaN(), {1, 1, 1, 1}, Vec3(0.f)},
               {1.f, {std::numeric_limits<float>::quiet_NaN(), -2.f, 0.5f, 1.f}, {0.f, 0.f, 0.5f}}};
  for (const auto& c : cases) {
    l->intensity = c.intensity;
    l->color = c.color;
    // In the first row 2 * (0.5, 0.25, 1) gives (1, 0.5, 2), so radiance may exceed 1 and is not
    // cut off there.
    EXPECT_TRUE(engine::math::approximately(l->radiance(), c.want)) << c.intensity;
  }
}

}  // namespace
