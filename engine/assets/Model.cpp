/*
 * Reads a glTF file, text or binary, into a Model in the engine's left-handed space. Model::load
 * bounds the file size and reads the bytes; Model::parse checks the JSON depth, lets tinygltf
 * parse with file access limited to the model's folder, then hands the result to Builder. Builder
 * fills the Model in a fixed order, because later steps use the node numbering, materials and skin
 * of earlier ones. Accessor data is read through Reader, which checks ranges before a pointer is
 * formed. What cannot be used ends in an AssetError that names the model.
 */
#include "engine/assets/Model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>

#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/assets/Assets.h"
#include "engine/assets/TinyGltfConfig.h"

namespace engine {

// Linear search. Names are not checked for uniqueness when a model is built, so the first node in
// parent-before-child order wins, and -1 means no match.
int Model::findNode(std::string_view name) const {
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].name == name) return static_cast<int>(i);
  return -1;
}

int Model::findClip(std::string_view name) const {
  for (size_t i = 0; i < clips.size(); ++i)
    if (clips[i].name == name) return static_cast<int>(i);
  return -1;
}

// materialNames runs parallel to materials, so the index found here is also the index of the
// Material.
int Model::findMaterial(std::string_view name) const {
  for (size_t i = 0; i < materialNames.size(); ++i)
    if (materialNames[i] == name) return static_cast<int>(i);
  return -1;
}

