#include "host/window/SceneRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "host/window/MeshGeometry.h"

namespace host::window {

namespace {

constexpr int kMaxLights = 4;
// Round shapes smaller than this on the screen (radius, pixels) are drawn coarse.
constexpr float kCoarseBelowPixels = 32.f;
constexpr int kVariants = engine::kPrimitiveCount * 2;  // fine and coarse of each shape

// Per instance: the model matrix and the normal matrix (inverse transpose of its 3×3), both
// column by column. One buffer holds a camera's visible renderers sorted into batches.
struct Instance {
  float model[16];
  float normal[9];
};

constexpr GLuint kPosition = 0, kNormal = 1, kUv = 2, kModel = 3, kNormalMatrix = 7, kColour = 10, kJoints = 11,
                 kWeights = 12;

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
layout(location = 10) in vec4 color;
uniform mat4 viewProjection;
uniform vec3 ambient;
uniform vec3 lightDirection[4];
uniform vec3 lightRadiance[4];
out vec3 worldPosition;
out vec3 lighting;
out vec2 texCoord;
out vec4 vertexColour;
void main() {
  vec4 world = mat4(model0, model1, model2, model3) * vec4(position, 1.0);
  vec3 n = normalize(mat3(normal0, normal1, normal2) * normal);
  vec3 light = ambient;
  for (int i = 0; i < 4; ++i) light += lightRadiance[i] * max(dot(n, -lightDirection[i]), 0.0);
  worldPosition = world.xyz;
  lighting = light;
  texCoord = uv;
  vertexColour = color;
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
in vec4 vertexColour;
out vec4 fragColour;
void main() {
  vec3 albedo = texture(mainTexture, texCoord).rgb * tint.rgb * vertexColour.rgb;
  float fog = clamp((distance(worldPosition, cameraPosition) - fogStart) * fogScale, 0.0, 1.0);
  fragColour = vec4(mix(albedo * lighting, fogColor, fog), 1.0);
}
)";

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  GLenum indexType = GL_UNSIGNED_SHORT;
};

// What one renderer (or one part of a model) contributes this frame, gathered once and shared
// by every camera.
struct Item {
  const engine::Material* material;
  int mesh;    // index into Impl::meshes
  int coarse;  // the mesh drawn when it is small on the screen (the same for most)
  Instance instance;
  engine::Vec3 centre;  // metres, world
  float radius;         // metres: a sphere around the whole shape
};

// The uploaded meshes of one model, freed once the model itself is gone.
struct ModelMeshes {
  std::weak_ptr<const engine::Model> model;
  std::vector<int> slots;  // Impl::meshes index of each of the model's meshes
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
  // The shapes first (index: shape * 2 + coarse), then the meshes of models as they are first seen.
  std::vector<GpuMesh> meshes;
  std::vector<int> freeMeshes;  // slots of models that went away
  std::unordered_map<const engine::Model*, ModelMeshes> models;
  GLuint instanceBuffer = 0;
  size_t instanceCapacity = 0;  // instances the buffer holds

  // Reused every frame, so a steady scene allocates nothing.
  std::vector<Item> items;
  std::vector<uint32_t> order;    // visible items of the camera being drawn, sorted into batches
  std::vector<int> variant;       // by item: the mesh it is drawn with by that camera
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
    meshes.resize(kVariants);
    for (int v = 0; v < kVariants; ++v) {
      const MeshGeometry geometry =
          buildMesh(static_cast<engine::Primitive>(v / 2), v % 2 ? MeshDetail::Coarse : MeshDetail::Fine);
      GpuMesh& m = meshes[static_cast<size_t>(v)];
      m = uploadMesh(geometry.vertices.data(), geometry.vertices.size() * sizeof(MeshVertex), geometry.indices.data(),
                     geometry.indices.size(), GL_UNSIGNED_SHORT);
      const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
      glEnableVertexAttribArray(kPosition);
      glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
      glEnableVertexAttribArray(kNormal);
      glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
      glEnableVertexAttribArray(kUv);
      glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
      finishMesh();
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }

