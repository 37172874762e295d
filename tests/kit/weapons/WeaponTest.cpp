// The gun in hand: rate of fire at any frame rate, fire modes, magazine and reserve, ready
// time, spread, hits through the character damage, impact marks, and the weapon set's choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/render/MeshRenderer.h"
#include "engine/assets/Assets.h"
#include "kit/damage/BodyPart.h"
#include "kit/damage/CharacterDamage.h"
#include "tests/support/EngineFixture.h"
#include "engine/render/Effects.h"
#include "tests/support/PlayerRig.h"

namespace {

using kit::FireMode;

// The tests drive a whole player through its input record: they write fields such as fireHold,
// step the engine, then read the outcome from the gun's counters, the scene's objects or the
// Effects service. SetUp builds the player and points `rig` and `gun` at it. Some tests call it
// again for each case, which adds a new player to the same engine, and they switch that player's
// root off before the next case. Timing comes from the fixture's fixed step, 1/60 s unless a test
// passes another.
class WeaponTest : public krv::test::EngineFixture {
 protected:
  void SetUp() override {
    rig = krv::test::buildPlayerRig(eng());
    gun = rig.gun;
    gun->readyTime = 0.f;
    gun->recoil = 0.f;
    frames(1);  // the weapon set starts and draws the gun
  }
  // Fills the magazine and overwrites the gun's figures while it is live. shotsFired is left
  // alone, so a test that loads the same gun twice has to compare against an earlier count.
  void loadGun(FireMode mode, float rate, int magazine, int reserve) {
    gun->fireMode = mode;
    gun->fireRate = rate;
    gun->magazineSize = magazine;
    gun->ammo = magazine;
    gun->reserveAmmo = reserve;
  }
  // The trigger is still down on return, so hold calls in a row make one long pull; release ends
  // it.
  void hold(double s, double dt = kStep) {
    rig.input->fireHold = true;
    seconds(s, dt);
  }
  // The frame lets the gun see the trigger up. Without it the next hold would carry on the same
  // pull, and a semi-automatic gun would not fire again.
  void release() {
    rig.input->fireHold = false;
    frames(1);
  }
  krv::test::PlayerRig rig;
  kit::Weapon* gun = nullptr;
};

TEST_F(WeaponTest, ShotsPerSecondAreTheSameAtAnyFrameRate) {
  for (double fps : {30.0, 60.0, 144.0})
    for (float rate : {10.f, 50.f}) {  // 50 a second is faster than some frame rates
      SetUp();
      // The magazine is far larger than the 100 shots needed at most, so no reload cuts into the
      // count.
      loadGun(FireMode::Auto, rate, 100000, 0);
      hold(2.0, 1.0 / fps);
      // At 50 a second and 30 frames a second, 100 shots are due in 60 frames, so some frames must
      // fire more than one. The tolerance of 1 covers a shot that falls on the edge of the two
      // seconds.
      EXPECT_NEAR(gun->shotsFired, 2.0 * rate, 1.0) << rate << " a second at " << fps << " frames a second";
      rig.body->transform().root()->gameObject().setActive(false);
    }
}

TEST_F(WeaponTest, EachFireModeFiresItsShareOfOnePull) {
  struct Case {
    FireMode mode;
    int shots;
  } cases[] = {{FireMode::Semi, 1}, {FireMode::Burst, 3}, {FireMode::Auto, 10}};
  // One second at 10 a second has time for ten shots. Semi stops at 1 and burst at 3 because of
  // the mode, and only auto uses the whole second.
  for (const Case& c : cases) {
    loadGun(c.mode, 10.f, 100, 0);
    const int before = gun->shotsFired;
    hold(1.0);
    release();
    EXPECT_EQ(gun->shotsFired - before, c.shots) << kit::fireModeName(c.mode);
    // Half a second of rest, well over the 0.1 s between shots, so the next case does not start
    // inside the last one's interval.
    frames(30);
  }
}

TEST_F(WeaponTest, FireModeCyclesOnlyOnAnAutomaticGun) {
  gun->fireMode = FireMode::Auto;
  gun->NextFireMode();  // the weapon learnt at creation that it is semi (the default)
  EXPECT_EQ(gun->fireMode, FireMode::Auto);

  engine::GameObject* second = eng().createDetached("Rifle");
  auto* rifle = second->addComponent<kit::Weapon>();
  // Set before goLive, so this weapon learns that it is automatic; the gun above was already live
  // when its mode was changed.
  rifle->fireMode = FireMode::Auto;
  eng().goLive(*second);
  const FireMode cycle[] = {FireMode::Burst, FireMode::Semi, FireMode::Auto};
  for (FireMode m : cycle) {
    rifle->NextFireMode();
    EXPECT_EQ(rifle->fireMode, m);
  }
}

TEST_F(WeaponTest, AMagazineEmptiesThenReloadsFromTheReserveAndNeverPastIt) {
  // Five shots take about 0.4 s, then a reload of 1 s moves 5 of the 7 in reserve and leaves 2.
  // The next five bring the count to 10, and the second reload finds only those 2, so firing ends
  // at 5 + 5 + 2 = 12.
  loadGun(FireMode::Auto, 10.f, 5, 7);
  gun->reloadTime = 1.f;
  hold(0.6);
  EXPECT_EQ(gun->shotsFired, 5);
  EXPECT_EQ(gun->ammo, 0);
  EXPECT_TRUE(gun->reloading) << "an empty magazine reloads on its own while the trigger is held";
  hold(0.8);
  EXPECT_EQ(gun->shotsFired, 5) << "no shot during the reload";
  hold(0.2);
  EXPECT_EQ(gun->reserveAmmo, 2);
  hold(1.0);
  EXPECT_EQ(gun->shotsFired, 10);
  hold(1.2);  // the second reload holds only what is left
  EXPECT_EQ(gun->ammo, 0);
  EXPECT_EQ(gun->reserveAmmo, 0);
  EXPECT_EQ(gun->shotsFired, 12);
  hold(2.0);
  EXPECT_EQ(gun->shotsFired, 12);
  EXPECT_FALSE(gun->reloading) << "nothing left to reload";

  // A manual reload of a part-empty magazine takes only what is missing.
  loadGun(FireMode::Semi, 10.f, 5, 7);
  // Two rounds are missing from five, so the reserve goes from 7 to 5.
  gun->ammo = 3;
  rig.input->fireHold = false;
  rig.input->reloadPress = true;
  frames(1);
  rig.input->reloadPress = false;
  seconds(1.1);
  EXPECT_EQ(gun->ammo, 5);
  EXPECT_EQ(gun->reserveAmmo, 5);
}

TEST_F(WeaponTest, NoShotBeforeTheReadyTimeOrDuringAReload) {
  // This replaces the rig that SetUp made, but `gun` still points at the old one's weapon; the
  // test therefore works through `other`, while hold and release follow the new rig's input.
  rig = krv::test::buildPlayerRig(eng(), {0.f, 0.f, 30.f}, 2);
  frames(1);
  kit::Weapon* other = rig.guns[1];
  rig.weapons->select(1);
  other->readyTime = 0.5f;
  const float switched = rig.weapons->switchTime;
  // The ready time of 0.5 s runs from the switch: 0.45 s falls short of it, and the next 0.1 s
  // carries past it.
  hold(0.45);
  EXPECT_EQ(other->shotsFired, 0) << "still getting ready";
  hold(0.1);
  EXPECT_EQ(other->shotsFired, 1);
  EXPECT_GE(other->lastShotTime, switched + 0.5f - 1e-4f);
  release();

  // Leaves room in the magazine, so that there is something to reload.
  other->ammo = 3;
  other->Reload();
  other->Fire();
  hold(0.3);
  EXPECT_EQ(other->shotsFired, 1) << "no shot while reloading, by the trigger or by Fire";
}

TEST_F(WeaponTest, HipFireSpreadsWiderThanAimedFire) {
  krv::test::solidBox(eng(), "Wall", {0.f, 1.6f, 10.5f}, {40.f, 20.f, 1.f});
  rig.weapons->impactMarks = 40;
  frames(1);
  // Fires 40 shots with a player and wall of its own, and returns the gun's spread in degrees with
  // the distance in metres from the view's centre to the farthest mark.
  auto scatter = [&](bool aimed) {
    SetUp();
    krv::test::solidBox(eng(), "Wall", {0.f, 1.6f, 10.5f}, {40.f, 20.f, 1.f});
    rig.input->zoomHold = aimed;
    frames(2);
    EXPECT_EQ(rig.player->zoomed, aimed);
    loadGun(FireMode::Auto, 20.f, 40, 0);
    hold(2.0);
    release();
    EXPECT_EQ(gun->shotsFired, 40);
    // Every mark lies within the cone around the view's centre 10 m ahead.
    const engine::Vec3 centre = rig.camera->transform().position() + rig.camera->transform().forward() * 10.f;
    float widest = 0.f;
    engine::GameObject* marks = nullptr;
    // Marks hang under a root object named "ImpactMarks". The run before has switched its own off,
    // so only an active one counts.
    for (engine::GameObject* r : eng().roots())
      if (r->name() == "ImpactMarks" && r->activeInHierarchy()) marks = r;
    for (size_t i = 0; marks && i < marks->childCount(); ++i) {
      engine::Vec3 p = marks->childObject(i)->transform().position();
      widest = std::max(widest, glm::length(engine::Vec3(p.x, p.y, 0.f) - engine::Vec3(centre.x, centre.y, 0.f)));
    }
    // The wall's face is at z = 10 (10.5 less half its 1 m depth), so the cone's radius there is
    // tan(spread) times 10: a spread of 2 degrees would allow about 0.35 m. The extra centimetre
    // is slack.
    EXPECT_LE(widest, std::tan(gun->spread * engine::math::kDeg2Rad) * 10.f + 0.01f);
    const float spread = gun->spread;
    marks->setActive(false);
    rig.body->transform().root()->gameObject().setActive(false);
    return std::pair{spread, widest};
  };
  auto [hipSpread, hipWidest] = scatter(false);
  auto [aimSpread, aimWidest] = scatter(true);
  EXPECT_GT(hipSpread, aimSpread);
  EXPECT_GT(hipWidest, 2.f * aimWidest);
}

TEST_F(WeaponTest, AShotHurtsTheCharacterItHitsThroughTheStruckPart) {
  engine::GameObject* enemy = eng().createDetached("Enemy");
  enemy->transform().setPosition({0.f, 0.f, 8.f});
  auto* damage = enemy->addComponent<kit::CharacterDamage>();
  engine::GameObject* chest = eng().createDetached("Chest", &enemy->transform());
  chest->transform().setLocalPosition({0.f, 1.6f, 0.f});
  chest->setTag("Flesh");
  chest->addComponent<engine::SphereCollider>()->radius = 0.4f;
  auto* part = chest->addComponent<kit::BodyPart>();
  eng().goLive(*enemy);
  kit::HitInfo seen;
  // Keeps a copy of the latest hit, so the checks after the shot and after the melee blow read
  // different hits.
  eng().sharedValues<kit::CharacterDamage::Shared>().onHit.push_back(
      [&](kit::CharacterDamage&, kit::HitInfo& h) { seen = h; });
  loadGun(FireMode::Semi, 5.f, 10, 0);
  gun->damage = 30.f;
  // With no spread from the hip or from moving, the shot goes straight ahead to the chest, which
  // is 0.4 m in radius.
  gun->hipSpread = gun->moveSpread = 0.f;
  frames(1);
  hold(0.1);
  release();
  EXPECT_FLOAT_EQ(damage->hitPoints, 70.f);
  EXPECT_EQ(seen.bodyPart, part);
  EXPECT_EQ(seen.attacker, rig.body);
  EXPECT_FALSE(seen.isMelee);

  gun->meleeDamage = 40.f;
  // Brought from 8 m to 1.2 m for the melee blow, whose 40 takes the hit points from 70 to 30.
  enemy->transform().setPosition({0.f, 0.f, 1.2f});
  frames(1);
  rig.input->meleePress = true;
  frames(1);
  rig.input->meleePress = false;
  frames(1);
  EXPECT_FLOAT_EQ(damage->hitPoints, 30.f);
  EXPECT_TRUE(seen.isMelee);
}

TEST_F(WeaponTest, ImpactMarksGoOnEverySurfaceButNoHitMarkAndFlesh) {
  struct Case {
    const char* tag;
    bool marked;
  } cases[] = {{"Untagged", true}, {"Usable", true}, {"NoHitMark", false}, {"Flesh", false}};
  for (const Case& c : cases) {
    SetUp();
    engine::GameObject* wall = krv::test::solidBox(eng(), "Wall", {0.f, 1.6f, 5.5f}, {4.f, 4.f, 1.f}, c.tag);
    loadGun(FireMode::Semi, 5.f, 10, 0);
    frames(1);
    hold(0.05);
    release();
    EXPECT_EQ(gun->shotsFired, 1) << c.tag;
    int shown = 0;
    for (engine::GameObject* r : eng().roots())
      if (r->name() == "ImpactMarks" && r->activeInHierarchy()) {
        // Counts the children that are switched on, not childCount, so a mark that exists but is
        // hidden does not count as shown.
        for (size_t i = 0; i < r->childCount(); ++i) shown += r->childObject(i)->activeSelf() ? 1 : 0;
        r->setActive(false);
      }
    EXPECT_EQ(shown, c.marked ? 1 : 0) << c.tag;
    wall->setActive(false);
    rig.body->transform().root()->gameObject().setActive(false);
  }
}

// Each shot flashes at the muzzle and streaks to what it hits; a wall throws sparks and dust
// (its hole is the weapon set's), a body bleeds.
TEST_F(WeaponTest, AShotFlashesStreaksAndStrikesThroughTheEffects) {
  // A tenth of a second of silence each, told apart by their rate.
  auto clip = [](int rate) {
    auto c = std::make_shared<engine::AudioClip>();
    c->channels = 1;
    c->rate = rate;
    // A tenth of the rate in samples lasts a tenth of a second: 2205 samples at 22050.
    c->samples.assign(static_cast<size_t>(rate / 10), 0);
    return c;
  };
  struct Case {
    const char* tag;
    engine::Vec4 colour;  // of the particles it leaves beside the flash
    int soundRate;        // of the strike's sound
  } cases[] = {{"Untagged", engine::Vec4(1.f, 0.8f, 0.35f, 1.f), 22050}, {"Flesh", engine::Vec4(0.55f, 0.02f, 0.02f, 0.9f), 11025}};
  for (const Case& c : cases) {
    SetUp();
    rig.weapons->hardImpactSound = clip(22050);
    rig.weapons->fleshImpactSound = clip(11025);
    // The service belongs to the engine, so it outlives each case's player. The 30 frames near the
    // end of a pass also let its streak go, as the next pass expects exactly one.
    engine::Effects& fx = eng().service<engine::Effects>();
    engine::GameObject* wall = krv::test::solidBox(eng(), "Wall", {0.f, 1.6f, 5.5f}, {4.f, 4.f, 1.f}, c.tag);
    loadGun(FireMode::Semi, 5.f, 10, 0);
    frames(1);
    // Pressed for a single frame instead of through hold, so the effects are read straight after
    // the shot.
    rig.input->fireHold = true;
    frames(1);
    rig.input->fireHold = false;
    // Fatal, as is the check on the tracers, because the next lines index into that list.
    ASSERT_EQ(gun->shotsFired, 1) << c.tag;
    ASSERT_EQ(fx.tracers().size(), 1u) << c.tag;
    EXPECT_NEAR(fx.tracers()[0].to.z, 5.f, 1e-3f) << c.tag << ": the streak ends on the wall's face";
    bool struck = false;
    // The flash leaves particles too, so the strike's own are picked out by their exact colour.
    for (const engine::Effects::Particle& p : fx.particles()) struck = struck || p.color == c.colour;
    EXPECT_TRUE(struck) << c.tag;
    EXPECT_TRUE(fx.marks().empty()) << c.tag << ": the holes are the weapon set's";
    engine::GameObject* sound = eng().findPath("/Impact Sound");
    auto* source = sound ? sound->getComponent<engine::audio::AudioSource>() : nullptr;
    ASSERT_TRUE(source) << c.tag << ": the strike is heard";
    EXPECT_EQ(source->clip->rate, c.soundRate) << c.tag;
    EXPECT_NEAR(sound->transform().position().z, 5.f, 1e-3f) << c.tag << ": from where it struck";
    frames(30);
    EXPECT_FALSE(eng().findPath("/Impact Sound")) << c.tag << ": gone once played";
    wall->setActive(false);
    rig.body->transform().root()->gameObject().setActive(false);
  }
}

TEST_F(WeaponTest, InThirdPersonTheShotLeavesTheMuzzleOfTheGunTheBodyHolds) {
  engine::GameObject* held = eng().createObject("Held");
  auto* r = held->addComponent<engine::MeshRenderer>();
  r->model = eng().service<engine::Assets>().load<engine::Model>("models/weapons/gun_4.glb");
  held->transform().setPosition({0.3f, 1.2f, 0.4f});
  gun->worldModel = held;
  // Column 3 of the node's rest matrix is its position in the model; the held object's transform
  // takes that to the world.
  const engine::Vec3 muzzle(held->transform().localToWorld() *
                            r->model->nodes[static_cast<size_t>(r->model->findNode("Muzzle"))].rest[3]);
  engine::Effects& fx = eng().service<engine::Effects>();
  for (bool third : {false, true}) {
    rig.view->thirdPersonActive = third;
    loadGun(FireMode::Semi, 5.f, 10, 0);
    // Half a second lets the last pass's streak fade and the 0.2 s between shots go by, so one
    // tracer is left to check.
    frames(30);
    hold(kStep);
    release();
    ASSERT_EQ(fx.tracers().size(), 1u);
    const float off = glm::distance(fx.tracers()[0].from, muzzle);
    if (third) EXPECT_LT(off, 1e-4f) << "from the held gun's muzzle";
    else EXPECT_GT(off, 0.1f) << "first person: from the gun in the view";
  }
}

TEST_F(WeaponTest, TheWeaponSetCyclesNumbersAndHolstersOverAvailableWeapons) {
  rig = krv::test::buildPlayerRig(eng(), {0.f, 0.f, 30.f}, 4);
  rig.guns[2]->available = false;
  frames(1);
  kit::WeaponSet& set = *rig.weapons;
  // Each step starts from the weapon the one before it chose, so their order matters. With index 2
  // unavailable the set runs over 0, 1 and 3: the third available is therefore index 3, and wheel
  // down from 3 lands on 1.
  struct Step {
    const char* what;
    // Null for a step that uses the wheel alone.
    bool kit::InputRecord::*press;
    float wheel;
    int expect;
  } steps[] = {
      {"next", &kit::InputRecord::selectNextPress, 0.f, 1},
      {"next skips the one not owned", &kit::InputRecord::selectNextPress, 0.f, 3},
      {"next wraps", &kit::InputRecord::selectNextPress, 0.f, 0},
      {"previous wraps", &kit::InputRecord::selectPrevPress, 0.f, 3},
      {"wheel down is previous", nullptr, -1.f, 1},
      {"third available is D", &kit::InputRecord::selectWeap3Press, 0.f, 3},
      {"holster", &kit::InputRecord::holsterPress, 0.f, -1},
      {"second available is B", &kit::InputRecord::selectWeap2Press, 0.f, 1},
  };
  for (const Step& s : steps) {
    const float before = set.switchTime;
    if (s.press) rig.input->*s.press = true;
    rig.input->mouseWheel = s.wheel;
    frames(1);
    // Lifted for a frame between steps, so that "next" three times over counts as three presses.
    if (s.press) rig.input->*s.press = false;
    rig.input->mouseWheel = 0.f;
    frames(1);
    EXPECT_EQ(set.currentWeapon, s.expect) << s.what;
    EXPECT_GT(set.switchTime, before) << s.what;
    EXPECT_EQ(kit::Weapon::currentInstance(eng()), set.current()) << s.what;
    // After the holster step the expected index is -1, which matches no weapon, so all of them
    // must be off.
    for (size_t i = 0; i < set.weapons.size(); ++i)
      EXPECT_EQ(set.weapons[i]->gameObject().activeSelf(), static_cast<int>(i) == s.expect) << s.what;
  }
  // The steps end on index 1; without the camera's hold, a turn of the wheel would move the choice
  // on.
  rig.input->toggleCameraHold = true;
  rig.input->mouseWheel = 1.f;
  frames(1);
  EXPECT_EQ(set.currentWeapon, 1) << "the wheel belongs to the camera while its control is held";
}

}  // namespace