namespace {

namespace gltf = tinygltf;

// A plain relative path with "." and ".." worked out; empty when it climbs above its start.
std::string normalise(const std::string& path) {
  // Parts act as a stack: ".." pops one, "." and empty parts are dropped.
  // "models/tree/../bark.png" becomes "models/bark.png". A path that ends where it began, such as
  // "a/..", also gives an empty string, so callers treat empty as unusable.
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") {
      if (parts.empty()) return {};
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// A path without a slash lies directly in content/ and gives an empty folder, which underFolder()
// takes as no restriction below content/.
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Deepest nesting of [ and { in JSON text, strings skipped; stops counting past `limit`.
int jsonDepth(const char* text, size_t size, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so the quote in \" does not end the string and the brackets
      // after it stay uncounted.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      // With a limit of 2, "[[[" returns 3 at the third bracket and the rest of the text is not
      // scanned. A caller therefore compares with > limit, not with the exact depth.
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// The file access tinygltf gets: the model's folder (and below) inside content/, nothing else.
struct Files {
  Assets* assets;
  std::string folder;
};

// Gives the normalised path, or an empty string when it leaves the model's folder.
std::string underFolder(const std::string& path, const Files& f) {
  const std::string p = normalise(path);
  if (p.empty()) return {};
  // The slash is part of the prefix: with the folder "models/tree", "models/tree2/a.bin" would
  // otherwise match.
  if (!f.folder.empty() && p.rfind(f.folder + "/", 0) != 0) return {};
  return p;
}

bool fileExists(const std::string& path, void* user) {
  const Files& f = *static_cast<Files*>(user);
  const std::string p = underFolder(path, f);
  if (p.empty()) return false;
  // fileOf() throws on a bad path. Here that only means the file does not exist, and the exception
  // must not travel through tinygltf.
  try {
    std::error_code ec;
    return std::filesystem::is_regular_file(f.assets->fileOf(p), ec);
  } catch (const AssetError&) {
    return false;
  }
}

// Hands the path back unchanged, so a "~" or a variable name in a file stays literal text.
std::string expandPath(const std::string& path, void*) { return path; }

// Reports failure the way tinygltf expects, by a false return and text added to err; the
// AssetErrors raised inside are caught here.
bool readWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  const Files& f = *static_cast<Files*>(user);
  const std::string p = underFolder(path, f);
  try {
    if (p.empty()) throw AssetError(path + " lies outside the model's folder");
    std::error_code ec;
    const auto size = std::filesystem::file_size(f.assets->fileOf(p), ec);
    // The size is tested before the read, so an oversized buffer file is never brought into
    // memory.
    if (ec || size > Model::kMaxFileBytes) throw AssetError(p + " is missing or larger than the limit");
    const std::string bytes = f.assets->readFile(p);
    out->assign(bytes.begin(), bytes.end());
    return true;
  } catch (const AssetError& e) {
    if (err) *err += e.what();
    return false;
  }
}

bool writeWholeFile(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "models are read only";
  return false;
}

// Image bytes are turned down here. Textures take another way: Builder::texture() reads the
// image's uri and loads that file through the asset cache.
bool refuseImage(gltf::Image*, const int, std::string* err, std::string*, int, int, const unsigned char*, int, void*) {
  if (err) *err += "embedded images are not read; name a PNG file under content/ instead";
  return false;
}

// ---- checked reading of accessors ----

class Reader {
 public:
  // Both arguments are kept as references, so the glTF model and the path string must outlive the
  // Reader.
  Reader(const gltf::Model& g, const std::string& path) : g_(g), path_(path) {}

  [[noreturn]] void fail(const std::string& why) const { throw AssetError("model " + path_ + ": " + why); }

  // Borrows the bytes of a glTF buffer without owning them. It describes count elements of
  // components numbers each, stride bytes apart, and is valid only while the glTF model is alive
  // and unchanged.
  struct View {
    const uint8_t* data = nullptr;
    size_t count = 0;
    size_t stride = 0;
    int componentType = 0;
    int components = 0;
    bool normalized = false;
  };

  // The accessor `index`, checked to lie inside its buffer. `types` lists the accepted
  // TINYGLTF_TYPE_* values; at most `maxCount` elements.
  View view(int index, const std::string& what, std::initializer_list<int> types, size_t maxCount) const {
    if (index < 0 || static_cast<size_t>(index) >= g_.accessors.size())
      fail(what + " names accessor " + std::to_string(index) + ", which does not exist");
    const gltf::Accessor& a = g_.accessors[static_cast<size_t>(index)];
    const std::string name = what + " (accessor " + std::to_string(index) + ")";
    if (a.sparse.isSparse) fail(name + " is sparse, which is not read");
    if (std::find(types.begin(), types.end(), a.type) == types.end()) fail(name + " has the wrong element type");
    // Both helpers give a negative number for codes they do not know; the test below must come
    // before the casts to size_t, which would turn that into a huge size.
    const int componentSize = gltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
    const int components = gltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
    if (componentSize <= 0 || components <= 0) fail(name + " has an unknown component type");
    // Callers pass what is left of a model-wide limit. Bounding count here also keeps the 64-bit
    // end calculation further down from overflowing.
    if (a.count > maxCount)
      fail(name + " holds " + std::to_string(a.count) + " elements, more than the " + std::to_string(maxCount) +
           " allowed");
    if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= g_.bufferViews.size())
      fail(name + " has no buffer view");
    const gltf::BufferView& bv = g_.bufferViews[static_cast<size_t>(a.bufferView)];
    if (bv.buffer < 0 || static_cast<size_t>(bv.buffer) >= g_.buffers.size())
      fail(name + ": buffer view " + std::to_string(a.bufferView) + " names a missing buffer");
    const gltf::Buffer& buffer = g_.buffers[static_cast<size_t>(bv.buffer)];
    const uint64_t viewEnd = static_cast<uint64_t>(bv.byteOffset) + static_cast<uint64_t>(bv.byteLength);
    // Offset and length are each compared with the buffer before their sum counts, so two huge
    // values cannot wrap round to a small viewEnd and pass.
    if (bv.byteOffset > buffer.data.size() || bv.byteLength > buffer.data.size() || viewEnd > buffer.data.size())
      fail(name + ": buffer view " + std::to_string(a.bufferView) + " reaches past the end of buffer " +
           std::to_string(bv.buffer) + " (" + std::to_string(buffer.data.size()) + " bytes)");
    const size_t element = static_cast<size_t>(componentSize) * static_cast<size_t>(components);
    // A stride of 0 means tightly packed: a VEC3 of floats is 3 * 4 = 12 bytes, so the next
    // element starts 12 bytes on. 252 is the largest stride glTF permits.
    const size_t stride = bv.byteStride ? bv.byteStride : element;
    if (stride < element || stride > 252) fail(name + " has a byte stride of " + std::to_string(stride));
    if (a.count > 0) {
      // Sizes and offsets come from the file: 64-bit arithmetic, each bounded first.
      if (a.byteOffset > bv.byteLength) fail(name + " starts past the end of its buffer view");
      // The last element needs only its own bytes, not a full stride. Three 12-byte elements 16
      // bytes apart end at 2 * 16 + 12 = 44, not 48. The count > 0 test above keeps count - 1 from
      // wrapping.
      const uint64_t end = static_cast<uint64_t>(a.byteOffset) + static_cast<uint64_t>(a.count - 1) * stride + element;
      if (end > bv.byteLength) fail(name + " reads past the end of its buffer view");
    }
    View v;
    v.data = buffer.data.data() + bv.byteOffset + a.byteOffset;
    v.count = a.count;
    v.stride = stride;
    v.componentType = a.componentType;
    v.components = components;
    v.normalized = a.normalized;
    return v;
  }

  // Component c of element i, as a float: normalised integers scaled to 0..1 or -1..1.
  static float number(const View& v, size_t i, int c) {
    const uint8_t* p = v.data + i * v.stride;
    switch (v.componentType) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        std::memcpy(&f, p + c * 4, 4);
        return f;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
        const float x = p[c];
        return v.normalized ? x / 255.f : x;
      }
      case TINYGLTF_COMPONENT_TYPE_BYTE: {
        const float x = static_cast<int8_t>(p[c]);
        // Signed bytes reach one step further down than up: -128 / 127 is about -1.008, so it is
        // clamped to -1. Shorts are treated alike.
        return v.normalized ? std::max(x / 127.f, -1.f) : x;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t x;
        std::memcpy(&x, p + c * 2, 2);
        return v.normalized ? x / 65535.f : static_cast<float>(x);
      }
      case TINYGLTF_COMPONENT_TYPE_SHORT: {
        int16_t x;
        std::memcpy(&x, p + c * 2, 2);
        return v.normalized ? std::max(x / 32767.f, -1.f) : static_cast<float>(x);
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t x;
        std::memcpy(&x, p + c * 4, 4);
        // Integers above 2^24 lose precision as a float; indices are therefore read with whole().
        return static_cast<float>(x);
      }
      default:
        return 0.f;
    }
  }

  // Reads an unsigned integer exactly, for indices and joint numbers. The same preconditions as
  // number() apply.
  static uint32_t whole(const View& v, size_t i, int c) {
    const uint8_t* p = v.data + i * v.stride;
    switch (v.componentType) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return p[c];
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t x;
        std::memcpy(&x, p + c * 2, 2);
        return x;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t x;
        std::memcpy(&x, p + c * 4, 4);
        return x;
      }
      default:
        // Other component types give the largest value, which fails a comparison with a vertex or
        // joint count instead of passing as index 0.
        return std::numeric_limits<uint32_t>::max();
    }
  }

  void requireFloat(const View& v, const std::string& what) const {
    if (v.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) fail(what + " must be made of floats");
  }
  // Plain integers are refused because number() would return them unscaled, such as 255 where 1.0
  // is meant.
  void requireFloatOrNormalized(const View& v, const std::string& what) const {
    if (v.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT && !v.normalized)
      fail(what + " must be floats or normalised integers");
  }

 private:
  const gltf::Model& g_;
  const std::string& path_;
};

