/*
 * Drives colliders in and out of trigger zones and checks who is told of an entry, how often and
 * in which order. Listener components append a line to one shared list, and the tests compare that
 * list with the expected lines after running frames. The list outlives each test, so the fixture
 * clears it before a test starts. The last test stands apart: it builds its own engines and checks
 * how colliders are numbered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/CharacterMover.h"
#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsFixture.h"

using engine::Vec3;
using Strings = std::vector<std::string>;

namespace {

// One list for all listeners, so the order of its lines is the order in which the handlers ran
// across different objects.
Strings& entries() {
  static Strings e;
  return e;
}

/// Writes "its label<-other object's name" for every trigger entry it hears of.
class EntryLog : public engine::Component {
  KRV_COMPONENT(EntryLog)
 public:
  std::string label;

 protected:
  void onTriggerEnter(engine::Collider& other) override {
    entries().push_back(label + "<-" + other.gameObject().name());
  }
};

KRV_REGISTER(EntryLog, engine::Component)
void EntryLog::reflect(engine::TypeBuilder<EntryLog>&) {}

EntryLog* listen(engine::Component* c, const std::string& label) {
  auto* l = c->gameObject().addComponent<EntryLog>();
  l->label = label;
  return l;
}

class Triggers : public krv::test::PhysicsFixture {
 protected:
  void SetUp() override { entries().clear(); }
  /// Frames with the visitor at each x in turn; the entries heard at each frame.
  std::vector<Strings> walk(engine::Collider& visitor, std::initializer_list<float> xs) {
    // The list is cleared before each frame and copied after it, so out[i] holds just what the
    // move to xs[i] caused.
    std::vector<Strings> out;
    for (float x : xs) {
      visitor.transform().setPosition({x, 0, 0});
      entries().clear();
      frames(1);
      out.push_back(entries());
    }
    return out;
  }
};

}  // namespace

TEST_F(Triggers, EntryOnBothSidesOncePerEntry) {
  auto* zone = box("Zone", {0, 0, 0}, {2, 2, 2});
  zone->isTrigger = true;
  listen(zone, "zone");
  listen(zone, "zone2");  // every component of the object hears
  auto* visitor = sphere("Visitor", {10, 0, 0}, 0.5f);
  listen(visitor, "visitor");

  // The zone reaches 1 m from its centre and the visitor's radius is 0.5 m, so they overlap while
  // |x| is below 1.5. The moves to 0.2 and -0.5 stay inside and add nothing. Going out to 10 is
  // silent too, but it makes the step to 0.5 a new entry.
  auto heard = walk(*visitor, {10.f, 0.f, 0.2f, -0.5f, 10.f, 0.5f, 5.f});
  const Strings entry{"zone<-Visitor", "zone2<-Visitor", "visitor<-Zone"};
  EXPECT_EQ(heard, (std::vector<Strings>{{}, entry, {}, {}, {}, entry, {}}));
}

TEST_F(Triggers, NoEntryWhenLayersDoNotCollideOrThePairIsIgnored) {
  struct Case {
    bool layersCollide;
    bool ignored;
    bool entry;
  };
  for (Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
    entries().clear();
    auto* zone = box("Zone", {0, 0, 0}, {2, 2, 2}, 8);
    zone->isTrigger = true;
    listen(zone, "zone");
    auto* visitor = sphere("Visitor", {10, 0, 0}, 0.5f, 9);
    // The layer table belongs to the world and outlasts a case, so each case sets it either way.
    // In the third case the layers collide again and only the ignored pair holds the entry back.
    world().layers().setCollide(8, 9, c.layersCollide);
    engine::Physics::ignoreCollision(eng(), *zone, *visitor, c.ignored);
    auto heard = walk(*visitor, {10.f, 0.f, 0.f});
    EXPECT_EQ(heard, (std::vector<Strings>{{}, c.entry ? Strings{"zone<-Visitor"} : Strings{}, {}}))
        << c.layersCollide << c.ignored;
    // The next case puts a new pair in the same places, so this one has to leave the world or its
    // zone would hear the new visitor.
    zone->gameObject().setActive(false);
    visitor->gameObject().setActive(false);
  }
}

TEST_F(Triggers, IgnoringAPairBackOnLetsItEnterAgain) {
  auto* zone = box("Zone", {0, 0, 0}, {2, 2, 2});
  zone->isTrigger = true;
  listen(zone, "zone");
  auto* visitor = sphere("Visitor", {0, 0, 0}, 0.5f);
  world().ignoreCollision(*zone, *visitor);
  frames(2);
  EXPECT_TRUE(entries().empty());
  // The visitor has been inside all along and does not move. Lifting the ignore alone must bring
  // the entry.
  world().ignoreCollision(*zone, *visitor, false);
  frames(2);
  EXPECT_EQ(entries(), (Strings{"zone<-Visitor"}));
}

TEST_F(Triggers, ReenablingAColliderInsideCountsAsANewEntry) {
  auto* zone = box("Zone", {0, 0, 0}, {2, 2, 2});
  zone->isTrigger = true;
  listen(zone, "zone");
  auto* visitor = sphere("Visitor", {0, 0, 0}, 0.5f);
  frames(2);
  visitor->setEnabled(false);
  // One frame has to pass while the collider is off, so that the world sees the pair apart. The
  // list is not cleared between the two stays, hence two equal lines at the end.
  frames(1);
  visitor->setEnabled(true);
  frames(2);
  EXPECT_EQ(entries(), (Strings{"zone<-Visitor", "zone<-Visitor"}));
}

TEST_F(Triggers, HandlerThatDeactivatesItsTriggerIsSafeAndTheVisitorStillHears) {
  // A spawn zone switches itself off on entry, as level triggers do.
  class SwitchOff : public EntryLog {
   protected:
    void onTriggerEnter(engine::Collider& other) override {
      // The line is recorded before the object goes inactive, so the log shows the handler ran.
      EntryLog::onTriggerEnter(other);
      gameObject().setActive(false);
    }
  };
  // A visitor switched off by the zone's handler is not told.
  class Collect : public EntryLog {
   protected:
    void onTriggerEnter(engine::Collider& other) override {
      EntryLog::onTriggerEnter(other);
      other.gameObject().setActive(false);
    }
  };
  auto* zone = box("Zone", {0, 0, 0}, {2, 2, 2});
  zone->isTrigger = true;
  auto* off = static_cast<SwitchOff*>(zone->gameObject().addComponent(std::make_unique<SwitchOff>()));
  off->label = "zone";
  auto* visitor = sphere("Visitor", {0, 0, 0}, 0.5f);
  listen(visitor, "visitor");
  frames(3);
  // The entry happened: the visitor is told even though the zone is gone from the world.
  EXPECT_EQ(entries(), (Strings{"zone<-Visitor", "visitor<-Zone"}));
  EXPECT_FALSE(zone->registered());

  entries().clear();
  auto* coin = box("Coin", {5, 0, 0}, {1, 1, 1});
  coin->isTrigger = true;
  static_cast<Collect*>(coin->gameObject().addComponent(std::make_unique<Collect>()))->label = "coin";
  // The visitor still carries its own listener, so a missing "visitor<-Coin" line shows that being
  // switched off by the coin kept it from being told.
  visitor->transform().setPosition({5, 0, 0});
  frames(2);
  EXPECT_EQ(entries(), (Strings{"coin<-Visitor"}));
}

TEST_F(Triggers, MoverWalkingIntoATriggerEntersItAndIsNotBlocked) {
  box("Ground", {0, -0.5f, 0}, {40, 1, 40});
  auto* zone = box("Zone", {0, 1, 3}, {4, 2, 1});
  zone->isTrigger = true;
  listen(zone, "zone");
  auto* player = object("Player", {0, 0, 0})->addComponent<engine::CharacterMover>();
  player->center = {0, 1, 0};
  frames(1);
  for (int i = 0; i < 60; ++i) {
    // Sixty steps of 0.1 m make 6 m along z, through the zone between z = 2.5 and 3.5. If the
    // trigger blocked the mover, it would end well short of 6.
    player->move({0, -0.1f, 6.f / 60.f});
    frames(1);
  }
  EXPECT_NEAR(player->transform().position().z, 6.f, 0.05f);
  EXPECT_EQ(entries(), (Strings{"zone<-Player"}));
}

// Ids key ignored pairs and order the entries of one frame; they are the run's own, so a second
// run in the same process numbers the same scene the same way.
TEST(ColliderIds, EveryRunNumbersItsCollidersFromOneAsTheyArePutOnTheirObjects) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    engine::Engine e(std::move(cfg));
    auto* later = e.createObject("Later");
    later->setActive(false);
    auto* lc = later->addComponent<engine::SphereCollider>();
    auto* a = e.createObject("A")->addComponent<engine::BoxCollider>();
    auto* copy = e.instantiate(a->gameObject())->getComponent<engine::BoxCollider>();
    later->setActive(true);
    EXPECT_EQ(lc->id(), 1u) << "numbered when added, not when it joins the world";
    EXPECT_EQ(a->id(), 2u);
    EXPECT_EQ(copy->id(), 3u);
    // The first run ends with 3 + 5 = 8 colliders. A counter shared by the whole process would
    // then give the second run's first collider the id 9 instead of 1.
    for (int i = 0; i < 5 * (run + 1); ++i) e.createObject("More")->addComponent<engine::BoxCollider>();
  }
}
