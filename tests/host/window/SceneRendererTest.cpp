// The 3D renderer on the test display: what a camera sees of boxes and the other shapes,
// their lighting and fog, what is not drawn, the camera's aspect, the order of cameras, and
// that a steady frame allocates nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Effects.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelPose.h"
#include "engine/render/RenderSettings.h"
#include "host/window/SceneRenderer.h"
#include "tests/host/window/TestDisplay.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineFixture.h"

using engine::Camera;
using engine::GameObject;
using engine::Light;
using engine::Material;
using engine::MeshRenderer;
using engine::Primitive;
using engine::RenderSettings;
using engine::Vec3;
using engine::Vec4;
using host::window::SceneRenderer;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kJudgeTimes = false;  // the sanitizers slow our side several times: figures are printed, not judged
#else
constexpr bool kJudgeTimes = true;
#endif

struct Rgb {
  int r, g, b;
};

class SceneRendererTest : public krv::test::EngineFixture {
 protected:
  void SetUp() override {
    KRV_NEED_DISPLAY();
    resize(64, 64);
    textures_ = std::make_unique<host::window::gl::TextureCache>();
    renderer_ = std::make_unique<SceneRenderer>(*textures_);
    // Full white ambient and no light: a surface shows exactly its material colour.
    look_ = eng().createObject("Look")->addComponent<RenderSettings>();
    look_->ambientColor = Vec4(1.f);
    look_->backgroundColor = Vec4(0.1f, 0.2f, 0.9f, 1.f);
    camera_ = eng().createObject("Camera")->addComponent<Camera>();
    red_ = material({1.f, 0.f, 0.f, 1.f});
  }
  void TearDown() override {
    renderer_.reset();
    textures_.reset();
  }

  void resize(int w, int h) {
    w_ = w;
    h_ = h;
    ASSERT_NE(krvtest::glContext(w, h), nullptr);
  }
  static std::shared_ptr<Material> material(Vec4 colour) {
    auto m = std::make_shared<Material>();
    m->color = colour;
    return m;
  }
  MeshRenderer* shape(const std::string& name, Vec3 position, Vec3 scale = Vec3(1.f), Primitive mesh = Primitive::Box,
                      std::shared_ptr<Material> m = nullptr) {
    GameObject* go = eng().createObject(name);
    go->transform().setPosition(position);
    go->transform().setLocalScale(scale);
    auto* r = go->addComponent<MeshRenderer>();
    r->mesh = mesh;
    r->material = m ? m : red_;
    return r;
  }
  void draw(const SceneRenderer::AfterCamera& after = {}) {
    renderer_->render(eng(), {static_cast<float>(w_), static_cast<float>(h_)}, after);
    EXPECT_EQ(host::window::gl::takeErrors(), "");
    pixels_ = krvtest::readPixels(w_, h_);
  }
  /// The pixel `x` from the left, `y` from the top.
  Rgb at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4;
    return {static_cast<uint8_t>(pixels_[i]), static_cast<uint8_t>(pixels_[i + 1]), static_cast<uint8_t>(pixels_[i + 2])};
  }
  Rgb centre() const { return at(w_ / 2, h_ / 2); }
  static bool near(Rgb a, Rgb b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
  }
  bool isBackground(Rgb p) const { return near(p, kBackground); }

  static constexpr Rgb kRed{255, 0, 0};
  static constexpr Rgb kBackground{26, 51, 230};  // 0.1, 0.2, 0.9

  int w_ = 0, h_ = 0;
  std::unique_ptr<host::window::gl::TextureCache> textures_;
  std::unique_ptr<SceneRenderer> renderer_;
  RenderSettings* look_ = nullptr;
  Camera* camera_ = nullptr;
  std::shared_ptr<Material> red_;
  std::string pixels_;
};