// glTF is right-handed; the engine is left-handed. Mirroring x turns one into the other.
Vec3 mirror(const Vec3& v) { return {-v.x, v.y, v.z}; }
// Mirroring x leaves turns about the x axis alone and reverses those about y and z. A quarter turn
// about y, (w 0.707, y 0.707), becomes (w 0.707, y -0.707).
Quat mirror(const Quat& q) { return Quat(q.w, q.x, -q.y, -q.z); }
// s is its own inverse, so this is a change of basis: mirroring two matrices and multiplying them
// equals mirroring their product. Parent chains and inverse bind matrices stay consistent that
// way.
Mat4 mirror(const Mat4& m) {
  const Mat4 s = glm::scale(Mat4(1.f), Vec3(-1.f, 1.f, 1.f));
  return s * m * s;
}

// Read from right to left: scale first, then rotate, then move. Another order would let the scale
// or the rotation act on the translation.
Mat4 trs(const ModelNode& n) {
  return glm::translate(Mat4(1.f), n.translation) * glm::mat4_cast(n.rotation) * glm::scale(Mat4(1.f), n.scale);
}

bool finite(const Vec4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w); }

// Converts one parsed glTF model and is used for a single build(). It keeps references to the path
// and the glTF model, which must outlive it. order_ and newIndex_ translate between file and Model
// node numbers; vertices_ and indices_ count what has been used of the model-wide limits.
class Builder {
 public:
  Builder(Assets& assets, const std::string& path, const gltf::Model& g) : assets_(assets), path_(path), g_(g), r_(g, path) {}

  std::shared_ptr<Model> build() {
    // The order matters: nodes() sets the numbering that skin(), meshes() and clips() translate
    // with, meshes() checks against the materials and the skin, and bounds() needs finished
    // meshes, parts and rest matrices.
    auto m = std::make_shared<Model>();
    materials(*m);
    nodes(*m);
    skin(*m);
    meshes(*m);
    clips(*m);
    bounds(*m);
    return m;
  }

 private:
  [[noreturn]] void fail(const std::string& why) const { r_.fail(why); }

  void materials(Model& m) {
    for (size_t i = 0; i < g_.materials.size(); ++i) {
      const gltf::Material& src = g_.materials[i];
      auto mat = std::make_shared<Material>();
      const auto& factor = src.pbrMetallicRoughness.baseColorFactor;
      // Without a four-number factor the colour keeps Material's default, opaque white.
      if (factor.size() == 4) {
        for (int c = 0; c < 4; ++c) mat->color[c] = static_cast<float>(factor[static_cast<size_t>(c)]);
        if (!finite(mat->color)) fail("material " + std::to_string(i) + " has a colour that is not a number");
      }
      const int tex = src.pbrMetallicRoughness.baseColorTexture.index;
      if (tex >= 0) mat->mainTexture = texture(tex, i);
      // Gives, for example, "models/tree.glb#Bark". These materials are created here and do not
      // enter the asset cache under that path.
      mat->path = path_ + "#" + src.name;
      m.materials.push_back(std::move(mat));
      m.materialNames.push_back(src.name);
    }
  }

  // The caller has ruled out a negative index, so only the upper end is tested before the cast.
  std::shared_ptr<Texture> texture(int index, size_t material) {
    const std::string what = "material " + std::to_string(material);
    if (static_cast<size_t>(index) >= g_.textures.size()) fail(what + " names texture " + std::to_string(index) + ", which does not exist");
    const int source = g_.textures[static_cast<size_t>(index)].source;
    if (source < 0 || static_cast<size_t>(source) >= g_.images.size()) fail(what + ": its texture has no image");
    const gltf::Image& image = g_.images[static_cast<size_t>(source)];
    if (image.uri.empty() || image.uri.rfind("data:", 0) == 0)
      fail(what + ": embedded images are not read; name a PNG file under content/ instead");
    const std::string folder = folderOf(path_);
    // The uri is relative to the model's folder but may climb within content/:
    // "../textures/bark.png" named by "models/tree.gltf" becomes "textures/bark.png".
    const std::string file = normalise(folder.empty() ? image.uri : folder + "/" + image.uri);
    if (file.empty()) fail(what + ": image \"" + image.uri + "\" lies outside content/");
    try {
      return assets_.load<Texture>(file);
    } catch (const AssetError& e) {
      // fail() does not return, so no value is needed after the catch; it puts the model and the
      // material in front of the texture's own message.
      fail(what + ": " + e.what());
    }
  }

