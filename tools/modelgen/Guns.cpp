/*
 * Builds a model for each catalogue entry out of boxes, prisms and the odd sphere. The entry's
 * name, or failing that its shape, selects a function that draws into a Gun, which collects the
 * geometry and two points: the muzzle and the place for the other hand. These points end up as
 * child nodes of the gun's mesh node. Sizes are in metres around the grip at the origin, and parts
 * overlap or poke out by a millimetre or so on purpose of being seen, so moving one usually means
 * moving its neighbours.
 */
#include "tools/modelgen/Guns.h"

#include "tools/modelgen/MeshBuilder.h"

namespace modelgen {

namespace {

const Vec4 kMetal{0.16f, 0.16f, 0.18f, 1.f};
const Vec4 kSteel{0.42f, 0.43f, 0.46f, 1.f};
const Vec4 kWood{0.45f, 0.27f, 0.13f, 1.f};
const Vec4 kRubber{0.09f, 0.09f, 0.09f, 1.f};
const Vec4 kGlass{0.25f, 0.55f, 0.7f, 1.f};

Quat pitch(float degrees) { return engine::math::euler(degrees, 0.f, 0.f); }

// Drawing state for one gun. Helpers add parts in any order, except that the muzzle belongs to the
// latest barrel call, so corrections to it have to follow that call.
struct Gun {
  MeshBuilder b;
  Vec3 muzzle{0.f, 0.f, 0.2f};
  Vec3 support{0.f, 0.f, 0.f};
  Paint p(const Vec4& c) const { return colour(c); }

