// The GL base every renderer builds on: programs compile with the shared header, errors name
// the program, textures upload once and leave with their texture.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/window/Gl.h"
#include "host/window/Painter.h"
#include "host/window/SceneRenderer.h"
#include "tests/support/EngineFixture.h"
#include "tests/host/window/TestDisplay.h"

namespace {

using host::window::gl::compileProgram;
using host::window::gl::GlError;

// The corners (-1,-1), (3,-1) and (-1,3) make one triangle whose long edge passes through (1,1),
// so it covers the whole view. Corners are picked by gl_VertexID, so a draw of three vertices
// needs no vertex buffer.
constexpr const char* kVertex = R"(
const vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); }
)";

TEST(Gl, ProgramDrawsAndBadShadersNameTheProgram) {
  KRV_NEED_DISPLAY();
  ASSERT_NE(krvtest::glContext(32, 16), nullptr);
  GLuint program = compileProgram("fill", kVertex, "uniform vec4 tint;\nout vec4 colour;\nvoid main() { colour = tint; }\n");
  // The vertex shader reads no attributes, yet a core profile context refuses to draw without a
  // bound vertex array, so an empty one is bound.
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glUseProgram(program);
  glUniform4f(glGetUniformLocation(program, "tint"), 1.f, 0.5f, 0.f, 1.f);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  std::string px = krvtest::readPixels(32, 16);
  EXPECT_EQ(static_cast<uint8_t>(px[0]), 255);
  // 0.5 of 255 is 127.5, which may be stored as 127 or 128; the tolerance accepts both.
  EXPECT_NEAR(static_cast<uint8_t>(px[1]), 128, 1);
  EXPECT_EQ(static_cast<uint8_t>(px[2]), 0);
  EXPECT_EQ(host::window::gl::takeErrors(), "");
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);

  try {
    compileProgram("broken", kVertex, "void main() { nonsense(); }\n");
    FAIL() << "a bad fragment shader compiled";
  } catch (const GlError& e) {
    EXPECT_NE(std::string(e.what()).find("broken fragment shader"), std::string::npos) << e.what();
  }
}

TEST(Gl, TextureCacheUploadsOnceAndFreesWithTheTexture) {
  KRV_NEED_DISPLAY();
  ASSERT_NE(krvtest::glContext(8, 8), nullptr);
  host::window::gl::TextureCache cache;
  auto tex = engine::Texture::fromPixels(2, 1, {255, 0, 0, 255, 0, 255, 0, 255});
  GLuint a = cache.get(tex);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, cache.white());
  EXPECT_EQ(cache.get(tex), a);
  EXPECT_EQ(cache.get(nullptr), cache.white());
  // This was the test's only reference, so the texture can die here only if the cache does not
  // hold it too; collect() then has to delete the GL name.
  tex.reset();
  cache.collect();
  EXPECT_EQ(glIsTexture(a), GL_FALSE);
}

// The game's shader bodies stay within OpenGL ES 3.0 / WebGL 2: each one compiled for the
// desktop also compiles and links with the ES header.
TEST(Gl, EveryShaderTheRenderersUseAlsoBuildsAsGlslEs300) {
  KRV_NEED_DISPLAY();
  ASSERT_NE(krvtest::glContext(64, 64), nullptr);
  engine::EngineConfig cfg;
  cfg.echoLog = false;
  engine::Engine engine(std::move(cfg));
  engine.createObject("Camera")->addComponent<engine::Camera>();
  host::window::gl::TextureCache textures;
  host::window::Painter painter;
  host::window::SceneRenderer scene(textures);
  scene.render(engine, {64.f, 64.f}, {});
  // The result is kept in a local vector, so the compileProgram calls in the loop below cannot
  // disturb the list being walked.
  const std::vector<host::window::gl::ProgramSource> programs = host::window::gl::compiledPrograms();
  std::vector<std::string> names;
  for (const auto& p : programs) names.push_back(p.name);
  // Without this an empty list would let the loop below pass with nothing checked.
  EXPECT_THAT(names, ::testing::IsSupersetOf({"ui", "scene"}));
  for (const auto& p : programs) {
    SCOPED_TRACE(p.name);
    GLuint es = 0;
    EXPECT_NO_THROW(es = compileProgram(p.name + " as ES 3.00", p.vertex, p.fragment, host::window::gl::Dialect::Es300));
    // When compileProgram throws, es is still 0, which glDeleteProgram ignores.
    glDeleteProgram(es);
  }
}

}  // namespace
