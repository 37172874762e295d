/*
 * Checks that glTF and GLB files turn into the engine's Model, and that damaged ones end in an
 * AssetError naming the file. Fixture builds a small model in memory as JSON plus a binary buffer;
 * a test may change either, then write() puts both into the temporary content folder and loads the
 * result through Assets. Tests of good input compare the returned Model, while tests of bad input
 * run the load inside messageOf() and search the text. Two tests use the generated models instead,
 * and for that they replace the fixture's engine with one on the default content folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/assets/Assets.h"
#include "engine/assets/Model.h"
#include "tests/engine/assets/ContentDir.h"

using engine::AssetError;
using engine::Json;
using engine::Model;
using engine::Vec3;

namespace {

// A one-triangle skinned model: two joints (Root > Tip), one clip turning Tip, an external
// buffer. Written as glTF (right-handed), so what the engine reads is its mirror image in x.
struct Fixture {
  // The JSON holds byte offsets into bin, so a test that changes one without the other makes a
  // file that disagrees with itself.
  Json gltf;
  std::string bin;

  // Appends the raw bytes of v, so T decides the element width: a float adds 4 bytes, a uint16_t
  // 2. The byte order is the host's, which has to be little-endian to suit glTF.
  template <class T>
  void put(T v) {
    bin.append(reinterpret_cast<const char*>(&v), sizeof v);
  }

  // The number beside each line is the byte offset where its data begins. The JSON depends on it:
  // view 2 starts at 140, so accessor 6, at 128 within it, reads the times at 268. Resizing a
  // block moves those after it, and with them the views, the total of 308 and the byte positions
  // patched by the refusal cases.
  Fixture() {
    for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) put(f);        // 0: positions
    for (int i = 0; i < 3; ++i) for (float f : {0.f, 0.f, 1.f}) put(f);          // 36: normals
    // Four joint numbers per vertex: vertex 0 follows joint 0, vertices 1 and 2 follow joint 1.
    // They index the skin's joint list, not the nodes, so joint 1 means node 2, Tip.
    for (uint8_t j : {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}) put(j);               // 72: joints
    for (int i = 0; i < 3; ++i) for (float f : {1.f, 0.f, 0.f, 0.f}) put(f);     // 84: weights
    for (uint16_t i : {0, 1, 2}) put(i);                                         // 132: indices
    // Two bytes of padding: the indices end at 138, and the floats that follow must start on a
    // multiple of four.
    put(uint16_t(0));
    // c % 5 == 0 picks 0, 5, 10 and 15, the diagonal of a 4x4 matrix, so both inverse binds are
    // the identity.
    for (int m = 0; m < 2; ++m)                                                  // 140: inverse binds
      for (int c = 0; c < 16; ++c) put(c % 5 == 0 ? 1.f : 0.f);
    for (float t : {0.f, 1.f}) put(t);                                           // 268: times
    // Quaternions in x, y, z, w order: no turn at time 0, then 90 degrees about z at time 1, as
    // sin 45° = cos 45° = 0.7071.
    for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.70710678f, 0.70710678f}) put(f);  // 276: rotations
    gltf = Json::parse(R"({
      "asset": {"version": "2.0"},
      "buffers": [{"uri": "t.bin", "byteLength": 308}],
      "bufferViews": [
        {"buffer": 0, "byteOffset": 0, "byteLength": 132},
        {"buffer": 0, "byteOffset": 132, "byteLength": 6},
        {"buffer": 0, "byteOffset": 140, "byteLength": 168}],
      "accessors": [
        {"bufferView": 0, "byteOffset": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
        {"bufferView": 0, "byteOffset": 36, "componentType": 5126, "count": 3, "type": "VEC3"},
        {"bufferView": 0, "byteOffset": 72, "componentType": 5121, "count": 3, "type": "VEC4"},
        {"bufferView": 0, "byteOffset": 84, "componentType": 5126, "count": 3, "type": "VEC4"},
        {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"},
        {"bufferView": 2, "byteOffset": 0, "componentType": 5126, "count": 2, "type": "MAT4"},
        {"bufferView": 2, "byteOffset": 128, "componentType": 5126, "count": 2, "type": "SCALAR"},
        {"bufferView": 2, "byteOffset": 136, "componentType": 5126, "count": 2, "type": "VEC4"}],
      "materials": [{"name": "Paint", "pbrMetallicRoughness": {"baseColorFactor": [1, 0.5, 0.25, 1]}}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "JOINTS_0": 2, "WEIGHTS_0": 3},
                                  "indices": 4, "material": 0}]}],
      "skins": [{"joints": [1, 2], "inverseBindMatrices": 5}],
      "nodes": [
        {"name": "Body", "mesh": 0, "skin": 0},
        {"name": "Root", "translation": [1, 2, 3], "children": [2]},
        {"name": "Tip", "translation": [0, 1, 0]}],
      "animations": [{"name": "bend", "channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}}],
                      "samplers": [{"input": 6, "output": 7}]}],
      "scenes": [{"nodes": [0, 1]}], "scene": 0})");
  }
};

// Turns a refusal into its text. Only AssetError is caught, so another exception type escapes and
// fails the test, and a load that succeeds gives a text that matches none of the expected reasons.
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const AssetError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

class ModelTest : public krv::test::ContentFixture {
 protected:
  // Looked up on each call rather than stored, because the engine behind it can be replaced.
  engine::Assets& assets() { return eng().service<engine::Assets>(); }
  // Both files must be on disk before the load, since the glTF names its buffer by the relative
  // uri t.bin. A repeated call overwrites the earlier pair.
  std::shared_ptr<Model> write(const Fixture& f) {
    content_.write("models/t.gltf", f.gltf.dump());
    content_.write("models/t.bin", f.bin);
    return assets().load<Model>("models/t.gltf");
  }
};

TEST_F(ModelTest, ReadsMeshMaterialSkeletonAndClipIntoEngineSpace) {
  auto m = write(Fixture{});
  ASSERT_EQ(m->meshes.size(), 1u);
  const engine::ModelMesh& mesh = m->meshes[0];
  ASSERT_EQ(mesh.vertices.size(), 3u);
  // glTF's +x is the engine's -x; the normal mirrors too, and the triangle still faces along it.
  EXPECT_EQ(mesh.vertices[1].position, Vec3(-1.f, 0.f, 0.f));
  EXPECT_EQ(mesh.vertices[0].normal, Vec3(0.f, 0.f, 1.f));
  // Mirroring x alone would turn the winding round: (0,0,0), (-1,0,0), (0,1,0) has the cross
  // product (0,0,-1), against the normal. The dot product is positive only if the reader also
  // swaps the index order, so the corners are fetched through the indices.
  const Vec3 a = mesh.vertices[mesh.indices[0]].position, b = mesh.vertices[mesh.indices[1]].position,
             c = mesh.vertices[mesh.indices[2]].position;
  EXPECT_GT(glm::dot(glm::cross(b - a, c - a), mesh.vertices[0].normal), 0.f);
  EXPECT_EQ(mesh.vertices[1].joints[0], 1);
  EXPECT_FLOAT_EQ(mesh.vertices[1].weights.x, 1.f);

  ASSERT_EQ(m->materials.size(), 1u);
  EXPECT_EQ(m->materialNames[0], "Paint");
  EXPECT_EQ(m->materials[0]->color, engine::Vec4(1.f, 0.5f, 0.25f, 1.f));
  ASSERT_EQ(m->parts.size(), 1u);
  EXPECT_TRUE(m->parts[0].skinned);

  ASSERT_EQ(m->skin.joints.size(), 2u);
  const int root = m->findNode("Root"), tip = m->findNode("Tip");
  ASSERT_GE(root, 0);
  ASSERT_GE(tip, 0);
  EXPECT_EQ(m->nodes[static_cast<size_t>(tip)].parent, root);
  EXPECT_LT(root, tip);  // parents come first
  // The skin's joints are expected as indices into the engine's node list, which may be ordered
  // differently from the file's.
  EXPECT_EQ(m->skin.joints[1], tip);
  // Column 3 of the matrix is the translation. Root's (1,2,3) plus Tip's (0,1,0) gives (1,3,3),
  // mirrored to (-1,3,3), so rest includes the parent's transform.
  EXPECT_EQ(Vec3(m->nodes[static_cast<size_t>(tip)].rest[3]), Vec3(-1.f, 3.f, 3.f));

  ASSERT_EQ(m->clips.size(), 1u);
  EXPECT_EQ(m->clips[0].name, "bend");
  // The length comes from the last key time, 1.
  EXPECT_FLOAT_EQ(m->clips[0].length, 1.f);
  ASSERT_EQ(m->clips[0].channels.size(), 1u);
  // 90 degrees about glTF's z is -90 about the engine's z (mirrored x flips the turn).
  const engine::Vec4 q = m->clips[0].channels[0].values[1];
  EXPECT_NEAR(q.z, -0.70710678f, 1e-6f);
  EXPECT_NEAR(q.w, 0.70710678f, 1e-6f);
}

TEST_F(ModelTest, GeneratedCharacterHasItsSkeletonSocketMaterialsAndClips) {
  engine::EngineConfig cfg;
  cfg.echoLog = false;
  engine_.reset();
  engine_ = std::make_unique<engine::Engine>(std::move(cfg));  // the game's own content
  auto m = eng().service<engine::Assets>().load<Model>("models/characters/police.glb");
  EXPECT_EQ(m->skin.joints.size(), 17u);
  for (const char* joint : {"Hips", "Head", "HandR", "FootL"}) EXPECT_GE(m->findNode(joint), 0) << joint;
  const int socket = m->findNode("WeaponSocket");
  ASSERT_GE(socket, 0);
  EXPECT_EQ(m->nodes[static_cast<size_t>(socket)].parent, m->findNode("HandR"));
  // The outfit slots the level set-up swaps, and their default textures.
  for (const char* slot : {"Shirt", "Trousers", "Cap"}) {
    const int i = m->findMaterial(slot);
    // A hard stop, because a negative result cast to size_t would index far outside materials.
    ASSERT_GE(i, 0) << slot;
    ASSERT_TRUE(m->materials[static_cast<size_t>(i)]->mainTexture) << slot;
  }
  EXPECT_EQ(m->materials[static_cast<size_t>(m->findMaterial("Shirt"))]->mainTexture->path, "textures/gameplay/outfit_9.png");
  for (const char* clip : {"stand", "walk", "run", "crouch", "prone", "shoot", "reload", "hit", "death"})
    EXPECT_GE(m->findClip(clip), 0) << clip;
  // y is up: the figure stands with its feet near 0 and is between 1.7 and 1.9 tall.
  EXPECT_NEAR(m->boundsMax.y, 1.8f, 0.1f);
  EXPECT_NEAR(m->boundsMin.y, 0.f, 0.02f);
}

TEST_F(ModelTest, EveryGeneratedModelLoads) {
  engine::EngineConfig cfg;
  cfg.echoLog = false;
  engine_.reset();
  engine_ = std::make_unique<engine::Engine>(std::move(cfg));
  const auto root = eng().contentDir() / "models";
  int models = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".glb") continue;
    // load() is given paths relative to the content folder with forward slashes, which
    // generic_string() yields on any platform.
    const std::string path = std::filesystem::relative(entry.path(), eng().contentDir()).generic_string();
    std::shared_ptr<Model> m;
    // A model that throws leaves m null and the loop goes on, so one run reports each failing
    // file.
    EXPECT_NO_THROW(m = eng().service<engine::Assets>().load<Model>(path)) << path;
    if (m) {
      EXPECT_FALSE(m->parts.empty()) << path;
    }
    ++models;
  }
  // Without this count a folder holding no .glb files would pass.
  EXPECT_GT(models, 0) << "no models under " << root;
}

TEST_F(ModelTest, BrokenOrHostileFilesAreRefusedWithTheirPath) {
  // spoil damages a fresh Fixture in one way, and reason is a part of the message that this damage
  // must produce.
  struct Case {
    const char* what;
    std::function<void(Fixture&)> spoil;
    const char* reason;
  };
  // Patched bytes follow the offsets in Fixture: 132 is the low byte of the first index, 76 the
  // first joint of vertex 1 (72 + 4), and 272 the second key time (268 + 4). Sizes work likewise:
  // 30 normals need 36 + 30 * 12 = 396 bytes of a view that has 132.
  const Case cases[] = {
      {"index past the vertices", [](Fixture& f) { f.bin[132] = 7; }, "index 7 past its 3 vertices"},
      {"huge count", [](Fixture& f) { f.gltf["accessors"][0]["count"] = 4000000000u; }, "more than the"},
      {"count past the view", [](Fixture& f) { f.gltf["accessors"][1]["count"] = 30; }, "reads past the end of its buffer view"},
      {"offset past the view", [](Fixture& f) { f.gltf["accessors"][4]["byteOffset"] = 1u << 30; }, "starts past the end"},
      {"view past the buffer", [](Fixture& f) { f.gltf["bufferViews"][2]["byteLength"] = 4000; }, "reaches past the end of buffer"},
      {"view of a missing buffer", [](Fixture& f) { f.gltf["bufferViews"][0]["buffer"] = 5; }, "missing buffer"},
      {"missing buffer file", [](Fixture& f) { f.gltf["buffers"][0]["uri"] = "gone.bin"; }, "gone.bin"},
      {"buffer outside the folder", [](Fixture& f) { f.gltf["buffers"][0]["uri"] = "../../../etc/passwd"; }, "not a readable glTF file"},
      {"accessor that does not exist", [](Fixture& f) { f.gltf["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = 99; },
       "accessor 99, which does not exist"},
      {"wrong element type", [](Fixture& f) { f.gltf["accessors"][0]["type"] = "VEC2"; }, "wrong element type"},
      {"stride shorter than an element", [](Fixture& f) { f.gltf["bufferViews"][0]["byteStride"] = 4; }, "byte stride of 4"},
      {"node cycle", [](Fixture& f) { f.gltf["nodes"][2]["children"] = {1}; }, "cycle"},
      {"two parents", [](Fixture& f) { f.gltf["nodes"][0]["children"] = {2}; }, "more than one parent"},
      {"skin joint that does not exist", [](Fixture& f) { f.gltf["skins"][0]["joints"] = {1, 9}; }, "joint node 9"},
      {"vertex joint past the skin", [](Fixture& f) { f.bin[76] = 40; }, "names joint 40 of a skin with 2"},
      {"material that does not exist", [](Fixture& f) { f.gltf["meshes"][0]["primitives"][0]["material"] = 3; }, "material 3"},
      {"texture outside content", [](Fixture& f) {
         // The path is reached through a chain, material to texture to image, so the three entries
         // are added together.
         f.gltf["images"] = {{{"uri", "../../../secret.png"}}};
         f.gltf["textures"] = {{{"source", 0}}};
         f.gltf["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", 0}};
       }, "lies outside content/"},
      {"embedded image", [](Fixture& f) {
         // No texture or material refers to this image; its presence alone must be enough for the
         // refusal.
         f.gltf["images"] = {{{"uri", "data:image/png;base64,AAAA"}}};
       }, "embedded images are not read"},
      {"clip times falling", [](Fixture& f) { std::memcpy(&f.bin[272], "\0\0\x80\xbf", 4); }, "times that do not rise"},
      {"not a number", [](Fixture& f) { std::memcpy(&f.bin[0], "\0\0\xc0\x7f", 4); }, "not a number"},
      {"deep nesting", [](Fixture& f) {
         Json deep = 1;
         // Each round wraps the value in one more array, giving 100 levels against the limit of
         // 64.
         for (int i = 0; i < 100; ++i) deep = Json::array({deep});
         f.gltf["extras"] = deep;
       }, "nests deeper than 64"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that damage does not add up.
    Fixture f;
    c.spoil(f);
    const std::string message = messageOf([&] { write(f); });
    EXPECT_NE(message.find("model models/t.gltf: "), std::string::npos) << c.what << ": " << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
  }
}

TEST_F(ModelTest, BrokenBinaryFilesAreRefusedWithTheirPath) {
  // The explicit length keeps the zero bytes, at which a plain C string would end. These 8 bytes
  // are the GLB magic and version 2; the total length that completes a GLB header is left to each
  // case.
  const std::string header("glTF\x02\0\0\0", 8);
  const std::pair<const char*, std::string> cases[] = {
      {"short", header},
      {"chunk longer than the file", header + std::string("\x40\0\0\0\xff\xff\xff\x7f" "JSON{}", 14)},
      {"not JSON", header + std::string("\x20\0\0\0\x08\0\0\0JSON{{{{", 16)},
      {"text that is not glTF", "{\"asset\": 5}"},
  };
  for (const auto& [what, bytes] : cases) {
    content_.write("models/b.glb", bytes);
    const std::string message = messageOf([&] { assets().load<Model>("models/b.glb"); });
    // rfind with position 0 matches only at the start, so the message must begin with the path.
    // The reason after it is not compared.
    EXPECT_EQ(message.rfind("model models/b.glb: ", 0), 0u) << what << ": " << message;
  }
}
