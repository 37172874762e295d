// The gun catalogue: the shop's figures are the gun's in hand, and a broken entry is refused
// with the file and the place.
#include <gtest/gtest.h>

#include "kit/weapons/GunCatalogue.h"
#include "kit/weapons/Weapon.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Json;

// The first test wakes a weapon in the fixture's engine and compares it with the entry that the
// engine's own catalogue service holds at the same index. The second hands parse documents built
// in memory, so "guns.json" there is only the name its messages open with.
class GunCatalogueTest : public krv::test::EngineFixture {};

TEST_F(GunCatalogueTest, AWeaponTakesItsCatalogueEntrysFigures) {
  engine::GameObject* go = eng().createDetached("Smg");
  auto* w = go->addComponent<kit::Weapon>();
  // Set while the object is still detached: no frame runs before the comparisons, so the figures
  // must be in place by the time goLive returns.
  w->catalogueIndex = 3;
  eng().goLive(*go);
  const kit::GunStats& g = eng().service<kit::GunCatalogue>().guns().at(3);
  EXPECT_EQ(w->gunName, g.name);
  EXPECT_EQ(w->damage, g.damage);
  EXPECT_EQ(w->fireRate, g.fireRate);
  EXPECT_EQ(w->range, g.range);
  EXPECT_EQ(w->magazineSize, g.magazine);
  EXPECT_EQ(w->ammo, g.magazine) << "starts with a full magazine";
  EXPECT_EQ(w->fireMode, g.fireMode);
  // The shop's file as the shop reads it.
  EXPECT_EQ(g.name, "Viper SMG");
  EXPECT_EQ(g.fireMode, kit::FireMode::Auto);
  EXPECT_TRUE(eng().service<kit::GunCatalogue>().guns().at(8).scoped) << "the sniper aims through its scope";
}

TEST_F(GunCatalogueTest, ABrokenEntryIsRefusedWithTheFileAndThePlace) {
  // Each case changes one key of a copy of this entry. It has no "scoped" key and the last check
  // below accepts it, so that key may be left out.
  const Json good = Json::parse(R"({"name": "P", "damage": 25, "fireRate": 3, "range": 40, "magazine": 12, "fireMode": "semi"})");
  struct Case {
    const char* key;
    Json value;  // null: the key is left out
    const char* message;
  } cases[] = {
      {"damage", nullptr, "guns.json: /guns/1/damage: missing; expected a number 0 or more"},
      {"damage", -5, "guns.json: /guns/1/damage: expected a number 0 or more, got -5"},
      {"fireRate", 0, "guns.json: /guns/1/fireRate: expected a number above 0, got 0"},
      {"range", "far", "guns.json: /guns/1/range: expected a number above 0, got \"far\""},
      {"magazine", 2.5, "guns.json: /guns/1/magazine: expected a whole number above 0, got 2.5"},
      {"magazine", -12, "guns.json: /guns/1/magazine: expected a whole number above 0, got -12"},
      {"fireMode", "laser", "guns.json: /guns/1/fireMode: unknown fire mode \"laser\"; expected \"semi\", \"auto\" or \"burst\""},
      {"fireMode", nullptr, "guns.json: /guns/1/fireMode: missing; expected \"semi\", \"auto\" or \"burst\""},
      {"scoped", 1, "guns.json: /guns/1/scoped: expected true or false, got 1"},
  };
  for (const Case& c : cases) {
    Json bad = good;
    if (c.value.is_null()) bad.erase(c.key);
    else bad[c.key] = c.value;
    // The good entry comes first, so the broken one sits at index 1 and the message has to say
    // /guns/1.
    const Json doc = {{"guns", {good, bad}}};
    try {
      kit::GunCatalogue::parse(doc, "guns.json");
      // Not fatal, so the remaining cases still run after one is wrongly accepted.
      ADD_FAILURE() << c.message << ": accepted";
    } catch (const kit::CatalogueError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // A bare array has no "guns" member; only the kind of error is checked here.
  EXPECT_THROW(kit::GunCatalogue::parse(Json::array(), "guns.json"), kit::CatalogueError);
  EXPECT_EQ(kit::GunCatalogue::parse({{"guns", {good}}}, "guns.json").size(), 1u);
}

}  // namespace
