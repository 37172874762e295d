#include "host/window/SceneRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Effects.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"
#include "host/window/EffectRenderer.h"
#include "host/window/MeshGeometry.h"

namespace host::window {

namespace {

constexpr int kMaxLights = 4;
// Round shapes smaller than this on the screen (radius, pixels) are drawn coarse.
constexpr float kCoarseBelowPixels = 32.f;
constexpr int kVariants = engine::kPrimitiveCount * 2;  // fine and coarse of each shape
constexpr int kDetailLevels = 3;  // texture detail: full, half, quarter

// Per instance: the model matrix and the normal matrix (inverse transpose of its 3×3), both
// column by column, and for skinned meshes the row of its joint matrices in the palette
// texture. One buffer holds a camera's visible renderers sorted into batches.
struct Instance {
  float model[16];
  float normal[9];
  float palette;
};

constexpr GLuint kPosition = 0, kNormal = 1, kUv = 2, kModel = 3, kNormalMatrix = 7, kColour = 10, kJoints = 11,
                 kWeights = 12, kPalette = 13;
// Texture units: the material's, the shadow map, the joint palette.
constexpr GLint kUnitTexture = 0, kUnitShadow = 1, kUnitPalette = 2;
constexpr int kPaletteWidth = static_cast<int>(engine::Model::kMaxJoints) * 3;  // texels: three rows of a 3×4 per joint

// One body for every program: SKINNED deforms by the joint palette, DEPTH_ONLY is the shadow
// pass. Lambert lighting per vertex (directional lights are the same over a flat face, and it
// keeps llvmpipe's per-pixel work small), the first light apart so the shadow map can dim it;
// fog per pixel from the interpolated world position, which stays right across a ground plane
// hundreds of metres long.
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
#ifdef SKINNED
layout(location = 11) in uvec4 joints;
layout(location = 12) in vec4 weights;
layout(location = 13) in float paletteRow;
uniform highp sampler2D palette;
mat4 jointMatrix(uint j) {
  ivec2 at = ivec2(int(j) * 3, int(paletteRow));
  return transpose(mat4(texelFetch(palette, at, 0), texelFetch(palette, at + ivec2(1, 0), 0),
                        texelFetch(palette, at + ivec2(2, 0), 0), vec4(0.0, 0.0, 0.0, 1.0)));
}
#endif
uniform mat4 viewProjection;
#ifndef DEPTH_ONLY
uniform vec3 ambient;
uniform vec3 lightDirection[4];
uniform vec3 lightRadiance[4];
uniform mat4 shadowMatrix;
out vec3 worldPosition;
out vec3 lighting;
out vec3 sunLighting;
out vec2 texCoord;
out vec4 vertexColour;
out vec3 shadowCoord;
#endif
void main() {
  vec4 local = vec4(position, 1.0);
  vec3 n = normal;
#ifdef SKINNED
  // Most of our vertices follow one joint: only a shared one pays for the blend.
  mat4 skin = jointMatrix(joints.x);
  if (weights.x < 0.999) {
    skin = skin * weights.x + jointMatrix(joints.y) * weights.y + jointMatrix(joints.z) * weights.z +
           jointMatrix(joints.w) * weights.w;
  }
  local = skin * local;
  n = mat3(skin) * n;
#endif
  vec4 world = mat4(model0, model1, model2, model3) * local;
  gl_Position = viewProjection * world;
#ifndef DEPTH_ONLY
  n = normalize(mat3(normal0, normal1, normal2) * n);
  vec3 light = ambient;
  for (int i = 1; i < 4; ++i) light += lightRadiance[i] * max(dot(n, -lightDirection[i]), 0.0);
  lighting = light;
  sunLighting = lightRadiance[0] * max(dot(n, -lightDirection[0]), 0.0);
  worldPosition = world.xyz;
  texCoord = uv;
  vertexColour = color;
  shadowCoord = (shadowMatrix * world).xyz;
#endif
}
)";

constexpr const char* kFragment = R"(
uniform sampler2D mainTexture;
uniform highp sampler2DShadow shadowMap;
uniform float shadowOn;
uniform float shadowBias;
uniform vec4 tint;
uniform vec3 cameraPosition;
uniform vec3 fogColor;
uniform float fogStart;
uniform float fogScale;
in vec3 worldPosition;
in vec3 lighting;
in vec3 sunLighting;
in vec2 texCoord;
in vec4 vertexColour;
in vec3 shadowCoord;
out vec4 fragColour;
void main() {
  vec3 albedo = texture(mainTexture, texCoord).rgb * tint.rgb * vertexColour.rgb;
  float lit = 1.0;
  // A face turned from the sun has nothing for the shadow to take away: no lookup.
  if (shadowOn > 0.5 && sunLighting != vec3(0.0) && all(greaterThan(shadowCoord, vec3(0.0))) &&
      all(lessThan(shadowCoord, vec3(1.0))))
    lit = texture(shadowMap, vec3(shadowCoord.xy, shadowCoord.z - shadowBias));
  float fog = clamp((distance(worldPosition, cameraPosition) - fogStart) * fogScale, 0.0, 1.0);
  fragColour = vec4(mix(albedo * (lighting + sunLighting * lit), fogColor, fog), 1.0);
}
)";

