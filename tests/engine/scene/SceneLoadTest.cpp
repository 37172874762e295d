/*
 * Loads valid scenes and checks the live objects that result: hierarchy, field values, references,
 * template copies, included fragments and the order in which hooks ran. Each test writes a build
 * list and scene files through the fixture, loads a scene, and looks objects up by path. Paths
 * that match nothing give null, so tests assert on a lookup before using it where a failure would
 * otherwise crash. The test of load requests uses a small component that asks for the next scene
 * from its update, since the timing within a frame is what it examines.
 */
#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "tests/engine/scene/SceneTestSupport.h"

using engine::GameObject;
using krv::test::SceneProbe;
using krv::test::sceneTrace;
using Strings = std::vector<std::string>;

namespace {

/// Asks for a scene load from its update, and notes which scene its late update ran in.
class LoadRequester : public engine::Component {
  KRV_COMPONENT(LoadRequester)
 public:
  // Takes priority over nextIndex when both are set; empty means no request by name.
  std::string next;
  // Negative means no request, because 0 is a valid build index.
  int nextIndex = -1;

 protected:
  void update() override {
    if (!next.empty()) engine().loadScene(next);
    else if (nextIndex >= 0) engine().loadScene(nextIndex);
  }
  // Late updates follow the updates of the same frame, so the name recorded here shows whether a
  // requested load waited for the frame to finish.
  void lateUpdate() override { sceneTrace().push_back("late in " + engine().sceneName()); }
};
KRV_REGISTER(LoadRequester, engine::Component)
void LoadRequester::reflect(engine::TypeBuilder<LoadRequester>& t) {
  // Publishes both members under the names the scene JSON uses to set them.
  t.field("next", &LoadRequester::next).field("nextIndex", &LoadRequester::nextIndex);
}

// Allows a small error per component, since angles pass through quaternions and the scenes give
// quaternion values to eight decimals.
void expectVec(const engine::Vec3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-4f);
  EXPECT_NEAR(v.y, y, 1e-4f);
  EXPECT_NEAR(v.z, z, 1e-4f);
}

}  // namespace

class SceneLoad : public krv::test::SceneFixture {};

