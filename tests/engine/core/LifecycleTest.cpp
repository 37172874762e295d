#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "tests/engine/core/Probe.h"
#include "tests/support/EngineFixture.h"

using krv::test::addProbe;
using krv::test::trace;
using Strings = std::vector<std::string>;

namespace {

enum class Hook { Start, Update, LateUpdate };

// Traces one hook and, the first time it runs, does `act` there (spawn, look up, ...).
class Actor : public engine::Component {
  KRV_COMPONENT(Actor)
 public:
  std::string label;
  Hook hook = Hook::Update;
  std::function<void(Actor&)> act;

 protected:
  void start() override { on(Hook::Start, "start"); }
  void update() override { on(Hook::Update, "update"); }
  void lateUpdate() override { on(Hook::LateUpdate, "lateUpdate"); }

 private:
  void on(Hook h, const char* name) {
    if (h != hook) return;
    trace().push_back(label + "." + name);
    if (auto once = std::exchange(act, nullptr)) once(*this);
  }
};

Actor* addActor(engine::GameObject* go, std::string label, Hook hook, std::function<void(Actor&)> act = {}) {
  auto* a = go->addComponent<Actor>();
  a->label = std::move(label);
  a->hook = hook;
  a->act = std::move(act);
  return a;
}

// One hook of the frame, and what the frame after the tested one traces.
struct HookCase {
  Hook hook;
  const char* name;
  Strings nextFrame;
};

// Hooks only outside the frame's phases, like a mesh or a collider.
class Quiet : public engine::Component {
  KRV_COMPONENT(Quiet)

 protected:
  void awake() override { trace().push_back("Quiet.awake"); }
};

// Runs its hooks through its base: Actor's protected ones, Sealed's private one.
class KeptActor : public Actor {
  KRV_COMPONENT(KeptActor)
};

class Sealed : public engine::Component {
  KRV_COMPONENT(Sealed)

 private:
  void update() override { trace().push_back("Sealed.update"); }
};

class SealedChild : public Sealed {
  KRV_COMPONENT(SealedChild)
};

}  // namespace

KRV_REGISTER(Actor, engine::Component)
void Actor::reflect(engine::TypeBuilder<Actor>&) {}
KRV_REGISTER(Quiet, engine::Component)
void Quiet::reflect(engine::TypeBuilder<Quiet>&) {}
KRV_REGISTER(KeptActor, Actor)
void KeptActor::reflect(engine::TypeBuilder<KeptActor>&) {}
KRV_REGISTER(Sealed, engine::Component)
void Sealed::reflect(engine::TypeBuilder<Sealed>&) {}
KRV_REGISTER(SealedChild, Sealed)
void SealedChild::reflect(engine::TypeBuilder<SealedChild>&) {}

class Lifecycle : public krv::test::EngineFixture {
 protected:
  void SetUp() override { trace().clear(); }
};

TEST_F(Lifecycle, LoadRunsAwakeAndEnableDepthFirstThenStartBeforeFirstUpdate) {
  auto* root = eng().createDetached("root");
  addProbe(root, "a", true);
  auto* child = eng().createDetached("child", &root->transform());
  addProbe(child, "b", true);
  auto* sibling = eng().createDetached("sibling");
  addProbe(sibling, "c", true);
  eng().goLive(*root);
  eng().goLive(*sibling);
  EXPECT_EQ(trace(), (Strings{"a.awake", "a.onEnable", "b.awake", "b.onEnable", "c.awake", "c.onEnable"}));
  trace().clear();
  frames(1);
  EXPECT_EQ(trace(), (Strings{"a.start", "b.start", "c.start", "a.update", "b.update", "c.update", "a.lateUpdate",
                              "b.lateUpdate", "c.lateUpdate"}));
}

