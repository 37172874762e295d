/*
 * Turns a GenModel into the bytes of a binary glTF and puts them on disk. The encoder goes through
 * materials, meshes, nodes, skin and clips, describing them in JSON while one shared Bin collects
 * their numbers and the views and accessors that point at them. Positions, normals and transforms
 * pass through mirror, and triangles change their winding to match. Node, mesh and material
 * numbers are the model's own indices, so those arrays must keep their order. The buffer's length
 * goes into the JSON near the end, because it is known only once all binary data is in.
 */
#include "tools/modelgen/GlbWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include <glm/gtc/type_ptr.hpp>
#include <nlohmann/json.hpp>

namespace modelgen {

namespace {

using nlohmann::json;

constexpr int kFloat = 5126, kUnsignedByte = 5121, kUnsignedShort = 5123, kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;

Vec3 mirror(const Vec3& v) { return {-v.x, v.y, v.z}; }
// Equals S * R * S with S = scale(-1, 1, 1): the x part stays, y and z flip. A quarter turn about
// y, (w, x, y, z) = (0.707, 0, 0.707, 0), becomes (0.707, 0, -0.707, 0).
Quat mirror(const Quat& q) { return Quat(q.w, q.x, -q.y, -q.z); }

// Gathers the binary data along with the JSON that describes it. The order is begin, some put
// calls, endView, then accessor with the number endView returned. Lengths are measured on the
// growing byte list, so one view has to end before the next begins.
class Bin {
 public:
  std::vector<uint8_t> bytes;
  json views = json::array();
  json accessors = json::array();