TEST_F(SceneLoad, NestedObjectsFieldsAndReferencesForwardsBackwardsAndRelative) {
  // Main is second in the list, so the build index expected below is 1, which a default of 0 could
  // not satisfy.
  buildList({"Boot", "Main"});
  // References here run in every direction: "/Late" points to an object further on, "/World" back
  // to an earlier one, "Arm" down from the object holding the component, "../.." from Hand up past
  // Arm to World, and "." to the object itself.
  scene("Main", R"({"objects": [
    {"name": "World", "tag": "Respawn", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
     "components": [{"type": "SceneProbe", "fields": {
        "label": "world", "speed": 2.5, "count": 7, "flag": true, "axis": [0, 1, 0], "turn": [0, 45, 0],
        "steps": [3, 1, 2], "target": {"ref": "/World/Arm/Hand"}, "peer": {"ref": "/Late"}, "anchor": {"ref": "Arm"},
        "group": [{"ref": "/Late"}, {"ref": "Arm/Hand"}, null]}}],
     "children": [
       {"name": "Arm", "active": false, "children": [
         {"name": "Hand", "components": [
           {"type": "SceneTag"},
           {"type": "SceneProbe", "enabled": false, "fields": {"label": "hand", "peer": {"ref": "../.."}}}]}]}]},
    {"name": "Late", "rotation": [0, 0.38268343, 0, 0.92387953],
     "components": [{"type": "SceneProbe", "fields": {"label": "late", "peer": {"ref": "/World"},
                                                      "target": {"ref": "."}, "turn": [0.70710678, 0, 0, 0.70710678]}}]}]})");
  load("Main");
  EXPECT_EQ(eng().sceneName(), "Main");
  EXPECT_EQ(eng().sceneBuildIndex(), 1);

  GameObject* world = at("/World");
  GameObject* hand = at("/World/Arm/Hand");
  GameObject* late = at("/Late");
  ASSERT_TRUE(world && hand && late);
  EXPECT_EQ(eng().roots(), (std::vector<GameObject*>{world, late}));
  EXPECT_EQ(world->tag(), "Respawn");
  EXPECT_EQ(world->layer(), 3);
  expectVec(world->transform().localPosition(), 1, 2, 3);
  expectVec(world->transform().localEulerAngles(), 0, 90, 0);
  expectVec(world->transform().localScale(), 2, 2, 2);
  EXPECT_FALSE(at("/World/Arm")->activeSelf());
  // Hand is not switched off itself; it is inactive through its parent Arm. It also has no entry
  // in the awake trace at the end.
  EXPECT_FALSE(hand->activeInHierarchy());

  SceneProbe* w = probe("/World");
  EXPECT_FLOAT_EQ(w->speed, 2.5f);
  EXPECT_EQ(w->count, 7);
  EXPECT_TRUE(w->flag);
  expectVec(w->axis, 0, 1, 0);
  expectVec(engine::math::eulerAngles(w->turn), 0, 45, 0);
  EXPECT_EQ(w->steps, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(w->target.get(), hand);
  EXPECT_EQ(w->peer.get(), probe("/Late"));
  // The same kind of reference gives an object, a component or a transform, depending on the type
  // of the field it fills.
  EXPECT_EQ(w->anchor.get(), &at("/World/Arm")->transform());
  ASSERT_EQ(w->group.size(), 3u);
  EXPECT_EQ(w->group[0].get(), late);
  EXPECT_EQ(w->group[1].get(), hand);
  // A null entry keeps its place in the list as an empty reference, hence the size of 3.
  EXPECT_EQ(w->group[2].get(), nullptr);

  SceneProbe* h = hand->getComponent<SceneProbe>();
  EXPECT_FALSE(h->enabled());
  EXPECT_EQ(h->peer.get(), w) << "a component reference takes the first component of that type";
  EXPECT_EQ(probe("/Late")->target.get(), late);
  // Rotations may be quaternions [x, y, z, w] as well as Euler angles.
  expectVec(late->transform().localEulerAngles(), 0, 45, 0);
  // The quaternion [0.70710678, 0, 0, 0.70710678] holds the sine and cosine of half the angle:
  // both are those of 45 degrees, which makes 90 about x. Late's own 0.38268343 is the sine of
  // 22.5, giving 45 about y.
  expectVec(engine::math::eulerAngles(probe("/Late")->turn), 90, 0, 0);
  // Every field was assigned before the first hook: World's awake already sees Late's label.
  EXPECT_EQ(sceneTrace(), (Strings{"world.awake peer=late", "late.awake peer=world"}));
}

