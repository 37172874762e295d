/*
 * Checks which markers the minimap shows and where it puts them. A test places objects in the
 * world and runs a frame, in which the map builds its list of blips from the markers, the player's
 * position and yaw, and the radius. It then looks up a marker's blip and compares position, turn
 * and look. World changes reach the list with a frame, so each check needs one first.
 */
#include <gtest/gtest.h>

#include "kit/minimap/MiniMap.h"
#include "tests/support/EngineFixture.h"

using engine::Vec2;
using engine::Vec3;
using kit::MiniMap;
using kit::MiniMapMarker;

class MiniMapTest : public krv::test::EngineFixture {
 protected:
  // A map 200 units across showing 50 m around the player: 2 UI units per metre.
  void SetUp() override {
    player = eng().createObject("Player");
    map = eng().createObject("MiniMap")->addComponent<MiniMap>();
    map->player = &player->transform();
    map->radius = 50;
    map->mapSize = 200;
  }
  MiniMapMarker* marker(const char* name, Vec3 at, float yaw = 0) {
    auto* go = eng().createObject(name);
    go->transform().setPosition(at);
    go->transform().setEulerAngles({0, yaw, 0});
    return go->addComponent<MiniMapMarker>();
  }
  // Null means the marker isn't shown. The result points into the map's own list, so fetch it
  // again after each frame. Only addresses are compared, so asking for a destroyed marker is
  // possible too.
  const MiniMap::Blip* blipOf(const MiniMapMarker* m) const {
    for (const auto& b : map->blips())
      if (b.marker.get() == m) return &b;
    return nullptr;
  }

  engine::GameObject* player = nullptr;
  MiniMap* map = nullptr;
};

TEST_F(MiniMapTest, MarkersSitWhereThePlayerSeesThem) {
  // The offset from the player is turned by the player's yaw and scaled by 2: at yaw 90 a marker
  // 10 m east lies straight ahead, at (0, 20). The blip's turn is marker yaw minus player yaw,
  // here 0 - 90 = -90. On the rim, (30, 40) is exactly 50 m away and still shows.
  struct Case {
    const char* what;
    Vec3 playerAt;
    float playerYaw, markerYaw;
    Vec3 markerAt;
    Vec2 onMap;
    float rotation;
  } cases[] = {
      {"ahead", {0, 0, 0}, 0, 0, {0, 0, 10}, {0, 20}, 0},
      {"to the right", {0, 0, 0}, 0, 0, {10, 5, 0}, {20, 0}, 0},
      {"player turned right: east is ahead", {0, 0, 0}, 90, 0, {10, 0, 0}, {0, 20}, -90},
      {"player turned right: north is to the left", {0, 0, 0}, 90, 0, {0, 0, 10}, {-20, 0}, -90},
      {"player turned around", {0, 0, 0}, 180, 0, {0, 0, 10}, {0, -20}, 180},
      {"relative to the player's position", {100, 0, 100}, 0, 45, {90, 0, 110}, {-20, 20}, 45},
      {"on the rim", {0, 0, 0}, 0, 30, {30, 0, 40}, {60, 80}, 30},
  };
  for (const Case& c : cases) {
    player->transform().setPosition(c.playerAt);
    player->transform().setEulerAngles({20, c.playerYaw, 0});  // looking down does not turn the map
    MiniMapMarker* m = marker(c.what, c.markerAt, c.markerYaw);
    m->rotateWithObject = true;
    frames(1);
    const MiniMap::Blip* b = blipOf(m);
    ASSERT_NE(b, nullptr) << c.what;
    EXPECT_NEAR(b->position.x, c.onMap.x, 1e-3) << c.what;
    EXPECT_NEAR(b->position.y, c.onMap.y, 1e-3) << c.what;
    // A half turn may come out as 180 or -180, which look the same, so the sign is checked for
    // smaller angles only.
    EXPECT_NEAR(std::fabs(b->rotation), std::fabs(c.rotation), 1e-3) << c.what;
    if (std::fabs(c.rotation) < 180) {
      EXPECT_NEAR(b->rotation, c.rotation, 1e-3) << c.what;
    }
    eng().destroy(&m->gameObject());
    frames(1);
  }
}

TEST_F(MiniMapTest, OnlyEnabledMarkersWithinTheRadiusShow) {
  MiniMapMarker* near = marker("Near", {0, 0, 20});
  // Half a metre beyond the radius; later it moves to 49 m and must appear.
  MiniMapMarker* far = marker("Far", {0, 0, 50.5f});
  MiniMapMarker* off = marker("Off", {5, 0, 5});
  MiniMapMarker* hidden = marker("Hidden", {-5, 0, 5});
  MiniMapMarker* removed = marker("Removed", {0, 0, -5});
  near->color = {1, 0, 0, 1};
  near->size = 24;
  off->setEnabled(false);
  hidden->gameObject().setActive(false);
  frames(1);
  // It has to be on the map first, or its absence after the destroy would prove nothing.
  ASSERT_NE(blipOf(removed), nullptr);
  eng().destroy(removed);
  frames(1);
  EXPECT_NE(blipOf(near), nullptr);
  EXPECT_EQ(blipOf(far), nullptr) << "beyond the radius";
  EXPECT_EQ(blipOf(off), nullptr) << "disabled";
  EXPECT_EQ(blipOf(hidden), nullptr) << "object inactive";
  EXPECT_EQ(blipOf(removed), nullptr) << "a destroyed marker leaves the map";
  frames(1);
  // A blip's reference tests false once its marker is destroyed, so this finds a leftover entry
  // even if it no longer compares equal to the old pointer.
  for (const auto& b : map->blips()) EXPECT_TRUE(b.marker) << "nothing of the destroyed marker is left";
  EXPECT_EQ(blipOf(near)->color, engine::Vec4(1, 0, 0, 1));
  EXPECT_EQ(blipOf(near)->size, 24.f);
  EXPECT_EQ(blipOf(near)->rotation, 0.f) << "does not turn unless asked";

  off->setEnabled(true);
  far->transform().setPosition({0, 0, 49});
  frames(1);
  EXPECT_NE(blipOf(off), nullptr);
  EXPECT_NE(blipOf(far), nullptr) << "came within the radius";
}

TEST_F(MiniMapTest, NoPlayerOrNoRadiusShowsNothing) {
  marker("M", {1, 0, 1});
  // The scale is the map's size over twice the radius, which has no value at 0, so the map must
  // stay empty.
  map->radius = 0;
  frames(1);
  EXPECT_TRUE(map->blips().empty());
  // The radius is valid again, so the missing player alone accounts for the empty map.
  map->radius = 50;
  eng().destroy(player);
  frames(2);
  EXPECT_TRUE(map->blips().empty());
}
