/*
 * Builds blocky human figures from boxes, one per style, and a separate pair of first-person arms,
 * and returns each with its file path. For a figure, the joint nodes are laid out first, then
 * boxes are placed at those joints' rest positions, and last the keyframed clips are made for the
 * same nodes. One joint numbering ties it together: it indexes the names, the rig's nodes, the
 * skin's joint list and the joint given to each box. Body shape varies by style while joint names
 * and clips do not, which lets the figures share animation.
 */
#include "tools/modelgen/Characters.h"

#include <cmath>
#include <map>
#include <string>

#include "tools/modelgen/MeshBuilder.h"

namespace modelgen {

namespace {

// A parent must come before its children, because the nodes are created in this order and each
// looks up its parent's node. kJointCount stays last so that it equals the number of joints.
enum J {
  Hips, Spine, Chest, Neck, Head,
  UpperArmL, LowerArmL, HandL, UpperArmR, LowerArmR, HandR,
  UpperLegL, LowerLegL, FootL, UpperLegR, LowerLegR, FootR,
  kJointCount
};

// Indexed by the joint numbers above, so both lists must keep the same order and length.
const std::vector<const char*> kJointNames = {
    "Hips", "Spine", "Chest", "Neck", "Head",
    "UpperArmL", "LowerArmL", "HandL", "UpperArmR", "LowerArmR", "HandR",
    "UpperLegL", "LowerLegL", "FootL", "UpperLegR", "LowerLegR", "FootR"};

// Kept by hand beside the clips built further down; a clip added, renamed or removed there has to
// be changed here as well.
const std::vector<const char*> kClipNames = {"stand", "walk", "run", "crouch", "prone", "shoot", "reload", "hit", "death"};

enum class Hat { None, Cap, Fedora, Beanie, Hood, Bandana };
enum class Hair { Short, Bald, Ponytail };
enum class Top { Shirt, Hoodie, Suit, Tank, Jacket };

struct Style {
  std::string file;
  float height = 1.f;  // scales the whole figure
  // Head, hands and feet have fixed sizes and ignore this, so a broad figure gets a thicker body
  // under the same head.
  float build = 1.f;   // scales widths of torso and limbs
  bool female = false;
  bool police = false;  // shirt, trousers and cap take the outfit textures
  Vec4 skin{0.86f, 0.67f, 0.52f, 1.f};
  Vec4 top{0.3f, 0.3f, 0.35f, 1.f};
  Vec4 trim{0.9f, 0.9f, 0.9f, 1.f};  // shirt front, tie, stripes
  Vec4 trousers{0.2f, 0.22f, 0.3f, 1.f};
  Vec4 shoes{0.08f, 0.08f, 0.08f, 1.f};
  Vec4 hair{0.15f, 0.1f, 0.06f, 1.f};
  Vec4 hatColor{0.1f, 0.1f, 0.1f, 1.f};
  Hat hat = Hat::None;
  Hair hairStyle = Hair::Short;
  Top topStyle = Top::Shirt;
};

// Joint offsets from the parent in the rest pose, metres at height 1.
struct Rig {
  // Node index in the model for each joint, filled parent first. It differs from the joint number,
  // because the root node is added before the joints.
  int node[kJointCount];
  int socket;
};

// Left is -x, up is +y and forward is +z, with the arms hanging straight down. Only the shoulder
// and hip joints spread with the figure's width; bone lengths are fixed. Down one leg the heights
// run 0.98 - 0.05 - 0.43 - 0.42, which leaves the ankle 0.08 above the ground.
Vec3 jointOffset(int j, const Style& s) {
  const float w = s.build * (s.female ? 0.9f : 1.f);
  switch (j) {
    case Hips: return {0.f, 0.98f, 0.f};
    case Spine: return {0.f, 0.10f, 0.f};
    case Chest: return {0.f, 0.20f, 0.f};
    case Neck: return {0.f, 0.20f, 0.f};
    case Head: return {0.f, 0.07f, 0.f};
    case UpperArmL: return {-0.20f * w, 0.17f, 0.f};
    case UpperArmR: return {0.20f * w, 0.17f, 0.f};
    case LowerArmL: case LowerArmR: return {0.f, -0.28f, 0.f};
    case HandL: case HandR: return {0.f, -0.25f, 0.f};
    case UpperLegL: return {-0.10f * w, -0.05f, 0.f};
    case UpperLegR: return {0.10f * w, -0.05f, 0.f};
    case LowerLegL: case LowerLegR: return {0.f, -0.43f, 0.f};
    case FootL: case FootR: return {0.f, -0.42f, 0.f};
    default: return {0.f, 0.f, 0.f};
  }
}

// The -1 for Hips means no parent joint; the caller then hangs it from the model's root node.
int parentOf(int j) {
  switch (j) {
    case Hips: return -1;
    case Spine: return Hips;
    case Chest: return Spine;
    case Neck: return Chest;
    case Head: return Neck;
    case UpperArmL: case UpperArmR: return Chest;
    case LowerArmL: return UpperArmL;
    case LowerArmR: return UpperArmR;
    case HandL: return LowerArmL;
    case HandR: return LowerArmR;
    case UpperLegL: case UpperLegR: return Hips;
    case LowerLegL: return UpperLegL;
    case LowerLegR: return UpperLegR;
    case FootL: return LowerLegL;
    case FootR: return LowerLegR;
    default: return -1;
  }
}

Vec4 shade(const Vec4& c, float f) { return {c.x * f, c.y * f, c.z * f, c.w}; }

// ---- the body ----

struct Materials {
  int body = 0;  // vertex coloured
  // These stay at -1 unless the style is police, so they may be used only behind a check of that
  // flag.
  int shirt = -1, trousers = -1, cap = -1;
};

// Hangs each box whole on a single joint, so limbs turn as rigid pieces and no corner is blended
// between two joints. The model's joint nodes must already exist, and the root must still be
// unscaled.
void buildBody(MeshBuilder& b, const GenModel& m, const Rig& rig, const Style& s, const Materials& mat) {
  // Not the same width as in jointOffset, which narrows female figures by a further 0.9. Here the
  // female shape comes from separate sizes for hips, shoulders and arms.
  const float w = s.build;
  // Column 3 of the rest matrix is the joint's position in model space, so the offsets added to it
  // below are in metres along the model's axes.
  auto at = [&](int j) { return Vec3(m.rest(rig.node[j])[3]); };
  auto paint = [&](int j, const Vec4& c) { return Paint{mat.body, c, Uv::Point, {0.5f, 0.5f}, j}; };
  // Police clothes take their colour (and marks) from the outfit textures; the point sits on
  // plain cloth, clear of the texture's number and badge.
  auto shirt = [&](int j, Uv uv = Uv::Point) {
    // The white vertex colour leaves the texture's own colour untinted. The style's top colour
    // therefore has no effect on a police shirt.
    return s.police ? Paint{mat.shirt, Vec4(1.f), uv, {0.35f, 0.8f}, j} : paint(j, s.top);
  };
  auto trousers = [&](int j, Uv uv = Uv::Point) {
    return s.police ? Paint{mat.trousers, Vec4(1.f), uv, {0.5f, 0.5f}, j} : paint(j, s.trousers);
  };
  const bool bareArms = s.topStyle == Top::Tank;
  const float shoulders = s.female ? 0.36f : 0.42f;

  // Torso.
  b.box(at(Hips) + Vec3(0.f, -0.02f, 0.f), Vec3((s.female ? 0.36f : 0.34f) * w, 0.18f, 0.2f * w), trousers(Hips));
  b.box(at(Spine) + Vec3(0.f, 0.1f, 0.f), Vec3(0.31f * w, 0.2f, 0.19f * w), shirt(Spine));
  b.taperedBox(at(Chest) + Vec3(0.f, 0.1f, 0.f), Vec3(shoulders * w, 0.22f, 0.22f * w), Vec2(1.05f, 0.92f), 0.f,
               shirt(Chest, Uv::Front));
  // The chest is 0.22 deep, so at build 1 its front lies at 0.110. The shirt panel is centred at
  // 0.112 and the tie at 0.119; being 0.01 thick, their faces end at 0.117 and 0.124. These steps
  // keep the surfaces from lying in one plane and flickering.
  if (s.topStyle == Top::Suit) {
    // White shirt and tie down the front of the jacket.
    b.box(at(Chest) + Vec3(0.f, 0.1f, 0.112f * w), Vec3(0.1f, 0.2f, 0.01f), paint(Chest, Vec4(0.92f, 0.92f, 0.9f, 1.f)));
    b.box(at(Chest) + Vec3(0.f, 0.08f, 0.119f * w), Vec3(0.035f, 0.18f, 0.01f), paint(Chest, s.trim));
  } else if (s.topStyle == Top::Hoodie) {
    b.box(at(Spine) + Vec3(0.f, 0.07f, 0.1f * w), Vec3(0.2f, 0.09f, 0.02f), paint(Spine, shade(s.top, 0.8f)));  // pocket
  } else if (s.topStyle == Top::Jacket) {
    b.box(at(Chest) + Vec3(0.f, 0.08f, 0.112f * w), Vec3(0.12f, 0.22f, 0.01f), paint(Chest, s.trim));
  }
  // At 0.35 by 0.21 the belt is a little larger than the 0.34 by 0.20 hips, so it shows all round
  // instead of sinking into the trousers.
  if (s.police) {
    // Belt with a buckle; the badge comes with the shirt texture.
    b.box(at(Hips) + Vec3(0.f, 0.06f, 0.f), Vec3(0.35f * w, 0.05f, 0.21f * w), paint(Hips, Vec4(0.08f, 0.08f, 0.08f, 1.f)));
    b.box(at(Hips) + Vec3(0.f, 0.06f, 0.107f * w), Vec3(0.05f, 0.035f, 0.01f), paint(Hips, Vec4(0.8f, 0.7f, 0.3f, 1.f)));
  }
  if (s.female) b.box(at(Chest) + Vec3(0.f, 0.08f, 0.1f * w), Vec3(0.26f, 0.08f, 0.06f), shirt(Chest));

  // Neck and head.
  b.box(at(Neck) + Vec3(0.f, 0.03f, 0.f), Vec3(0.1f, 0.08f, 0.1f), paint(Neck, s.skin));
  // Raised by 0.12, half the head's height of 0.24, so that the head stands on its joint. Face,
  // hair and hats are all placed from this centre and tied to the Head joint, so they move with
  // it.
  const Vec3 head = at(Head) + Vec3(0.f, 0.12f, 0.01f);
  b.taperedBox(head, Vec3(0.19f, 0.24f, 0.21f), Vec2(0.92f, 0.9f), -0.005f, paint(Head, s.skin));
  b.box(head + Vec3(0.f, -0.01f, 0.108f), Vec3(0.035f, 0.05f, 0.03f), paint(Head, shade(s.skin, 0.9f)));  // nose
  for (float side : {-1.f, 1.f})
    b.box(head + Vec3(side * 0.045f, 0.035f, 0.104f), Vec3(0.03f, 0.02f, 0.01f), paint(Head, Vec4(0.1f, 0.1f, 0.12f, 1.f)));
  b.box(head + Vec3(0.f, -0.065f, 0.103f), Vec3(0.06f, 0.012f, 0.01f), paint(Head, shade(s.skin, 0.7f)));  // mouth
  for (float side : {-1.f, 1.f}) b.box(head + Vec3(side * 0.1f, 0.f, 0.f), Vec3(0.02f, 0.05f, 0.04f), paint(Head, s.skin));  // ears

  // Hair is built even when a hat follows, so the hats are made wider than short hair: 0.205 for
  // the narrowest, the bandana, against 0.20.
  switch (s.hairStyle) {
    case Hair::Short:
      b.box(head + Vec3(0.f, 0.11f, -0.01f), Vec3(0.2f, 0.05f, 0.22f), paint(Head, s.hair));
      b.box(head + Vec3(0.f, 0.03f, -0.1f), Vec3(0.2f, 0.14f, 0.04f), paint(Head, s.hair));
      break;
    case Hair::Ponytail:
      b.box(head + Vec3(0.f, 0.11f, -0.005f), Vec3(0.21f, 0.06f, 0.23f), paint(Head, s.hair));
      b.box(head + Vec3(0.f, 0.01f, -0.1f), Vec3(0.21f, 0.2f, 0.05f), paint(Head, s.hair));
      for (float side : {-1.f, 1.f}) b.box(head + Vec3(side * 0.1f, 0.03f, -0.02f), Vec3(0.025f, 0.16f, 0.15f), paint(Head, s.hair));
      b.taperedBox(head + Vec3(0.f, -0.08f, -0.15f), Vec3(0.07f, 0.22f, 0.06f), Vec2(0.7f, 0.7f), 0.03f, paint(Head, s.hair));
      break;
    case Hair::Bald:
      break;
  }
  switch (s.hat) {
    case Hat::Cap:
      // The crown of the police cap spreads the texture over its faces, while the peak takes one
      // point of it and so has a plain colour.
      if (s.police) {
        b.box(head + Vec3(0.f, 0.13f, 0.f), Vec3(0.22f, 0.08f, 0.23f), Paint{mat.cap, Vec4(1.f), Uv::Face, {0.5f, 0.2f}, Head});
        b.box(head + Vec3(0.f, 0.095f, 0.15f), Vec3(0.2f, 0.015f, 0.1f), Paint{mat.cap, Vec4(1.f), Uv::Point, {0.5f, 0.2f}, Head});
      } else {
        b.box(head + Vec3(0.f, 0.13f, 0.f), Vec3(0.22f, 0.08f, 0.23f), paint(Head, s.hatColor));
        b.box(head + Vec3(0.f, 0.095f, 0.15f), Vec3(0.2f, 0.015f, 0.1f), paint(Head, s.hatColor));
      }
      break;
    case Hat::Fedora:
      b.box(head + Vec3(0.f, 0.115f, 0.f), Vec3(0.34f, 0.015f, 0.34f), paint(Head, s.hatColor));
      b.taperedBox(head + Vec3(0.f, 0.17f, 0.f), Vec3(0.22f, 0.1f, 0.22f), Vec2(0.85f, 0.8f), 0.f, paint(Head, s.hatColor));
      b.box(head + Vec3(0.f, 0.13f, 0.f), Vec3(0.225f, 0.025f, 0.225f), paint(Head, s.trim));
      break;
    case Hat::Beanie:
      b.taperedBox(head + Vec3(0.f, 0.12f, -0.005f), Vec3(0.215f, 0.1f, 0.235f), Vec2(0.8f, 0.8f), 0.f, paint(Head, s.hatColor));
      break;
    case Hat::Hood:
      // The hood belongs to the garment, so it takes the top's colour and ignores hatColor.
      b.taperedBox(head + Vec3(0.f, 0.04f, -0.03f), Vec3(0.24f, 0.3f, 0.24f), Vec2(0.8f, 0.8f), 0.f, paint(Head, s.top));
      break;
    case Hat::Bandana:
      b.box(head + Vec3(0.f, 0.1f, 0.f), Vec3(0.205f, 0.06f, 0.225f), paint(Head, s.hatColor));
      b.box(head + Vec3(0.f, 0.06f, -0.12f), Vec3(0.05f, 0.06f, 0.03f), paint(Head, s.hatColor));
      break;
    case Hat::None:
      break;
  }

  // Arms.
  for (int side = 0; side < 2; ++side) {
    const int upper = side ? UpperArmR : UpperArmL, lower = side ? LowerArmR : LowerArmL, hand = side ? HandR : HandL;
    // Slims female arms across only; their depth still follows the build alone.
    const float aw = s.female ? 0.85f : 1.f;
    // With a tank top the arm is skin, and a short, slightly wider band of shirt (0.12 against
    // 0.10) wraps the shoulder.
    if (bareArms) {
      b.box(at(upper) + Vec3(0.f, -0.13f, 0.f), Vec3(0.1f * w * aw, 0.28f, 0.11f * w), paint(upper, s.skin));
      b.box(at(upper) + Vec3(0.f, 0.0f, 0.f), Vec3(0.12f * w * aw, 0.06f, 0.13f * w), shirt(upper));
    } else {
      b.box(at(upper) + Vec3(0.f, -0.13f, 0.f), Vec3(0.11f * w * aw, 0.3f, 0.12f * w), shirt(upper));
    }
    b.taperedBox(at(lower) + Vec3(0.f, -0.12f, 0.f), Vec3(0.1f * w * aw, 0.25f, 0.1f * w), Vec2(1.1f, 1.1f), 0.f,
                 bareArms ? paint(lower, s.skin) : shirt(lower));
    b.box(at(hand) + Vec3(0.f, -0.06f, 0.01f), Vec3(0.075f, 0.12f, 0.09f), paint(hand, s.skin));
    b.box(at(hand) + Vec3(0.f, -0.03f, 0.06f), Vec3(0.03f, 0.06f, 0.03f), paint(hand, s.skin));  // thumb
  }
  // Legs.
  for (int side = 0; side < 2; ++side) {
    const int upper = side ? UpperLegR : UpperLegL, lower = side ? LowerLegR : LowerLegL, foot = side ? FootR : FootL;
    b.taperedBox(at(upper) + Vec3(0.f, -0.22f, 0.f), Vec3(0.16f * w, 0.45f, 0.17f * w), Vec2(1.1f, 1.08f), 0.f,
                 trousers(upper, Uv::Face));
    b.taperedBox(at(lower) + Vec3(0.f, -0.2f, 0.f), Vec3(0.12f * w, 0.42f, 0.13f * w), Vec2(1.2f, 1.15f), 0.f,
                 trousers(lower, Uv::Face));
    b.taperedBox(at(foot) + Vec3(0.f, -0.045f, 0.05f), Vec3(0.11f, 0.08f, 0.25f), Vec2(0.95f, 0.85f), -0.02f, paint(foot, s.shoes));
  }
}

// ---- the clips ----

// A pose: Euler angles (degrees) per joint, and where the hips are moved from their rest place.
struct Pose {
  // A joint missing from this map is taken to be at its rest rotation, not at whatever an earlier
  // frame gave it.
  std::map<int, Vec3> angles;
  Vec3 hips{0.f};
  // Replaces all three angles of the joint, so those left out go back to 0. Crouch, for example,
  // starts from the aiming pose with the head turned -8 and then sets only a tilt of -12, which
  // drops the turn.
  Pose& set(int j, float x, float y = 0.f, float z = 0.f) {
    angles[j] = Vec3(x, y, z);
    return *this;
  }
  // Replaces any earlier offset, both height and depth; it does not add to it.
  Pose& lift(float y, float z = 0.f) {
    hips = Vec3(0.f, y, z);
    return *this;
  }
};

Pose relaxed() {
  Pose p;
  // Left and right take opposite z angles because the arms mirror each other: 6 degrees outwards
  // on each side. A negative x angle swings a hanging arm forwards, which here bends the elbows
  // slightly.
  p.set(UpperArmL, 0.f, 0.f, -6.f).set(UpperArmR, 0.f, 0.f, 6.f).set(LowerArmL, -8.f).set(LowerArmR, -8.f);
  return p;
}

// Both hands on a gun held forward at shoulder height.
Pose aim(float kick = 0.f) {
  Pose p;
  // About -84 degrees lifts the hanging arm almost level. The kick is in degrees and raises it
  // further: 7 gives -91 at the shoulder and -7.5 at the elbow.
  p.set(UpperArmR, -84.f - kick, 4.f).set(LowerArmR, -4.f - kick * 0.5f);
  p.set(UpperArmL, -70.f - kick, 38.f).set(LowerArmL, -38.f);
  // The chest turns 8 degrees and the head turns back by the same amount, so the face still looks
  // straight ahead. The kick also leans the chest back, by 4.2 degrees for a kick of 7.
  p.set(HandR, 0.f, 0.f, 0.f).set(Chest, -kick * 0.6f, 8.f).set(Head, 0.f, -8.f);
  p.set(Spine, 2.f);
  return p;
}

// A stride: `phase` 0 is the left foot forward; `amp` scales the swing (1 walk, ~1.8 run).
Pose stride(float phase, float amp, bool run) {
  const float s = std::sin(phase * 2.f * 3.14159265f);
  const float c = std::cos(phase * 2.f * 3.14159265f);
  Pose p;
  // Walking swings the legs 24 degrees each way; running at 1.9 swings them 45.6. At phase 0 the
  // cosine is 1, so the left leg is fully forward, and at 0.5 the right one is. The arms take the
  // opposite sign and swing against the legs.
  const float leg = 24.f * amp, arm = 18.f * amp;
  p.set(UpperLegL, -leg * c).set(UpperLegR, leg * c);
  // The leg swinging forward bends its knee; the one behind pushes off straighter.
  p.set(LowerLegL, 8.f + (run ? 70.f : 30.f) * std::max(0.f, -s)).set(LowerLegR, 8.f + (run ? 70.f : 30.f) * std::max(0.f, s));
  p.set(FootL, -5.f).set(FootR, -5.f);
  p.set(UpperArmL, arm * c, 0.f, -6.f).set(UpperArmR, -arm * c, 0.f, 6.f);
  p.set(LowerArmL, run ? -75.f : -15.f).set(LowerArmR, run ? -75.f : -15.f);
  // Spine and chest twist in opposite directions, so the shoulders counter the swing of the hips.
  p.set(Spine, run ? 10.f : 2.f, 4.f * c).set(Chest, 0.f, -6.f * c * amp);
  // The absolute sine peaks at phases 0.25 and 0.75, so the body rises twice per stride, as the
  // legs pass each other. A walk moves between -0.01 and +0.01, a run between -0.05 and -0.01.
  p.lift((run ? 0.04f : 0.02f) * std::fabs(s) - (run ? 0.05f : 0.01f));
  return p;
}

struct Frame {
  float time;
  Pose pose;
};

// Turns whole-body poses into one rotation channel per joint and then drops what does not move.
// There must be at least one frame, because the first key is the reference for the rest.
GenClip clip(const std::string& name, const std::vector<Frame>& frames, const Rig& rig) {
  GenClip c;
  c.name = name;
  for (int j = 0; j < kJointCount; ++j) {
    GenChannel ch{rig.node[j], true, {}};
    bool moves = false;
    for (const Frame& f : frames) {
      auto it = f.pose.angles.find(j);
      const Quat q = it == f.pose.angles.end() ? Quat(1.f, 0.f, 0.f, 0.f) : engine::math::euler(it->second);
      // The key holds x, y, z, w while the quaternion is constructed with w first, hence the
      // reordering. The dot product is the cosine of half the angle between the two, so turns
      // under about half a degree from the first key count as still.
      if (!ch.keys.empty() && glm::dot(Quat(ch.keys[0].value.w, ch.keys[0].value.x, ch.keys[0].value.y, ch.keys[0].value.z), q) < 0.99999f)
        moves = true;
      ch.keys.push_back({f.time, Vec4(q.x, q.y, q.z, q.w)});
    }
    if (!moves) {
      // A joint held at its rest rotation needs no channel; one held elsewhere needs one key.
      const Vec4 v = ch.keys[0].value;
      // A w of 1 or -1 is no rotation at all; both signs stand for the same orientation.
      if (std::fabs(v.w) > 0.99999f) continue;
      ch.keys.resize(1);
    }
    c.channels.push_back(std::move(ch));
  }
  GenChannel hips{rig.node[Hips], false, {}};
  // Position keys are absolute, so the rest height has to be added to each pose's offset. The 0.98
  // must match the Hips entry in jointOffset, or the figure would jump when a clip starts. The
  // figure's height needs no handling, as the root above scales it.
  for (const Frame& f : frames) hips.keys.push_back({f.time, Vec4(Vec3(0.f, 0.98f, 0.f) + f.pose.hips, 0.f)});
  c.channels.push_back(std::move(hips));
  return c;
}

std::vector<GenClip> clips(const Rig& rig) {
  std::vector<GenClip> out;
  // stand: breathing, 2 s loop
  {
    Pose a = relaxed(), b = relaxed();
    b.set(Chest, -2.f).set(Head, 2.f).set(UpperArmL, 0.f, 0.f, -8.f).set(UpperArmR, 0.f, 0.f, 8.f);
    b.lift(0.005f);
    out.push_back(clip("stand", {{0.f, a}, {1.f, b}, {2.f, a}}, rig));
  }
  // walk: 1 s loop
  {
    std::vector<Frame> f;
    // Nine keys for eight steps: the last has phase 1, the same pose as phase 0, so the loop
    // closes without a jump. The run does the same with keys 0.08 s apart.
    for (int k = 0; k <= 8; ++k) f.push_back({k / 8.f, stride(k / 8.f, 1.f, false)});
    out.push_back(clip("walk", f, rig));
  }
  // run: 0.64 s loop
  {
    std::vector<Frame> f;
    for (int k = 0; k <= 8; ++k) f.push_back({0.64f * k / 8.f, stride(k / 8.f, 1.9f, true)});
    out.push_back(clip("run", f, rig));
  }
  // crouch: low on bent knees, gun ready; a slow sway keeps it alive
  {
    auto crouch = [](float sway) {
      Pose p = aim();
      p.set(UpperArmR, -60.f, 4.f).set(UpperArmL, -50.f, 38.f);
      // The left leg's angles add up to -95 + 110 - 15 = 0, which keeps that sole about level. The
      // right leg's add up to 90, so that foot rests on its toes.
      p.set(UpperLegL, -95.f, -8.f).set(LowerLegL, 110.f).set(FootL, -15.f);
      p.set(UpperLegR, -40.f, 8.f).set(LowerLegR, 115.f).set(FootR, 15.f);
      p.set(Spine, 18.f + sway).set(Head, -12.f);
      p.lift(-0.42f);
      return p;
    };
    out.push_back(clip("crouch", {{0.f, crouch(0.f)}, {1.f, crouch(2.f)}, {2.f, crouch(0.f)}}, rig));
  }
  // prone: lying on the front, head up, arms forward on the ground
  {
    auto prone = [](float breath) {
      Pose p;
      // Turning the hips by 90 tips the whole body face down, since the other joints hang from
      // them. The later drop of 0.8 brings the hips to 0.18 above the ground.
      p.set(Hips, 90.f).set(Spine, -4.f).set(Chest, -8.f - breath).set(Head, -55.f);
      p.set(UpperArmL, -150.f, 0.f, -20.f).set(LowerArmL, -35.f).set(UpperArmR, -150.f, 0.f, 20.f).set(LowerArmR, -35.f);
      p.set(UpperLegL, 0.f, 0.f, -8.f).set(UpperLegR, 0.f, 0.f, 8.f).set(FootL, 60.f).set(FootR, 60.f);
      p.lift(-0.8f, -0.15f);
      return p;
    };
    out.push_back(clip("prone", {{0.f, prone(0.f)}, {1.5f, prone(2.f)}, {3.f, prone(0.f)}}, rig));
  }
  // shoot: aimed, a kick on each shot, 0.3 s loop
  out.push_back(clip("shoot", {{0.f, aim()}, {0.05f, aim(7.f)}, {0.3f, aim()}}, rig));
  // reload: the left hand goes down to the magazine and back up, 1.6 s
  {
    Pose a = aim(), low = aim(), down = aim();
    low.set(UpperArmR, -45.f, 20.f).set(LowerArmR, -40.f).set(Head, 20.f, -5.f);
    // Copied only after low is finished, so the right arm and head match in both poses and just
    // the left arm moves between them.
    down = low;
    down.set(UpperArmL, -10.f, 10.f, -10.f).set(LowerArmL, -70.f);
    out.push_back(clip("reload", {{0.f, a}, {0.3f, low}, {0.6f, down}, {0.95f, down}, {1.25f, low}, {1.6f, a}}, rig));
  }
  // hit: thrown back for a moment, 0.45 s
  {
    Pose a = relaxed(), hit = relaxed();
    hit.set(Spine, -12.f, 0.f, 4.f).set(Chest, -14.f, 10.f).set(Head, -22.f, 0.f, -8.f);
    hit.set(UpperArmL, -30.f, 0.f, -30.f).set(UpperArmR, -25.f, 0.f, 35.f).set(LowerArmL, -40.f).set(LowerArmR, -40.f);
    hit.set(UpperLegL, 8.f).set(LowerLegL, 10.f);
    hit.lift(-0.02f, -0.05f);
    out.push_back(clip("hit", {{0.f, a}, {0.08f, hit}, {0.45f, a}}, rig));
  }
  // death: knees give, the body falls back and lies still, 1.3 s (held at the end)
  {
    Pose a = relaxed(), knees = relaxed(), falling = relaxed(), down = relaxed();
    knees.set(UpperLegL, -40.f).set(LowerLegL, 70.f).set(UpperLegR, -30.f).set(LowerLegR, 60.f).set(Spine, 15.f).set(Head, 20.f);
    knees.set(UpperArmL, -20.f, 0.f, -25.f).set(UpperArmR, -10.f, 0.f, 30.f);
    knees.lift(-0.25f, 0.05f);
    falling.set(Hips, -50.f).set(UpperLegL, -45.f).set(LowerLegL, 50.f).set(UpperLegR, -35.f).set(LowerLegR, 40.f);
    falling.set(UpperArmL, -60.f, 0.f, -60.f).set(UpperArmR, -50.f, 0.f, 70.f).set(Head, -20.f);
    falling.lift(-0.6f, -0.4f);
    // The opposite sign to prone lays the body on its back. This pose starts from the relaxed one,
    // so a bend not repeated here, such as the spine's 15 from the buckling knees, straightens out
    // again.
    down.set(Hips, -90.f).set(UpperLegL, -8.f, 0.f, -6.f).set(UpperLegR, -14.f, 0.f, 10.f).set(LowerLegR, 20.f);
    down.set(UpperArmL, -20.f, 0.f, -75.f).set(UpperArmR, -10.f, 0.f, 80.f).set(LowerArmL, -20.f).set(Head, 10.f, 25.f);
    down.set(FootL, 30.f).set(FootR, 30.f);
    down.lift(-0.8f, -0.75f);
    // The last two keys hold the same pose, so the body is already still for the final 0.2 s.
    out.push_back(clip("death", {{0.f, a}, {0.35f, knees}, {0.8f, falling}, {1.1f, down}, {1.3f, down}}, rig));
  }
  return out;
}

GenModel character(const Style& s) {
  GenModel m;
  Materials mat;
  mat.body = m.addMaterial({"Body", Vec4(1.f), ""});
  if (s.police) {
    // Squad's outfit by default; the level set-up swaps the mode's textures into these slots.
    mat.shirt = m.addMaterial({"Shirt", Vec4(1.f), "../../textures/gameplay/outfit_9.png"});
    mat.trousers = m.addMaterial({"Trousers", Vec4(1.f), "../../textures/gameplay/outfit_10.png"});
    mat.cap = m.addMaterial({"Cap", Vec4(1.f), "../../textures/gameplay/outfit_11.png"});
  }
  const int root = m.addNode({"Character", -1});
  Rig rig{};
  for (int j = 0; j < kJointCount; ++j) {
    const int parent = parentOf(j);
    // Works only because the parent has a smaller joint number and its node is already stored.
    GenNode n{kJointNames[static_cast<size_t>(j)], parent < 0 ? root : rig.node[parent]};
    n.translation = jointOffset(j, s);
    rig.node[j] = m.addNode(n);
  }
  // The socket: a gun's +z along the hanging hand (down), its grip pointing back; raised to
  // aim, the barrel points forward and the grip down.
  GenNode socket{"WeaponSocket", rig.node[HandR]};
  socket.translation = Vec3(0.f, -0.07f, 0.03f);
  socket.rotation = engine::math::euler(90.f, 0.f, 0.f);
  rig.socket = m.addNode(socket);
  // Added in joint order, so the joint number given to each box is also its index in this list.
  for (int j = 0; j < kJointCount; ++j) m.joints.push_back(rig.node[j]);

  MeshBuilder b;
  buildBody(b, m, rig, s, mat);
  // The figure is built at height 1; a skinned mesh's bind pose is in model space, so the
  // root's scale is applied to its corners as well as to the joints.
  std::vector<GenPrimitive> prims = b.primitives();
  for (GenPrimitive& p : prims)
    for (GenVertex& v : p.vertices) v.position *= s.height;
  m.meshes.push_back(std::move(prims));
  // Must come after the body is built: with the scale already set, the joint positions read there
  // would include it and the loop above would apply it a second time.
  m.nodes[static_cast<size_t>(root)].scale = Vec3(s.height);
  GenNode body{"Body", root};
  body.mesh = 0;
  body.skinned = true;
  m.addNode(body);
  m.clips = clips(rig);
  return m;
}

// First-person arms: the right hand round a gun's grip at the origin (gun along +z), its forearm
// reaching back to the camera; the left arm a node of its own ("LeftHand"), for the weapon to
// move to its gun's SupportHand. Sleeves take the police shirt (slot "Shirt").
GenModel firstPersonArms() {
  GenModel m;
  const int body = m.addMaterial({"Body", Vec4(1.f), ""});
  const int shirt = m.addMaterial({"Shirt", Vec4(1.f), "../../textures/gameplay/outfit_9.png"});
  const Vec4 skin{0.86f, 0.67f, 0.52f, 1.f};
  const Paint hand{body, skin, Uv::Point, {0.5f, 0.5f}, 0};
  const Paint sleeve{shirt, Vec4(1.f), Uv::Point, {0.35f, 0.8f}, 0};
  // The side mirrors the thumb: -1 puts it at -x for the right hand and +1 at +x for the left, so
  // both point inwards.
  auto arm = [&](MeshBuilder& b, float side) {
    b.box(Vec3(0.f, -0.035f, -0.005f), Vec3(0.085f, 0.1f, 0.1f), hand);                     // round the grip
    b.box(Vec3(side * 0.03f, -0.005f, 0.035f), Vec3(0.03f, 0.03f, 0.06f), hand);              // thumb
    // The tilt of -18 degrees lowers the rear end of the sleeve. The cuff uses the same tilt and
    // sits 0.04 lower and 0.14 further back to stay in line with it.
    b.box(Vec3(0.f, -0.1f, -0.2f), Vec3(0.09f, 0.09f, 0.3f), sleeve, engine::math::euler(-18.f, 0.f, 0.f));  // forearm
    b.box(Vec3(0.f, -0.14f, -0.34f), Vec3(0.1f, 0.1f, 0.06f), sleeve, engine::math::euler(-18.f, 0.f, 0.f));  // cuff
  };
  const int root = m.addNode({"Arms", -1});
  MeshBuilder right;
  arm(right, -1.f);
  // The nodes refer to meshes by position, so the right arm must be added first, as mesh 0, and
  // the left second, as mesh 1.
  m.meshes.push_back(right.primitives());
  GenNode r{"RightHand", root};
  r.mesh = 0;
  m.addNode(r);
  MeshBuilder left;
  arm(left, 1.f);
  m.meshes.push_back(left.primitives());
  GenNode l{"LeftHand", root};
  l.mesh = 1;
  l.translation = Vec3(0.f, 0.02f, 0.3f);  // under a rifle's handguard until the weapon moves it
  l.rotation = engine::math::euler(0.f, 0.f, -70.f);
  m.addNode(l);
  // Left at the origin without rotation, which is where the right hand closes round the grip.
  GenNode socket{"WeaponSocket", root};
  m.addNode(socket);
  return m;
}

}  // namespace

const std::vector<const char*>& characterJoints() { return kJointNames; }
const std::vector<const char*>& characterClips() { return kClipNames; }

// Each style sets only what differs from the defaults in Style, so changing a default alters the
// figures that do not override it.
std::vector<NamedModel> characterModels() {
  std::vector<Style> styles;
  {
    Style s;
    s.file = "characters/police.glb";
    s.police = true;
    s.hat = Hat::Cap;
    s.shoes = Vec4(0.05f, 0.05f, 0.05f, 1.f);
    styles.push_back(s);
  }
  {
    Style s;
    s.file = "characters/gangster_hoodie.glb";
    s.topStyle = Top::Hoodie;
    s.top = Vec4(0.72f, 0.12f, 0.1f, 1.f);
    s.trousers = Vec4(0.16f, 0.2f, 0.32f, 1.f);
    s.shoes = Vec4(0.9f, 0.9f, 0.88f, 1.f);
    s.hat = Hat::Hood;
    s.skin = Vec4(0.62f, 0.43f, 0.3f, 1.f);
    styles.push_back(s);
  }
  {
    Style s;
    s.file = "characters/gangster_suit.glb";
    s.topStyle = Top::Suit;
    s.top = Vec4(0.12f, 0.12f, 0.14f, 1.f);
    s.trim = Vec4(0.7f, 0.08f, 0.1f, 1.f);
    s.trousers = Vec4(0.11f, 0.11f, 0.13f, 1.f);
    s.hat = Hat::Fedora;
    s.hatColor = Vec4(0.2f, 0.18f, 0.16f, 1.f);
    s.build = 1.05f;
    styles.push_back(s);
  }
  {
    Style s;
    s.file = "characters/gangster_tank.glb";
    s.topStyle = Top::Tank;
    s.top = Vec4(0.9f, 0.9f, 0.86f, 1.f);
    s.trousers = Vec4(0.33f, 0.36f, 0.22f, 1.f);
    s.shoes = Vec4(0.25f, 0.17f, 0.1f, 1.f);
    s.hat = Hat::Bandana;
    s.hatColor = Vec4(0.1f, 0.2f, 0.6f, 1.f);
    s.hairStyle = Hair::Bald;
    s.skin = Vec4(0.78f, 0.58f, 0.45f, 1.f);
    // Width and height multiply: the chest here is 0.42 * 1.15 * 1.04, about 0.50 across, against
    // 0.42 for a default figure.
    s.build = 1.15f;
    s.height = 1.04f;
    styles.push_back(s);
  }
  {
    Style s;
    s.file = "characters/companion.glb";
    s.female = true;
    s.topStyle = Top::Jacket;
    s.top = Vec4(0.55f, 0.3f, 0.5f, 1.f);
    s.trim = Vec4(0.95f, 0.85f, 0.6f, 1.f);
    s.trousers = Vec4(0.2f, 0.26f, 0.45f, 1.f);
    s.shoes = Vec4(0.35f, 0.2f, 0.12f, 1.f);
    s.hair = Vec4(0.35f, 0.2f, 0.08f, 1.f);
    s.hairStyle = Hair::Ponytail;
    s.skin = Vec4(0.92f, 0.74f, 0.6f, 1.f);
    s.height = 0.95f;
    s.build = 0.92f;
    styles.push_back(s);
  }
  std::vector<NamedModel> out;
  for (const Style& s : styles) out.push_back({s.file, character(s)});
  // The arms have no joints or clips of their own, so they bypass the styles and are added last.
  out.push_back({"characters/fp_arms.glb", firstPersonArms()});
  return out;
}

}  // namespace modelgen