TEST_F(Lifecycle, ObjectLoadedInactiveAwakesOnlyAtFirstActivation) {
  auto* root = eng().createDetached("root");
  auto* hidden = eng().createDetached("hidden", &root->transform());
  hidden->setActive(false);
  addProbe(hidden, "h");
  eng().goLive(*root);
  frames(3);
  EXPECT_TRUE(trace().empty());
  hidden->setActive(true);
  EXPECT_EQ(trace(), (Strings{"h.awake", "h.onEnable"}));
  frames(1);
  hidden->setActive(false);
  hidden->setActive(true);
  frames(1);
  // Awake and Start once; enable/disable at every change.
  EXPECT_EQ(trace(), (Strings{"h.awake", "h.onEnable", "h.start", "h.onDisable", "h.onEnable"}));
}

TEST_F(Lifecycle, DeactivatingAParentDisablesTheWholeSubtreeButNotAnInactiveChild) {
  auto* root = eng().createDetached("root");
  addProbe(root, "r");
  auto* on = eng().createDetached("on", &root->transform());
  addProbe(on, "on");
  auto* off = eng().createDetached("off", &root->transform());
  off->setActive(false);
  addProbe(off, "off");
  eng().goLive(*root);
  trace().clear();
  root->setActive(false);
  EXPECT_EQ(trace(), (Strings{"r.onDisable", "on.onDisable"}));
  EXPECT_FALSE(on->activeInHierarchy());
  EXPECT_TRUE(on->activeSelf());
  trace().clear();
  root->setActive(true);
  EXPECT_EQ(trace(), (Strings{"r.onEnable", "on.onEnable"}));
}

TEST_F(Lifecycle, InstantiatedCopyRunsItsOwnHooksAndRefersIntoItself) {
  auto* tpl = eng().createDetached("enemy");
  auto* p = addProbe(tpl, "copy");
  p->hits = 5;
  eng().goLive(*tpl);
  trace().clear();
  auto* clone = eng().instantiate(*tpl, engine::Vec3(1, 2, 3));
  EXPECT_EQ(trace(), (Strings{"copy.awake", "copy.onEnable"}));
  auto* cp = clone->getComponent<krv::test::Probe>();
  ASSERT_NE(cp, nullptr);
  EXPECT_NE(cp, p);
  EXPECT_EQ(cp->hits, 5);  // reflected fields are copied
  EXPECT_EQ(clone->transform().position(), engine::Vec3(1, 2, 3));
}

TEST_F(Lifecycle, DestroyHappensAtTheEndOfTheFrameAndEmptiesReferences) {
  auto* go = eng().createObject("doomed");
  auto* p = addProbe(go, "d", true);
  engine::Ref<krv::test::Probe> ref(p);
  engine::Ref<engine::GameObject> objRef(go);
  frames(1);
  trace().clear();
  eng().destroy(go);
  EXPECT_TRUE(ref);  // still there until the end of the frame
  frames(1);
  EXPECT_EQ(trace(), (Strings{"d.update", "d.lateUpdate", "d.onDisable", "d.onDestroy"}));
  EXPECT_FALSE(ref);
  EXPECT_FALSE(objRef);
  EXPECT_EQ(eng().find("doomed"), nullptr);
}

TEST_F(Lifecycle, ComponentAddedAtRuntimeStartsInTheNextFrame) {
  auto* go = eng().createObject("x");
  frames(1);
  auto* p = go->addComponent<krv::test::Probe>();  // awake/enable run at once
  p->label = "late";
  p->traceUpdates = true;
  frames(1);
  EXPECT_EQ(trace(), (Strings{"p.awake", "p.onEnable", "late.start", "late.update", "late.lateUpdate"}));
}

TEST_F(Lifecycle, DisabledComponentGetsNoUpdatesAndNoStartUntilEnabled) {
  auto* go = eng().createDetached("x");
  auto* p = addProbe(go, "q", true);
  p->setEnabled(false);
  eng().goLive(*go);
  frames(2);
  EXPECT_EQ(trace(), (Strings{"q.awake"}));
  p->setEnabled(true);
  frames(1);
  EXPECT_EQ(trace(), (Strings{"q.awake", "q.onEnable", "q.start", "q.update", "q.lateUpdate"}));
}