// Places one template at the root, under another object and as an asset field, then checks that
// each copy is wired to itself.
TEST_F(SceneLoad, TemplateCopiesKeepTheirInnerReferencesPointingIntoEachCopy) {
  buildList({"Arena"});
  // "/Enemy/Gun" uses the template's root name. The copies are called E1 and E2, so the path
  // cannot simply be looked up again in the scene.
  content_.write("templates/enemy.json", R"({"objects": [
    {"name": "Enemy", "components": [{"type": "SceneProbe", "fields": {"label": "enemy", "target": {"ref": "/Enemy/Gun"},
                                                                       "peer": {"ref": "Gun"}}}],
     "children": [{"name": "Gun", "position": [0, 1, 0],
                   "components": [{"type": "SceneProbe", "fields": {"label": "gun", "target": {"ref": ".."}}}]}]}]})");
  scene("Arena", R"({"objects": [
    {"template": "templates/enemy.json", "name": "E1", "position": [5, 0, 0]},
    {"name": "Squad", "children": [{"template": "templates/enemy.json", "name": "E2", "rotation": [0, 180, 0]}]},
    {"name": "Spawner", "components": [{"type": "SceneProbe", "fields": {
       "label": "spawner", "prefab": {"asset": "templates/enemy.json"}, "target": {"ref": "/Squad/E2/Gun"}}}]}]})");
  load("Arena");

  for (std::string root : {"/E1", "/Squad/E2"}) {
    SCOPED_TRACE(root);
    GameObject* enemy = at(root.c_str());
    GameObject* gun = at((root + "/Gun").c_str());
    ASSERT_TRUE(enemy && gun);
    EXPECT_TRUE(gun->activeInHierarchy());
    // Compares with the gun found under this root, so a reference still pointing at the template
    // or at the other copy fails.
    EXPECT_EQ(enemy->getComponent<SceneProbe>()->target.get(), gun);
    EXPECT_EQ(enemy->getComponent<SceneProbe>()->peer.get(), gun->getComponent<SceneProbe>());
    EXPECT_EQ(gun->getComponent<SceneProbe>()->target.get(), enemy);
  }
  expectVec(at("/E1")->transform().localPosition(), 5, 0, 0);
  expectVec(at("/Squad/E2")->transform().localEulerAngles(), 0, 180, 0);
  SceneProbe* spawner = probe("/Spawner");
  // The scene can refer into a copy, using the name the copy was given there.
  EXPECT_EQ(spawner->target.get(), at("/Squad/E2/Gun"));
  EXPECT_EQ(eng().roots(), (std::vector<GameObject*>{at("/E1"), at("/Squad"), at("/Spawner")}));
  // The template itself never goes live: only the copies woke.
  EXPECT_EQ(sceneTrace(), (Strings{"enemy.awake peer=gun", "gun.awake peer=none", "enemy.awake peer=gun",
                                   "gun.awake peer=none", "spawner.awake peer=none"}));

  ASSERT_TRUE(spawner->prefab);
  // Asking the asset service for the same path returns the same object the field holds, so the
  // template is shared and not loaded twice.
  EXPECT_EQ(spawner->prefab.get(), eng().service<engine::Assets>().load<engine::Template>("templates/enemy.json").get());
  GameObject* original = spawner->prefab->root();
  EXPECT_FALSE(original->activeInHierarchy());
  // Copies made from code after the load must have their inner references redirected just like
  // those placed by the scene.
  GameObject* copy = spawner->prefab->instantiate(eng(), engine::Vec3(0, 0, 9));
  ASSERT_NE(copy, original);
  EXPECT_TRUE(copy->activeInHierarchy());
  expectVec(copy->transform().position(), 0, 0, 9);
  GameObject* copyGun = copy->transform().child(0) ? &copy->transform().child(0)->gameObject() : nullptr;
  ASSERT_NE(copyGun, nullptr);
  EXPECT_EQ(copy->getComponent<SceneProbe>()->target.get(), copyGun);
  EXPECT_EQ(copyGun->getComponent<SceneProbe>()->target.get(), copy);
}

// An include differs from a template: its objects become part of the scene, and references cross
// the border in both directions.
TEST_F(SceneLoad, IncludedFragmentTakesThePlaceOfItsEntryAndSharesTheScenesReferences) {
  buildList({"Menu"});
  // The fragment has two top-level objects, which a template may not have. "/Player" exists only
  // in the including scene.
  content_.write("scenes/fragments/hud.json", R"({"objects": [
    {"name": "Hud", "components": [{"type": "SceneProbe", "fields": {"label": "hud", "target": {"ref": "Coins"},
                                                                     "peer": {"ref": "/Player"}}}],
     "children": [{"name": "Coins"}]},
    {"name": "Pause"}]})");
  scene("Menu", R"({"objects": [
    {"name": "Canvas", "children": [{"name": "Title"}, {"include": "scenes/fragments/hud.json"}, {"name": "Footer"}]},
    {"name": "Player", "components": [{"type": "SceneProbe", "fields": {"label": "player",
                                                                        "target": {"ref": "/Canvas/Hud/Coins"}}}]}]})");
  load("Menu");
  Strings names;
  // Child order shows that Hud and Pause fill the place of the include entry, between Title and
  // Footer.
  for (engine::Transform* c : at("/Canvas")->transform().children()) names.push_back(c->gameObject().name());
  EXPECT_EQ(names, (Strings{"Title", "Hud", "Pause", "Footer"}));
  EXPECT_EQ(probe("/Canvas/Hud")->target.get(), at("/Canvas/Hud/Coins"));
  EXPECT_EQ(probe("/Canvas/Hud")->peer.get(), probe("/Player"));
  EXPECT_EQ(probe("/Player")->target.get(), at("/Canvas/Hud/Coins"));
}