  // A vertex array with its vertex and index buffers filled; the vertex buffer stays bound for
  // the caller's attribute pointers, then finishMesh() adds the instance attributes.
  GpuMesh uploadMesh(const void* vertices, size_t vertexBytes, const void* indices, size_t indexCount, GLenum indexType) {
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), vertices, GL_STATIC_DRAW);
    glGenBuffers(1, &m.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    const size_t indexSize = indexType == GL_UNSIGNED_INT ? 4 : 2;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount * indexSize), indices, GL_STATIC_DRAW);
    m.indexCount = static_cast<GLsizei>(indexCount);
    m.indexType = indexType;
    return m;
  }

  void finishMesh() {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    for (GLuint a = kModel; a < kModel + 7; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    pointInstances(0);
  }

  // The Impl::meshes slots of `model`'s meshes, uploaded the first time the model is drawn.
  const std::vector<int>& modelSlots(const std::shared_ptr<engine::Model>& model) {
    auto it = models.find(model.get());
    if (it != models.end()) {
      if (it->second.model.lock() == model) return it->second.slots;
      releaseModel(it->second);  // same address, new model: the old one died and its memory was reused
      models.erase(it);
    }
    ModelMeshes entry;
    entry.model = model;
    std::vector<uint16_t> narrow;
    for (const engine::ModelMesh& mesh : model->meshes) {
      const bool wide = mesh.vertices.size() > 65535;
      if (!wide) narrow.assign(mesh.indices.begin(), mesh.indices.end());
      GpuMesh m = uploadMesh(mesh.vertices.data(), mesh.vertices.size() * sizeof(engine::ModelVertex),
                             wide ? static_cast<const void*>(mesh.indices.data()) : narrow.data(), mesh.indices.size(),
                             wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT);
      const auto stride = static_cast<GLsizei>(sizeof(engine::ModelVertex));
      auto offset = [](size_t o) { return reinterpret_cast<const void*>(o); };
      glEnableVertexAttribArray(kPosition);
      glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(engine::ModelVertex, position)));
      glEnableVertexAttribArray(kNormal);
      glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(engine::ModelVertex, normal)));
      glEnableVertexAttribArray(kUv);
      glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(engine::ModelVertex, uv)));
      glEnableVertexAttribArray(kColour);
      glVertexAttribPointer(kColour, 4, GL_FLOAT, GL_FALSE, stride, offset(offsetof(engine::ModelVertex, color)));
      glEnableVertexAttribArray(kJoints);
      glVertexAttribIPointer(kJoints, 4, GL_UNSIGNED_BYTE, stride, offset(offsetof(engine::ModelVertex, joints)));
      glEnableVertexAttribArray(kWeights);
      glVertexAttribPointer(kWeights, 4, GL_FLOAT, GL_FALSE, stride, offset(offsetof(engine::ModelVertex, weights)));
      finishMesh();
      int slot;
      if (!freeMeshes.empty()) {
        slot = freeMeshes.back();
        freeMeshes.pop_back();
        meshes[static_cast<size_t>(slot)] = m;
      } else {
        slot = static_cast<int>(meshes.size());
        meshes.push_back(m);
      }
      entry.slots.push_back(slot);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return models.emplace(model.get(), std::move(entry)).first->second.slots;
  }

  void releaseModel(ModelMeshes& entry) {
    for (int slot : entry.slots) {
      freeMesh(meshes[static_cast<size_t>(slot)]);
      freeMeshes.push_back(slot);
    }
    entry.slots.clear();
  }

  static void freeMesh(GpuMesh& m) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
    m = GpuMesh{};
  }

  // Frees the meshes of models no longer loaded. Cheap; once a frame.
  void collectModels() {
    for (auto it = models.begin(); it != models.end();) {
      if (it->second.model.expired()) {
        releaseModel(it->second);
        it = models.erase(it);
      } else {
        ++it;
      }
    }
  }

  void destroy() {
    for (GpuMesh& m : meshes) freeMesh(m);
    if (instanceBuffer) glDeleteBuffers(1, &instanceBuffer);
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
      const engine::Mat4 world = r->transform().localToWorld();
      if (r->model) {
        const engine::Model& model = *r->model;
        const std::vector<int>& slots = modelSlots(r->model);
        for (const engine::ModelPart& part : model.parts) {
          const engine::ModelMesh& mesh = model.meshes[static_cast<size_t>(part.mesh)];
          // Skinned parts are in model space already (their bind pose); rigid ones sit on their node.
          const engine::Mat4 at = part.skinned ? world : world * model.nodes[static_cast<size_t>(part.node)].rest;
          const int slot = slots[static_cast<size_t>(part.mesh)];
          add(at, r->modelMaterial(mesh.material), slot, slot, (mesh.boundsMin + mesh.boundsMax) * 0.5f,
              glm::length(mesh.boundsMax - mesh.boundsMin) * 0.5f);
        }
        continue;
      }
      const int shape = std::clamp(static_cast<int>(r->mesh), 0, engine::kPrimitiveCount - 1);
      const bool round = r->mesh == engine::Primitive::Sphere || r->mesh == engine::Primitive::Capsule ||
                         r->mesh == engine::Primitive::Cylinder;
      // Every shape fits the unit cube, whose corners lie sqrt(3)/2 from its centre.
      add(world, r->material.get(), shape * 2, round ? shape * 2 + 1 : shape * 2, engine::Vec3(0.f), 0.8660254f);
    }
    variant.resize(items.size());
    distance.resize(items.size());
  }

  // One item drawn with `model` (object to world); `centre` and `radius` bound it in object space.
  void add(const engine::Mat4& model, const engine::Material* material, int mesh, int coarse, const engine::Vec3& centre,
           float radius) {
    const glm::mat3 basis(model);
    // A shape scaled to nothing (or moved to NaN) has nothing to show and no normals.
    if (!finite(model) || std::fabs(glm::determinant(basis)) < 1e-12f) return;
    const glm::mat3 normal = glm::transpose(glm::inverse(basis));
    Item it{};
    it.material = material;
    it.mesh = mesh;
    it.coarse = coarse;
    std::copy_n(glm::value_ptr(model), 16, it.instance.model);
    std::copy_n(glm::value_ptr(normal), 9, it.instance.normal);
    it.centre = engine::Vec3(model * engine::Vec4(centre, 1.f));
    it.radius = radius * std::max({glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2])});
    items.push_back(it);
  }

  void cull(const engine::Mat4& viewProjection, const engine::Vec3& eye, float pixelsPerUnitAtOneMetre) {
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
      const bool coarse = it.coarse != it.mesh && metres > it.radius &&
                          it.radius * pixelsPerUnitAtOneMetre < kCoarseBelowPixels * metres;
      variant[i] = coarse ? it.coarse : it.mesh;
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

  void draw(const engine::Camera& camera, const engine::Mat4& viewProjection) {
    glUseProgram(program);
    glUniformMatrix4fv(uViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    const engine::Vec3 eye = camera.transform().position();
    glUniform3fv(uCamera, 1, glm::value_ptr(eye));
    glUniform1i(uTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    // Shapes have no vertex colours: their colour attribute reads this constant.
    glVertexAttrib4f(kColour, 1.f, 1.f, 1.f, 1.f);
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
      glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, mesh.indexType, nullptr, b.count);
      drawn += b.count;
      ++drawCalls;
    }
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
  const engine::RenderSettings::Values look = engine::RenderSettings::current(engine);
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
  d.collectModels();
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
    d.cull(viewProjection, camera->transform().position(), pixelsPerUnit);
    d.upload();
    glUseProgram(d.program);
    d.setLighting(engine, look);
    d.draw(*camera, viewProjection);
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