constexpr const char* kDepthFragment = R"(
void main() {}
)";

// A program's uniforms, looked up once.
struct Program {
  GLuint id = 0;
  GLint viewProjection = -1, texture = -1, tint = -1, ambient = -1, lightDirection = -1, lightRadiance = -1,
        camera = -1, fogColor = -1, fogStart = -1, fogScale = -1, shadowMap = -1, shadowOn = -1, shadowBias = -1,
        shadowMatrix = -1, palette = -1;

  void make(const char* name, const std::string& defines, const char* fragment) {
    id = gl::compileProgram(name, defines + kVertex, fragment);
    auto at = [this](const char* u) { return glGetUniformLocation(id, u); };
    viewProjection = at("viewProjection");
    texture = at("mainTexture");
    tint = at("tint");
    ambient = at("ambient");
    lightDirection = at("lightDirection");
    lightRadiance = at("lightRadiance");
    camera = at("cameraPosition");
    fogColor = at("fogColor");
    fogStart = at("fogStart");
    fogScale = at("fogScale");
    shadowMap = at("shadowMap");
    shadowOn = at("shadowOn");
    shadowBias = at("shadowBias");
    shadowMatrix = at("shadowMatrix");
    palette = at("palette");
    glUseProgram(id);
    if (texture >= 0) glUniform1i(texture, kUnitTexture);
    if (shadowMap >= 0) glUniform1i(shadowMap, kUnitShadow);
    if (palette >= 0) glUniform1i(palette, kUnitPalette);
    glUseProgram(0);
  }
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  GLenum indexType = GL_UNSIGNED_SHORT;
};

// What one renderer (or one part of a model) contributes this frame, gathered once and shared
// by every camera.
struct Item {
  const engine::Material* material;
  int mesh;      // index into Impl::meshes
  int coarse;    // the mesh drawn when it is small on the screen (the same for most)
  bool skinned;  // drawn by the skinning programs, its joints in palette row instance.palette
  bool casts;    // drawn into the shadow map
  Instance instance;
  engine::Vec3 centre;  // metres, world
  float radius;         // metres: a sphere around the whole shape
};

// The uploaded meshes of one model, freed once the model itself is gone.
struct ModelMeshes {
  std::weak_ptr<const engine::Model> model;
  std::vector<int> slots;         // Impl::meshes index of each of the model's meshes
  std::vector<engine::Mat4> rest; // its rest pose: node matrices, then the skin's palette
};

struct Batch {
  const engine::Material* material;  // empty: plain white
  int mesh;
  bool skinned;
  GLsizei first, count;
};

bool finite(const engine::Mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

// Frustum planes straight from the matrix rows (clip space -w..w on every axis), normalised.
std::array<engine::Vec4, 6> frustumPlanes(const engine::Mat4& viewProjection) {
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
  return planes;
}

}  // namespace

struct SceneRenderer::Impl {
  gl::TextureCache& textures;
  Program lit, litSkinned, depth, depthSkinned;
  std::array<GLuint, kDetailLevels> detailSamplers{};  // by mip levels skipped; [0] unused
  // The shapes first (index: shape * 2 + coarse), then the meshes of models as they are first seen.
  std::vector<GpuMesh> meshes;
  std::vector<int> freeMeshes;  // slots of models that went away
  std::unordered_map<const engine::Model*, ModelMeshes> models;
  GLuint instanceBuffer = 0;
  size_t instanceCapacity = 0;  // instances the buffer holds