TEST_F(Lifecycle, FindByNameSeesOnlyActiveObjectsAndFindByPathSeesAll) {
  auto* root = eng().createObject("A");
  auto* b = eng().createObject("B", &root->transform());
  b->setActive(false);
  EXPECT_EQ(eng().find("B"), nullptr);
  EXPECT_EQ(eng().findPath("/A/B"), b);
  EXPECT_EQ(b->path(), "/A/B");
  EXPECT_EQ(eng().find("A"), root);
  EXPECT_EQ(eng().findPath("/A/C"), nullptr);
}

TEST_F(Lifecycle, KeptObjectsSurviveASceneLoadAndSceneObjectsDoNot) {
  eng().setSceneLoader([](engine::Engine& e, const engine::SceneRequest& r) {
    e.setSceneIdentity(r.name, 3);
    e.createObject("fresh");
  });
  auto* kept = eng().createObject("kept");
  addProbe(kept, "k");
  eng().dontDestroyOnLoad(*kept);
  auto* gone = eng().createObject("gone");
  addProbe(gone, "g");
  frames(1);
  trace().clear();
  eng().loadScene("Next");
  eng().loadScene("Ignored");  // the first request wins
  EXPECT_EQ(eng().sceneName(), "");
  frames(1);
  EXPECT_EQ(eng().sceneName(), "Next");
  EXPECT_EQ(trace(), (Strings{"g.onDisable", "g.onDestroy"}));
  EXPECT_NE(eng().find("kept"), nullptr);
  EXPECT_NE(eng().find("fresh"), nullptr);
  EXPECT_EQ(eng().find("gone"), nullptr);
  EXPECT_DOUBLE_EQ(eng().time().timeSinceSceneLoad(), 0.0);
}

TEST_F(Lifecycle, ClassWideValuesAreFreshForEveryEngineRun) {
  struct Counter {
    int n = 0;
  };
  eng().sharedValues<Counter>().n = 5;
  EXPECT_EQ(eng().sharedValues<Counter>().n, 5);
  engine::EngineConfig cfg;
  cfg.echoLog = false;
  engine::Engine second(std::move(cfg));
  EXPECT_EQ(second.sharedValues<Counter>().n, 0);
}

TEST_F(Lifecycle, SameSeedGivesTheSameRandomSequence) {
  engine::EngineConfig a, b;
  a.seed = b.seed = 99;
  a.echoLog = b.echoLog = false;
  engine::Engine ea(std::move(a));
  std::vector<int> seqA;
  for (int i = 0; i < 5; ++i) seqA.push_back(ea.random().range(0, 1000));
  engine::Engine eb(std::move(b));
  std::vector<int> seqB;
  for (int i = 0; i < 5; ++i) seqB.push_back(eb.random().range(0, 1000));
  EXPECT_EQ(seqA, seqB);
}

TEST_F(Lifecycle, APhaseRunsEveryComponentOnceWhileLookupsSeeTheNewHierarchy) {
  // A puts a child under its own object, then B looks a type up (a spawner, then an NPC
  // finding its target): the phase still runs A, B, C once each; the child joins next frame.
  const HookCase cases[] = {
      {Hook::Start, "start", {"D.start"}},
      {Hook::Update, "update", {"A.update", "D.update", "B.update", "C.update"}},
      {Hook::LateUpdate, "lateUpdate", {"A.lateUpdate", "D.lateUpdate", "B.lateUpdate", "C.lateUpdate"}},
  };
  for (const HookCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine& e = eng();
    const std::string n = c.name;
    Actor* found = nullptr;
    auto* a = e.createObject("a" + n);
    addActor(a, "A", c.hook, [&](Actor& self) {
      addActor(e.createObject("child", &self.transform()), "D", c.hook);
    });
    addActor(e.createObject("b" + n), "B", c.hook, [&](Actor&) { found = e.findObjectOfType<Actor>(); });
    addActor(e.createObject("c" + n), "C", c.hook);
    trace().clear();
    frames(1);
    EXPECT_EQ(trace(), (Strings{"A." + n, "B." + n, "C." + n}));
    EXPECT_NE(found, nullptr);
    trace().clear();
    frames(1);
    EXPECT_EQ(trace(), c.nextFrame);
    for (const char* root : {"a", "b", "c"}) e.destroy(e.find(root + n));
    frames(1);
  }
}

