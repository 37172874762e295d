/*
 * Collects a pass's triangles on the CPU and draws them when it ends. begin() resets the lists and
 * loads the matrix; the shape methods build vertices and send them through push(), which marks
 * them plain or sampled. setTexture() and closeBatch() use those marks to cut the vertex list into
 * ranges with one texture apiece. end() closes the last range, uploads and draws, so nothing
 * reaches the framebuffer earlier. The GL calls need the constructor's context to be current.
 */
#include "host/window/Painter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <glm/gtc/type_ptr.hpp>

namespace host::window {

namespace {

// Locations 0 to 4 match the attribute indices set up in the constructor, so change both together.
// shape is read as hw, hh, radius and border, which must stay adjacent in Vertex.
constexpr const char* kVertexShader = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec2 shapePos;
layout(location = 3) in vec4 shape;
layout(location = 4) in vec4 colour;
uniform mat4 toClip;
out vec2 vUv;
out vec2 vShapePos;
out vec4 vShape;
out vec4 vColour;
void main() {
  vUv = uv;
  vShapePos = shapePos;
  vShape = shape;
  vColour = colour;
  gl_Position = toClip * vec4(position, 1.0);
}
)";

// Shapes are cut by their signed distance; fwidth keeps the soft edge one pixel wide at any scale.
constexpr const char* kFragmentShader = R"(
in vec2 vUv;
in vec2 vShapePos;
in vec4 vShape;
in vec4 vColour;
uniform sampler2D image;
out vec4 fragColour;
void main() {
  // Plain fills (u < 0) skip the texture fetch: a software rasteriser pays for every one.
  vec4 c = vUv.x < -0.5 ? vColour : texture(image, vUv) * vColour;
  if (vShape.x > 0.0) {
    vec2 q = abs(vShapePos) - (vShape.xy - vec2(vShape.z));
    float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - vShape.z;
    float aa = max(fwidth(d), 1e-4);
    float cover = clamp(0.5 - d / aa, 0.0, 1.0);
    if (vShape.w > 0.0) cover *= clamp(0.5 + (d + vShape.w) / aa, 0.0, 1.0);
    c.a *= cover;
  }
  fragColour = c;
}
)";

constexpr size_t kInitialVertices = 6 * 1024;

}  // namespace

// Rounds to the nearest step: 0.5 gives 127.5 and so 128. The range checks come first, so the
// conversion only sees values that fit a byte.
uint8_t Painter::byte(float channel) {
  if (!(channel > 0.f)) return 0;  // also NaN
  if (channel >= 1.f) return 255;
  return static_cast<uint8_t>(std::lround(channel * 255.f));
}

Painter::Painter() {
  program_ = gl::compileProgram("ui", kVertexShader, kFragmentShader);
  toClipLoc_ = glGetUniformLocation(program_, "toClip");
  textureLoc_ = glGetUniformLocation(program_, "image");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const GLsizei stride = sizeof(Vertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, sx)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, hw)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
  gpuCapacity_ = kInitialVertices;
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gpuCapacity_ * sizeof(Vertex)), nullptr, GL_STREAM_DRAW);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  vertices_.reserve(kInitialVertices);
  batches_.reserve(64);
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
}

Painter::~Painter() {
  glDeleteTextures(1, &white_);
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteProgram(program_);
}

void Painter::begin(const engine::Mat4& toClip, bool world) {
  // A pass left open is drawn first, while its own matrix is still loaded and its vertices are not
  // yet cleared.
  if (inPass_) end();
  inPass_ = true;
  world_ = world;
  vertices_.clear();
  batches_.clear();
  batchStart_ = 0;
  batchSampled_ = false;
  plain_ = true;
  texture_ = white_;
  // end() draws with whatever program is current and does not bind it again, so code between
  // begin() and end() must leave this one in use.
  glUseProgram(program_);
  glUniformMatrix4fv(toClipLoc_, 1, GL_FALSE, glm::value_ptr(toClip));
  glUniform1i(textureLoc_, 0);
}

void Painter::end() {
  if (!inPass_) return;
  closeBatch();
  inPass_ = false;
  drawCalls_ = 0;
  if (!vertices_.empty()) {
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // At least doubles, so slow growth does not resize every pass: with room for 6144, 7000
    // vertices give 12288, while 20000 give 20000.
    if (vertices_.size() > gpuCapacity_) gpuCapacity_ = std::max(vertices_.size(), gpuCapacity_ * 2);
    // One upload a pass; orphaning lets the driver hand out fresh storage instead of waiting
    // for the last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gpuCapacity_ * sizeof(Vertex)), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data());
    glEnable(GL_BLEND);
    // Colour blends over; the framebuffer's alpha gathers coverage (for screenshots of it).
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    if (world_) {
      glEnable(GL_DEPTH_TEST);
      glDepthMask(GL_FALSE);  // overlapping UI in one canvas draws in sibling order, not by depth
    } else {
      // With the test off GL writes no depth either, so the mask needs no change here.
      glDisable(GL_DEPTH_TEST);
    }
    // No batch carries texture 0, as setTexture() turns that into plain fills, so the first batch
    // always binds.
    GLuint bound = 0;
    for (const Batch& b : batches_) {
      if (b.texture != bound) glBindTexture(GL_TEXTURE_2D, bound = b.texture);
      glDrawArrays(GL_TRIANGLES, b.first, b.count);
      ++drawCalls_;
    }
  }
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  if (world_) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glUseProgram(0);
}