  // Copies the value as it lies in memory, so the host must be little-endian like glTF itself.
  template <class T>
  void put(T v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    bytes.insert(bytes.end(), p, p + sizeof(T));
  }
  void align() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
  // Starts a buffer view; returns its offset.
  size_t begin() {
    // glTF wants data aligned to its component size, and a multiple of 4 suits every component
    // type used here. The padding falls outside the view before it, whose length was already
    // taken.
    align();
    return bytes.size();
  }
  int endView(size_t start, int target) {
    json v = {{"buffer", 0}, {"byteOffset", start}, {"byteLength", bytes.size() - start}};
    // Target 0 leaves the property out: matrices and animation keys are neither vertex nor index
    // data.
    if (target) v["target"] = target;
    views.push_back(v);
    return static_cast<int>(views.size()) - 1;
  }
  int accessor(int view, int componentType, size_t count, const char* type, bool normalized = false) {
    json a = {{"bufferView", view}, {"componentType", componentType}, {"count", count}, {"type", type}};
    if (normalized) a["normalized"] = true;
    accessors.push_back(a);
    return static_cast<int>(accessors.size()) - 1;
  }
};

uint8_t unorm8(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
// Maps 0..1 onto the whole integer range, rounding: 0.5 * 65535 = 32767.5 gives 32768. Anything
// outside is clamped, so a texture coordinate beyond 1 cannot repeat the image.
uint16_t unorm16(float v) { return static_cast<uint16_t>(std::lround(std::clamp(v, 0.f, 1.f) * 65535.f)); }

// Writes a view and an accessor for each attribute, all in the same vertex order, since one index
// picks from all of them. Elements take 12 or 4 bytes, so tightly packed data stays 4-byte aligned
// without a stride.
json primitive(Bin& bin, const GenPrimitive& p, bool skinned, bool textured) {
  json attributes;
  {
    const size_t at = bin.begin();
    // glTF requires bounds on positions. They are taken after mirroring because they must match
    // the stored numbers: x from 0.1 to 0.3 is stored with min -0.3 and max -0.1.
    Vec3 lo(1e30f), hi(-1e30f);
    for (const GenVertex& v : p.vertices) {
      const Vec3 m = mirror(v.position);
      lo = glm::min(lo, m);
      hi = glm::max(hi, m);
      for (int c = 0; c < 3; ++c) bin.put(m[c]);
    }
    const int a = bin.accessor(bin.endView(at, kArrayBuffer), kFloat, p.vertices.size(), "VEC3");
    bin.accessors[static_cast<size_t>(a)]["min"] = {lo.x, lo.y, lo.z};
    bin.accessors[static_cast<size_t>(a)]["max"] = {hi.x, hi.y, hi.z};
    attributes["POSITION"] = a;
  }
  {
    const size_t at = bin.begin();
    for (const GenVertex& v : p.vertices) {
      // A normal may have any length but zero, which cannot be normalized.
      const Vec3 n = mirror(glm::normalize(v.normal));
      for (int c = 0; c < 3; ++c) bin.put(n[c]);
    }
    attributes["NORMAL"] = bin.accessor(bin.endView(at, kArrayBuffer), kFloat, p.vertices.size(), "VEC3");
  }
  if (textured) {  // untextured materials need no coordinates
    const size_t at = bin.begin();
    for (const GenVertex& v : p.vertices) {
      bin.put(unorm16(v.uv.x));
      bin.put(unorm16(v.uv.y));
    }
    attributes["TEXCOORD_0"] = bin.accessor(bin.endView(at, kArrayBuffer), kUnsignedShort, p.vertices.size(), "VEC2", true);
  }
  {
    const size_t at = bin.begin();
    for (const GenVertex& v : p.vertices)
      for (int c = 0; c < 4; ++c) bin.put(unorm8(v.color[c]));
    attributes["COLOR_0"] = bin.accessor(bin.endView(at, kArrayBuffer), kUnsignedByte, p.vertices.size(), "VEC4", true);
  }
  if (skinned) {
    size_t at = bin.begin();
    for (const GenVertex& v : p.vertices) {
      // A vertex follows a single joint: its index fills the first of four slots, and the weight
      // 255 below reads back as 1.0. The index has to fit 0..255.
      bin.put(static_cast<uint8_t>(v.joint));
      for (int c = 0; c < 3; ++c) bin.put(static_cast<uint8_t>(0));
    }
    attributes["JOINTS_0"] = bin.accessor(bin.endView(at, kArrayBuffer), kUnsignedByte, p.vertices.size(), "VEC4");
    at = bin.begin();
    for (size_t i = 0; i < p.vertices.size(); ++i) {
      bin.put(static_cast<uint8_t>(255));
      for (int c = 0; c < 3; ++c) bin.put(static_cast<uint8_t>(0));
    }
    attributes["WEIGHTS_0"] = bin.accessor(bin.endView(at, kArrayBuffer), kUnsignedByte, p.vertices.size(), "VEC4", true);
  }
  const size_t at = bin.begin();
  // With 65535 vertices the highest index is 65534, so 16 bits suffice and the value 65535, which
  // glTF forbids as an index, does not occur. One more vertex switches to 32 bits.
  const bool wide = p.vertices.size() > 65535;
  // Mirroring turns triangles inside out; two corners swap to keep them facing out.
  for (size_t t = 0; t + 2 < p.indices.size(); t += 3) {
    const uint32_t tri[3] = {p.indices[t], p.indices[t + 2], p.indices[t + 1]};
    for (uint32_t i : tri) {
      if (wide) bin.put(i);
      else bin.put(static_cast<uint16_t>(i));
    }
  }
  // The count covers the whole list while the loop writes full triangles, so the list's length
  // must be a multiple of 3.
  const int indices = bin.accessor(bin.endView(at, kElementArrayBuffer), wide ? kUnsignedInt : kUnsignedShort, p.indices.size(), "SCALAR");
  return {{"attributes", attributes}, {"indices", indices}, {"material", p.material}, {"mode", 4}};
}

std::vector<float> rounded(std::vector<float> v) {
  // Text in the JSON stays short and the same on every machine.
  for (float& f : v) f = std::round(f * 1e5f) / 1e5f;
  return v;
}

}  // namespace

std::vector<uint8_t> GlbWriter::encode(const GenModel& model) {
  Bin bin;
  json j;
  j["asset"] = {{"version", "2.0"}, {"generator", "krv-modelgen"}};

  json materials = json::array(), textures = json::array(), images = json::array();
  for (const GenMaterial& m : model.materials) {
    json pbr = {{"baseColorFactor", rounded({m.color.x, m.color.y, m.color.z, m.color.w})},
                {"metallicFactor", 0.0},
                {"roughnessFactor", 1.0}};
    if (!m.texture.empty()) {
      // Images and textures grow in step, so a texture's number equals its image's. Two materials
      // with the same path get an entry each.
      images.push_back({{"uri", m.texture}});
      textures.push_back({{"source", images.size() - 1}});
      pbr["baseColorTexture"] = {{"index", textures.size() - 1}};
    }
    materials.push_back({{"name", m.name}, {"pbrMetallicRoughness", pbr}});
  }
  // glTF does not allow empty top-level arrays, so a list without entries is left out altogether.
  if (!materials.empty()) j["materials"] = materials;
  if (!textures.empty()) {
    j["textures"] = textures;
    j["images"] = images;
  }

  json meshes = json::array();
  for (size_t mi = 0; mi < model.meshes.size(); ++mi) {
    // Skinning is set on nodes but needs joints and weights in the mesh, so one skinned node is
    // enough to add them for every user of that mesh.
    bool skinned = false;
    for (const GenNode& n : model.nodes)
      if (n.mesh == static_cast<int>(mi) && n.skinned) skinned = true;
    json prims = json::array();
    for (const GenPrimitive& p : model.meshes[mi])
      prims.push_back(primitive(bin, p, skinned, !model.materials[static_cast<size_t>(p.material)].texture.empty()));
    meshes.push_back({{"primitives", prims}});
  }
  if (!meshes.empty()) j["meshes"] = meshes;

  json nodes = json::array(), roots = json::array();
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    const GenNode& n = model.nodes[i];
    json o = {{"name", n.name}};
    const Vec3 t = mirror(n.translation);
    // Translation, rotation and scale are written only where they differ from glTF's defaults.
    if (t != Vec3(0.f)) o["translation"] = rounded({t.x, t.y, t.z});
    const Quat r = mirror(glm::normalize(n.rotation));
    // A w this close to 1 means a turn below about 0.16 degrees, which is treated as none.
    if (std::fabs(r.w - 1.f) > 1e-6f) o["rotation"] = rounded({r.x, r.y, r.z, r.w});
    // Scale needs no mirroring: a scale along the axes comes out of S * M * S unchanged.
    if (n.scale != Vec3(1.f)) o["scale"] = rounded({n.scale.x, n.scale.y, n.scale.z});
    if (n.mesh >= 0) o["mesh"] = n.mesh;
    // The file has at most one skin, number 0, written further down when the model has joints; a
    // skinned node therefore needs a model with joints.
    if (n.skinned) o["skin"] = 0;
    // The model stores parents and glTF stores children, so each node searches the whole list for
    // those that name it.
    json children = json::array();
    for (size_t c = 0; c < model.nodes.size(); ++c)
      if (model.nodes[c].parent == static_cast<int>(i)) children.push_back(c);
    if (!children.empty()) o["children"] = children;
    nodes.push_back(o);
    if (n.parent < 0) roots.push_back(i);
  }
  j["nodes"] = nodes;
  j["scenes"] = json::array({{{"nodes", roots}}});
  j["scene"] = 0;