::testing::AssertionResult showsColour(Rgb got, Rgb want, int tolerance = 3) {
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance && std::abs(got.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << want.r
                                       << ", " << want.g << ", " << want.b << ")";
}

TEST_F(SceneRendererTest, ABoxInFrontShowsItsColourWithinItsEdgesAndTheBackgroundAround) {
  shape("Box", {0, 0, 5});
  draw();
  EXPECT_TRUE(showsColour(centre(), kRed));
  // Its front face, 4.5 m away through a 60 degree view, spans 0.5 / (4.5 tan 30) of each half
  // of the screen: 6.2 of 32 pixels either side of the centre.
  for (int d : {-5, 5}) {
    EXPECT_TRUE(showsColour(at(32 + d, 32), kRed)) << d;
    EXPECT_TRUE(showsColour(at(32, 32 + d), kRed)) << d;
  }
  for (int d : {-8, 8}) {
    EXPECT_TRUE(showsColour(at(32 + d, 32), kBackground)) << d;
    EXPECT_TRUE(showsColour(at(32, 32 + d), kBackground)) << d;
  }
  EXPECT_TRUE(showsColour(at(0, 0), kBackground));
  EXPECT_TRUE(showsColour(at(63, 63), kBackground));
}

TEST_F(SceneRendererTest, RightAndUpOnTheScreenAreRightAndUpInTheWorld) {
  auto green = material({0, 1, 0, 1});
  shape("Right", {1.5f, 0, 5}, Vec3(1.f), Primitive::Box, green);
  shape("Up", {0, 1.5f, 5});
  draw();
  EXPECT_TRUE(showsColour(at(32 + 14, 32), {0, 255, 0})) << "+x is on the right";
  EXPECT_TRUE(showsColour(at(32, 32 - 14), kRed)) << "+y is at the top (rows count from the top)";
  EXPECT_TRUE(showsColour(at(32 - 14, 32), kBackground));
  EXPECT_TRUE(showsColour(at(32, 32 + 14), kBackground));
}

TEST_F(SceneRendererTest, TheCameraAspectFollowsTheFramebuffer) {
  resize(128, 64);
  shape("Box", {0, 0, 5});
  camera_->aspect = 0.5f;  // stale: the renderer replaces it
  draw();
  EXPECT_FLOAT_EQ(camera_->aspect, 2.f);
  // A cube stays square on a wide screen: as many red pixels across as down.
  int across = 0, down = 0;
  for (int x = 0; x < w_; ++x) across += near(at(x, h_ / 2), kRed);
  for (int y = 0; y < h_; ++y) down += near(at(w_ / 2, y), kRed);
  EXPECT_GE(across, 11);
  EXPECT_LE(std::abs(across - down), 1) << across << " across, " << down << " down";
}

TEST_F(SceneRendererTest, AFaceTurnedToTheLightIsLitAndOneTurnedAwayHasOnlyAmbient) {
  look_->ambientColor = Vec4(0.2f, 0.2f, 0.2f, 1.f);
  GameObject* sun = eng().createObject("Sun");
  sun->transform().setEulerAngles({0, 90, 0});  // shines along +x
  sun->addComponent<Light>()->color = Vec4(1.f);
  // Turned 45 degrees: the left face looks towards -x (into the light), the right one away.
  MeshRenderer* box = shape("Box", {0, 0, 5}, Vec3(1.f), Primitive::Box, material(Vec4(1.f)));
  box->transform().setEulerAngles({0, 45, 0});
  draw();
  const Rgb left = at(32 - 4, 32), right = at(32 + 4, 32);
  const int lit = static_cast<int>(std::lround(255 * (0.2 + std::sqrt(0.5))));  // ambient + cos 45
  EXPECT_TRUE(showsColour(left, {lit, lit, lit}, 4));
  EXPECT_TRUE(showsColour(right, {51, 51, 51}, 3));

  sun->transform().setEulerAngles({0, -90, 0});  // now along -x: the other face is lit
  draw();
  EXPECT_TRUE(showsColour(at(32 - 4, 32), {51, 51, 51}, 3));
  EXPECT_TRUE(showsColour(at(32 + 4, 32), {lit, lit, lit}, 4));
}

TEST_F(SceneRendererTest, FogTintsAFarObjectTowardsTheFogColour) {
  look_->fog = true;
  look_->fogColor = Vec4(0.f, 1.f, 0.f, 1.f);
  look_->fogStart = 10.f;
  look_->fogEnd = 110.f;
  MeshRenderer* box = shape("Box", {0, 0, 5});
  draw();
  EXPECT_TRUE(showsColour(centre(), kRed)) << "nearer than the fog's start";
  // Ten times as big and far: its face is 50 m away, 40 % into the fog.
  box->transform().setPosition({0, 0, 55});
  box->transform().setLocalScale(Vec3(10.f));
  draw();
  EXPECT_TRUE(showsColour(centre(), {153, 102, 0}, 4));
  EXPECT_TRUE(showsColour(at(0, 0), kBackground)) << "fog tints what is drawn, not the background";
  look_->fog = false;
  draw();
  EXPECT_TRUE(showsColour(centre(), kRed));
}

TEST_F(SceneRendererTest, AQualityLevelDrawsAsFarAsItsDrawDistanceWithTheFogPulledInBeforeIt) {
  // A box 200 m away (its near face at 190 m), big enough to fill the middle of the view.
  shape("Far", {0, 0, 200}, Vec3(20.f));
  struct Case {
    int level;
    bool drawn;
  };
  for (Case c : {Case{5, true}, Case{3, true}, Case{1, true}, Case{0, false}}) {
    eng().device().setQualityLevel(c.level);
    draw();
    EXPECT_EQ(renderer_->drawnLastFrame(), c.drawn ? 1 : 0) << c.level;
    if (!c.drawn) {
      EXPECT_TRUE(showsColour(centre(), kBackground)) << c.level;
    }
  }
  // Level 1 reaches 250 m but its fog is whole there: at 190 m the box is 40 % into it
  // (from 150 m to 250 m), in the scene's fog colour; levels 3 and up keep the scene's look.
  look_->fogColor = Vec4(0.f, 1.f, 0.f, 1.f);
  eng().device().setQualityLevel(1);
  draw();
  EXPECT_TRUE(showsColour(centre(), {153, 102, 0}, 4));
  eng().device().setQualityLevel(3);
  draw();
  EXPECT_TRUE(showsColour(centre(), kRed));
}

TEST_F(SceneRendererTest, LowTextureDetailSamplesSmallerMipLevels) {
  // A 4×4 checkerboard of single black and white texels over the whole view: at full detail
  // the texels show; two levels down only their average is left.
  std::vector<uint8_t> texels;
  for (int i = 0; i < 16; ++i) {
    const uint8_t v = ((i % 4) + (i / 4)) % 2 ? 255 : 0;
    texels.insert(texels.end(), {v, v, v, 255});
  }
  auto m = material(Vec4(1.f));
  m->mainTexture = engine::Texture::fromPixels(4, 4, texels);
  shape("Board", {0, 0, 2}, Vec3(2.4f), Primitive::Quad, m);
  // The lightest and darkest pixel of a row across the board.
  auto spread = [this] {
    int lo = 255, hi = 0;
    for (int x = 4; x < 60; ++x) lo = std::min(lo, at(x, 20).r), hi = std::max(hi, at(x, 20).r);
    return std::make_pair(lo, hi);
  };
  eng().device().setQualityLevel(5);
  draw();
  EXPECT_LT(spread().first, 60);
  EXPECT_GT(spread().second, 195);
  eng().device().setQualityLevel(0);  // two levels down: 1×1, the average
  draw();
  EXPECT_GT(spread().first, 115);
  EXPECT_LT(spread().second, 141);
  eng().device().setQualityLevel(1);  // one level down: 2×2, every texel grey
  draw();
  EXPECT_GT(spread().first, 115);
  EXPECT_LT(spread().second, 141);
}

TEST_F(SceneRendererTest, WhatIsInactiveOrDisabledIsNotDrawn) {
  GameObject* parent = eng().createObject("Parent");
  MeshRenderer* box = shape("Box", {0, 0, 5});
  box->transform().setParent(&parent->transform());
  const struct {
    const char* what;
    void (*off)(MeshRenderer&, GameObject&);
    void (*on)(MeshRenderer&, GameObject&);
  } cases[] = {
      {"object inactive", [](MeshRenderer& r, GameObject&) { r.gameObject().setActive(false); },
       [](MeshRenderer& r, GameObject&) { r.gameObject().setActive(true); }},
      {"parent inactive", [](MeshRenderer&, GameObject& p) { p.setActive(false); },
       [](MeshRenderer&, GameObject& p) { p.setActive(true); }},
      {"renderer disabled", [](MeshRenderer& r, GameObject&) { r.setEnabled(false); },
       [](MeshRenderer& r, GameObject&) { r.setEnabled(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.off(*box, *parent);
    draw();
    EXPECT_TRUE(showsColour(centre(), kBackground));
    c.on(*box, *parent);
    draw();
    EXPECT_TRUE(showsColour(centre(), kRed));
  }
  eng().destroy(&box->gameObject());
  frames(1);
  draw();
  EXPECT_TRUE(showsColour(centre(), kBackground)) << "destroyed";
}

// Winding and culling for every shape: seen from outside it shows; from inside a closed shape,
// or from behind a one-sided one, only the background.
TEST_F(SceneRendererTest, EveryShapeShowsItsOutsideAndCullsItsInside) {
  const struct {
    Primitive mesh;
    Vec3 outsideFrom, insideFrom;  // camera positions; it looks at the shape at (0, 0, 5)
    bool closed;
  } cases[] = {
      {Primitive::Box, {0, 0, 0}, {0, 0, 5}, true},
      {Primitive::Sphere, {0, 0, 0}, {0, 0, 5}, true},
      {Primitive::Capsule, {0, 0, 0}, {0, 0, 5}, true},
      {Primitive::Cylinder, {0, 0, 0}, {0, 0, 5}, true},
      {Primitive::Quad, {0, 0, 0}, {0, 0, 10}, false},   // faces -z; from +z it is its back
      {Primitive::Plane, {0, 3, 5}, {0, -3, 5}, false},  // faces up; from below it is its back
  };
  MeshRenderer* r = shape("Shape", {0, 0, 5});
  camera_->nearClipPlane = 0.05f;  // inside the thin capsule, its wall is still beyond the near plane
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(engine::primitiveName(c.mesh)));
    r->mesh = c.mesh;
    for (bool outside : {true, false}) {
      const Vec3 from = outside ? c.outsideFrom : c.insideFrom;
      camera_->transform().setPosition(from);
      const Vec3 to = from == Vec3(0, 0, 5) ? Vec3(0, 0, 6) : Vec3(0, 0, 5);
      camera_->transform().setRotation(engine::math::lookRotation(to - from, std::fabs((to - from).y) > 0.5f ? Vec3(0, 0, 1) : Vec3(0, 1, 0)));
      draw();
      EXPECT_TRUE(showsColour(centre(), outside ? kRed : kBackground)) << (outside ? "outside" : "inside or behind");
    }
  }
}

TEST_F(SceneRendererTest, MainTextureTimesColourWithTheTopRowAtTheTop) {
  // Top row white, bottom row black; the tint halves green.
  auto tex = engine::Texture::fromPixels(1, 2, {255, 255, 255, 255, 0, 0, 0, 255});
  auto m = material({1.f, 0.5f, 1.f, 1.f});
  m->mainTexture = tex;
  shape("Board", {0, 0, 2}, Vec3(3.f), Primitive::Quad, m);  // fills the view
  draw();
  EXPECT_TRUE(showsColour(at(32, 4), {255, 128, 255}, 3));
  EXPECT_TRUE(showsColour(at(32, 60), {0, 0, 0}, 3));
}

// A model of two square parts facing the camera, each on a node 1.5 m to one side, coloured
// per vertex: the node places each part, the vertex colour multiplies the material, and the
// renderer's `materials` replace the model's own slot by slot.
TEST_F(SceneRendererTest, AModelDrawsEachPartOnItsNodeWithVertexColourTimesItsMaterial) {
  auto model = std::make_shared<engine::Model>();
  engine::ModelMesh quad;
  for (Vec3 p : {Vec3(-0.5f, -0.5f, 0.f), Vec3(0.5f, -0.5f, 0.f), Vec3(0.5f, 0.5f, 0.f), Vec3(-0.5f, 0.5f, 0.f)}) {
    engine::ModelVertex v;
    v.position = p;
    v.normal = Vec3(0.f, 0.f, -1.f);
    v.color = Vec4(0.f, 1.f, 1.f, 1.f);  // cyan
    quad.vertices.push_back(v);
  }
  quad.indices = {0, 2, 1, 0, 3, 2};  // facing -z, towards the camera
  quad.boundsMin = Vec3(-0.5f, -0.5f, 0.f);
  quad.boundsMax = Vec3(0.5f, 0.5f, 0.f);
  quad.material = 0;
  model->meshes.push_back(quad);
  quad.material = 1;
  model->meshes.push_back(quad);
  model->materials = {material({1, 1, 1, 1}), material({1, 1, 1, 1})};
  for (float x : {-1.5f, 1.5f}) {
    engine::ModelNode n;
    n.rest = glm::translate(engine::Mat4(1.f), Vec3(x, 0.f, 0.f));
    model->nodes.push_back(n);
  }
  model->parts = {{0, 0, false}, {1, 1, false}};
  GameObject* go = eng().createObject("Model");
  go->transform().setPosition({0, 0, 5});
  auto* r = go->addComponent<MeshRenderer>();
  r->model = model;
  r->materials = {nullptr, material({0, 0, 1, 1})};  // slot 1 turns blue; slot 0 keeps its white
  draw();
  EXPECT_TRUE(isBackground(centre()));
  // 1.5 m at 5 m through a 60 degree view: 0.52 of half the screen, 16.6 pixels out.
  EXPECT_TRUE(showsColour(at(32 - 17, 32), {0, 255, 255}));
  EXPECT_TRUE(showsColour(at(32 + 17, 32), {0, 0, 255}));
}

// A box 2 m over a white ground, the sun 60 degrees high behind the camera's top: from
// straight above, its shadow falls 1.15 m further along +z, 10.6 pixels above the centre.
// The lowest quality levels skip the shadow pass and leave that ground lit.
TEST_F(SceneRendererTest, TheSunCastsAShadowExceptAtTheLowestQuality) {
  look_->ambientColor = Vec4(0.3f, 0.3f, 0.3f, 1.f);
  GameObject* sun = eng().createObject("Sun");
  sun->transform().setEulerAngles({60, 0, 0});
  sun->addComponent<Light>()->color = Vec4(1.f);
  shape("Ground", {0, 0, 5}, Vec3(20.f, 1.f, 20.f), Primitive::Plane, material(Vec4(1.f)));
  MeshRenderer* box = shape("Box", {0, 2, 5}, Vec3(0.5f), Primitive::Box, material(Vec4(1.f)));
  camera_->transform().setPosition({0, 6, 5});
  camera_->transform().setEulerAngles({90, 0, 0});
  const struct {
    int quality;
    bool shadow;
  } cases[] = {{0, false}, {1, false}, {2, true}, {5, true}};
  for (const auto& c : cases) {
    eng().device().setQualityLevel(c.quality);
    draw();
    const Rgb under = at(32, 32 - 11), beside = at(32 + 20, 32 - 11);
    EXPECT_TRUE(showsColour(beside, {255, 255, 255})) << "quality " << c.quality;
    if (c.shadow) {
      EXPECT_TRUE(showsColour(under, {77, 77, 77})) << "quality " << c.quality;
      EXPECT_GT(renderer_->shadowDrawCallsLastFrame(), 0) << "quality " << c.quality;
    } else {
      EXPECT_TRUE(showsColour(under, {255, 255, 255})) << "quality " << c.quality;
      EXPECT_EQ(renderer_->shadowDrawCallsLastFrame(), 0) << "quality " << c.quality;
    }
  }
  // What does not cast (a ground, a road) leaves no shadow, and spares the shadow pass.
  box->castShadows = false;
  draw();
  EXPECT_TRUE(showsColour(at(32, 32 - 11), {255, 255, 255}));
}

// A bar bound to the second joint of a two-joint skeleton, that joint turned 90 degrees about z:
// the GPU draws the bar where the CPU's skinning of the same pose puts it, not where it stood.
TEST_F(SceneRendererTest, ASkinnedMeshIsDrawnWhereTheCpuSkinningPutsIt) {
  auto model = std::make_shared<engine::Model>();
  engine::ModelMesh bar;
  // 0.2 wide, from y = 1 to y = 2, facing the camera: its foot on the tip joint alone, its top
  // shared half and half with the root (so both of the shader's ways of skinning are drawn).
  for (Vec3 p : {Vec3(-0.1f, 1.f, 0.f), Vec3(0.1f, 1.f, 0.f), Vec3(0.1f, 2.f, 0.f), Vec3(-0.1f, 2.f, 0.f)}) {
    engine::ModelVertex v;
    v.position = p;
    v.normal = Vec3(0.f, 0.f, -1.f);
    const bool top = p.y > 1.5f;
    v.joints = {1, 0, 0, 0};
    v.weights = top ? Vec4(0.5f, 0.5f, 0.f, 0.f) : Vec4(1.f, 0.f, 0.f, 0.f);
    bar.vertices.push_back(v);
  }
  bar.indices = {0, 2, 1, 0, 3, 2};
  bar.boundsMin = Vec3(-0.1f, 1.f, 0.f);
  bar.boundsMax = Vec3(0.1f, 2.f, 0.f);
  model->meshes.push_back(bar);
  engine::ModelNode root, tip;
  tip.parent = 0;
  tip.translation = Vec3(0.f, 1.f, 0.f);
  tip.rest = glm::translate(engine::Mat4(1.f), tip.translation);
  model->nodes = {root, tip};
  model->skin.joints = {0, 1};
  model->skin.inverseBind = {engine::Mat4(1.f), glm::inverse(tip.rest)};
  model->parts = {{0, 1, true}};
  model->materials = {red_};
  bar.material = 0;
  model->meshes[0].material = 0;

  GameObject* go = eng().createObject("Skinned");
  go->transform().setPosition({0, -1.5f, 5});
  auto* r = go->addComponent<MeshRenderer>();
  r->model = model;
  draw();  // the rest pose: the bar stands up the middle
  EXPECT_TRUE(showsColour(at(32, 32 - 2), kRed));

  auto pose = std::make_shared<engine::ModelPose>(model);
  pose->rotation(1) = engine::math::angleAxis(90.f, Vec3(0.f, 0.f, 1.f));
  pose->update();
  r->pose = pose;
  draw();
  // Where the CPU puts the bar's middle, on the screen.
  const Vec3 middle = pose->skin(bar.vertices[0]) * 0.5f + pose->skin(bar.vertices[2]) * 0.5f;
  const engine::Mat4 vp = camera_->projectionMatrix() * camera_->viewMatrix();
  const engine::Vec4 clip = vp * engine::Vec4(go->transform().localToWorld() * engine::Vec4(middle, 1.f));
  const int x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * 64.f);
  const int y = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * 64.f);
  EXPECT_GT(std::fabs(middle.x), 0.2f);  // swung out sideways
  EXPECT_TRUE(showsColour(at(x, y), kRed)) << "at " << x << ", " << y;
  EXPECT_TRUE(isBackground(at(32, 32 - 2)));
}