  // Joint palettes: one row of kPaletteWidth RGBA32F texels per skinned renderer this frame.
  GLuint paletteTexture = 0;
  int paletteRows = 0;           // rows the texture holds
  std::vector<float> palette;    // this frame's rows
  int usedRows = 0;

  // The shadow map: a depth texture and its framebuffer, made at the size the quality asks.
  GLuint shadowTexture = 0, shadowFramebuffer = 0, noShadow = 0;
  int shadowSize = 0;

  // Reused every frame, so a steady scene allocates nothing.
  std::vector<Item> items;
  std::vector<uint32_t> order;    // visible items of the camera being drawn, sorted into batches
  std::vector<int> variant;       // by item: the mesh it is drawn with by that camera
  std::vector<float> distance;    // by item: metres from that camera
  std::vector<Instance> visible;
  std::vector<Batch> batches;
  std::vector<engine::Camera*> cameras;
  int drawn = 0, drawCalls = 0, shadowDrawCalls = 0;
  std::unique_ptr<EffectRenderer> effects;

  explicit Impl(gl::TextureCache& t) : textures(t) {}

  void create() {
    lit.make("scene", "", kFragment);
    litSkinned.make("scene skinned", "#define SKINNED 1\n", kFragment);
    depth.make("scene depth", "#define DEPTH_ONLY 1\n", kDepthFragment);
    depthSkinned.make("scene depth skinned", "#define SKINNED 1\n#define DEPTH_ONLY 1\n", kDepthFragment);
    effects = std::make_unique<EffectRenderer>();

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

    // What the shadow sampler reads while there is no shadow map: a 1×1 depth texture, so
    // the lit programs never sample a texture of the wrong kind.
    noShadow = makeDepthTexture(1);
    glGenTextures(1, &paletteTexture);
    glBindTexture(GL_TEXTURE_2D, paletteTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    growPalette(16);
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  static GLuint makeDepthTexture(int size) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    if (size == 1) {
      const GLuint far = 0xffffffffu;
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &far);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    return t;
  }

  // The big maps (the top levels) are read through a filtered comparison, softening the edges;
  // the smaller ones take the nearest texel, a quarter of the reads.
  void ensureShadowMap(int size) {
    if (size == shadowSize) return;
    if (shadowFramebuffer) glDeleteFramebuffers(1, &shadowFramebuffer);
    if (shadowTexture) glDeleteTextures(1, &shadowTexture);
    shadowTexture = makeDepthTexture(size);
    const GLint filter = size >= 2048 ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glGenFramebuffers(1, &shadowFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    shadowSize = size;
  }

  void growPalette(int rows) {
    paletteRows = rows;
    glBindTexture(GL_TEXTURE_2D, paletteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kPaletteWidth, rows, 0, GL_RGBA, GL_FLOAT, nullptr);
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
    glEnableVertexAttribArray(kPalette);
    glVertexAttribDivisor(kPalette, 1);
    pointInstances(0);
  }

  // The uploaded meshes of `model`, the first time it is drawn.
  const ModelMeshes& modelMeshes(const std::shared_ptr<engine::Model>& model) {
    auto it = models.find(model.get());
    if (it != models.end()) {
      if (it->second.model.lock() == model) return it->second;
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
    for (const engine::ModelNode& n : model->nodes) entry.rest.push_back(n.rest);
    for (size_t j = 0; j < model->skin.joints.size(); ++j)
      entry.rest.push_back(model->nodes[static_cast<size_t>(model->skin.joints[j])].rest * model->skin.inverseBind[j]);
    return models.emplace(model.get(), std::move(entry)).first->second;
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
    effects.reset();
    for (GpuMesh& m : meshes) freeMesh(m);
    if (instanceBuffer) glDeleteBuffers(1, &instanceBuffer);
    for (GLuint sampler : detailSamplers)
      if (sampler) glDeleteSamplers(1, &sampler);
    for (Program* p : {&lit, &litSkinned, &depth, &depthSkinned})
      if (p->id) glDeleteProgram(p->id);
    if (shadowFramebuffer) glDeleteFramebuffers(1, &shadowFramebuffer);
    for (GLuint t : {shadowTexture, noShadow, paletteTexture})
      if (t) glDeleteTextures(1, &t);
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
    glVertexAttribPointer(kPalette, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + offsetof(Instance, palette)));
  }

  void gather(engine::Engine& engine) {
    items.clear();
    usedRows = 0;
    for (const engine::MeshRenderer* r : engine.sharedValues<engine::MeshRenderer::Shared>().enabled) {
      if (!r->isActiveAndEnabled()) continue;
      const engine::Mat4 world = r->transform().localToWorld();
      if (r->model) {
        gatherModel(*r, world);
        continue;
      }
      const int shape = std::clamp(static_cast<int>(r->mesh), 0, engine::kPrimitiveCount - 1);
      const bool round = r->mesh == engine::Primitive::Sphere || r->mesh == engine::Primitive::Capsule ||
                         r->mesh == engine::Primitive::Cylinder;
      // Every shape fits the unit cube, whose corners lie sqrt(3)/2 from its centre.
      add(world, r->material.get(), shape * 2, round ? shape * 2 + 1 : shape * 2, false, -1.f, engine::Vec3(0.f), 0.8660254f,
          r->castShadows);
    }
    variant.resize(items.size());
    distance.resize(items.size());
    uploadPalette();
  }

  void gatherModel(const engine::MeshRenderer& r, const engine::Mat4& world) {
    const engine::Model& model = *r.model;
    const ModelMeshes& gpu = modelMeshes(r.model);
    const engine::ModelPose* pose = r.pose && &r.pose->model() == &model ? r.pose.get() : nullptr;
    float row = -1.f;  // this renderer's palette row, made at its first skinned part
    for (const engine::ModelPart& part : model.parts) {
      const engine::ModelMesh& mesh = model.meshes[static_cast<size_t>(part.mesh)];
      const int slot = gpu.slots[static_cast<size_t>(part.mesh)];
      const engine::Vec3 centre = (mesh.boundsMin + mesh.boundsMax) * 0.5f;
      const float radius = glm::length(mesh.boundsMax - mesh.boundsMin) * 0.5f;
      if (part.skinned) {
        if (row < 0.f) row = paletteRow(pose ? pose->palette().data() : gpu.rest.data() + model.nodes.size(),
                                        model.skin.joints.size());
        // Limbs reach out of the rest pose's bounds when they move (a body lying down).
        add(world, r.modelMaterial(mesh.material), slot, slot, true, row, centre, radius * 1.6f, r.castShadows);
      } else {
        const engine::Mat4& node = pose ? pose->world(part.node) : gpu.rest[static_cast<size_t>(part.node)];
        add(world * node, r.modelMaterial(mesh.material), slot, slot, false, -1.f, centre, radius, r.castShadows);
      }
    }
  }

  // Copies `count` joint matrices into the next palette row (3 texels of a 3×4 each) and
  // returns the row.
  float paletteRow(const engine::Mat4* joints, size_t count) {
    const size_t at = static_cast<size_t>(usedRows) * kPaletteWidth * 4;
    if (palette.size() < at + kPaletteWidth * 4) palette.resize(at + kPaletteWidth * 4);
    float* out = palette.data() + at;
    for (size_t j = 0; j < count && j < engine::Model::kMaxJoints; ++j)
      for (int rowOf = 0; rowOf < 3; ++rowOf)
        for (int c = 0; c < 4; ++c) *out++ = joints[j][c][rowOf];
    return static_cast<float>(usedRows++);
  }

  void uploadPalette() {
    if (usedRows == 0) return;
    if (usedRows > paletteRows) growPalette(std::max(usedRows, paletteRows * 2));
    glBindTexture(GL_TEXTURE_2D, paletteTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPaletteWidth, usedRows, GL_RGBA, GL_FLOAT, palette.data());
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  // One item drawn with `model` (object to world); `centre` and `radius` bound it in object space.
  void add(const engine::Mat4& model, const engine::Material* material, int mesh, int coarse, bool skinned, float row,
           const engine::Vec3& centre, float radius, bool casts) {
    const glm::mat3 basis(model);
    // A shape scaled to nothing (or moved to NaN) has nothing to show and no normals.
    if (!finite(model) || std::fabs(glm::determinant(basis)) < 1e-12f) return;
    const glm::mat3 normal = glm::transpose(glm::inverse(basis));
    Item it{};
    it.material = material;
    it.mesh = mesh;
    it.coarse = coarse;
    it.skinned = skinned;
    it.casts = casts;
    std::copy_n(glm::value_ptr(model), 16, it.instance.model);
    std::copy_n(glm::value_ptr(normal), 9, it.instance.normal);
    it.instance.palette = row;
    it.centre = engine::Vec3(model * engine::Vec4(centre, 1.f));
    it.radius = radius * std::max({glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2])});
    items.push_back(it);
  }

  // `casters`: only what casts shadows (the shadow pass). Nothing wholly beyond `drawDistance`
  // (the quality level's reach) is drawn.
  void cull(const engine::Mat4& viewProjection, const engine::Vec3& eye, float pixelsPerUnitAtOneMetre, float drawDistance,
            bool casters = false) {
    const std::array<engine::Vec4, 6> planes = frustumPlanes(viewProjection);
    order.clear();
    for (size_t i = 0; i < items.size(); ++i) {
      const Item& it = items[i];
      if (casters && !it.casts) continue;
      bool inside = true;
      for (const engine::Vec4& p : planes)
        if (glm::dot(engine::Vec3(p), it.centre) + p.w < -it.radius) {
          inside = false;
          break;
        }
      if (!inside) continue;
      const float metres = glm::length(it.centre - eye);
      if (metres - it.radius > drawDistance) continue;
      const bool coarse = it.coarse != it.mesh && metres > it.radius &&
                          it.radius * pixelsPerUnitAtOneMetre < kCoarseBelowPixels * metres;
      variant[i] = coarse ? it.coarse : it.mesh;
      distance[i] = metres;
      order.push_back(static_cast<uint32_t>(i));
    }
    // One program, then the same material, then the same mesh, next to each other: one texture
    // bind per material and one instanced draw per mesh within it. Near to far inside a draw,
    // so hidden pixels fail the depth test before they are shaded.
    std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
      if (items[a].skinned != items[b].skinned) return items[b].skinned;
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
      Batch* last = batches.empty() ? nullptr : &batches.back();
      if (last && last->mesh == variant[i] && last->material == it.material && last->skinned == it.skinned) {
        ++last->count;
      } else {
        batches.push_back({it.material, variant[i], it.skinned, at, 1});
      }
    }
  }

