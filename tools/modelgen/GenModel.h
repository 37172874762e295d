#pragma once
// A model as the generator builds it, in the engine's space (left-handed, y up, +z forward,
// metres). GlbWriter turns it into a glTF 2.0 binary file.
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace modelgen {

using engine::Quat;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

struct GenMaterial {
  std::string name;
  Vec4 color{1.f};
  std::string texture;  ///< image path relative to the model file; empty for none
};

struct GenVertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv{0.f};
  Vec4 color{1.f};
  int joint = 0;  ///< index into GenModel::joints (skinned meshes only)
};

/// Triangles of one material: one glTF primitive.
struct GenPrimitive {
  int material = 0;
  std::vector<GenVertex> vertices;
  std::vector<uint32_t> indices;
};

struct GenNode {
  std::string name;
  int parent = -1;
  Vec3 translation{0.f};
  Quat rotation{1.f, 0.f, 0.f, 0.f};
  Vec3 scale{1.f};
  int mesh = -1;         ///< index into GenModel::meshes
  bool skinned = false;  ///< the mesh follows the joints
};

struct GenKey {
  float time;
  Vec4 value;  ///< xyz, or a quaternion's x, y, z, w
};

struct GenChannel {
  int node;
  bool rotation;  ///< rotation, else translation
  std::vector<GenKey> keys;
};

struct GenClip {
  std::string name;
  std::vector<GenChannel> channels;
};

struct GenModel {
  std::vector<GenMaterial> materials;
  std::vector<GenNode> nodes;                     ///< parents before children
  std::vector<std::vector<GenPrimitive>> meshes;  ///< each a glTF mesh
  std::vector<int> joints;                        ///< node indices of the skin; empty for none
  std::vector<GenClip> clips;

  int addNode(GenNode n) {
    nodes.push_back(std::move(n));
    return static_cast<int>(nodes.size()) - 1;
  }
  int addMaterial(GenMaterial m) {
    materials.push_back(std::move(m));
    return static_cast<int>(materials.size()) - 1;
  }
  /// Model-space transform of node `i` in its rest pose.
  engine::Mat4 rest(int i) const;
};

/// A model and where it goes under content/models/ ("characters/police.glb").
struct NamedModel {
  std::string file;
  GenModel model;
};

}  // namespace modelgen
