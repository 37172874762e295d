/*
 * Turns a few dimensions and a paint colour into low-poly cars, vans and two-wheelers, and chooses
 * which to build for a catalogue entry. car() derives nearly all its positions from a Car, so a
 * variant is mostly a matter of changed fields; van() adds a cargo box to its result, and
 * twoWheeler() builds its own body. They share one layout: a root node holding the body as mesh 0,
 * child nodes for the wheels that use a single second mesh, and a Seat node. The body mesh must
 * therefore be pushed before addWheels() is called.
 */
#include "tools/modelgen/Vehicles.h"

#include "tools/modelgen/MeshBuilder.h"

namespace modelgen {

namespace {

const Vec4 kTyre{0.07f, 0.07f, 0.08f, 1.f};
const Vec4 kHub{0.55f, 0.56f, 0.58f, 1.f};
const Vec4 kGlass{0.16f, 0.22f, 0.28f, 1.f};
const Vec4 kTrim{0.1f, 0.1f, 0.11f, 1.f};
const Vec4 kChrome{0.7f, 0.72f, 0.75f, 1.f};
const Vec4 kHeadlight{0.95f, 0.95f, 0.85f, 1.f};
const Vec4 kTaillight{0.75f, 0.06f, 0.05f, 1.f};

// Heights stack up from the ground: clearance, then bodyHeight, then cabinHeight, so the defaults
// put the body's top at 0.28 + 0.55 = 0.83 and the cabin's at 1.33. A negative cabinShift moves
// the cabin towards the tail. With livery set, the body panels ignore paint.
struct Car {
  float length = 4.4f, width = 1.85f;
  float clearance = 0.28f, bodyHeight = 0.55f;
  float cabinHeight = 0.5f, cabinLength = 2.2f, cabinShift = -0.25f;
  float wheelRadius = 0.34f;
  Vec4 paint{0.5f, 0.5f, 0.5f, 1.f};
  bool livery = false;  // the body takes the Livery material (police)
  bool lightBar = false, taxiSign = false, spoiler = false, armour = false;
};

// One wheel centred on its node, turning about x.
std::vector<GenPrimitive> wheel(float radius, float width) {
  MeshBuilder b;
  b.prism(Vec3(-width * 0.5f, 0.f, 0.f), Vec3(width * 0.5f, 0.f, 0.f), radius, radius, 12, colour(kTyre));
  // Hub and cap are slightly wider than the tyre (1.04 and 1.08 times), so they stand out from its
  // flat ends instead of lying in the same plane.
  b.prism(Vec3(-width * 0.52f, 0.f, 0.f), Vec3(width * 0.52f, 0.f, 0.f), radius * 0.6f, radius * 0.6f, 8, colour(kHub));
  b.box(Vec3(0.f), Vec3(width * 1.08f, radius * 0.25f, radius * 0.25f), colour(kTrim));  // hub cap
  return b.primitives();
}

// Adds one wheel mesh and points all the given nodes at it, so a change to the mesh shows on every
// wheel. Its index is taken from the list's size after the push; with the body already in place it
// is 1. Places are relative to the root.
void addWheels(GenModel& m, int root, const std::vector<std::pair<const char*, Vec3>>& places, float radius, float width) {
  m.meshes.push_back(wheel(radius, width));
  const int mesh = static_cast<int>(m.meshes.size()) - 1;
  for (const auto& [name, at] : places) {
    GenNode n{name, root};
    n.translation = at;
    n.mesh = mesh;
    m.addNode(n);
  }
}

GenModel car(const Car& c) {
  GenModel m;
  m.addMaterial({"Body", Vec4(1.f), ""});
  int livery = -1;
  // The texture path is relative to the model's own folder: from models/vehicles/ two steps up
  // lead to the content folder. Without a livery the index stays -1 and is not used.
  if (c.livery) livery = m.addMaterial({"Livery", Vec4(1.f), "../../textures/gameplay/livery_0.png"});
  const int root = m.addNode({"Vehicle", -1});
  m.nodes[static_cast<size_t>(root)].mesh = 0;

  MeshBuilder b;
  // The livery's sides show the whole texture; elsewhere the paint is read from its plain top.
  const Paint body = c.livery ? Paint{livery, Vec4(1.f), Uv::Sides, {0.5f, 0.12f}, 0} : colour(c.paint);
  // For roof, mirrors and spoiler: one texture point for the whole part, since Uv::Sides would
  // squeeze the full livery onto their small side faces. Without a livery it equals body.
  const Paint plain = c.livery ? Paint{livery, Vec4(1.f), Uv::Point, {0.5f, 0.12f}, 0} : colour(c.paint);
  const float y0 = c.clearance, y1 = c.clearance + c.bodyHeight;
  // Lower body, its nose and tail sloping in.
  b.taperedBox(Vec3(0.f, (y0 + y1) * 0.5f, 0.f), Vec3(c.width, c.bodyHeight, c.length), Vec2(0.98f, 0.96f), 0.f, body);
  // Cabin: glass all round, then pillars and a roof in the paint.
  const float cy = y1 + c.cabinHeight * 0.5f;
  b.taperedBox(Vec3(0.f, cy, c.cabinShift), Vec3(c.width * 0.84f, c.cabinHeight, c.cabinLength), Vec2(0.86f, 0.62f), -0.05f,
               colour(kGlass));
  // Follows the tapered top of the glass: the same 0.62 of the cabin's length and the same -0.05
  // shift. Change these together with the cabin above, or the roof no longer sits over it.
  b.box(Vec3(0.f, y1 + c.cabinHeight + 0.02f, c.cabinShift - 0.05f), Vec3(c.width * 0.74f, 0.05f, c.cabinLength * 0.62f), plain);
  for (float side : {-1.f, 1.f}) {
    // Door line and handles.
    b.box(Vec3(side * c.width * 0.49f, y1 - 0.18f, 0.1f), Vec3(0.02f, 0.03f, 0.12f), colour(kChrome));
    b.box(Vec3(side * c.width * 0.49f, y1 - 0.18f, -0.9f), Vec3(0.02f, 0.03f, 0.12f), colour(kChrome));
    b.box(Vec3(side * c.width * 0.5f, (y0 + y1) * 0.5f - 0.05f, 0.f), Vec3(0.02f, 0.06f, c.length * 0.62f), colour(kTrim));
    // Mirrors.
    b.box(Vec3(side * c.width * 0.52f, y1 + 0.08f, c.cabinShift + c.cabinLength * 0.42f), Vec3(0.14f, 0.08f, 0.06f), plain);
    // Lights.
    b.box(Vec3(side * c.width * 0.33f, y1 - 0.12f, c.length * 0.485f), Vec3(0.34f, 0.12f, 0.05f), colour(kHeadlight));
    b.box(Vec3(side * c.width * 0.35f, y1 - 0.1f, -c.length * 0.485f), Vec3(0.3f, 0.12f, 0.05f), colour(kTaillight));
  }
  // Bumpers and grille.
  b.box(Vec3(0.f, y0 + 0.08f, c.length * 0.5f), Vec3(c.width * 0.96f, 0.16f, 0.12f), colour(kTrim));
  b.box(Vec3(0.f, y0 + 0.08f, -c.length * 0.5f), Vec3(c.width * 0.96f, 0.16f, 0.12f), colour(kTrim));
  b.box(Vec3(0.f, y1 - 0.14f, c.length * 0.49f), Vec3(c.width * 0.32f, 0.14f, 0.04f), colour(kTrim));
  // Number plates.
  b.box(Vec3(0.f, y0 + 0.2f, c.length * 0.5f + 0.065f), Vec3(0.5f, 0.11f, 0.01f), colour(Vec4(0.92f, 0.92f, 0.88f, 1.f)));
  b.box(Vec3(0.f, y0 + 0.2f, -c.length * 0.5f - 0.065f), Vec3(0.5f, 0.11f, 0.01f), colour(Vec4(0.92f, 0.92f, 0.88f, 1.f)));
  // Wheel arches, dark so the tyres read against the body.
  for (float side : {-1.f, 1.f})
    for (float end : {-1.f, 1.f})
      b.box(Vec3(side * c.width * 0.495f, c.wheelRadius + 0.02f, end * c.length * 0.31f),
            Vec3(0.03f, c.wheelRadius * 1.2f, c.wheelRadius * 2.3f), colour(kTrim));
  if (c.lightBar) {
    const float top = y1 + c.cabinHeight + 0.05f;
    b.box(Vec3(0.f, top + 0.03f, c.cabinShift), Vec3(1.1f, 0.06f, 0.26f), colour(kTrim));
    b.box(Vec3(-0.3f, top + 0.09f, c.cabinShift), Vec3(0.46f, 0.08f, 0.22f), colour(Vec4(0.1f, 0.25f, 0.95f, 1.f)));
    b.box(Vec3(0.3f, top + 0.09f, c.cabinShift), Vec3(0.46f, 0.08f, 0.22f), colour(Vec4(0.95f, 0.1f, 0.1f, 1.f)));
    // Push bar.
    b.box(Vec3(0.f, y0 + 0.3f, c.length * 0.5f + 0.1f), Vec3(0.9f, 0.35f, 0.06f), colour(kTrim));
  }
  // The band further down is eight dark pieces 0.15 long, set 0.3 apart from z = -1.2 to 0.9, so
  // the gaps are as long as the pieces. These are fixed distances that do not follow the car's
  // length.
  if (c.taxiSign) {
    const float top = y1 + c.cabinHeight + 0.05f;
    b.taperedBox(Vec3(0.f, top + 0.08f, c.cabinShift), Vec3(0.6f, 0.16f, 0.2f), Vec2(0.8f, 0.8f), 0.f, colour(Vec4(0.98f, 0.98f, 0.9f, 1.f)));
    // The chequered band along the doors.
    for (int i = 0; i < 8; ++i)
      for (float side : {-1.f, 1.f})
        b.box(Vec3(side * c.width * 0.497f, y1 - 0.05f, -1.2f + i * 0.3f), Vec3(0.02f, 0.08f, 0.15f), colour(kTrim));
  }
  if (c.spoiler) {
    b.box(Vec3(0.f, y1 + 0.22f, -c.length * 0.46f), Vec3(c.width * 0.9f, 0.04f, 0.3f), plain);
    // The struts run from the body's top, y1, to y1 + 0.2, exactly the wing's underside. Their x
    // of 0.6 is fixed, so a much narrower car would leave them outside the wing.
    for (float side : {-0.6f, 0.6f}) b.box(Vec3(side, y1 + 0.1f, -c.length * 0.46f), Vec3(0.05f, 0.2f, 0.1f), colour(kTrim));
  }
  if (c.armour) {
    for (float side : {-1.f, 1.f})
      b.box(Vec3(side * c.width * 0.51f, (y0 + y1) * 0.5f + 0.2f, -0.3f), Vec3(0.04f, c.bodyHeight * 0.6f, c.length * 0.5f),
            colour(c.paint * 0.75f + Vec4(0.f, 0.f, 0.f, 0.25f)));
    b.box(Vec3(0.f, y1 + c.cabinHeight * 0.55f, c.cabinShift + c.cabinLength * 0.5f), Vec3(c.width * 0.8f, 0.08f, 0.06f), colour(kTrim));
  }
  m.meshes.push_back(b.primitives());
  // The inset of 0.12 is half the wheel width of 0.24 passed below, which brings the tyre's outer
  // face level with the body's side: 0.925 - 0.12 + 0.12. The 0.31 must match the wheel arches
  // above.
  const float wx = c.width * 0.5f - 0.12f, wz = c.length * 0.31f;
  addWheels(m, root,
            {{"WheelFL", {-wx, c.wheelRadius, wz}}, {"WheelFR", {wx, c.wheelRadius, wz}},
             {"WheelRL", {-wx, c.wheelRadius, -wz}}, {"WheelRR", {wx, c.wheelRadius, -wz}}},
            c.wheelRadius, 0.24f);
  GenNode seat{"Seat", root};
  seat.translation = Vec3(-0.4f, y1 - 0.1f, c.cabinShift + 0.2f);
  m.addNode(seat);
  return m;
}

Car policeStyle() {
  Car c;
  c.livery = true;
  c.lightBar = true;
  return c;
}

// The short cabin is pushed forward to serve as the cab: centred at 1.55 and 1.0 long, it spans z
// 1.05 to 2.05, with the nose at 2.5.
GenModel van(const Vec4& paint) {
  Car c;
  c.length = 5.0f;
  c.width = 2.0f;
  c.bodyHeight = 1.2f;
  c.cabinHeight = 0.6f;
  c.cabinLength = 1.0f;
  c.cabinShift = 1.55f;
  c.clearance = 0.35f;
  c.wheelRadius = 0.4f;
  c.paint = paint;
  c.armour = true;
  GenModel m = car(c);
  // The cargo box behind the cab, up to the cab's roof.
  MeshBuilder b;
  // These numbers repeat the fields set above: 0.35 + 1.2 is the body's top, and 0.3 is half the
  // cabin height, so the box fills y 1.55 to 2.15. They must be changed along with those fields.
  b.box(Vec3(0.f, 0.35f + 1.2f + 0.3f, -0.55f), Vec3(1.96f, 0.6f, 3.8f), colour(paint));
  for (float side : {-1.f, 1.f}) b.box(Vec3(side * 0.99f, 1.85f, -0.4f), Vec3(0.02f, 0.08f, 1.4f), colour(kGlass));  // slits
  b.box(Vec3(0.f, 1.2f, -2.52f), Vec3(0.02f, 1.4f, 0.02f), colour(kTrim));  // rear door seam
  // The additions are merged into the body's primitives, keeping one per material. A material the
  // body lacks would be dropped, but both use only material 0 here.
  std::vector<GenPrimitive> extra = b.primitives();
  for (GenPrimitive& p : extra)
    for (GenPrimitive& q : m.meshes[0])
      if (q.material == p.material) {
        // Taken before the insert, because the added indices count from 0 in their own list. If
        // the body had 100 vertices, added index 0 becomes 100.
        const auto base = static_cast<uint32_t>(q.vertices.size());
        q.vertices.insert(q.vertices.end(), p.vertices.begin(), p.vertices.end());
        for (uint32_t i : p.indices) q.indices.push_back(base + i);
      }
  return m;
}

GenModel twoWheeler(const Vec4& paint, bool motorbike) {
  GenModel m;
  m.addMaterial({"Body", Vec4(1.f), ""});
  const int root = m.addNode({"Vehicle", -1});
  m.nodes[static_cast<size_t>(root)].mesh = 0;
  MeshBuilder b;
  const float r = motorbike ? 0.32f : 0.22f;
  // Wheel centres along z. The fork, mudguards and wheel nodes all use these and r, so they move
  // together; the tank, seats and other body parts have fixed positions and do not.
  const float front = motorbike ? 0.72f : 0.55f, back = motorbike ? -0.7f : -0.5f;
  if (motorbike) {
    b.taperedBox(Vec3(0.f, 0.78f, 0.2f), Vec3(0.3f, 0.22f, 0.5f), Vec2(0.8f, 0.8f), 0.f, colour(paint));       // tank
    b.box(Vec3(0.f, 0.8f, -0.3f), Vec3(0.26f, 0.1f, 0.55f), colour(kTrim));                                    // seat
    b.box(Vec3(0.f, 0.5f, -0.05f), Vec3(0.26f, 0.3f, 0.5f), colour(Vec4(0.3f, 0.3f, 0.32f, 1.f)));             // engine
    b.taperedBox(Vec3(0.f, 0.7f, -0.65f), Vec3(0.24f, 0.1f, 0.35f), Vec2(0.8f, 1.f), 0.f, colour(paint));       // tail
    b.prism(Vec3(0.17f, 0.35f, 0.f), Vec3(0.17f, 0.45f, -0.75f), 0.05f, 0.06f, 8, colour(kChrome));           // exhaust
    b.box(Vec3(0.f, 1.02f, front - 0.1f), Vec3(0.22f, 0.12f, 0.12f), colour(kHeadlight));                     // headlight
    b.taperedBox(Vec3(0.f, 1.1f, front - 0.16f), Vec3(0.3f, 0.2f, 0.1f), Vec2(0.7f, 0.7f), -0.04f, colour(paint));  // fairing
  } else {
    b.box(Vec3(0.f, 0.3f, -0.05f), Vec3(0.3f, 0.08f, 0.8f), colour(kTrim));                                   // deck
    b.taperedBox(Vec3(0.f, 0.55f, -0.3f), Vec3(0.34f, 0.45f, 0.5f), Vec2(0.9f, 0.9f), 0.f, colour(paint));      // body
    b.box(Vec3(0.f, 0.82f, -0.3f), Vec3(0.3f, 0.08f, 0.45f), colour(kTrim));                                   // seat
    b.taperedBox(Vec3(0.f, 0.6f, 0.42f), Vec3(0.36f, 0.6f, 0.12f), Vec2(0.7f, 1.f), -0.06f, colour(paint));     // leg shield
    b.box(Vec3(0.f, 0.86f, 0.42f), Vec3(0.14f, 0.1f, 0.08f), colour(kHeadlight));
  }
  // Fork and handlebar.
  b.prism(Vec3(0.f, r, front), Vec3(0.f, motorbike ? 1.05f : 1.0f, front - 0.18f), 0.03f, 0.03f, 6, colour(kChrome));
  b.box(Vec3(0.f, motorbike ? 1.08f : 1.02f, front - 0.2f), Vec3(motorbike ? 0.7f : 0.56f, 0.03f, 0.03f), colour(kTrim));
  for (float side : {-1.f, 1.f})
    b.box(Vec3(side * (motorbike ? 0.33f : 0.26f), motorbike ? 1.08f : 1.02f, front - 0.2f), Vec3(0.1f, 0.045f, 0.045f), colour(kTyre));
  // Mudguards.
  b.box(Vec3(0.f, r * 2.f + 0.04f, front), Vec3(0.14f, 0.03f, r * 1.4f), colour(paint));
  b.box(Vec3(0.f, r * 2.f + 0.04f, back), Vec3(0.14f, 0.03f, r * 1.4f), colour(paint));
  b.box(Vec3(0.f, motorbike ? 0.76f : 0.7f, back - 0.15f), Vec3(0.12f, 0.06f, 0.04f), colour(kTaillight));
  m.meshes.push_back(b.primitives());
  addWheels(m, root, {{"WheelF", {0.f, r, front}}, {"WheelR", {0.f, r, back}}}, r, motorbike ? 0.14f : 0.12f);
  GenNode seat{"Seat", root};
  // The height is the top of the seat cushion: 0.8 + 0.05 for the motorbike, 0.82 + 0.04 for the
  // scooter.
  seat.translation = Vec3(0.f, motorbike ? 0.85f : 0.86f, motorbike ? -0.3f : -0.3f);
  m.addNode(seat);
  return m;
}

}  // namespace

NamedModel policeCar() { return {"vehicles/police_car.glb", car(policeStyle())}; }

// The file number is the entry's place in the catalogue, so reordering entries renames their
// models. Shape is tested before name: a van with "Police" in its name is still a plain van, and
// an unknown shape becomes a car. A police car ignores the entry's colour.
std::vector<NamedModel> vehicleModels(const std::vector<VehicleEntry>& catalogue) {
  std::vector<NamedModel> out;
  for (size_t i = 0; i < catalogue.size(); ++i) {
    const VehicleEntry& e = catalogue[i];
    GenModel m;
    if (e.shape == "scooter") {
      m = twoWheeler(e.color, false);
    } else if (e.shape == "bike") {
      m = twoWheeler(e.color, true);
    } else if (e.shape == "van") {
      m = van(e.color);
    } else if (e.name.find("Police") != std::string::npos) {
      m = car(policeStyle());
    } else {
      Car c;
      c.paint = e.color;
      if (e.name.find("Taxi") != std::string::npos) c.taxiSign = true;
      // Separate from the taxi test, so a name with both words gets both sets of changes. The
      // lower sizes bring the cabin's top from 1.33 down to 1.0.
      if (e.name.find("Racer") != std::string::npos) {
        c.spoiler = true;
        c.bodyHeight = 0.42f;
        c.cabinHeight = 0.38f;
        c.clearance = 0.2f;
        c.cabinLength = 1.8f;
        c.wheelRadius = 0.32f;
      }
      m = car(c);
    }
    out.push_back({"vehicles/vehicle_" + std::to_string(i) + ".glb", std::move(m)});
  }
  return out;
}

// streetProps() picks a number from 0 to 2 and builds the file name from it, so the count and the
// props/ folder must stay in step with it.
std::vector<NamedModel> parkedCars() {
  const Vec4 colours[] = {{0.55f, 0.1f, 0.1f, 1.f}, {0.2f, 0.3f, 0.45f, 1.f}, {0.75f, 0.75f, 0.72f, 1.f}};
  std::vector<NamedModel> out;
  for (int i = 0; i < 3; ++i) {
    Car c;
    c.paint = colours[i];
    // The cabin now ends at -0.45 - 1.05 = -1.5 with the tail at -1.95, leaving 0.45 behind it
    // instead of the default 0.85.
    if (i == 1) {  // a hatchback: shorter, the cabin running to the tail
      c.length = 3.9f;
      c.cabinLength = 2.1f;
      c.cabinShift = -0.45f;
    }
    out.push_back({"props/parked_car_" + std::to_string(i) + ".glb", car(c)});
  }
  return out;
}

}  // namespace modelgen