  void nodes(Model& m) {
    const size_t n = g_.nodes.size();
    if (n > Model::kMaxNodes) fail(std::to_string(n) + " nodes, more than the " + std::to_string(Model::kMaxNodes) + " allowed");
    // Inverts the children lists into one parent per node. -1 marks a root.
    std::vector<int> parent(n, -1);
    for (size_t i = 0; i < n; ++i)
      for (int c : g_.nodes[i].children) {
        if (c < 0 || static_cast<size_t>(c) >= n) fail("node " + std::to_string(i) + " has a child " + std::to_string(c) + " that does not exist");
        // Also catches a node listed twice among the same children and a node that is its own
        // child. With at most one parent each, the walk below cannot visit a node twice.
        if (parent[static_cast<size_t>(c)] != -1 || static_cast<size_t>(c) == i)
          fail("node " + std::to_string(c) + " has more than one parent");
        parent[static_cast<size_t>(c)] = static_cast<int>(i);
      }
    // Parents before children: depth first from the roots, in file order.
    order_.clear();
    // If node 0 has child 2 and node 1 stands alone, order_ becomes 0, 2, 1 and newIndex_ becomes
    // 0, 2, 1: file node 1 is Model node 2 and file node 2 is Model node 1.
    newIndex_.assign(n, -1);
    // An explicit stack instead of recursion, so a long chain of nodes cannot exhaust the call
    // stack.
    std::vector<int> stack;
    for (size_t i = 0; i < n; ++i) {
      if (parent[i] != -1) continue;
      stack.push_back(static_cast<int>(i));
      while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        newIndex_[static_cast<size_t>(at)] = static_cast<int>(order_.size());
        order_.push_back(at);
        const auto& kids = g_.nodes[static_cast<size_t>(at)].children;
        // Pushed in reverse because the stack hands back the last one first; children then come
        // out in file order.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
      }
    }
    // Nodes on a cycle all have a parent, so no walk from a root reaches them. Two nodes that are
    // each other's child leave order_ empty against n = 2.
    if (order_.size() != n) fail("the node tree has a cycle");
    for (int old : order_) {
      const gltf::Node& src = g_.nodes[static_cast<size_t>(old)];
      ModelNode node;
      node.name = src.name;
      const int p = parent[static_cast<size_t>(old)];
      node.parent = p < 0 ? -1 : newIndex_[static_cast<size_t>(p)];
      const std::string what = "node " + std::to_string(old);
      if (src.matrix.size() == 16) {
        Mat4 mat;
        // Both glTF and glm store matrices column by column, so the 16 numbers are copied straight
        // across.
        for (int c = 0; c < 16; ++c) glm::value_ptr(mat)[c] = static_cast<float>(src.matrix[static_cast<size_t>(c)]);
        Vec3 skew;
        Vec4 perspective;
        // Splits the matrix into scale, rotation and translation; skew and perspective come out
        // too but are not kept in the node.
        if (!glm::decompose(mat, node.scale, node.rotation, node.translation, skew, perspective))
          fail(what + " has a matrix that is not a transform");
        node.rotation = glm::normalize(node.rotation);
      } else {
        if (src.translation.size() == 3)
          node.translation = Vec3(src.translation[0], src.translation[1], src.translation[2]);
        // glTF lists a quaternion as x, y, z, w while this constructor takes w first, hence
        // element 3 in front.
        if (src.rotation.size() == 4)
          node.rotation = glm::normalize(Quat(static_cast<float>(src.rotation[3]), static_cast<float>(src.rotation[0]),
                                              static_cast<float>(src.rotation[1]), static_cast<float>(src.rotation[2])));
        if (src.scale.size() == 3) node.scale = Vec3(src.scale[0], src.scale[1], src.scale[2]);
      }
      // A number too large for a float has become infinity by now and is refused here, before it
      // can spread through the rest matrices of the children.
      if (!finite(Vec4(node.translation, 0.f)) || !finite(Vec4(node.scale, 0.f)) ||
          !finite(Vec4(node.rotation.x, node.rotation.y, node.rotation.z, node.rotation.w)))
        fail(what + " has a transform that is not a number");
      // Scale needs no mirroring: flipping x before and after a scale along the axes cancels out.
      node.translation = mirror(node.translation);
      node.rotation = mirror(node.rotation);
      const Mat4 local = trs(node);
      // The parent has been pushed already, thanks to the parents-first order, so its rest matrix
      // is ready. The product places the node in model space.
      node.rest = node.parent < 0 ? local : m.nodes[static_cast<size_t>(node.parent)].rest * local;
      m.nodes.push_back(std::move(node));
    }
  }

  void skin(Model& m) {
    // A model without a skin keeps an empty joint list, which meshes() uses as the sign that there
    // is none.
    if (g_.skins.empty()) return;
    if (g_.skins.size() > 1) fail(std::to_string(g_.skins.size()) + " skins; a model holds at most one");
    const gltf::Skin& s = g_.skins[0];
    if (s.joints.empty()) fail("skin 0 has no joints");
    if (s.joints.size() > Model::kMaxJoints)
      fail("skin 0 has " + std::to_string(s.joints.size()) + " joints, more than the " + std::to_string(Model::kMaxJoints) + " allowed");
    for (int j : s.joints) {
      if (j < 0 || static_cast<size_t>(j) >= g_.nodes.size()) fail("skin 0 names joint node " + std::to_string(j) + ", which does not exist");
      // Joints keep the file's order, since the joint numbers stored in vertices are positions in
      // this list; only the node each one names is renumbered.
      const int mapped = newIndex_[static_cast<size_t>(j)];
      if (std::find(m.skin.joints.begin(), m.skin.joints.end(), mapped) != m.skin.joints.end())
        fail("skin 0 names node " + std::to_string(j) + " twice");
      m.skin.joints.push_back(mapped);
    }
    // glTF takes a missing set of inverse bind matrices as identity, so that is the starting
    // value.
    m.skin.inverseBind.assign(s.joints.size(), Mat4(1.f));
    if (s.inverseBindMatrices >= 0) {
      const auto v = r_.view(s.inverseBindMatrices, "the skin's inverse bind matrices", {TINYGLTF_TYPE_MAT4}, Model::kMaxJoints);
      r_.requireFloat(v, "the skin's inverse bind matrices");
      // One matrix per joint is required; the loop below writes to inverseBind by the accessor's
      // count.
      if (v.count != s.joints.size()) fail("skin 0 has " + std::to_string(v.count) + " inverse bind matrices for " + std::to_string(s.joints.size()) + " joints");
      for (size_t j = 0; j < v.count; ++j) {
        Mat4 mat;
        for (int c = 0; c < 16; ++c) glm::value_ptr(mat)[c] = Reader::number(v, j, c);
        // mat[c] is a whole column, so four tests cover all 16 numbers.
        for (int c = 0; c < 4; ++c)
          if (!finite(mat[c])) fail("skin 0 has an inverse bind matrix that is not a number");
        // Vertices and nodes are mirrored, so the matrices that link them have to be as well.
        m.skin.inverseBind[j] = mirror(mat);
      }
    }
  }

  void meshes(Model& m) {
    std::map<std::pair<int, size_t>, int> made;  // (glTF mesh, primitive) -> Model mesh
    // Walks the nodes in Model order, looking up the file's node through order_, so that a part
    // can store ni directly. A mesh used by several nodes is converted once and gets one part per
    // use: two nodes with the same single-primitive mesh give one mesh and two parts.
    for (size_t ni = 0; ni < m.nodes.size(); ++ni) {
      const gltf::Node& src = g_.nodes[static_cast<size_t>(order_[ni])];
      if (src.mesh < 0) continue;
      if (static_cast<size_t>(src.mesh) >= g_.meshes.size()) fail("node " + std::to_string(order_[ni]) + " names mesh " + std::to_string(src.mesh) + ", which does not exist");
      // -1 means no skin. As a model has at most one, 0 is the only other index accepted, and only
      // when skin() found joints.
      if (src.skin > 0 || (src.skin == 0 && m.skin.joints.empty())) fail("node " + std::to_string(order_[ni]) + " names a skin that does not exist");
      const gltf::Mesh& mesh = g_.meshes[static_cast<size_t>(src.mesh)];
      for (size_t pi = 0; pi < mesh.primitives.size(); ++pi) {
        const auto key = std::make_pair(src.mesh, pi);
        auto it = made.find(key);
        if (it == made.end()) {
          m.meshes.push_back(primitive(mesh, pi, src.mesh, src.skin == 0 ? &m.skin : nullptr, m));
          it = made.emplace(key, static_cast<int>(m.meshes.size() - 1)).first;
        }
        const bool skinned = src.skin == 0 && hasSkinAttributes(mesh.primitives[pi]);
        m.parts.push_back({it->second, static_cast<int>(ni), skinned});
      }
    }
  }

  // Both sets are needed to skin a vertex. Only set 0 is looked at, which means up to four joints
  // per vertex.
  static bool hasSkinAttributes(const gltf::Primitive& p) {
    return p.attributes.count("JOINTS_0") && p.attributes.count("WEIGHTS_0");
  }

  ModelMesh primitive(const gltf::Mesh& mesh, size_t index, int meshIndex, const ModelSkin* skin, const Model& m) {
    const gltf::Primitive& p = mesh.primitives[index];
    const std::string what = "mesh " + std::to_string(meshIndex) + " primitive " + std::to_string(index);
    // tinygltf leaves -1 when the file names no mode, and glTF's default is triangles.
    if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) fail(what + " is not made of triangles");
    if (p.material >= 0 && static_cast<size_t>(p.material) >= m.materials.size())
      fail(what + " names material " + std::to_string(p.material) + ", which does not exist");
    auto attr = [&](const char* name) {
      auto it = p.attributes.find(name);
      return it == p.attributes.end() ? -1 : it->second;
    };
    // What is left of the vertex limit for the whole model. view() refuses counts above it, so
    // vertices_ never passes the limit and this subtraction cannot wrap. It is taken before
    // vertices_ grows, so the other attributes of this primitive are held to the same figure.
    const size_t room = Model::kMaxVertices - vertices_;
    const int positionAccessor = attr("POSITION");
    if (positionAccessor < 0) fail(what + " has no positions");
    const auto pos = r_.view(positionAccessor, what + " positions", {TINYGLTF_TYPE_VEC3}, room);
    r_.requireFloat(pos, what + " positions");
    ModelMesh out;
    out.name = mesh.name;
    out.material = p.material;
    out.vertices.resize(pos.count);
    vertices_ += pos.count;
    for (size_t i = 0; i < pos.count; ++i) {
      Vec3 v(Reader::number(pos, i, 0), Reader::number(pos, i, 1), Reader::number(pos, i, 2));
      if (!finite(Vec4(v, 0.f))) fail(what + " has a position that is not a number");
      out.vertices[i].position = mirror(v);
    }
    // Attributes are matched by position in their arrays. The loops below write to out.vertices by
    // the attribute's own count, so a larger count would run past its end.
    auto sameCount = [&](const Reader::View& v, const char* name) {
      if (v.count != pos.count) fail(what + " has " + std::to_string(v.count) + " " + name + " for " + std::to_string(pos.count) + " positions");
    };
    bool haveNormals = false;
    if (const int a = attr("NORMAL"); a >= 0) {
      const auto v = r_.view(a, what + " normals", {TINYGLTF_TYPE_VEC3}, room);
      r_.requireFloat(v, what + " normals");
      sameCount(v, "normals");
      for (size_t i = 0; i < v.count; ++i) {
        const Vec3 n(Reader::number(v, i, 0), Reader::number(v, i, 1), Reader::number(v, i, 2));
        const float len = glm::length(n);
        // Normals are brought to length 1 here. One that is nearly zero or not finite has no
        // usable direction and becomes straight up, so it does not fail the load.
        out.vertices[i].normal = std::isfinite(len) && len > 1e-6f ? mirror(n / len) : Vec3(0.f, 1.f, 0.f);
      }
      haveNormals = true;
    }
    if (const int a = attr("TEXCOORD_0"); a >= 0) {
      const auto v = r_.view(a, what + " texture coordinates", {TINYGLTF_TYPE_VEC2}, room);
      r_.requireFloatOrNormalized(v, what + " texture coordinates");
      sameCount(v, "texture coordinates");
      for (size_t i = 0; i < v.count; ++i) {
        const Vec2 uv(Reader::number(v, i, 0), Reader::number(v, i, 1));
        out.vertices[i].uv = std::isfinite(uv.x) && std::isfinite(uv.y) ? uv : Vec2(0.f);
      }
    }
    if (const int a = attr("COLOR_0"); a >= 0) {
      const auto v = r_.view(a, what + " colours", {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4}, room);
      r_.requireFloatOrNormalized(v, what + " colours");
      sameCount(v, "colours");
      for (size_t i = 0; i < v.count; ++i) {
        // A three-component colour fills only r, g and b; alpha keeps the 1 set here.
        Vec4 c(1.f);
        for (int k = 0; k < v.components; ++k) c[k] = Reader::number(v, i, k);
        out.vertices[i].color = finite(c) ? glm::clamp(c, Vec4(0.f), Vec4(1.f)) : Vec4(1.f);
      }
    }
    if (skin && hasSkinAttributes(p)) skinAttributes(out, p, attr("JOINTS_0"), attr("WEIGHTS_0"), *skin, what, room);

    if (p.indices >= 0) {
      const auto v = r_.view(p.indices, what + " indices", {TINYGLTF_TYPE_SCALAR}, Model::kMaxIndices - indices_);
      if (v.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && v.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
          v.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        fail(what + " indices must be unsigned integers");
      out.indices.resize(v.count);
      for (size_t i = 0; i < v.count; ++i) {
        const uint32_t k = Reader::whole(v, i, 0);
        // Indices refer to this primitive's own vertices: with 3 positions 0, 1 and 2 are
        // accepted. smoothNormals() uses them afterwards without a further check.
        if (k >= pos.count) fail(what + " has index " + std::to_string(k) + " past its " + std::to_string(pos.count) + " vertices");
        out.indices[i] = k;
      }
    } else {
      // A primitive without indices uses its vertices in order, so the generated 0, 1, 2, ...
      // count towards the index limit too.
      if (pos.count > Model::kMaxIndices - indices_) fail(what + " has more vertices than the index limit");
      out.indices.resize(pos.count);
      for (size_t i = 0; i < pos.count; ++i) out.indices[i] = static_cast<uint32_t>(i);
    }
    // Tested before the corner swap, which works in steps of three and would leave a remainder
    // untouched.
    if (out.indices.size() % 3 != 0) fail(what + " has " + std::to_string(out.indices.size()) + " indices, not whole triangles");
    indices_ += out.indices.size();
    // The mirror turned every triangle inside out; swapping two corners turns it back.
    for (size_t t = 0; t + 2 < out.indices.size(); t += 3) std::swap(out.indices[t + 1], out.indices[t + 2]);
    // Has to follow the corner swap: the sign of the cross product depends on the winding, and
    // with the old order the computed normals would point inwards.
    if (!haveNormals) smoothNormals(out);
    if (!out.vertices.empty()) {
      // Starts from the first vertex rather than from zero, so the box does not take in the
      // origin. An empty mesh keeps ModelMesh's initial bounds.
      out.boundsMin = out.boundsMax = out.vertices[0].position;
      for (const ModelVertex& v : out.vertices) {
        out.boundsMin = glm::min(out.boundsMin, v.position);
        out.boundsMax = glm::max(out.boundsMax, v.position);
      }
    }
    return out;
  }

  // Fills joints and weights for vertices that already exist. The weights of a vertex end up as
  // non-negative numbers that add up to 1.
  void skinAttributes(ModelMesh& out, const gltf::Primitive&, int jointsAccessor, int weightsAccessor, const ModelSkin& skin,
                      const std::string& what, size_t room) {
    const auto j = r_.view(jointsAccessor, what + " joints", {TINYGLTF_TYPE_VEC4}, room);
    if (j.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && j.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT)
      fail(what + " joints must be unsigned bytes or shorts");
    const auto w = r_.view(weightsAccessor, what + " weights", {TINYGLTF_TYPE_VEC4}, room);
    r_.requireFloatOrNormalized(w, what + " weights");
    if (j.count != out.vertices.size() || w.count != out.vertices.size()) fail(what + " has joints or weights missing for some vertices");
    for (size_t i = 0; i < out.vertices.size(); ++i) {
      ModelVertex& v = out.vertices[i];
      float sum = 0.f;
      for (int k = 0; k < 4; ++k) {
        float weight = Reader::number(w, i, k);
        if (!std::isfinite(weight) || weight < 0.f) weight = 0.f;
        const uint32_t joint = Reader::whole(j, i, k);
        // A joint number counts only when its weight does; with weight 0 it may be anything and is
        // stored as 0. The cast to a byte below relies on Model::kMaxJoints being at most 256.
        if (weight > 0.f && joint >= skin.joints.size())
          fail(what + " vertex " + std::to_string(i) + " names joint " + std::to_string(joint) + " of a skin with " + std::to_string(skin.joints.size()));
        v.joints[static_cast<size_t>(k)] = weight > 0.f ? static_cast<uint8_t>(joint) : 0;
        v.weights[k] = weight;
        sum += weight;
      }
      // Weights of 0.6, 0.2, 0 and 0 add up to 0.8 and become 0.75, 0.25, 0 and 0. Left as they
      // were, the blended matrix would shrink the vertex towards the origin.
      if (sum > 0.f) v.weights /= sum;
      else v.weights = Vec4(1.f, 0.f, 0.f, 0.f);  // no weight at all: the first joint carries it
    }
  }

  // Sums the face normals around each vertex, then normalises. The cross product is twice as long
  // as the triangle's area, so larger triangles pull the result more strongly. Vertices shared
  // through indices come out smooth; those of an unindexed primitive get their own face's normal.
  static void smoothNormals(ModelMesh& mesh) {
    for (ModelVertex& v : mesh.vertices) v.normal = Vec3(0.f);
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
      ModelVertex& a = mesh.vertices[mesh.indices[t]];
      ModelVertex& b = mesh.vertices[mesh.indices[t + 1]];
      ModelVertex& c = mesh.vertices[mesh.indices[t + 2]];
      const Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
      a.normal += n;
      b.normal += n;
      c.normal += n;
    }
    for (ModelVertex& v : mesh.vertices) {
      const float len = glm::length(v.normal);
      // A vertex that no triangle uses, or whose triangles have no area, would divide by zero and
      // gets an upward normal instead.
      v.normal = len > 1e-12f ? v.normal / len : Vec3(0.f, 1.f, 0.f);
    }
  }

  void clips(Model& m) {
    // Counts keys over all animations of the model. Each accessor may hold at most what remains,
    // so kMaxKeys - keys cannot wrap.
    size_t keys = 0;
    for (size_t ai = 0; ai < g_.animations.size(); ++ai) {
      const gltf::Animation& src = g_.animations[ai];
      ModelClip clip;
      // An unnamed animation is called after its place in the file: the third one becomes "clip2".
      clip.name = src.name.empty() ? "clip" + std::to_string(ai) : src.name;
      for (size_t ci = 0; ci < src.channels.size(); ++ci) {
        const gltf::AnimationChannel& ch = src.channels[ci];
        const std::string what = "animation " + std::to_string(ai) + " channel " + std::to_string(ci);
        ModelChannel out;
        if (ch.target_path == "translation") out.path = ChannelPath::Translation;
        else if (ch.target_path == "rotation") out.path = ChannelPath::Rotation;
        else if (ch.target_path == "scale") out.path = ChannelPath::Scale;
        else continue;  // morph weights: no morph targets are drawn
        if (ch.target_node < 0 || static_cast<size_t>(ch.target_node) >= g_.nodes.size()) fail(what + " targets a node that does not exist");
        out.node = newIndex_[static_cast<size_t>(ch.target_node)];
        if (ch.sampler < 0 || static_cast<size_t>(ch.sampler) >= src.samplers.size()) fail(what + " names a sampler that does not exist");
        const gltf::AnimationSampler& s = src.samplers[static_cast<size_t>(ch.sampler)];
        // Linear is the default. Other modes are refused, since a cubic spline stores three values
        // per key and would not match the one value per time expected below.
        if (s.interpolation == "STEP") out.step = true;
        else if (!s.interpolation.empty() && s.interpolation != "LINEAR") fail(what + ": " + s.interpolation + " interpolation is not read");
        const auto in = r_.view(s.input, what + " times", {TINYGLTF_TYPE_SCALAR}, Model::kMaxKeys - keys);
        r_.requireFloat(in, what + " times");
        if (in.count == 0) fail(what + " has no keys");
        const bool rotation = out.path == ChannelPath::Rotation;
        // A rotation is a quaternion with four numbers; translation and scale have three.
        const auto values = r_.view(s.output, what + " values", {rotation ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3}, Model::kMaxKeys - keys);
        r_.requireFloatOrNormalized(values, what + " values");
        if (values.count != in.count) fail(what + " has " + std::to_string(values.count) + " values for " + std::to_string(in.count) + " times");
        keys += in.count;
        out.times.resize(in.count);
        out.values.resize(in.count);
        for (size_t k = 0; k < in.count; ++k) {
          const float t = Reader::number(in, k, 0);
          // Equal neighbouring times are accepted, falling ones are not. The first key may come
          // later than 0: times of 0.5, 0.5 and 1.25 pass.
          if (!std::isfinite(t) || t < 0.f || (k > 0 && t < out.times[k - 1])) fail(what + " has times that do not rise from 0");
          out.times[k] = t;
          Vec4 v(0.f);
          for (int c = 0; c < values.components; ++c) v[c] = Reader::number(values, k, c);
          if (!finite(v)) fail(what + " has a value that is not a number");
          if (rotation) {
            // The file's x, y, z, w go into a constructor that takes w first, and the result is
            // stored as x, y, z, w again. A quaternion too short to normalise becomes the
            // identity.
            Quat q = mirror(Quat(v.w, v.x, v.y, v.z));
            const float len = glm::length(q);
            q = len > 1e-6f ? q / len : math::identity();
            v = Vec4(q.x, q.y, q.z, q.w);
          } else if (out.path == ChannelPath::Translation) {
            // Translations are mirrored like the nodes they replace; scale keys pass through
            // unchanged, as they do in nodes().
            v = Vec4(mirror(Vec3(v)), 0.f);
          }
          out.values[k] = v;
        }
        // Times do not fall, so the last one is the channel's end, and the clip lasts as long as
        // its longest channel. This has to happen before out is moved from.
        clip.length = std::max(clip.length, out.times.back());
        clip.channels.push_back(std::move(out));
      }
      m.clips.push_back(std::move(clip));
    }
  }

  // Joins the boxes of all parts in their rest pose. A rotated box is enclosed by its eight
  // corners, so the result can be larger than the geometry but not smaller. Animation is not taken
  // into account.
  static void bounds(Model& m) {
    bool any = false;
    for (const ModelPart& part : m.parts) {
      const ModelMesh& mesh = m.meshes[static_cast<size_t>(part.mesh)];
      if (mesh.vertices.empty()) continue;
      // Skinned vertices are placed by their joints and not by the node that holds the mesh, so
      // that node's matrix is left out.
      const Mat4 at = part.skinned ? Mat4(1.f) : m.nodes[static_cast<size_t>(part.node)].rest;
      for (int corner = 0; corner < 8; ++corner) {
        // Each bit of corner picks max or min for one axis: 5 is binary 101, which gives max x,
        // min y and max z.
        const Vec3 c((corner & 1) ? mesh.boundsMax.x : mesh.boundsMin.x, (corner & 2) ? mesh.boundsMax.y : mesh.boundsMin.y,
                     (corner & 4) ? mesh.boundsMax.z : mesh.boundsMin.z);
        const Vec3 p(at * Vec4(c, 1.f));
        // The first point sets the box; without parts that have vertices the initial bounds stay.
        m.boundsMin = any ? glm::min(m.boundsMin, p) : p;
        m.boundsMax = any ? glm::max(m.boundsMax, p) : p;
        any = true;
      }
    }
  }

  Assets& assets_;
  const std::string& path_;
  const gltf::Model& g_;
  Reader r_;
  std::vector<int> order_;     // new index -> glTF node
  std::vector<int> newIndex_;  // glTF node -> new index
  size_t vertices_ = 0, indices_ = 0;
};

}  // namespace

