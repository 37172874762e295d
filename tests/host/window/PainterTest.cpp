// The UI's batched drawer: shapes cut by distance (discs, rings, rounded corners), textures
// switching between batches without mixing, and the GL state it leaves for the next renderer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "host/window/Painter.h"
#include "tests/host/window/TestDisplay.h"

using engine::Vec3;
using engine::Vec4;
using host::window::Painter;

namespace {

// Draws into a 64 by 64 framebuffer through Painter, reads the pixels back and checks colours at
// chosen points, the number of draw calls and the GL state afterwards. The fixture makes the
// context current and clears it to black before each test body, so black means nothing was drawn
// there. Shapes and probes share one coordinate system, in pixels from the bottom left, and pixels
// are read after end().
constexpr int kW = 64, kH = 64;

struct Px {
  int r, g, b;
};

Px at(const std::string& px, int x, int y) {
  // The readback has its top row first while y here counts from the bottom, so the row is flipped:
  // (1, 16) reads row 47, byte (47 * 64 + 1) * 4 = 12036.
  const size_t i = (static_cast<size_t>(kH - 1 - y) * kW + static_cast<size_t>(x)) * 4;
  return {static_cast<uint8_t>(px[i]), static_cast<uint8_t>(px[i + 1]), static_cast<uint8_t>(px[i + 2])};
}

// Corners run bottom left, top left, top right, bottom right.
void square(Vec3 out[4], float x, float y, float side) {
  out[0] = {x, y, 0.f};
  out[1] = {x, y + side, 0.f};
  out[2] = {x + side, y + side, 0.f};
  out[3] = {x + side, y, 0.f};
}

class PainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KRV_NEED_DISPLAY();
    ASSERT_NE(krvtest::glContext(kW, kH), nullptr);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  static engine::Mat4 pixels() { return glm::ortho(0.f, float(kW), 0.f, float(kH), -1.f, 1.f); }
};

TEST_F(PainterTest, ShapesAreCutByDistance) {
  Painter p;
  p.begin(pixels(), false);
  Vec3 c[4];
  square(c, 0.f, 0.f, 32.f);
  p.roundedQuad(c, {32.f, 32.f}, 16.f, 0.f, {1.f, 0.f, 0.f, 1.f});  // a disc at (16, 16), radius 16
  square(c, 32.f, 0.f, 32.f);
  p.roundedQuad(c, {32.f, 32.f}, 16.f, 4.f, {0.f, 1.f, 0.f, 1.f});  // a ring at (48, 16), 4 wide
  square(c, 0.f, 32.f, 32.f);
  p.roundedQuad(c, {32.f, 32.f}, 6.f, 0.f, {0.f, 0.f, 1.f, 1.f});  // corners rounded by 6
  p.end();
  const std::string px = krvtest::readPixels(kW, kH);
  EXPECT_GT(at(px, 16, 16).r, 250) << "the disc's middle";
  // Pixel centres lie at half units: (1.5, 16.5) is about 14.5 from the disc's middle, inside the
  // radius of 16.
  EXPECT_GT(at(px, 1, 16).r, 200) << "just inside its left edge";
  EXPECT_LT(at(px, 2, 2).r, 5) << "the square's corner, outside the disc";
  EXPECT_GT(at(px, 48, 1).g, 200) << "on the ring";
  EXPECT_LT(at(px, 48, 16).g, 5) << "the ring's hole";
  // About 7.5 from the middle, short of the ring's band, which runs from 12 to 16.
  EXPECT_LT(at(px, 48, 8).g, 5) << "inside the hole, 8 from the middle";
  // This corner's arc is centred at (6, 58). The pixel's centre (0.5, 63.5) is 7.8 from it, beyond
  // the radius of 6, while (3, 60) below is only 3.5 away.
  EXPECT_LT(at(px, 0, 63).b, 5) << "a rounded corner";
  EXPECT_GT(at(px, 3, 60).b, 200) << "beside the corner's curve";
  EXPECT_GT(at(px, 16, 63).b, 250) << "the straight top edge";
}

TEST_F(PainterTest, BatchesKeepTheirOwnTexturesInDrawingOrder) {
  GLuint tex[2];
  glGenTextures(2, tex);
  const uint8_t colours[2][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}};
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_2D, tex[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, colours[i]);
    // Only level 0 is uploaded, and GL's default minifying filter needs mipmaps, so without this
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  Painter p;
  p.begin(pixels(), false);
  Vec3 c[4];
  // Red, a plain fill, blue, then red again over the plain one, later ones on top: the plain
  // fill rides in the red batch, so three batches.
  p.setTexture(tex[0]);
  square(c, 0.f, 0.f, 16.f);
  p.texturedQuad(c, {0.f, 0.f}, {1.f, 1.f}, Vec4(1.f));
  p.setTexture(0);
  square(c, 16.f, 0.f, 16.f);
  p.texturedQuad(c, {0.f, 0.f}, {1.f, 1.f}, {1.f, 1.f, 0.f, 1.f});
  p.setTexture(tex[1]);
  square(c, 32.f, 0.f, 16.f);
  p.texturedQuad(c, {0.f, 0.f}, {1.f, 1.f}, Vec4(1.f));
  p.setTexture(tex[0]);
  square(c, 24.f, 8.f, 4.f);
  // Lies wholly within the yellow square. At half alpha, red over yellow gives (255, 127.5, 0),
  // hence the tolerance of 2 below.
  p.texturedQuad(c, {0.f, 0.f}, {1.f, 1.f}, {1.f, 1.f, 1.f, 0.5f});
  p.end();
  EXPECT_EQ(p.drawCalls(), 3);
  const std::string px = krvtest::readPixels(kW, kH);
  auto is = [&](int x, int y, Px want) {
    Px got = at(px, x, y);
    return std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2;
  };
  EXPECT_TRUE(is(8, 4, {255, 0, 0}));
  EXPECT_TRUE(is(20, 4, {255, 255, 0})) << "a plain fill in its own colour";
  EXPECT_TRUE(is(40, 4, {0, 0, 255}));
  EXPECT_TRUE(is(25, 9, {255, 128, 0})) << "half-transparent red over yellow";
  EXPECT_TRUE(is(56, 4, {0, 0, 0}));
  glDeleteTextures(2, tex);
}

TEST_F(PainterTest, PassesLeaveTheStateTheirHeaderPromises) {
  Painter p;
  Vec3 c[4];
  square(c, 0.f, 0.f, 8.f);
  for (bool world : {false, true}) {
    SCOPED_TRACE(world ? "world pass" : "screen pass");
    // Set opposite to what a pass must leave: culling for both passes, depth testing for the world
    // pass. A pass that never touched them would fail.
    glEnable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    p.begin(pixels(), world);
    p.texturedQuad(c, {0.f, 0.f}, {1.f, 1.f}, Vec4(1.f));
    p.end();
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), world ? GL_TRUE : GL_FALSE);
    // Starts at the value that fails, as does the program below, so a query that writes nothing
    // can't pass.
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE);
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
  }
  // The world pass runs last and leaves depth testing on.
  glDisable(GL_DEPTH_TEST);
  EXPECT_EQ(host::window::gl::takeErrors(), "");
}

}  // namespace
