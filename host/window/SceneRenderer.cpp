#include "host/window/SceneRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"
#include "host/window/MeshGeometry.h"

namespace host::window {

namespace {

constexpr int kMaxLights = 4;
// Round shapes smaller than this on the screen (radius, pixels) are drawn coarse.
constexpr float kCoarseBelowPixels = 32.f;
constexpr int kVariants = engine::kPrimitiveCount * 2;  // fine and coarse of each shape
constexpr int kDetailLevels = 3;  // texture detail: full, half, quarter

// Per instance: the model matrix and the normal matrix (inverse transpose of its 3×3), both
// column by column. One buffer holds a camera's visible renderers sorted into batches.
struct Instance {
  float model[16];
  float normal[9];
};

constexpr GLuint kPosition = 0, kNormal = 1, kUv = 2, kModel = 3, kNormalMatrix = 7;

// Lambert lighting per vertex (directional lights are the same over a flat face, and it keeps
// llvmpipe's per-pixel work small); fog per pixel from the interpolated world position, which
// stays right across a ground plane hundreds of metres long.
constexpr const char* kVertex = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
layout(location = 3) in vec4 model0;
layout(location = 4) in vec4 model1;
layout(location = 5) in vec4 model2;
layout(location = 6) in vec4 model3;
layout(location = 7) in vec3 normal0;
layout(location = 8) in vec3 normal1;
layout(location = 9) in vec3 normal2;
uniform mat4 viewProjection;
uniform vec3 ambient;
uniform vec3 lightDirection[4];
uniform vec3 lightRadiance[4];
out vec3 worldPosition;
out vec3 lighting;
out vec2 texCoord;
void main() {
  vec4 world = mat4(model0, model1, model2, model3) * vec4(position, 1.0);
  vec3 n = normalize(mat3(normal0, normal1, normal2) * normal);
  vec3 light = ambient;
  for (int i = 0; i < 4; ++i) light += lightRadiance[i] * max(dot(n, -lightDirection[i]), 0.0);
  worldPosition = world.xyz;
  lighting = light;
  texCoord = uv;
  gl_Position = viewProjection * world;
}
)";

constexpr const char* kFragment = R"(
uniform sampler2D mainTexture;
uniform vec4 tint;
uniform vec3 cameraPosition;
uniform vec3 fogColor;
uniform float fogStart;
uniform float fogScale;
in vec3 worldPosition;
in vec3 lighting;
in vec2 texCoord;
out vec4 fragColour;
void main() {
  vec3 albedo = texture(mainTexture, texCoord).rgb * tint.rgb;
  float fog = clamp((distance(worldPosition, cameraPosition) - fogStart) * fogScale, 0.0, 1.0);
  fragColour = vec4(mix(albedo * lighting, fogColor, fog), 1.0);
}
)";

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
};

// What one renderer contributes this frame, gathered once and shared by every camera.
struct Item {
  const engine::Material* material;
  int mesh;
  Instance instance;
  engine::Vec3 centre;  // metres, world
  float radius;         // metres: a sphere around the whole shape
};

struct Batch {
  const engine::Material* material;  // empty: plain white
  int mesh;
  GLsizei first, count;
};

bool finite(const engine::Mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

}  // namespace

struct SceneRenderer::Impl {
  gl::TextureCache& textures;
  GLuint program = 0;
  GLint uViewProjection = -1, uTexture = -1, uTint = -1, uAmbient = -1, uLightDirection = -1, uLightRadiance = -1,
        uCamera = -1, uFogColor = -1, uFogStart = -1, uFogScale = -1;
  std::array<GpuMesh, kVariants> meshes{};  // index: shape * 2 + coarse
  std::array<GLuint, kDetailLevels> detailSamplers{};  // by mip levels skipped; [0] unused
  GLuint instanceBuffer = 0;
  size_t instanceCapacity = 0;  // instances the buffer holds

  // Reused every frame, so a steady scene allocates nothing.
  std::vector<Item> items;
  std::vector<uint32_t> order;    // visible items of the camera being drawn, sorted into batches
  std::vector<uint8_t> variant;   // by item: the mesh it is drawn with by that camera
  std::vector<float> distance;    // by item: metres from that camera
  std::vector<Instance> visible;
  std::vector<Batch> batches;
  std::vector<engine::Camera*> cameras;
  int drawn = 0, drawCalls = 0;

  explicit Impl(gl::TextureCache& t) : textures(t) {}