// Texture 5, a plain fill, then 5 again stay one batch. Sampling 5, then 7, then 5 makes three,
// because batches are not reordered: later shapes must cover earlier ones.
void Painter::setTexture(GLuint texture) {
  if (texture == 0 || texture == white_) {
    plain_ = true;  // plain fills ride along in whatever batch is open
    return;
  }
  plain_ = false;
  if (texture == texture_) return;
  // A batch that samples keeps its texture; one of plain fills only can take the new one.
  if (batchSampled_) closeBatch();
  texture_ = texture;
}

// The range is recorded with the texture_ of this moment, so setTexture() calls this before
// storing a new name. An empty range is skipped and costs no draw call.
void Painter::closeBatch() {
  if (vertices_.size() == batchStart_) return;
  if (batches_.size() == batches_.capacity()) batches_.reserve(std::max<size_t>(64, batches_.capacity() * 2));
  batches_.push_back({texture_, static_cast<GLint>(batchStart_), static_cast<GLsizei>(vertices_.size() - batchStart_)});
  batchStart_ = vertices_.size();
  batchSampled_ = false;
}

// Overwriting u sends a plain vertex down the shader's untextured branch whatever the caller
// passed. Both use the same -0.5 limit, so a textured u of -0.1 still samples.
void Painter::push(const Vertex& v) {
  vertices_.push_back(v);
  if (plain_) vertices_.back().u = -1.f;
  else if (v.u > -0.5f) batchSampled_ = true;
}

void Painter::reserve(size_t more) {
  // Grows once and then keeps its storage: later frames of the same screen allocate nothing.
  if (vertices_.size() + more > vertices_.capacity()) vertices_.reserve(std::max(vertices_.capacity() * 2, vertices_.size() + more));
}

void Painter::triangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  reserve(3);
  push(a);
  push(b);
  push(c);
}

// Splits along the diagonal from a to c. Winding does not matter because end() turns culling off.
void Painter::quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
  reserve(6);
  push(a);
  push(b);
  push(c);
  push(a);
  push(c);
  push(d);
}

// Five corners give three triangles: 0 1 2, 0 2 3 and 0 3 4.
void Painter::fan(const Vertex* corners, int count) {
  if (count < 3) return;
  reserve(static_cast<size_t>(count - 2) * 3);
  for (int i = 1; i + 1 < count; ++i) {
    push(corners[0]);
    push(corners[i]);
    push(corners[i + 1]);
  }
}

void Painter::texturedQuad(const engine::Vec3 corners[4], engine::Vec2 uv0, engine::Vec2 uv1, engine::Vec4 colour) {
  const uint8_t r = byte(colour.x), g = byte(colour.y), b = byte(colour.z), a = byte(colour.w);
  if (a == 0) return;
  // Corners start at the lower left while v grows downwards, so the two lower corners take uv1.y.
  const engine::Vec2 uv[4] = {{uv0.x, uv1.y}, {uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv1.x, uv1.y}};
  Vertex v[4];
  for (int i = 0; i < 4; ++i)
    v[i] = Vertex{corners[i].x, corners[i].y, corners[i].z, uv[i].x, uv[i].y, 0, 0, 0, 0, 0, 0, r, g, b, a};
  quad(v[0], v[1], v[2], v[3]);
}

void Painter::roundedQuad(const engine::Vec3 corners[4], engine::Vec2 size, float radius, float border,
                          engine::Vec4 colour) {
  const uint8_t r = byte(colour.x), g = byte(colour.y), b = byte(colour.z), a = byte(colour.w);
  const float hw = std::fabs(size.x) * 0.5f, hh = std::fabs(size.y) * 0.5f;
  if (a == 0 || !(hw > 0.f) || !(hh > 0.f)) return;
  // A size of 100 by 40 with radius 30 has half sizes 50 and 20, so the radius becomes 20: a pill.
  // A NaN or infinite radius counts as 0.
  const float rad = std::clamp(std::isfinite(radius) ? radius : 0.f, 0.f, std::min(hw, hh));
  const float ring = std::isfinite(border) && border > 0.f ? border : 0.f;
  // The shape's own coordinates, in the same order as corners. They come from size, so the
  // rounding follows the rectangle however the pass places it.
  const engine::Vec2 s[4] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
  Vertex v[4];
  for (int i = 0; i < 4; ++i)
    v[i] = Vertex{corners[i].x, corners[i].y, corners[i].z, -1.f, 0.f, s[i].x, s[i].y, hw, hh, rad, ring, r, g, b, a};
  quad(v[0], v[1], v[2], v[3]);
}

}  // namespace host::window