std::shared_ptr<Model> Model::load(Assets& assets, const std::string& path) {
  std::string bytes;
  try {
    std::error_code ec;
    const auto size = std::filesystem::file_size(assets.fileOf(path), ec);
    // Checked before reading, so an oversized file is not loaded at all. If the size cannot be
    // found, readFile() is left to report why.
    if (!ec && size > kMaxFileBytes)
      throw AssetError(std::to_string(size) + " bytes, more than the " + std::to_string(kMaxFileBytes) + " allowed");
    bytes = assets.readFile(path);
  } catch (const AssetError& e) {
    throw AssetError("model " + path + ": " + e.what());
  }
  return parse(assets, path, bytes);
}

std::shared_ptr<Model> Model::parse(Assets& assets, const std::string& path, const std::string& bytes) {
  auto fail = [&](const std::string& why) -> AssetError { return AssetError("model " + path + ": " + why); };
  // Checked again because parse() can be called with bytes that did not come through load(). The
  // limit also matters for the casts of the size to unsigned int below.
  if (bytes.size() > kMaxFileBytes) throw fail("larger than the " + std::to_string(kMaxFileBytes) + " bytes allowed");
  const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
  // Deep nesting is refused before the JSON parser, which recurses, sees it.
  const char* json = bytes.data();
  size_t jsonSize = bytes.size();
  // A binary glTF starts with a 12-byte header, then the first chunk's length at byte 12, its type
  // at 16 and the JSON from 20 on. The length comes from the file and is cut to what is there: 100
  // bytes that claim a chunk of 500 are scanned for 80.
  if (binary && bytes.size() >= 20) {
    uint32_t chunk = 0;
    std::memcpy(&chunk, bytes.data() + 12, 4);
    json = bytes.data() + 20;
    jsonSize = std::min<size_t>(chunk, bytes.size() - 20);
  }
  if (jsonDepth(json, jsonSize, kMaxJsonDepth) > kMaxJsonDepth)
    throw fail("its JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");

  // Lives on this stack frame while the reader holds a pointer to it, so it must stay declared for
  // as long as the reader loads.
  Files files{&assets, folderOf(path)};
  gltf::TinyGLTF reader;
  reader.SetFsCallbacks({&fileExists, &expandPath, &readWholeFile, &writeWholeFile, &files});
  reader.SetImageLoader(&refuseImage, nullptr);
  gltf::Model g;
  std::string err, warn;
  bool ok = false;
  try {
    if (binary)
      ok = reader.LoadBinaryFromMemory(&g, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<unsigned int>(bytes.size()), files.folder);
    else
      ok = reader.LoadASCIIFromString(&g, &err, &warn, bytes.data(), static_cast<unsigned int>(bytes.size()), files.folder);
  } catch (const std::exception& e) {
    // Exceptions from the library are turned into AssetError, so callers have one type to catch.
    throw fail(std::string("not a readable glTF file (") + e.what() + ")");
  }
  if (!ok) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    // The library may report several lines; they are joined with semicolons to keep the message on
    // one.
    for (char& c : err)
      if (c == '\n') c = ';';
    throw fail("not a readable glTF file (" + (err.empty() ? std::string("no reason given") : err) + ")");
  }
  // Model gets copies of the data, so g and the file's bytes can go when this returns.
  return Builder(assets, path, g).build();
}

}  // namespace engine