// The engine's effects in the view: a muzzle flash in front of a wall adds light, one behind the
// wall is hidden by it, and a bullet hole darkens the wall once the dust has settled.
TEST_F(SceneRendererTest, EffectsDrawOverTheWorldAndHideBehindIt) {
  shape("Wall", {0, 0, 1}, Vec3(4.f, 4.f, 0.2f), Primitive::Box, material({0.5f, 0.5f, 0.5f, 1}));
  engine::Effects& fx = eng().service<engine::Effects>();
  draw();
  const Rgb wall = centre();
  fx.muzzleFlash({0.3f, 0, 0.6f}, {0, 0, 1});
  fx.muzzleFlash({-0.3f, 0, 3.f}, {0, 0, 1});
  frames(1);
  draw();
  // 0.3 m to the side at 0.6 m through a 60 degree view: 28 pixels right of the centre.
  EXPECT_GT(at(32 + 28, 32).r, wall.r + 40) << "the flash in front";
  EXPECT_TRUE(showsColour(at(32 - 6, 32), wall, 6)) << "the flash behind";

  fx.impact({0, 0, 0.9f}, {0, 0, -1}, engine::Surface::Concrete);
  seconds(1.5);
  draw();
  EXPECT_LT(centre().r, wall.r - 40) << "the hole";
  EXPECT_TRUE(showsColour(at(32 + 12, 32), wall, 6)) << "the wall beside it";
}

