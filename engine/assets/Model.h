#pragma once
// A 3D model read from a glTF 2.0 file (.glb, or .gltf with its .bin beside it) under content/:
// triangle meshes, their materials, the node tree with at most one skin (the skeleton), and
// the animation clips that move its nodes.
//
// Everything is converted into the engine's space when read: glTF is right-handed, so x is
// mirrored (a model facing +z in glTF faces +z here, its right side at +x) and triangles are
// rewound to keep their front faces outwards. The file is checked whole before anything is
// kept: an index past its vertices, an accessor reading past its buffer, a missing buffer, a
// count past the limits below or a broken node tree refuses the file with its path.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/core/Reflection.h"
#include "engine/math/Math.h"

namespace engine {

class Assets;

struct ModelVertex {
  Vec3 position{0.f};                 ///< metres, model space (bind pose for skinned meshes)
  Vec3 normal{0.f, 1.f, 0.f};         ///< unit length
  Vec2 uv{0.f};                       ///< 0..1, v = 0 at the top of the texture
  Vec4 color{1.f};                    ///< RGBA 0..1, multiplies the material
  std::array<uint8_t, 4> joints{};    ///< indices into the skin's joints
  Vec4 weights{0.f};                  ///< sum 1 on skinned meshes, 0 elsewhere
};

/// One glTF primitive: triangles of one material.
struct ModelMesh {
  std::string name;
  std::vector<ModelVertex> vertices;
  std::vector<uint32_t> indices;  ///< three per triangle, each < vertices.size()
  int material = -1;              ///< index into Model::materials; -1 plain white
  Vec3 boundsMin{0.f}, boundsMax{0.f};  ///< of the vertices, model space
};

/// Where a mesh is drawn: on a node (rigid), or deformed by the skin.
struct ModelPart {
  int mesh = 0;         ///< index into Model::meshes
  int node = 0;         ///< index into Model::nodes
  bool skinned = false; ///< positions follow the skin's joints instead of the node
};

struct ModelNode {
  std::string name;
  int parent = -1;  ///< always before this node in Model::nodes; -1 for a root
  Vec3 translation{0.f};
  Quat rotation{1.f, 0.f, 0.f, 0.f};
  Vec3 scale{1.f};
  Mat4 rest{1.f};   ///< model space in the rest pose (parents' transforms applied)
};

struct ModelSkin {
  std::vector<int> joints;        ///< node indices; a vertex's joint j is node joints[j]
  std::vector<Mat4> inverseBind;  ///< per joint: model space to the joint's space in the bind pose
};

enum class ChannelPath { Translation, Rotation, Scale };

/// Key frames of one node property. Rotations are quaternions (x, y, z, w); the others use xyz.
struct ModelChannel {
  int node = 0;
  ChannelPath path = ChannelPath::Rotation;
  bool step = false;         ///< hold each key until the next instead of interpolating
  std::vector<float> times;  ///< seconds, ascending
  std::vector<Vec4> values;  ///< one per time
};

struct ModelClip {
  std::string name;
  float length = 0.f;  ///< seconds: the last key of any channel
  std::vector<ModelChannel> channels;
};

class Model : public Asset {
 public:
  // Bounds of what a file may hold; larger ones are refused before anything is allocated.
  static constexpr size_t kMaxFileBytes = 32u << 20;
  static constexpr size_t kMaxVertices = 1u << 18;  ///< over all meshes
  static constexpr size_t kMaxIndices = 1u << 20;   ///< over all meshes
  static constexpr size_t kMaxNodes = 1024;
  static constexpr size_t kMaxJoints = 64;          ///< the renderer's palette
  static constexpr size_t kMaxKeys = 1u << 18;      ///< over all clips
  static constexpr int kMaxJsonDepth = 64;

  std::vector<ModelMesh> meshes;
  std::vector<ModelPart> parts;
  /// Per glTF material, in file order; the material's name is its glTF name.
  std::vector<std::shared_ptr<Material>> materials;
  std::vector<std::string> materialNames;
  std::vector<ModelNode> nodes;
  ModelSkin skin;  ///< empty joints: no skeleton
  std::vector<ModelClip> clips;
  Vec3 boundsMin{0.f}, boundsMax{0.f};  ///< of every mesh in the rest pose, model space

  /// Index of the node called `name`, -1 when there is none.
  int findNode(std::string_view name) const;
  /// Index of the clip called `name`, -1 when there is none.
  int findClip(std::string_view name) const;
  /// Index of the material called `name`, -1 when there is none.
  int findMaterial(std::string_view name) const;

  /// Reads a .glb or .gltf under content/. Textures the materials name are loaded through
  /// `assets` (relative to the model's folder, never outside content/). Throws AssetError.
  static std::shared_ptr<Model> load(Assets& assets, const std::string& path);
  /// Reads a model from bytes; `path` names it in messages and places its relative files.
  static std::shared_ptr<Model> parse(Assets& assets, const std::string& path, const std::string& bytes);
};

}  // namespace engine