  void upload() {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    if (visible.size() > instanceCapacity) {
      instanceCapacity = std::max(visible.size(), instanceCapacity * 2);
      instanceCapacity = std::max<size_t>(instanceCapacity, 256);
    }
    // A fresh store each time, so the driver need not wait for the previous pass's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity * sizeof(Instance)), nullptr, GL_STREAM_DRAW);
    if (!visible.empty())
      glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(visible.size() * sizeof(Instance)), visible.data());
  }

  // The first enabled light (the sun) casts the shadows; null when there is none.
  static const engine::Light* sun(engine::Engine& engine) {
    for (const engine::Light* l : engine.sharedValues<engine::Light::Shared>().enabled)
      if (l->isActiveAndEnabled()) return l;
    return nullptr;
  }

  // The sun's view of the world around the camera: an orthographic box `distance` deep in
  // front of the eye, moved in whole texels so the shadows' edges hold still as the camera moves.
  static engine::Mat4 sunViewProjection(const engine::Vec3& direction, const engine::Camera& camera, float distance, int size) {
    const engine::Vec3 eye = camera.transform().position();
    const engine::Vec3 ahead = camera.transform().rotation() * engine::Vec3(0.f, 0.f, 1.f);
    const engine::Vec3 centre = eye + ahead * (distance * 0.5f);
    const float radius = distance * 0.6f;
    const engine::Vec3 f = glm::normalize(direction);
    const engine::Vec3 helper = std::fabs(f.y) < 0.99f ? engine::Vec3(0.f, 1.f, 0.f) : engine::Vec3(1.f, 0.f, 0.f);
    const engine::Vec3 right = glm::normalize(glm::cross(helper, f));
    const engine::Vec3 up = glm::cross(f, right);
    const float texel = 2.f * radius / static_cast<float>(size);
    const float cx = std::floor(glm::dot(centre, right) / texel) * texel;
    const float cy = std::floor(glm::dot(centre, up) / texel) * texel;
    const float cz = glm::dot(centre, f);
    // Casters up to 100 m towards the sun (tall buildings) still shade the box.
    const float near = cz - radius - 100.f, far = cz + radius;
    engine::Mat4 m(0.f);
    m[0][0] = right.x / radius; m[1][0] = right.y / radius; m[2][0] = right.z / radius; m[3][0] = -cx / radius;
    m[0][1] = up.x / radius;    m[1][1] = up.y / radius;    m[2][1] = up.z / radius;    m[3][1] = -cy / radius;
    const float depthScale = 2.f / (far - near);
    m[0][2] = f.x * depthScale; m[1][2] = f.y * depthScale; m[2][2] = f.z * depthScale; m[3][2] = -near * depthScale - 1.f;
    m[3][3] = 1.f;
    return m;
  }

  // One instanced draw of a batch; the mesh's vertex array is bound only when it changes.
  void drawBatch(const Batch& b, int& boundMesh) {
    const GpuMesh& mesh = meshes[static_cast<size_t>(b.mesh)];
    if (b.mesh != boundMesh) {
      glBindVertexArray(mesh.vao);
      boundMesh = b.mesh;
    }
    pointInstances(static_cast<size_t>(b.first));
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, mesh.indexType, nullptr, b.count);
  }

  void drawShadows(const engine::Mat4& sunVP, GLint screenFramebuffer) {
    // Everything round drawn coarse (the map is coarse anyway); the sun's box bounds the reach.
    cull(sunVP, engine::Vec3(0.f), 0.f, std::numeric_limits<float>::infinity(), true);
    upload();
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    glViewport(0, 0, shadowSize, shadowSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.f, 4.f);
    bool any[2] = {false, false};
    int boundMesh = -1;
    for (const Batch& b : batches) {
      const Program& p = b.skinned ? depthSkinned : depth;
      if (!any[b.skinned]) {
        glUseProgram(p.id);
        glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(sunVP));
        any[b.skinned] = true;
        if (b.skinned) {
          glActiveTexture(GL_TEXTURE0 + kUnitPalette);
          glBindTexture(GL_TEXTURE_2D, paletteTexture);
        }
      }
      drawBatch(b, boundMesh);
      ++shadowDrawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screenFramebuffer));
  }

  void setLighting(const Program& p, engine::Engine& engine, const engine::RenderSettings::Values& look) {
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
    glUniform3fv(p.lightDirection, kMaxLights, directions.data());
    glUniform3fv(p.lightRadiance, kMaxLights, radiance.data());
    glUniform3fv(p.ambient, 1, glm::value_ptr(look.ambient));
    glUniform3fv(p.fogColor, 1, glm::value_ptr(look.fogColor));
    glUniform1f(p.fogStart, look.fog ? look.fogStart : 0.f);
    glUniform1f(p.fogScale, look.fog ? 1.f / (look.fogEnd - look.fogStart) : 0.f);
  }

  void draw(engine::Engine& engine, const engine::RenderSettings::Values& look, const engine::QualityLevel& quality,
            const engine::Camera& camera, const engine::Mat4& viewProjection, const engine::Mat4* shadowMatrix,
            float shadowBias) {
    const engine::Vec3 eye = camera.transform().position();
    // Lower texture detail: a sampler that starts at a smaller mip level, for the 3D view only
    // (the UI shares the textures and keeps them sharp).
    const int detail = std::clamp(quality.textureDetail, 0, kDetailLevels - 1);
    glBindSampler(kUnitTexture, detail > 0 ? detailSamplers[static_cast<size_t>(detail)] : 0);
    glActiveTexture(GL_TEXTURE0 + kUnitShadow);
    glBindTexture(GL_TEXTURE_2D, shadowMatrix ? shadowTexture : noShadow);
    glActiveTexture(GL_TEXTURE0 + kUnitPalette);
    glBindTexture(GL_TEXTURE_2D, paletteTexture);
    glActiveTexture(GL_TEXTURE0 + kUnitTexture);
    // Shapes have no vertex colours: their colour attribute reads this constant.
    glVertexAttrib4f(kColour, 1.f, 1.f, 1.f, 1.f);
    static const engine::Vec4 kWhite(1.f);
    static const engine::Mat4 kNoShadow(1.f);
    const engine::Material* bound = nullptr;
    const Program* program = nullptr;
    bool anyMaterial = false;
    int boundMesh = -1;
    for (const Batch& b : batches) {
      const Program& p = b.skinned ? litSkinned : lit;
      if (program != &p) {
        glUseProgram(p.id);
        glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
        glUniform3fv(p.camera, 1, glm::value_ptr(eye));
        glUniform1f(p.shadowOn, shadowMatrix ? 1.f : 0.f);
        glUniform1f(p.shadowBias, shadowBias);
        glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, glm::value_ptr(shadowMatrix ? *shadowMatrix : kNoShadow));
        setLighting(p, engine, look);
        program = &p;
        anyMaterial = false;
      }
      const engine::Material* m = b.material;
      if (!anyMaterial || m != bound) {
        static const std::shared_ptr<engine::Texture> kNone;
        glBindTexture(GL_TEXTURE_2D, textures.get(m ? m->mainTexture : kNone));
        glUniform4fv(p.tint, 1, glm::value_ptr(m ? m->color : kWhite));
        bound = m;
        anyMaterial = true;
      }
      drawBatch(b, boundMesh);
      drawn += b.count;
      ++drawCalls;
    }
    glBindSampler(kUnitTexture, 0);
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
int SceneRenderer::shadowDrawCallsLastFrame() const { return impl_->shadowDrawCalls; }