  if (!model.joints.empty()) {
    const size_t at = bin.begin();
    for (int joint : model.joints) {
      // Mirrored like every transform: S * M * S with S = scale(-1, 1, 1).
      const engine::Mat4 s = glm::scale(engine::Mat4(1.f), Vec3(-1.f, 1.f, 1.f));
      // Takes a vertex from model space into the joint's own space, so in the rest pose it cancels
      // the joint's transform and the mesh keeps its shape. Matrices follow the order of the joint
      // list, which is what a vertex's joint number counts in; glm stores them by column, as glTF
      // expects.
      const engine::Mat4 inv = s * glm::inverse(model.rest(joint)) * s;
      for (int c = 0; c < 16; ++c) bin.put(glm::value_ptr(inv)[c]);
    }
    const int ibm = bin.accessor(bin.endView(at, 0), kFloat, model.joints.size(), "MAT4");
    j["skins"] = json::array({{{"joints", model.joints}, {"inverseBindMatrices", ibm}}});
  }

  // Every clip's keys share one buffer view; channels with the same key times share their
  // time accessor, which keeps the JSON a fraction of what one accessor per channel costs.
  json animations = json::array();
  if (!model.clips.empty()) {
    const size_t at = bin.begin();
    const int view = static_cast<int>(bin.views.size());
    // The placeholder reserves the view's number, which the accessors below already refer to.
    // Everything put from here to the end of the clips is a 4-byte float, so the offsets stay
    // aligned without padding.
    bin.views.push_back(json::object());  // filled in once its length is known
    std::vector<std::pair<std::vector<float>, int>> timeAccessors;
    auto accessorAt = [&](size_t offset, size_t count, const char* type) {
      const int a = bin.accessor(view, kFloat, count, type);
      // Accessor offsets count from the start of the view, not of the buffer.
      bin.accessors[static_cast<size_t>(a)]["byteOffset"] = offset - at;
      return a;
    };
    for (const GenClip& clip : model.clips) {
      json channels = json::array(), samplers = json::array();
      for (const GenChannel& ch : clip.channels) {
        std::vector<float> times;
        for (const GenKey& k : ch.keys) times.push_back(k.time);
        int input = -1;
        for (const auto& [t, a] : timeAccessors)
          if (t == times) input = a;
        // The list of times outlives the clip loop, so clips share accessors with one another as
        // well. A channel needs at least one key, and its keys must run in rising time, because
        // the first and last serve as min and max.
        if (input < 0) {
          const size_t offset = bin.bytes.size();
          for (float t : times) bin.put(t);
          input = accessorAt(offset, times.size(), "SCALAR");
          bin.accessors[static_cast<size_t>(input)]["min"] = {times.front()};
          bin.accessors[static_cast<size_t>(input)]["max"] = {times.back()};
          timeAccessors.emplace_back(times, input);
        }
        const size_t offset = bin.bytes.size();
        for (const GenKey& k : ch.keys) {
          if (ch.rotation) {
            // Keys hold x, y, z, w, but the constructor takes w first; the bytes go out as x, y,
            // z, w again, the order glTF reads.
            const Quat q = mirror(glm::normalize(Quat(k.value.w, k.value.x, k.value.y, k.value.z)));
            for (float f : {q.x, q.y, q.z, q.w}) bin.put(f);
          } else {
            const Vec3 t = mirror(Vec3(k.value));
            for (int c = 0; c < 3; ++c) bin.put(t[c]);
          }
        }
        const int output = accessorAt(offset, ch.keys.size(), ch.rotation ? "VEC4" : "VEC3");
        // Each channel has a sampler of its own, so the newest sampler is the one it names. No
        // interpolation is given, which in glTF means linear.
        samplers.push_back({{"input", input}, {"output", output}});
        channels.push_back({{"sampler", samplers.size() - 1},
                            {"target", {{"node", ch.node}, {"path", ch.rotation ? "rotation" : "translation"}}}});
      }
      animations.push_back({{"name", clip.name}, {"channels", channels}, {"samplers", samplers}});
    }
    bin.views[static_cast<size_t>(view)] = {{"buffer", 0}, {"byteOffset", at}, {"byteLength", bin.bytes.size() - at}};
  }
  if (!animations.empty()) j["animations"] = animations;