  void create() {
    program = gl::compileProgram("scene", kVertex, kFragment);
    uViewProjection = glGetUniformLocation(program, "viewProjection");
    uTexture = glGetUniformLocation(program, "mainTexture");
    uTint = glGetUniformLocation(program, "tint");
    uAmbient = glGetUniformLocation(program, "ambient");
    uLightDirection = glGetUniformLocation(program, "lightDirection");
    uLightRadiance = glGetUniformLocation(program, "lightRadiance");
    uCamera = glGetUniformLocation(program, "cameraPosition");
    uFogColor = glGetUniformLocation(program, "fogColor");
    uFogStart = glGetUniformLocation(program, "fogStart");
    uFogScale = glGetUniformLocation(program, "fogScale");

    glGenBuffers(1, &instanceBuffer);
    for (int d = 1; d < kDetailLevels; ++d) {
      GLuint& sampler = detailSamplers[static_cast<size_t>(d)];
      glGenSamplers(1, &sampler);
      glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(d));
    }
    for (int v = 0; v < kVariants; ++v) {
      const MeshGeometry geometry =
          buildMesh(static_cast<engine::Primitive>(v / 2), v % 2 ? MeshDetail::Coarse : MeshDetail::Fine);
      GpuMesh& m = meshes[static_cast<size_t>(v)];
      glGenVertexArrays(1, &m.vao);
      glBindVertexArray(m.vao);
      glGenBuffers(1, &m.vbo);
      glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry.vertices.size() * sizeof(MeshVertex)),
                   geometry.vertices.data(), GL_STATIC_DRAW);
      glGenBuffers(1, &m.ibo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry.indices.size() * sizeof(uint16_t)),
                   geometry.indices.data(), GL_STATIC_DRAW);
      m.indexCount = static_cast<GLsizei>(geometry.indices.size());
      const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
      glEnableVertexAttribArray(kPosition);
      glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
      glEnableVertexAttribArray(kNormal);
      glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
      glEnableVertexAttribArray(kUv);
      glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
      glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
      for (GLuint a = kModel; a < kModel + 7; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
      }
      pointInstances(0);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }

  void destroy() {
    for (GpuMesh& m : meshes) {
      if (m.vao) glDeleteVertexArrays(1, &m.vao);
      if (m.vbo) glDeleteBuffers(1, &m.vbo);
      if (m.ibo) glDeleteBuffers(1, &m.ibo);
    }
    if (instanceBuffer) glDeleteBuffers(1, &instanceBuffer);
    for (GLuint sampler : detailSamplers)
      if (sampler) glDeleteSamplers(1, &sampler);
    if (program) glDeleteProgram(program);
  }

  // Points the bound vertex array's instance attributes at instance `first` of the buffer
  // (GL 3.3 and ES 3.0 have no base instance). The instance buffer must be bound.
  static void pointInstances(size_t first) {
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    const size_t base = first * sizeof(Instance);
    for (GLuint c = 0; c < 4; ++c)
      glVertexAttribPointer(kModel + c, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(base + offsetof(Instance, model) + c * 4 * sizeof(float)));
    for (GLuint c = 0; c < 3; ++c)
      glVertexAttribPointer(kNormalMatrix + c, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(base + offsetof(Instance, normal) + c * 3 * sizeof(float)));
  }

  void gather(engine::Engine& engine) {
    items.clear();
    for (const engine::MeshRenderer* r : engine.sharedValues<engine::MeshRenderer::Shared>().enabled) {
      if (!r->isActiveAndEnabled()) continue;
      const engine::Mat4 model = r->transform().localToWorld();
      const glm::mat3 basis(model);
      // A shape scaled to nothing (or moved to NaN) has nothing to show and no normals.
      if (!finite(model) || std::fabs(glm::determinant(basis)) < 1e-12f) continue;
      const glm::mat3 normal = glm::transpose(glm::inverse(basis));
      Item it{};
      it.material = r->material.get();
      it.mesh = std::clamp(static_cast<int>(r->mesh), 0, engine::kPrimitiveCount - 1);
      std::copy_n(glm::value_ptr(model), 16, it.instance.model);
      std::copy_n(glm::value_ptr(normal), 9, it.instance.normal);
      it.centre = engine::Vec3(model[3]);
      // Every shape fits the unit cube, whose corners lie sqrt(3)/2 from its centre.
      it.radius = 0.8660254f * std::max({glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2])});
      items.push_back(it);
    }
    variant.resize(items.size());
    distance.resize(items.size());
  }

  void cull(const engine::Mat4& viewProjection, const engine::Vec3& eye, float pixelsPerUnitAtOneMetre, float drawDistance) {
    // Frustum planes straight from the matrix rows (clip space -w..w on every axis).
    std::array<engine::Vec4, 6> planes;
    const engine::Mat4 t = glm::transpose(viewProjection);
    for (int axis = 0; axis < 3; ++axis) {
      planes[static_cast<size_t>(axis * 2)] = t[3] + t[axis];
      planes[static_cast<size_t>(axis * 2 + 1)] = t[3] - t[axis];
    }
    for (engine::Vec4& p : planes) {
      const float len = glm::length(engine::Vec3(p));
      if (len > 0.f) p /= len;
    }
    order.clear();
    for (size_t i = 0; i < items.size(); ++i) {
      const Item& it = items[i];
      bool inside = true;
      for (const engine::Vec4& p : planes)
        if (glm::dot(engine::Vec3(p), it.centre) + p.w < -it.radius) {
          inside = false;
          break;
        }
      if (!inside) continue;
      const float metres = glm::length(it.centre - eye);
      if (metres - it.radius > drawDistance) continue;  // wholly beyond the quality level's reach
      const bool round = it.mesh == static_cast<int>(engine::Primitive::Sphere) ||
                         it.mesh == static_cast<int>(engine::Primitive::Capsule) ||
                         it.mesh == static_cast<int>(engine::Primitive::Cylinder);
      const bool coarse =
          round && metres > it.radius && it.radius * pixelsPerUnitAtOneMetre < kCoarseBelowPixels * metres;
      variant[i] = static_cast<uint8_t>(it.mesh * 2 + (coarse ? 1 : 0));
      distance[i] = metres;
      order.push_back(static_cast<uint32_t>(i));
    }
    // Same material, then same mesh, next to each other: one texture bind per material and
    // one instanced draw per mesh within it. Near to far inside a draw, so hidden pixels
    // fail the depth test before they are shaded.
    std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
      const engine::Material *x = items[a].material, *y = items[b].material;
      if (x != y) return std::less<const engine::Material*>()(x, y);
      if (variant[a] != variant[b]) return variant[a] < variant[b];
      return distance[a] < distance[b];
    });
    visible.clear();
    batches.clear();
    for (uint32_t i : order) {
      const Item& it = items[i];
      const auto at = static_cast<GLsizei>(visible.size());
      visible.push_back(it.instance);
      if (!batches.empty() && batches.back().mesh == variant[i] && batches.back().material == it.material) {
        ++batches.back().count;
      } else {
        batches.push_back({it.material, variant[i], at, 1});
      }
    }
  }

  void upload() {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    if (visible.size() > instanceCapacity) {
      instanceCapacity = std::max(visible.size(), instanceCapacity * 2);
      instanceCapacity = std::max<size_t>(instanceCapacity, 256);
    }
    // A fresh store each time, so the driver need not wait for the previous camera's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity * sizeof(Instance)), nullptr, GL_STREAM_DRAW);
    if (!visible.empty())
      glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(visible.size() * sizeof(Instance)), visible.data());
  }

  void setLighting(engine::Engine& engine, const engine::RenderSettings::Values& look) {
    std::array<float, kMaxLights * 3> directions{}, radiance{};
    int n = 0;
    for (const engine::Light* l : engine.sharedValues<engine::Light::Shared>().enabled) {
      if (n == kMaxLights) break;
      if (!l->isActiveAndEnabled()) continue;
      const engine::Vec3 d = l->direction(), r = l->radiance();
      for (int k = 0; k < 3; ++k) {
        directions[static_cast<size_t>(n * 3 + k)] = d[k];
        radiance[static_cast<size_t>(n * 3 + k)] = r[k];
      }
      ++n;
    }
    glUniform3fv(uLightDirection, kMaxLights, directions.data());
    glUniform3fv(uLightRadiance, kMaxLights, radiance.data());
    glUniform3fv(uAmbient, 1, glm::value_ptr(look.ambient));
    glUniform3fv(uFogColor, 1, glm::value_ptr(look.fogColor));
    glUniform1f(uFogStart, look.fog ? look.fogStart : 0.f);
    glUniform1f(uFogScale, look.fog ? 1.f / (look.fogEnd - look.fogStart) : 0.f);
  }

  void draw(const engine::Camera& camera, const engine::Mat4& viewProjection, const engine::QualityLevel& quality) {
    glUseProgram(program);
    // Lower texture detail: a sampler that starts at a smaller mip level, for the 3D view only
    // (the UI shares the textures and keeps them sharp).
    const int detail = std::clamp(quality.textureDetail, 0, kDetailLevels - 1);
    glBindSampler(0, detail > 0 ? detailSamplers[static_cast<size_t>(detail)] : 0);
    glUniformMatrix4fv(uViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    const engine::Vec3 eye = camera.transform().position();
    glUniform3fv(uCamera, 1, glm::value_ptr(eye));
    glUniform1i(uTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    static const engine::Vec4 kWhite(1.f);
    const engine::Material* bound = nullptr;
    bool any = false;
    int boundMesh = -1;
    for (const Batch& b : batches) {
      const engine::Material* m = b.material;
      if (!any || m != bound) {
        static const std::shared_ptr<engine::Texture> kNone;
        glBindTexture(GL_TEXTURE_2D, textures.get(m ? m->mainTexture : kNone));
        glUniform4fv(uTint, 1, glm::value_ptr(m ? m->color : kWhite));
        bound = m;
        any = true;
      }
      const GpuMesh& mesh = meshes[static_cast<size_t>(b.mesh)];
      if (b.mesh != boundMesh) {
        glBindVertexArray(mesh.vao);
        boundMesh = b.mesh;
      }
      pointInstances(static_cast<size_t>(b.first));
      glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, b.count);
      drawn += b.count;
      ++drawCalls;
    }
    glBindSampler(0, 0);
  }
};