void SceneRenderer::render(engine::Engine& engine, engine::Vec2 framebufferPixels, const AfterCamera& afterCamera) {
  Impl& d = *impl_;
  d.drawn = 0;
  d.drawCalls = 0;
  d.shadowDrawCalls = 0;
  const engine::QualityLevel& quality = engine::QualitySettings::current(engine);
  const engine::RenderSettings::Values look = engine::QualitySettings::look(engine::RenderSettings::current(engine), quality);
  const auto width = static_cast<GLsizei>(std::max(framebufferPixels.x, 0.f));
  const auto height = static_cast<GLsizei>(std::max(framebufferPixels.y, 0.f));
  GLint screenFramebuffer = 0;  // whatever the caller bound: the window, or a screenshot's target
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &screenFramebuffer);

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
  const engine::Light* sun = quality.shadows ? Impl::sun(engine) : nullptr;
  const engine::Effects& fx = engine.service<engine::Effects>();
  if (sun) d.ensureShadowMap(quality.shadowMapSize);

  bool first = true;
  for (engine::Camera* camera : d.cameras) {
    if (width > 0 && height > 0) camera->aspect = static_cast<float>(width) / static_cast<float>(height);
    const engine::Mat4 projection = camera->projectionMatrix();
    // A shake turns only the main camera's view, and only as it is drawn.
    engine::Mat4 view = camera->viewMatrix();
    if (camera->gameObject().tag() == "MainCamera") view = glm::mat4_cast(glm::inverse(fx.shakeRotation())) * view;
    const engine::Mat4 viewProjection = projection * view;
    if (!finite(viewProjection)) continue;  // a camera moved to NaN shows nothing rather than garbage
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);

    engine::Mat4 shadowMatrix(1.f);
    float shadowBias = 0.f;
    const bool shadows = sun && finite(camera->transform().localToWorld());
    if (shadows) {
      const engine::Mat4 sunVP = Impl::sunViewProjection(sun->direction(), *camera, quality.shadowDistance, quality.shadowMapSize);
      d.drawShadows(sunVP, screenFramebuffer);
      // Clip space to texture space: x, y and depth from -1..1 to 0..1.
      const engine::Mat4 toTexture = glm::translate(engine::Mat4(1.f), engine::Vec3(0.5f)) * glm::scale(engine::Mat4(1.f), engine::Vec3(0.5f));
      shadowMatrix = toTexture * sunVP;
      shadowBias = 0.0015f;
    }
    // The screen was cleared for the first camera; later ones draw over it with fresh depth.
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    if (!first) glClear(GL_DEPTH_BUFFER_BIT);
    first = false;

    // Pixels a metre-wide thing covers at one metre: how big each shape is on this screen.
    const float pixelsPerUnit = projection[1][1] * static_cast<float>(height) * 0.5f;
    d.cull(viewProjection, camera->transform().position(), pixelsPerUnit, quality.drawDistance);
    d.upload();
    d.draw(engine, look, quality, *camera, viewProjection, shadows ? &shadowMatrix : nullptr, shadowBias);
    d.effects->draw(fx, *camera, viewProjection);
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
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace host::window