TEST_F(Lifecycle, FindWithTagGivesTheFirstActiveTaggedObjectInSceneOrder) {
  auto* a = eng().createObject("A");
  auto* b = eng().createObject("B", &a->transform());
  auto* c = eng().createObject("C");
  c->setTag("Player");  // tagged first, but B comes first in the scene
  b->setTag("Player");
  EXPECT_EQ(eng().findWithTag("Player"), b);
  b->setActive(false);
  EXPECT_EQ(eng().findWithTag("Player"), c);
  c->setTag("Untagged");
  EXPECT_EQ(eng().findWithTag("Player"), nullptr);
  b->setActive(true);
  EXPECT_EQ(eng().findWithTag("Player"), b);
  auto* copy = eng().instantiate(*b);
  eng().destroy(b);
  frames(1);
  EXPECT_EQ(eng().findWithTag("Player"), copy);
  EXPECT_EQ(eng().findWithTag("Untagged"), a);
}

TEST_F(Lifecycle, ObjectSwitchedOnDuringAPhaseRunsInItAsItWasWhenThePhaseBegan) {
  // X (with a child XC) was off when the frame's walk was last built. A switches it on during
  // the phase after giving XC another component, Y: X and XC run in this phase, in their place
  // before C; Y, made during the phase, waits for the next frame like any new component.
  const HookCase cases[] = {
      {Hook::Start, "start", {"Y.start"}},
      {Hook::Update, "update", {"A.update", "X.update", "XC.update", "Y.update", "C.update"}},
      {Hook::LateUpdate, "lateUpdate", {"A.lateUpdate", "X.lateUpdate", "XC.lateUpdate", "Y.lateUpdate", "C.lateUpdate"}},
  };
  for (const HookCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine& e = eng();
    const std::string n = c.name;
    auto* ao = e.createObject("a" + n);
    auto* x = e.createObject("x" + n);
    auto* xc = e.createObject("xc", &x->transform());
    auto* co = e.createObject("c" + n);
    Actor* a = addActor(ao, "A", c.hook);
    addActor(x, "X", c.hook);
    addActor(xc, "XC", c.hook);
    addActor(co, "C", c.hook);
    // Starts run once, so for Start nothing has run yet; for the updates all ran, then X went off.
    const bool start = c.hook == Hook::Start;
    for (auto* go : {ao, x, co}) go->setActive(!start);
    frames(1);
    x->setActive(false);
    e.createObject("d" + n);  // a change, so the walk is built again while X is off
    frames(1);
    ao->setActive(true);
    co->setActive(true);
    a->act = [&](Actor&) {
      addActor(xc, "Y", c.hook);
      x->setActive(true);
    };
    trace().clear();
    frames(1);
    EXPECT_EQ(trace(), (Strings{"A." + n, "X." + n, "XC." + n, "C." + n}));
    trace().clear();
    frames(1);
    EXPECT_EQ(trace(), c.nextFrame);
    for (const char* root : {"a", "x", "c", "d"}) e.destroy(e.findPath("/" + std::string(root) + n));
    frames(1);
  }
}

TEST_F(Lifecycle, OnlyTypesWithoutStartOrUpdatesAreLeftOutOfThePhases) {
  // The phases step over a type with no start, update or lateUpdate of its own or inherited;
  // one that inherits them, even from a base that keeps them private, still runs them.
  struct Case {
    const engine::TypeInfo& type;
    bool runs;
  } cases[] = {
      {Quiet::staticType(), false}, {Actor::staticType(), true}, {KeptActor::staticType(), true},
      {Sealed::staticType(), true}, {SealedChild::staticType(), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.type.runsInFrame, c.runs) << c.type.name;

  auto* go = eng().createObject("go");
  go->addComponent<Quiet>();
  auto* kept = go->addComponent<KeptActor>();
  kept->label = "K";
  kept->hook = Hook::Update;
  go->addComponent<SealedChild>();
  frames(1);
  EXPECT_EQ(trace(), (Strings{"Quiet.awake", "K.update", "Sealed.update"}));
}