SceneRenderer::SceneRenderer(gl::TextureCache& textures) : impl_(new Impl(textures)) {
  try {
    impl_->create();
  } catch (...) {
    impl_->destroy();
    delete impl_;
    throw;
  }
}

SceneRenderer::~SceneRenderer() {
  impl_->destroy();
  delete impl_;
}

int SceneRenderer::drawnLastFrame() const { return impl_->drawn; }
int SceneRenderer::drawCallsLastFrame() const { return impl_->drawCalls; }

void SceneRenderer::render(engine::Engine& engine, engine::Vec2 framebufferPixels, const AfterCamera& afterCamera) {
  Impl& d = *impl_;
  d.drawn = 0;
  d.drawCalls = 0;
  const engine::QualityLevel& quality = engine::QualitySettings::current(engine);
  const engine::RenderSettings::Values look = engine::QualitySettings::look(engine::RenderSettings::current(engine), quality);
  const auto width = static_cast<GLsizei>(std::max(framebufferPixels.x, 0.f));
  const auto height = static_cast<GLsizei>(std::max(framebufferPixels.y, 0.f));

  // Enabled cameras by depth; equal depths keep the order they became active in.
  d.cameras.clear();
  for (engine::Camera* c : engine.sharedValues<engine::Camera::Shared>().enabled)
    if (c->isActiveAndEnabled()) d.cameras.push_back(c);
  for (size_t i = 1; i < d.cameras.size(); ++i)  // insertion sort: stable, no buffer, a handful of cameras
    for (size_t j = i; j > 0 && d.cameras[j]->depth < d.cameras[j - 1]->depth; --j) std::swap(d.cameras[j], d.cameras[j - 1]);

  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(look.background.x, look.background.y, look.background.z, 1.f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!d.cameras.empty()) d.gather(engine);

  bool first = true;
  for (engine::Camera* camera : d.cameras) {
    if (width > 0 && height > 0) camera->aspect = static_cast<float>(width) / static_cast<float>(height);
    const engine::Mat4 projection = camera->projectionMatrix();
    const engine::Mat4 viewProjection = projection * camera->viewMatrix();
    if (!finite(viewProjection)) continue;  // a camera moved to NaN shows nothing rather than garbage
    // The screen was cleared for the first camera; later ones draw over it with fresh depth.
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    if (!first) glClear(GL_DEPTH_BUFFER_BIT);
    first = false;
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);

    // Pixels a metre-wide thing covers at one metre: how big each shape is on this screen.
    const float pixelsPerUnit = projection[1][1] * static_cast<float>(height) * 0.5f;
    d.cull(viewProjection, camera->transform().position(), pixelsPerUnit, quality.drawDistance);
    d.upload();
    glUseProgram(d.program);
    d.setLighting(engine, look);
    d.draw(*camera, viewProjection, quality);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    if (afterCamera) afterCamera(*camera, viewProjection);
  }

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glUseProgram(0);
}

}  // namespace host::window
