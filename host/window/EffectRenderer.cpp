/*
 * Turns the engine's marks, particles and tracers into coloured quads on the CPU, then uploads and
 * draws them in one go per camera. draw fills one vertex list with the covering quads first and
 * the additive ones after, and remembers where the second group starts, so two draw calls with
 * different blending can share one buffer. The index buffer never changes, since each quad uses
 * the same pattern of six indices. The shape number carried in each vertex tells the fragment
 * shader which outline to cut, so no textures are needed.
 */
#include "host/window/EffectRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

namespace host::window {

namespace {

// Room for every effect at once. The indices are 16 bits wide, so this sum must not pass 16384
// quads, whose last vertex is number 65535.
constexpr size_t kMaxQuads = engine::Effects::kMaxParticles + engine::Effects::kMaxTracers + engine::Effects::kMaxMarks;

// `corner` reaches the fragment shader interpolated in x and y; its z is the same at all four
// vertices of a quad, so the shape stays constant across it.
constexpr const char* kVertex = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in vec3 corner;
uniform mat4 viewProjection;
out vec4 tint;
out vec3 place;
void main() {
  tint = colour;
  place = corner;
  gl_Position = viewProjection * vec4(position, 1.0);
}
)";

// Premultiplied alpha: added light and covering sprites blend with the same output.
constexpr const char* kFragment = R"(
in vec4 tint;
in vec3 place;
out vec4 fragColour;
void main() {
  float d = length(place.xy);
  float a;
  if (place.z < 0.5) a = pow(clamp(1.0 - d, 0.0, 1.0), 1.5);           // soft round sprite
  else if (place.z < 1.5) a = 1.0 - smoothstep(0.55, 1.0, d);         // a hole with a ragged rim
  else a = (1.0 - abs(place.y)) * (1.0 - pow(abs(place.x), 6.0));      // a streak along x
  a *= tint.a;
  fragColour = vec4(tint.rgb * a, a);
}
)";

}  // namespace

// Attribute pointers and the index buffer binding are stored in the vertex array, which is why it
// is bound first and draw only has to bind it again.
EffectRenderer::EffectRenderer() {
  program_ = gl::compileProgram("effects", kVertex, kFragment);
  uViewProjection_ = glGetUniformLocation(program_, "viewProjection");
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Reserves the full size without data; draw overwrites the front part with glBufferSubData and
  // never resizes it.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kMaxQuads * 4 * sizeof(Vertex)), nullptr, GL_STREAM_DRAW);
  std::vector<uint16_t> indices;
  for (size_t q = 0; q < kMaxQuads; ++q) {
    const auto b = static_cast<uint16_t>(q * 4);
    // Two triangles per quad that share the diagonal from corner 0 to corner 2: quad 1 gives 4, 5,
    // 6, 4, 6, 7.
    for (uint16_t i : {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b, static_cast<uint16_t>(b + 2),
                       static_cast<uint16_t>(b + 3)})
      indices.push_back(i);
  }
  glGenBuffers(1, &ibo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(),
               GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, colour)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, corner)));
  // The vertex array is released with its index buffer still bound; unbinding that buffer earlier
  // would have erased it from the array's state.
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  vertices_.reserve(kMaxQuads * 4);
}

// Needs the GL context that created these objects to be current.
EffectRenderer::~EffectRenderer() {
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ibo_) glDeleteBuffers(1, &ibo_);
  if (program_) glDeleteProgram(program_);
}

// `right` and `up` are half extents, so the quad is twice as long as each. Once the buffer is
// full, further quads are dropped silently.
void EffectRenderer::quad(const engine::Vec3& c, const engine::Vec3& right, const engine::Vec3& up, const engine::Vec4& colour,
                          float shape) {
  if (vertices_.size() + 4 > kMaxQuads * 4) return;
  const float corners[4][2] = {{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}};
  for (const auto& k : corners) {
    const engine::Vec3 p = c + right * k[0] + up * k[1];
    vertices_.push_back({{p.x, p.y, p.z}, {colour.x, colour.y, colour.z, colour.w}, {k[0], k[1], shape}});
  }
}