  // Draws the tube and moves the muzzle to its front end, which keeps flash and barrel together
  // when a length changes.
  void barrel(float y, float from, float to, float r, const Vec4& c, int sides = 8) {
    b.prism(Vec3(0.f, y, from), Vec3(0.f, y, to), r, r, sides, p(c));
    muzzle = Vec3(0.f, y, to);
  }
  // The centre lies 0.45 lengths below the origin, so the top reaches slightly above it and sinks
  // into the frame: a length of 0.11 spans y from -0.1045 to 0.0055 before the slant.
  void grip(const Vec4& c, float slant = -18.f, float length = 0.11f) {
    b.taperedBox(Vec3(0.f, -length * 0.45f, -0.012f), Vec3(0.028f, length, 0.042f), Vec2(1.f, 1.1f), 0.f, p(c), pitch(slant));
  }
  void trigger(float z = 0.035f) {
    b.box(Vec3(0.f, -0.018f, z + 0.012f), Vec3(0.006f, 0.004f, 0.05f), p(kMetal));  // guard
    b.box(Vec3(0.f, -0.01f, z), Vec3(0.005f, 0.022f, 0.006f), p(kSteel));           // trigger
  }
  // The tube runs between the two z values; the front bell adds 0.05 and the eyepiece 0.04 beyond
  // them, so the scope is 0.09 longer than its arguments say.
  void scope(float y, float from, float to, float r) {
    b.prism(Vec3(0.f, y, from), Vec3(0.f, y, to), r, r, 10, p(kRubber));
    b.prism(Vec3(0.f, y, to), Vec3(0.f, y, to + 0.05f), r, r * 1.4f, 10, p(kRubber));
    b.prism(Vec3(0.f, y, from - 0.04f), Vec3(0.f, y, from), r * 1.25f, r, 10, p(kRubber));
    // The square lens starts exactly where the bell ends. Its corners lie 0.9 * 1.414 = 1.27 radii
    // from the axis, inside the bell's 1.4, so they do not stick out.
    b.box(Vec3(0.f, y, to + 0.051f), Vec3(r * 1.8f, r * 1.8f, 0.002f), p(kGlass));
    // The two mounts stand 0.04 either side of the middle and reach up to the tube's underside:
    // for y = 0.1 and r = 0.022 they span 0.054 to 0.078. The gun's top has to come up to meet
    // them.
    b.box(Vec3(0.f, y - r - 0.012f, (from + to) * 0.5f - 0.04f), Vec3(0.012f, 0.024f, 0.02f), p(kMetal));
    b.box(Vec3(0.f, y - r - 0.012f, (from + to) * 0.5f + 0.04f), Vec3(0.012f, 0.024f, 0.02f), p(kMetal));
    b.prism(Vec3(0.f, y, (from + to) * 0.5f), Vec3(0.f, y + r + 0.015f, (from + to) * 0.5f), 0.009f, 0.009f, 8, p(kRubber));
  }
  // Runs backwards from its front end and sinks by the drop on the way. The slope is taken as drop
  // / length radians, close enough for shallow stocks: 0.08 over 0.34 gives 0.235, about 13.5
  // degrees. The length is a divisor and must not be zero.
  void stock(float from, float length, float drop, const Vec4& c, float height = 0.07f) {
    b.taperedBox(Vec3(0.f, -drop * 0.5f, from - length * 0.5f), Vec3(0.035f, height, length), Vec2(1.f, 1.f), 0.f, p(c),
                 pitch(-(drop / length) * 57.3f));
    b.box(Vec3(0.f, -drop - 0.005f, from - length - 0.005f), Vec3(0.037f, height * 1.5f, 0.012f), p(kRubber), pitch(-10.f));
  }
};

// One drawing serves both sizes, the big one 1.25 times larger. The entry's colour goes on the
// slide of the big gun but on the frame and grip of the small one.
void pistol(Gun& g, const Vec4& body, bool big) {
  const float s = big ? 1.25f : 1.f;
  g.b.box(Vec3(0.f, 0.035f * s, 0.06f * s), Vec3(0.03f * s, 0.033f * s, 0.19f * s), g.p(big ? body : kMetal));  // slide
  g.b.box(Vec3(0.f, 0.005f * s, 0.055f * s), Vec3(0.027f * s, 0.024f * s, 0.16f * s), g.p(big ? kMetal : body));  // frame
  for (int i = 0; i < 4; ++i)
    g.b.box(Vec3(0.f, 0.04f * s, -0.02f * s + i * 0.008f), Vec3(0.031f * s, 0.018f * s, 0.003f), g.p(kRubber));  // serrations
  g.b.box(Vec3(0.f, 0.056f * s, 0.145f * s), Vec3(0.004f, 0.008f, 0.008f), g.p(kRubber));   // front sight
  g.b.box(Vec3(0.f, 0.056f * s, -0.025f * s), Vec3(0.02f, 0.008f, 0.006f), g.p(kRubber));   // rear sight
  g.grip(big ? kMetal : body, -16.f, 0.115f * s);
  g.trigger(0.035f * s);
  // The slide ends at 0.155, so 3 mm of barrel show at normal size; the call matters mostly for
  // the muzzle, at 0.158, or 0.1975 on the big gun.
  g.barrel(0.035f * s, 0.15f * s, 0.158f * s, 0.008f * s, kRubber);
  g.support = Vec3(0.f, -0.05f, -0.005f);
}

void revolver(Gun& g, const Vec4& body) {
  // The spin of 0.5236 is 30 degrees, half the step between six corners: corners point straight up
  // and down, and flat faces look sideways, 0.026 from the axis.
  g.b.prism(Vec3(0.f, 0.03f, -0.005f), Vec3(0.f, 0.03f, 0.05f), 0.03f, 0.03f, 6, g.p(kSteel), 0.5236f);  // cylinder
  g.b.box(Vec3(0.f, 0.035f, 0.02f), Vec3(0.02f, 0.06f, 0.09f), g.p(kMetal));                              // frame
  g.barrel(0.045f, 0.05f, 0.25f, 0.011f, kSteel, 8);
  g.b.box(Vec3(0.f, 0.03f, 0.15f), Vec3(0.014f, 0.012f, 0.2f), g.p(kSteel));  // ejector rod housing
  g.b.box(Vec3(0.f, 0.06f, 0.24f), Vec3(0.004f, 0.012f, 0.01f), g.p(kMetal));  // front sight
  g.b.box(Vec3(0.f, 0.07f, -0.035f), Vec3(0.008f, 0.018f, 0.014f), g.p(kMetal), pitch(-30.f));  // hammer
  // Drawn here rather than with the shared grip, because its top is shifted 0.015 forward and is
  // shallower than its foot.
  g.b.taperedBox(Vec3(0.f, -0.045f, -0.035f), Vec3(0.03f, 0.11f, 0.045f), Vec2(1.f, 0.9f), 0.015f, g.p(body), pitch(-22.f));
  g.trigger(0.02f);
  g.support = Vec3(0.f, -0.05f, -0.02f);
}

void shotgun(Gun& g, const Vec4& body) {
  g.b.box(Vec3(0.f, 0.03f, 0.05f), Vec3(0.045f, 0.06f, 0.2f), g.p(kMetal));  // receiver
  g.barrel(0.045f, 0.15f, 0.72f, 0.014f, kMetal, 8);
  g.b.prism(Vec3(0.f, 0.013f, 0.15f), Vec3(0.f, 0.013f, 0.64f), 0.012f, 0.012f, 8, g.p(kMetal));  // magazine tube
  g.b.box(Vec3(0.f, 0.012f, 0.38f), Vec3(0.045f, 0.04f, 0.16f), g.p(body));  // pump
  // Ribs sit at z = 0.32 to 0.44, inside the pump's 0.30 to 0.46, and stand 1 mm proud of it on
  // each face.
  for (int i = 0; i < 5; ++i) g.b.box(Vec3(0.f, 0.012f, 0.32f + i * 0.03f), Vec3(0.047f, 0.042f, 0.006f), g.p(kRubber));
  g.b.box(Vec3(0.f, 0.065f, 0.71f), Vec3(0.008f, 0.01f, 0.01f), g.p(kSteel));  // bead
  g.stock(-0.04f, 0.34f, 0.08f, body, 0.07f);
  g.grip(body, -25.f, 0.09f);
  g.trigger(0.02f);
  // The pump's own centre, so the two have to move together.
  g.support = Vec3(0.f, 0.012f, 0.38f);
}

void smg(Gun& g, const Vec4& body) {
  g.b.box(Vec3(0.f, 0.035f, 0.06f), Vec3(0.04f, 0.06f, 0.26f), g.p(body));  // receiver
  g.b.box(Vec3(0.f, 0.07f, 0.06f), Vec3(0.02f, 0.012f, 0.2f), g.p(kMetal));  // rail
  g.barrel(0.04f, 0.19f, 0.3f, 0.012f, kMetal, 8);
  g.b.taperedBox(Vec3(0.f, -0.07f, 0.105f), Vec3(0.024f, 0.17f, 0.034f), Vec2(1.f, 1.f), 0.02f, g.p(kMetal), pitch(8.f));  // magazine
  g.grip(kRubber, -12.f, 0.1f);
  g.trigger(0.035f);
  // Folding wire stock.
  g.b.box(Vec3(0.018f, 0.03f, -0.14f), Vec3(0.006f, 0.008f, 0.2f), g.p(kMetal));
  g.b.box(Vec3(-0.018f, 0.03f, -0.14f), Vec3(0.006f, 0.008f, 0.2f), g.p(kMetal));
  g.b.box(Vec3(0.f, 0.0f, -0.245f), Vec3(0.045f, 0.08f, 0.01f), g.p(kRubber));
  // The other hand holds the magazine, so this repeats its centre.
  g.support = Vec3(0.f, -0.07f, 0.105f);
}

void rifle(Gun& g, const Vec4& body, float barrelEnd, bool carryHandle) {
  g.b.box(Vec3(0.f, 0.04f, 0.06f), Vec3(0.036f, 0.05f, 0.24f), g.p(kMetal));    // upper receiver
  g.b.box(Vec3(0.f, 0.005f, 0.04f), Vec3(0.032f, 0.03f, 0.16f), g.p(body));     // lower
  g.b.prism(Vec3(0.f, 0.045f, 0.18f), Vec3(0.f, 0.045f, 0.44f), 0.024f, 0.024f, 8, g.p(body));  // handguard
  // The barrel starts where the handguard ends, so barrelEnd must be greater than 0.44.
  g.barrel(0.045f, 0.44f, barrelEnd, 0.008f, kMetal, 6);
  // Reaches 1 cm past the barrel, while the muzzle stays at barrelEnd.
  g.b.box(Vec3(0.f, 0.045f, barrelEnd - 0.005f), Vec3(0.016f, 0.016f, 0.03f), g.p(kMetal));  // flash hider
  g.b.box(Vec3(0.f, 0.085f, 0.42f), Vec3(0.006f, 0.04f, 0.012f), g.p(kMetal));               // front sight
  if (carryHandle) {
    // The bar rests on the two posts below it, which rise from the receiver's top at 0.065 and
    // overlap the bar slightly.
    g.b.box(Vec3(0.f, 0.095f, 0.05f), Vec3(0.014f, 0.012f, 0.14f), g.p(kMetal));
    g.b.box(Vec3(0.f, 0.078f, 0.0f), Vec3(0.014f, 0.03f, 0.012f), g.p(kMetal));
    g.b.box(Vec3(0.f, 0.078f, 0.11f), Vec3(0.014f, 0.03f, 0.012f), g.p(kMetal));
  } else {
    g.b.box(Vec3(0.f, 0.071f, 0.08f), Vec3(0.02f, 0.012f, 0.26f), g.p(kMetal));  // rail
  }
  // A curved magazine: two segments leaning forward.
  g.b.box(Vec3(0.f, -0.04f, 0.1f), Vec3(0.026f, 0.08f, 0.05f), g.p(kMetal), pitch(10.f));
  g.b.box(Vec3(0.f, -0.105f, 0.118f), Vec3(0.026f, 0.07f, 0.05f), g.p(kMetal), pitch(22.f));
  g.grip(kRubber, -20.f, 0.1f);
  g.trigger(0.035f);
  g.b.prism(Vec3(0.f, 0.035f, -0.05f), Vec3(0.f, 0.035f, -0.2f), 0.016f, 0.016f, 8, g.p(kMetal));  // buffer tube
  g.b.taperedBox(Vec3(0.f, 0.012f, -0.24f), Vec3(0.035f, 0.08f, 0.14f), Vec2(1.f, 1.f), 0.f, g.p(body));
  g.b.box(Vec3(0.f, 0.005f, -0.315f), Vec3(0.037f, 0.1f, 0.012f), g.p(kRubber));
  g.support = Vec3(0.f, 0.045f, 0.32f);
}

void bullpup(Gun& g, const Vec4& body) {
  // The body runs from -0.27 to 0.23, and the barrel starts right at its front.
  g.b.taperedBox(Vec3(0.f, 0.02f, -0.02f), Vec3(0.045f, 0.09f, 0.5f), Vec2(1.f, 1.f), 0.f, g.p(body));  // body
  g.b.box(Vec3(0.f, 0.075f, 0.02f), Vec3(0.03f, 0.02f, 0.32f), g.p(kMetal));   // top handle
  g.b.box(Vec3(0.f, 0.09f, 0.02f), Vec3(0.026f, 0.03f, 0.06f), g.p(kRubber)); // optic
  g.b.box(Vec3(0.f, 0.09f, 0.052f), Vec3(0.02f, 0.02f, 0.002f), g.p(kGlass));
  g.barrel(0.035f, 0.23f, 0.45f, 0.009f, kMetal, 6);
  g.b.box(Vec3(0.f, -0.06f, -0.14f), Vec3(0.026f, 0.1f, 0.05f), g.p(kMetal), pitch(12.f));  // magazine behind the grip
  g.grip(kRubber, -15.f, 0.1f);
  g.trigger(0.03f);
  g.b.box(Vec3(0.f, -0.01f, 0.15f), Vec3(0.03f, 0.06f, 0.05f), g.p(body), pitch(-10.f));  // fore grip
  g.b.box(Vec3(0.f, 0.02f, -0.275f), Vec3(0.047f, 0.1f, 0.012f), g.p(kRubber));
  g.support = Vec3(0.f, -0.01f, 0.15f);
}

// Both variants share the barrel, brake, scope and trigger at the end. The bolt version has no
// separate grip, since its stock runs through to the hand.
void marksman(Gun& g, const Vec4& body, float barrelEnd, bool bolt) {
  if (bolt) {
    // One-piece wooden stock along the whole gun.
    g.b.taperedBox(Vec3(0.f, 0.005f, 0.22f), Vec3(0.04f, 0.045f, 0.5f), Vec2(0.9f, 1.f), 0.f, g.p(body));
    g.b.box(Vec3(0.f, 0.045f, 0.03f), Vec3(0.03f, 0.035f, 0.2f), g.p(kMetal));  // action
    g.b.box(Vec3(0.026f, 0.045f, -0.02f), Vec3(0.03f, 0.008f, 0.008f), g.p(kSteel));  // bolt handle
    g.b.sphere(Vec3(0.045f, 0.04f, -0.02f), Vec3(0.009f), 3, 6, g.p(kSteel));
    g.b.box(Vec3(0.f, -0.015f, 0.06f), Vec3(0.026f, 0.03f, 0.06f), g.p(kMetal));  // magazine
    g.stock(-0.05f, 0.36f, 0.07f, body, 0.08f);
    g.b.box(Vec3(0.f, 0.055f, -0.18f), Vec3(0.032f, 0.03f, 0.14f), g.p(body));  // cheek rest
  } else {
    g.b.box(Vec3(0.f, 0.04f, 0.06f), Vec3(0.036f, 0.05f, 0.24f), g.p(kMetal));
    g.b.box(Vec3(0.f, 0.005f, 0.04f), Vec3(0.032f, 0.03f, 0.16f), g.p(body));
    g.b.prism(Vec3(0.f, 0.045f, 0.18f), Vec3(0.f, 0.045f, 0.5f), 0.022f, 0.022f, 8, g.p(body));
    g.b.box(Vec3(0.f, -0.045f, 0.09f), Vec3(0.026f, 0.09f, 0.05f), g.p(kMetal));  // straight magazine
    g.stock(-0.05f, 0.3f, 0.05f, body, 0.085f);
    g.grip(kRubber, -18.f, 0.1f);
  }
  // The starting points match the front ends of the stock (0.22 + 0.25 = 0.47) and of the
  // handguard (0.5), and barrelEnd must lie beyond them.
  g.barrel(0.045f, bolt ? 0.47f : 0.5f, barrelEnd, bolt ? 0.01f : 0.009f, kMetal, 6);
  g.b.box(Vec3(0.f, 0.045f, barrelEnd), Vec3(0.022f, 0.022f, 0.05f), g.p(kMetal));  // muzzle brake
  // The brake is 0.05 long and centred on the barrel's end, so its front is 0.025 further: 0.98
  // becomes 1.005. This has to come after the barrel call, which sets the muzzle anew.
  g.muzzle.z += 0.025f;
  g.scope(0.1f, 0.0f, 0.22f, bolt ? 0.022f : 0.018f);
  g.trigger(0.025f);
  g.support = Vec3(0.f, 0.02f, 0.3f);
}

void lmg(Gun& g, const Vec4& body) {
  g.b.box(Vec3(0.f, 0.04f, 0.06f), Vec3(0.06f, 0.085f, 0.3f), g.p(body));      // receiver
  g.b.box(Vec3(0.f, 0.09f, 0.04f), Vec3(0.055f, 0.02f, 0.16f), g.p(kMetal));   // feed cover
  g.b.prism(Vec3(0.f, 0.05f, 0.21f), Vec3(0.f, 0.05f, 0.52f), 0.028f, 0.028f, 10, g.p(kMetal));  // shroud
  for (int i = 0; i < 5; ++i)
    g.b.box(Vec3(0.f, 0.05f, 0.25f + i * 0.055f), Vec3(0.058f, 0.012f, 0.02f), g.p(kRubber));  // cooling holes
  g.barrel(0.05f, 0.52f, 0.82f, 0.013f, kMetal, 8);
  // Hangs on the -x side, reaching 5 mm into the receiver, and keeps its own colour whatever the
  // entry says.
  g.b.box(Vec3(-0.06f, -0.02f, 0.08f), Vec3(0.07f, 0.1f, 0.12f), g.p(Vec4(0.28f, 0.3f, 0.18f, 1.f)));  // ammo box
  g.b.box(Vec3(0.f, 0.125f, 0.12f), Vec3(0.01f, 0.02f, 0.12f), g.p(kMetal));  // carry handle
  // The sign mirrors both the position and the sideways tilt, so the legs form a symmetrical pair.
  for (float side : {-1.f, 1.f})  // bipod
    g.b.box(Vec3(side * 0.03f, -0.06f, 0.66f), Vec3(0.008f, 0.2f, 0.008f), g.p(kMetal),
            engine::math::euler(-25.f, 0.f, side * 15.f));
  g.grip(kRubber, -18.f, 0.1f);
  g.trigger(0.03f);
  g.stock(-0.09f, 0.3f, 0.04f, body, 0.09f);
  g.support = Vec3(0.f, 0.05f, 0.3f);
}

GenModel gun(const GunEntry& e) {
  Gun g;
  const Vec4 c = e.color;
  // Names are tested before shapes, so a known name gets its own drawing even if its shape says
  // otherwise. An unknown shape ends up as the small pistol. Mixed colours use weights that add up
  // to 1: for a red of 0.5 the sniper's stock gets 0.45 * 0.6 + 0.5 * 0.4 = 0.47.
  if (e.name == "Desert Hawk") revolver(g, c);
  else if (e.name == "Golden Eagle") pistol(g, c, true);
  else if (e.name == "Bulldog AR") bullpup(g, c);
  else if (e.name == "Patrol Carbine") rifle(g, c, 0.58f, true);
  else if (e.name == "Longshot Sniper") marksman(g, kWood * 0.6f + c * 0.4f, 0.98f, true);
  else if (e.shape == "shotgun") shotgun(g, e.name == "Street Sweeper" ? kWood * 0.7f + c * 0.3f : c);
  else if (e.shape == "smg") smg(g, c);
  else if (e.shape == "rifle") rifle(g, c, 0.6f, false);
  else if (e.shape == "sniper") marksman(g, c, 0.78f, false);
  else if (e.shape == "lmg") lmg(g, c);
  else pistol(g, c, false);

  GenModel m;
  // Plain white without a texture, leaving the colouring to the vertex colours.
  m.addMaterial({"Gun", Vec4(1.f), ""});
  // The root goes in first, as parents must precede children, and its index is what the two points
  // below attach to.
  const int root = m.addNode({"Gun", -1});
  m.nodes[static_cast<size_t>(root)].mesh = 0;
  m.meshes.push_back(g.b.primitives());
  GenNode muzzle{"Muzzle", root};
  muzzle.translation = g.muzzle;
  m.addNode(muzzle);
  GenNode support{"SupportHand", root};
  support.translation = g.support;
  m.addNode(support);
  return m;
}

}  // namespace

std::vector<NamedModel> gunModels(const std::vector<GunEntry>& catalogue) {
  std::vector<NamedModel> out;
  // The file number is the entry's position, so reordering the catalogue changes which file holds
  // which gun.
  for (size_t i = 0; i < catalogue.size(); ++i) out.push_back({"weapons/gun_" + std::to_string(i) + ".glb", gun(catalogue[i])});
  return out;
}

}  // namespace modelgen