TEST_F(SceneRendererTest, WithoutACameraTheScreenIsClearedToTheBackground) {
  shape("Box", {0, 0, 5});
  camera_->setEnabled(false);
  int calls = 0;
  draw([&](const Camera&, const engine::Mat4&) { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(showsColour(centre(), kBackground));
  EXPECT_TRUE(showsColour(at(0, 0), kBackground));
}

TEST_F(SceneRendererTest, CamerasDrawInDepthOrderAndLaterOnesKeepTheEarlierPicture) {
  shape("Box", {0, 0, 5});
  auto green = material({0, 1, 0, 1});
  shape("Behind", {0, 0, -5}, Vec3(0.5f), Primitive::Box, green);
  // The overlay camera became active first but has the higher depth: it draws second, over
  // the main picture, and sees the small green box behind.
  camera_->setEnabled(false);
  Camera* overlay = eng().createObject("Overlay")->addComponent<Camera>();
  overlay->transform().setEulerAngles({0, 180, 0});
  overlay->depth = 1;
  camera_->setEnabled(true);
  std::vector<const Camera*> order;
  std::vector<engine::Mat4> viewProjections;
  draw([&](const Camera& c, const engine::Mat4& vp) {
    order.push_back(&c);
    viewProjections.push_back(vp);
  });
  ASSERT_EQ(order, (std::vector<const Camera*>{camera_, overlay}));
  const engine::Mat4 want = overlay->projectionMatrix() * overlay->viewMatrix();
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(viewProjections[1][c][k], want[c][k]);
  EXPECT_TRUE(showsColour(at(32, 32), {0, 255, 0})) << "the overlay's box, drawn last";
  EXPECT_TRUE(showsColour(at(32 + 5, 32), kRed)) << "the main camera's box around it";
}

TEST_F(SceneRendererTest, NonsenseTransformsAreSkippedNotDrawnAsGarbage) {
  shape("Box", {0, 0, 5});
  shape("Flat", {0, 0, 3}, Vec3(0.f));  // scaled to nothing in front of the box
  MeshRenderer* lost = shape("Lost", {0, 0, 4});
  lost->transform().setPosition({std::nanf(""), 0, 4});
  draw();
  EXPECT_TRUE(showsColour(centre(), kRed));
}

TEST_F(SceneRendererTest, ASteadyFrameAllocatesNothing) {
  for (int i = 0; i < 40; ++i) {
    const Primitive mesh = static_cast<Primitive>(i % engine::kPrimitiveCount);
    shape("S" + std::to_string(i), {static_cast<float>(i % 8) - 4.f, static_cast<float>(i / 8) - 2.f, 12}, Vec3(0.8f), mesh,
          i % 3 ? red_ : material({0, 0, 1, 1}));
  }
  eng().createObject("Sun")->addComponent<Light>();
  const auto after = [](const Camera&, const engine::Mat4&) {};
  SceneRenderer::AfterCamera callback(after);
  for (int i = 0; i < 3; ++i) renderer_->render(eng(), {64.f, 64.f}, callback);
  krv::test::AllocationCounter counter;
  for (int i = 0; i < 10; ++i) renderer_->render(eng(), {64.f, 64.f}, callback);
  EXPECT_EQ(counter.count(), 0);
  EXPECT_EQ(host::window::gl::takeErrors(), "");
}

// 1,000 renderers at 1280×720 with eight materials, fog and a light: boxes only, every shape in
// turn (llvmpipe's cost is mostly triangles, so round shapes cost more), and boxes with the sun's
// shadows. The figures are printed (run the test alone for figures: a parallel test run shares
// the CPU with llvmpipe's threads); the bound is three 60 Hz frames (six with the shadow pass),
// so that only a drawing path gone wrong fails.
TEST_F(SceneRendererTest, AThousandRenderersDrawWithinAFewMilliseconds) {
  resize(1280, 720);
  look_->fog = true;
  look_->ambientColor = Vec4(0.3f, 0.3f, 0.3f, 1.f);
  eng().createObject("Sun")->addComponent<Light>()->transform().setEulerAngles({50, 30, 0});
  std::vector<std::shared_ptr<Material>> materials;
  for (int m = 0; m < 8; ++m) materials.push_back(material({0.2f + 0.1f * m, 0.5f, 0.8f - 0.1f * m, 1.f}));
  std::vector<MeshRenderer*> all;
  for (int i = 0; i < 1000; ++i) {
    // A grid 60 m wide and 50 m deep in front of the camera; most of it is in view.
    const float x = static_cast<float>(i % 40) - 20.f, z = 6.f + static_cast<float>(i / 40) * 2.f;
    all.push_back(shape("S" + std::to_string(i), {x * 1.5f, -2.f + static_cast<float>(i % 3), z}, Vec3(1.f),
                        Primitive::Box, materials[static_cast<size_t>(i % 8)]));
  }
  // The lit pass alone at the lowest level, whatever the device starts with; then the medium
  // level with its shadow pass (the sun draws every box a second time), bound at twice as much.
  const struct {
    const char* what;
    bool mixed;
    int quality;
    double boundMs;
  } cases[] = {{"boxes", false, 0, 50.0}, {"every shape", true, 0, 50.0}, {"boxes with shadows", false, 2, 100.0}};
  const SceneRenderer::AfterCamera none;
  for (const auto& c : cases) {
    eng().device().setQualityLevel(c.quality);
    for (size_t i = 0; i < all.size(); ++i)
      all[i]->mesh = c.mixed ? static_cast<Primitive>(i % engine::kPrimitiveCount) : Primitive::Box;
    for (int i = 0; i < 3; ++i) renderer_->render(eng(), {1280.f, 720.f}, none);
    glFinish();
    std::vector<double> ms;
    for (int i = 0; i < 15; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      renderer_->render(eng(), {1280.f, 720.f}, none);
      glFinish();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("1000 mesh renderers (%s) at 1280x720: median %.2f ms (min %.2f, max %.2f), %d drawn in %d draw calls\n",
                c.what, median, ms.front(), ms.back(), renderer_->drawnLastFrame(), renderer_->drawCallsLastFrame());
    RecordProperty(std::string("median_ms_") + (c.mixed ? "mixed" : c.quality ? "shadows" : "boxes"), std::to_string(median));
    EXPECT_GT(renderer_->drawnLastFrame(), 500) << c.what << ": most of the grid is in view";
    if (kJudgeTimes) {
      EXPECT_LT(median, c.boundMs) << c.what;
    }
  }
  EXPECT_EQ(host::window::gl::takeErrors(), "");
}

}  // namespace
