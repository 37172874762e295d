/*
 * Builds ten small street objects from boxes, prisms and spheres, and pairs them with the files
 * they are written to. propModels() passes a builder function to single(), which hands it an empty
 * MeshBuilder and wraps the shapes it adds into a model with one node and one mesh. The builders
 * share nothing but the colours below and work in model space, with y up and the ground at y = 0.
 */
#include "tools/modelgen/Props.h"

#include <cmath>
#include <functional>

#include "tools/modelgen/MeshBuilder.h"

namespace modelgen {

namespace {

// Scaling a colour scales its alpha too, so the crate adds back what it loses: kWood * 0.7f has
// alpha 0.7, and 0.3 more returns it to 1.
const Vec4 kPole{0.22f, 0.24f, 0.26f, 1.f};
const Vec4 kConcrete{0.62f, 0.61f, 0.58f, 1.f};
const Vec4 kWood{0.5f, 0.33f, 0.17f, 1.f};
const Vec4 kBark{0.32f, 0.22f, 0.13f, 1.f};
const Vec4 kLeaves{0.2f, 0.45f, 0.18f, 1.f};

// The material comes first because colour() paints with index 0. The root refers to mesh 0 before
// that mesh exists; the push at the end makes the index valid, and primitives() must be read after
// build() has added its shapes.
GenModel single(const std::function<void(MeshBuilder&)>& build) {
  GenModel m;
  m.addMaterial({"Prop", Vec4(1.f), ""});
  const int root = m.addNode({"Prop", -1});
  m.nodes[static_cast<size_t>(root)].mesh = 0;
  MeshBuilder b;
  build(b);
  m.meshes.push_back(b.primitives());
  return m;
}

void lamp(MeshBuilder& b) {
  b.prism(Vec3(0.f), Vec3(0.f, 0.3f, 0.f), 0.16f, 0.13f, 8, colour(kPole));
  b.prism(Vec3(0.f, 0.3f, 0.f), Vec3(0.f, 5.6f, 0.f), 0.07f, 0.05f, 8, colour(kPole));
  b.prism(Vec3(0.f, 5.5f, 0.f), Vec3(0.f, 5.75f, 1.2f), 0.04f, 0.035f, 6, colour(kPole));  // arm
  // The head spans z 1.1 to 1.6, so the arm's end at 1.2 is buried in it. Its underside, 5.7 -
  // 0.07 = 5.63, is where the glass begins.
  b.taperedBox(Vec3(0.f, 5.7f, 1.35f), Vec3(0.3f, 0.14f, 0.5f), Vec2(0.6f, 0.7f), 0.f, colour(kPole));
  b.box(Vec3(0.f, 5.62f, 1.35f), Vec3(0.26f, 0.02f, 0.42f), colour(Vec4(1.f, 0.95f, 0.7f, 1.f)));  // the lamp's glass
}

void barrier(MeshBuilder& b) {
  // A concrete traffic barrier, 2 m long.
  b.taperedBox(Vec3(0.f, 0.18f, 0.f), Vec3(0.6f, 0.36f, 2.f), Vec2(0.55f, 1.f), 0.f, colour(kConcrete), Quat(engine::math::euler(0.f, 90.f, 0.f)));
  // Starts where the lower part ends, at y = 0.36, and just as wide: 0.6 * 0.55 = 0.33. Both are
  // modelled along z, then turned to lie along x.
  b.taperedBox(Vec3(0.f, 0.6f, 0.f), Vec3(0.33f, 0.48f, 2.f), Vec2(0.6f, 1.f), 0.f, colour(kConcrete), Quat(engine::math::euler(0.f, 90.f, 0.f)));
  for (float x : {-0.6f, 0.6f}) b.box(Vec3(x, 0.62f, 0.1f), Vec3(0.35f, 0.1f, 0.01f), colour(Vec4(0.95f, 0.6f, 0.1f, 1.f)));
}

void roadBarrier(MeshBuilder& b) {
  // A striped board on two legs.
  for (float x : {-0.8f, 0.8f}) {
    b.box(Vec3(x, 0.5f, 0.f), Vec3(0.06f, 1.f, 0.06f), colour(kPole));
    b.box(Vec3(x, 0.03f, 0.f), Vec3(0.1f, 0.06f, 0.5f), colour(kPole));
  }
  for (int i = 0; i < 8; ++i)
    b.box(Vec3(-0.875f + i * 0.25f, 0.85f, 0.04f), Vec3(0.25f, 0.22f, 0.03f),
          colour(i % 2 ? Vec4(0.95f, 0.95f, 0.95f, 1.f) : Vec4(0.85f, 0.1f, 0.08f, 1.f)));
}

void crate(MeshBuilder& b) {
  const float s = 1.f;
  b.box(Vec3(0.f, s * 0.5f, 0.f), Vec3(s * 0.94f), colour(kWood));
  // Edge boards and a cross on each side.
  const Vec4 dark = kWood * 0.7f + Vec4(0.f, 0.f, 0.f, 0.3f);
  for (float x : {-1.f, 1.f})
    for (float z : {-1.f, 1.f}) b.box(Vec3(x * 0.47f, 0.5f, z * 0.47f), Vec3(0.08f, 1.f, 0.08f), colour(dark));
  for (float y : {0.04f, 0.96f}) {
    for (float z : {-1.f, 1.f}) b.box(Vec3(0.f, y, z * 0.47f), Vec3(1.f, 0.08f, 0.08f), colour(dark));
    for (float x : {-1.f, 1.f}) b.box(Vec3(x * 0.47f, y, 0.f), Vec3(0.08f, 0.08f, 1.f), colour(dark));
  }
  // A 1.2 board at 45 degrees reaches about 0.45 sideways, so its ends tuck into the corner posts,
  // whose inner edge is at 0.43.
  for (float z : {-1.f, 1.f})
    b.box(Vec3(0.f, 0.5f, z * 0.475f), Vec3(1.2f, 0.08f, 0.03f), colour(dark), Quat(engine::math::euler(0.f, 0.f, 45.f)));
  for (float x : {-1.f, 1.f})
    b.box(Vec3(x * 0.475f, 0.5f, 0.f), Vec3(0.03f, 0.08f, 1.2f), colour(dark), Quat(engine::math::euler(45.f, 0.f, 0.f)));
}

void tree(MeshBuilder& b) {
  b.prism(Vec3(0.f), Vec3(0.f, 2.2f, 0.f), 0.18f, 0.12f, 7, colour(kBark));
  b.sphere(Vec3(0.f, 3.1f, 0.f), Vec3(1.4f, 1.2f, 1.4f), 4, 7, colour(kLeaves));
  b.sphere(Vec3(0.5f, 2.6f, 0.3f), Vec3(0.9f, 0.75f, 0.9f), 3, 6, colour(kLeaves * 0.85f + Vec4(0.f, 0.f, 0.f, 0.15f)));
  b.sphere(Vec3(-0.45f, 3.7f, -0.2f), Vec3(0.8f, 0.7f, 0.8f), 3, 6, colour(kLeaves * 1.1f));
}

void pine(MeshBuilder& b) {
  b.prism(Vec3(0.f), Vec3(0.f, 1.2f, 0.f), 0.16f, 0.12f, 6, colour(kBark));
  for (int i = 0; i < 3; ++i) {
    // The tiers start at y 1.0, 2.1 and 3.2 with radii 1.5, 1.1 and 0.7. They are 1.8 tall but
    // only 1.1 apart, so the next tier covers the tip below it.
    const float y = 1.f + i * 1.1f, r = 1.5f - i * 0.4f;
    b.prism(Vec3(0.f, y, 0.f), Vec3(0.f, y + 1.8f, 0.f), r, 0.f, 8, colour(Vec4(0.12f, 0.33f + i * 0.04f, 0.16f, 1.f)), i * 0.3f);
  }
}

void bench(MeshBuilder& b) {
  for (int i = 0; i < 3; ++i) b.box(Vec3(0.f, 0.45f, -0.15f + i * 0.15f), Vec3(1.8f, 0.04f, 0.12f), colour(kWood));  // seat
  for (int i = 0; i < 2; ++i)
    b.box(Vec3(0.f, 0.65f + i * 0.17f, -0.3f), Vec3(1.8f, 0.12f, 0.04f), colour(kWood), Quat(engine::math::euler(-10.f, 0.f, 0.f)));
  for (float x : {-0.75f, 0.75f}) {
    b.box(Vec3(x, 0.22f, 0.1f), Vec3(0.06f, 0.44f, 0.06f), colour(kPole));
    b.box(Vec3(x, 0.45f, -0.28f), Vec3(0.06f, 0.9f, 0.06f), colour(kPole), Quat(engine::math::euler(-10.f, 0.f, 0.f)));
    b.box(Vec3(x, 0.43f, -0.05f), Vec3(0.06f, 0.04f, 0.45f), colour(kPole));
  }
}

void cone(MeshBuilder& b) {
  b.box(Vec3(0.f, 0.015f, 0.f), Vec3(0.4f, 0.03f, 0.4f), colour(Vec4(0.1f, 0.1f, 0.1f, 1.f)));
  b.prism(Vec3(0.f, 0.03f, 0.f), Vec3(0.f, 0.3f, 0.f), 0.15f, 0.1f, 10, colour(Vec4(0.95f, 0.4f, 0.05f, 1.f)));
  // The two upper sections start with the radius at which the one below ends (0.1, then 0.07),
  // which keeps the outline unbroken across the colour bands.
  b.prism(Vec3(0.f, 0.3f, 0.f), Vec3(0.f, 0.45f, 0.f), 0.1f, 0.07f, 10, colour(Vec4(0.95f, 0.95f, 0.95f, 1.f)));
  b.prism(Vec3(0.f, 0.45f, 0.f), Vec3(0.f, 0.72f, 0.f), 0.07f, 0.02f, 10, colour(Vec4(0.95f, 0.4f, 0.05f, 1.f)));
}

void bin(MeshBuilder& b) {
  b.prism(Vec3(0.f), Vec3(0.f, 0.9f, 0.f), 0.26f, 0.3f, 10, colour(Vec4(0.15f, 0.35f, 0.2f, 1.f)));
  b.prism(Vec3(0.f, 0.9f, 0.f), Vec3(0.f, 0.98f, 0.f), 0.32f, 0.3f, 10, colour(Vec4(0.1f, 0.25f, 0.15f, 1.f)));
}

void hydrant(MeshBuilder& b) {
  const Vec4 red{0.8f, 0.1f, 0.08f, 1.f};
  b.prism(Vec3(0.f), Vec3(0.f, 0.08f, 0.f), 0.16f, 0.16f, 8, colour(red * 0.8f + Vec4(0.f, 0.f, 0.f, 0.2f)));
  b.prism(Vec3(0.f, 0.08f, 0.f), Vec3(0.f, 0.62f, 0.f), 0.11f, 0.1f, 8, colour(red));
  b.sphere(Vec3(0.f, 0.64f, 0.f), Vec3(0.11f, 0.1f, 0.11f), 3, 8, colour(red));
  for (float x : {-1.f, 1.f}) b.prism(Vec3(0.f, 0.45f, 0.f), Vec3(x * 0.17f, 0.45f, 0.f), 0.045f, 0.045f, 6, colour(Vec4(0.8f, 0.75f, 0.2f, 1.f)));
  b.prism(Vec3(0.f, 0.4f, 0.f), Vec3(0.f, 0.4f, 0.17f), 0.06f, 0.06f, 6, colour(Vec4(0.8f, 0.75f, 0.2f, 1.f)));
}

}  // namespace

// The part between props/ and .glb is the name streetProps() puts in its scene paths, so an entry
// renamed here must be renamed there as well.
std::vector<NamedModel> propModels() {
  return {{"props/lamp.glb", single(lamp)},     {"props/barrier.glb", single(barrier)},
          {"props/road_barrier.glb", single(roadBarrier)}, {"props/crate.glb", single(crate)},
          {"props/tree.glb", single(tree)},     {"props/pine.glb", single(pine)},
          {"props/bench.glb", single(bench)},   {"props/cone.glb", single(cone)},
          {"props/bin.glb", single(bin)},       {"props/hydrant.glb", single(hydrant)}};
}

}  // namespace modelgen