  // A chunk's length must be a multiple of 4, so padding comes before the length is recorded in
  // the JSON. Nothing may be put into the buffer after this.
  bin.align();
  j["buffers"] = json::array({{{"byteLength", bin.bytes.size()}}});
  j["bufferViews"] = bin.views;
  j["accessors"] = bin.accessors;

  // The JSON chunk is padded with spaces, which a parser skips, where the binary one uses zeros.
  std::string text = j.dump();
  while (text.size() % 4) text += ' ';
  std::vector<uint8_t> out;
  auto put32 = [&](uint32_t v) {
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
  };
  // A 12-byte file header, then 8 bytes of length and type before each chunk: 1000 bytes of JSON
  // and 2000 of data make 12 + 8 + 1000 + 8 + 2000 = 3028.
  const uint32_t total = static_cast<uint32_t>(12 + 8 + text.size() + 8 + bin.bytes.size());
  put32(0x46546C67);  // "glTF"
  put32(2);
  put32(total);
  put32(static_cast<uint32_t>(text.size()));
  put32(0x4E4F534A);  // "JSON"
  out.insert(out.end(), text.begin(), text.end());
  put32(static_cast<uint32_t>(bin.bytes.size()));
  put32(0x004E4942);  // "BIN"
  out.insert(out.end(), bin.bytes.begin(), bin.bytes.end());
  return out;
}

bool GlbWriter::writeFile(const std::filesystem::path& file, const GenModel& model, std::string& error) {
  // Encoding comes before opening, so an existing file is not truncated until its new bytes are
  // ready.
  const std::vector<uint8_t> bytes = encode(model);
  std::error_code ec;
  // The error code is not examined: if the folder is missing after this, opening the file fails
  // and the check below reports it.
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checked after closing, because buffered bytes may reach the disk only then; one test covers
  // failures to open, write and flush.
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace modelgen
