#pragma once
// The four cities of the gameplay scene, one per mode's environment, each with its own street
// plan and look: an industrial estate of fenced yards, sheds, tanks and pipe racks (Squad), a
// downtown of towers on a grand avenue with the bank (Robbery), a suburb of houses, gardens and
// hedges (Investigation) and a harbour of warehouses, container stacks and cranes on a quay
// (Mafia). Deterministic: the same bytes on every machine (own random numbers, no library
// distributions, every number rounded to centimetres before it is written).
//
// A city is a street grid: column streets along z at `colX`, row streets along x at `rowZ`, every
// crossing a node named by its column letter and row number ("C4"). Blocks between the streets
// hold the buildings; streets and pavements hold the cover (parked cars, barriers, crates,
// hedges, walls) and the lamps. Every solid piece is a static box collider on layer 0, which the
// navigation mesh is built from and NPC sight rays stop at; the rest is paint.
//
//   citygen::City city = citygen::makeCity(2);   // the downtown of mode 2
//   engine::Vec3 p = city.node("C4");            // world position of a crossing
//   bool ok = city.isFree({x, z}, 0.8f);         // standing room there
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/math/Math.h"

namespace citygen {

/// What a piece is for: missions pick cover for enemy posts, the renderer only sees paint.
enum class PieceKind { Ground, Paint, Building, Cover, Lamp, Prop };

struct Piece {
  std::string name;            ///< unique within its group
  std::string group;           ///< "Ground", "Streets", "Buildings", "Cover", "Lamps", "Props", "Landmarks"
  PieceKind kind = PieceKind::Prop;
  engine::Vec3 center{0.f};    ///< world, metres (the box's middle)
  engine::Vec3 size{1.f};      ///< metres, full size before the yaw
  float yaw = 0.f;             ///< degrees about y
  float roll = 0.f;            ///< degrees about z (gable roofs)
  std::string mesh = "box";    ///< primitive name
  std::string material;        ///< a key of City::materials
  bool solid = true;           ///< carries a box collider
};

/// The sky and light of a city.
struct Look {
  engine::Vec3 ambient{0.35f, 0.36f, 0.4f};
  engine::Vec3 background{0.45f, 0.62f, 0.82f};
  engine::Vec3 fogColor{0.72f, 0.8f, 0.88f};
  float fogStart = 70.f, fogEnd = 420.f;  ///< metres
  engine::Vec3 sunEuler{50.f, -30.f, 0.f};  ///< degrees
  engine::Vec3 sunColor{1.f, 0.96f, 0.88f};
  float sunIntensity = 1.f;
};

struct City {
  int env = 1;                 ///< 1..4, the mode whose environment it is
  std::string style;           ///< "industrial", "downtown", "suburb", "harbour"
  engine::Vec3 origin{0.f};    ///< world position of the city's local (0, 0, 0): its south-west corner
  float width = 0, depth = 0;  ///< metres along x and z
  std::vector<float> colX, colW;  ///< column streets: world x of the centre line, width (metres)
  std::vector<float> rowZ, rowW;  ///< row streets: world z of the centre line, width (metres)
  std::vector<Piece> pieces;
  std::map<std::string, engine::Vec4> materials;  ///< key -> RGBA colour
  std::map<std::string, engine::Vec3> landmarks;  ///< named places missions may start from or go to
  Look look;

  /// World position (y = 0) of node "C4": column C (A is the westmost), row 4 (1 is the southmost).
  /// Throws std::out_of_range for a name the grid does not have.
  engine::Vec3 node(const std::string& name) const;
  engine::Vec3 node(int col, int row) const { return {colX[static_cast<size_t>(col)], 0.f, rowZ[static_cast<size_t>(row)]}; }
  static std::string nodeName(int col, int row);
  /// Column and row of a node name, false when it is not one of this grid.
  bool parseNode(const std::string& name, int& col, int& row) const;

  /// Standing room at p (world x, z): inside the city's walls and at least `clearance` metres
  /// from every solid piece's footprint.
  bool isFree(engine::Vec2 p, float clearance) const;
  /// Whether the segment from a to b (world x, z) passes `clearance` from every solid piece.
  bool isClearLine(engine::Vec2 a, engine::Vec2 b, float clearance) const;
  /// Whether p lies on a street (between a street's kerbs).
  bool onStreet(engine::Vec2 p) const;
};

/// The city of environment `env` (1..4); throws std::out_of_range for another number.
City makeCity(int env);

/// The city as the environment object "Env<env>" of the gameplay scene, inactive (the level
/// set-up activates it): its pieces grouped under "Ground", "Streets", ..., its sun and sky.
engine::Json cityObject(const City& city);

/// The materials file of a colour key: {"color": [r, g, b, a]}.
engine::Json materialJson(const engine::Vec4& color);
/// Asset path of a city material key ("materials/city/harbour_crane.json").
std::string materialPath(const std::string& key);

/// A scene file written one object to a line (objects with children open a block), so a
/// regenerated file diffs by the object and stays small.
std::string compactScene(const engine::Json& scene);

}  // namespace citygen