void EffectRenderer::draw(const engine::Effects& effects, const engine::Camera& camera, const engine::Mat4& viewProjection) {
  // Reset before the early return, so quadsLastDraw gives 0 for an empty frame and not the count
  // of an earlier one.
  quads_ = 0;
  if (effects.particles().empty() && effects.tracers().empty() && effects.marks().empty()) return;
  vertices_.clear();
  // Sprites are spanned by the camera's own right and up axes, so they stay parallel to the
  // screen.
  const engine::Quat facing = camera.transform().rotation();
  const engine::Vec3 right = facing * engine::Vec3(1.f, 0.f, 0.f), up = facing * engine::Vec3(0.f, 1.f, 0.f);
  const engine::Vec3 eye = camera.transform().position();

  // Covering first: holes on their surfaces, then dust and blood.
  for (const engine::Effects::Mark& m : effects.marks()) {
    // The helper must not be nearly parallel to the normal, or the cross product would shrink
    // towards zero. For a floor normal (0,1,0) it switches to X, giving t = (0,0,1) and b =
    // (1,0,0).
    const engine::Vec3 helper = std::fabs(m.normal.y) < 0.9f ? engine::Vec3(0.f, 1.f, 0.f) : engine::Vec3(1.f, 0.f, 0.f);
    const engine::Vec3 t = glm::normalize(glm::cross(helper, m.normal)), b = glm::cross(m.normal, t);
    // Lifted 0.01 along the normal so the mark does not fight its own surface in the depth test.
    quad(m.position + m.normal * 0.01f, t * (m.size * 0.5f), b * (m.size * 0.5f), m.color, 1.f);
  }
  auto fade = [](const engine::Effects::Particle& p) {
    engine::Vec4 c = p.color;
    // Fades in a straight line over the lifetime: age 0.5 of life 2 keeps 75% of the alpha.
    c.w *= 1.f - std::clamp(p.age / p.life, 0.f, 1.f);
    return c;
  };
  for (const engine::Effects::Particle& p : effects.particles())
    if (p.blend == engine::Effects::Blend::Cover) quad(p.position, right * (p.size * 0.5f), up * (p.size * 0.5f), fade(p), 0.f);
  // The border between the two groups: quads before it are blended as covering, those after it as
  // added light. Any new covering effect has to be queued above this line.
  const auto covering = static_cast<GLsizei>(vertices_.size() / 4);
  for (const engine::Effects::Particle& p : effects.particles())
    if (p.blend == engine::Effects::Blend::Add) quad(p.position, right * (p.size * 0.5f), up * (p.size * 0.5f), fade(p), 0.f);
  for (const engine::Effects::Tracer& t : effects.tracers()) {
    const engine::Vec3 along = (t.to - t.from) * 0.5f, middle = (t.from + t.to) * 0.5f;
    // Perpendicular to both the tracer and the line of sight, which turns the streak's flat side
    // to the eye. The length is near zero for a tracer without length or one seen end on, and
    // those are skipped.
    const engine::Vec3 across = glm::cross(along, middle - eye);
    const float len = glm::length(across);
    if (len < 1e-6f) continue;
    const float alpha = 0.8f * (1.f - std::clamp(t.age / t.life, 0.f, 1.f));
    quad(middle, along, across / len * 0.012f, engine::Vec4(1.f, 0.9f, 0.6f, alpha), 2.f);
  }
  quads_ = static_cast<int>(vertices_.size() / 4);
  // Still possible here, when every effect was a skipped tracer.
  if (quads_ == 0) return;

  glUseProgram(program_);
  glUniformMatrix4fv(uViewProjection_, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data());
  glEnable(GL_BLEND);
  // Marks and tracers can face either way, so culling would lose some of them.
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  if (covering > 0) {
    // The shader has already multiplied colour by alpha, so the source factor is ONE; using
    // SRC_ALPHA would apply alpha twice.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawElements(GL_TRIANGLES, covering * 6, GL_UNSIGNED_SHORT, nullptr);
  }
  if (quads_ > covering) {
    glBlendFunc(GL_ONE, GL_ONE);
    // The last argument is a byte offset into the index buffer: 10 covering quads skip 60 indices,
    // 120 bytes.
    glDrawElements(GL_TRIANGLES, (quads_ - covering) * 6, GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(static_cast<size_t>(covering) * 6 * sizeof(uint16_t)));
  }
  // Depth writes must come back on, because a depth clear obeys this mask too.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glUseProgram(0);
}

}  // namespace host::window