TEST_F(SceneLoad, LoadByNameAndByIndexHappensAtTheEndOfTheFrameAndTheFirstRequestWins) {
  buildList({"Boot", "Menu", "Game"});
  // Both objects ask in the same update, First for Menu and Second for Game, so the scene that
  // follows shows which request was kept.
  scene("Boot", R"({"objects": [
    {"name": "First", "components": [{"type": "LoadRequester", "fields": {"next": "Menu"}}]},
    {"name": "Second", "components": [{"type": "LoadRequester", "fields": {"next": "Game"}}]}]})");
  scene("Menu", R"({"objects": [{"name": "M", "components": [{"type": "LoadRequester", "fields": {"nextIndex": 2}}]}]})");
  scene("Game", R"({"objects": [{"name": "G"}]})");
  load("Boot");
  EXPECT_EQ(eng().sceneBuildIndex(), 0);
  // One frame covers the updates that post the requests, the late updates, and the load at its
  // end.
  frames(1);
  // Both late updates of that frame still ran in Boot; the second request lost to the first.
  EXPECT_EQ(sceneTrace(), (Strings{"late in Boot", "late in Boot"}));
  EXPECT_EQ(eng().sceneName(), "Menu");
  EXPECT_EQ(eng().sceneBuildIndex(), 1);
  EXPECT_EQ(at("/First"), nullptr);
  ASSERT_NE(at("/M"), nullptr);
  // M now asks for build index 2, which is Game in the list above.
  frames(1);
  EXPECT_EQ(eng().sceneName(), "Game");
  EXPECT_EQ(eng().sceneBuildIndex(), 2);
  EXPECT_EQ(eng().roots(), (std::vector<GameObject*>{at("/G")}));
}

TEST_F(SceneLoad, TemplatesAndSharedAssetsSurviveASceneLoad) {
  buildList({"A", "B"});
  content_.write("templates/t.json", R"({"objects": [{"name": "T", "components": [{"type": "SceneTag"}]}]})");
  // Without a name of its own the copy keeps the root name from the template, so it is found at
  // "/T".
  scene("A", R"({"objects": [{"template": "templates/t.json"}]})");
  scene("B", R"({"objects": [{"template": "templates/t.json", "name": "Again"}]})");
  load("A");
  auto tpl = eng().service<engine::Assets>().load<engine::Template>("templates/t.json");
  load("B");
  ASSERT_NE(tpl->root(), nullptr);
  ASSERT_NE(at("/Again"), nullptr);
  // The copy from scene A is gone. The template's own root is also named T but is not part of the
  // scene, so the lookup finds nothing.
  EXPECT_EQ(at("/T"), nullptr);
  EXPECT_NE(at("/Again")->getComponent<krv::test::SceneTag>(), nullptr);
}

TEST_F(SceneLoad, NumbersAtTheEdgesOfTheirFieldsTypesLoadExactly) {
  struct Case {
    const char* fields;
    // The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not fit an
    // int before the minus sign is applied.
    int count;
    // 3.4e38 lies just below the largest float, about 3.4028e38. The third row shows that 3.0 is
    // accepted for an integer and 7 for a float.
    float speed;
  } cases[] = {
      {R"({"count": 2147483647, "speed": 3.4e38})", 2147483647, 3.4e38f},
      {R"({"count": -2147483648, "speed": -3.4e38})", -2147483647 - 1, -3.4e38f},
      {R"({"count": 3.0, "speed": 7})", 3, 7.f},
  };
  buildList({"N"});
  for (auto& c : cases) {
    SCOPED_TRACE(c.fields);
    // Rewrites the same scene for every row, so each load has to read the file again.
    scene("N", std::string(R"({"objects": [{"name": "P", "components": [{"type": "SceneProbe", "fields": )") + c.fields +
                   "}]}]}");
    load("N");
    ASSERT_NE(probe("/P"), nullptr);
    EXPECT_EQ(probe("/P")->count, c.count);
    EXPECT_FLOAT_EQ(probe("/P")->speed, c.speed);
  }
}
