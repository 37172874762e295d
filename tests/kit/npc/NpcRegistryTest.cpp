// The NPC registry: the closest-target query (notice ranges, the faction table, strictly nearer
// candidates, the player against a candidate, hunters) and the group move order.
#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "kit/npc/Npc.h"
#include "kit/npc/NpcRegistry.h"
#include "tests/support/KitNpcWorld.h"

namespace {

using engine::Vec3;
using kit::Npc;

/// An NPC without behaviour that notes the orders it gets.
struct OrderedNpc : Npc {
  int orders = 0;
  Vec3 orderedTo{0.f};
  bool orderedRun = false;
  void GoToPosition(Vec3 p, bool run) override {
    ++orders;
    orderedTo = p;
    orderedRun = run;
  }
};

// The registry is asked directly here, with NPCs that are bare objects carrying just the fields
// add gives them. Only the test with the destroyed and the sleeping NPC has to run a frame. Where
// a test wants NPCs alone to matter, it first moves the player to z = -60, twice the 30 m range
// used in the queries.
class NpcRegistryTest : public krv::test::KitNpcWorld {
 protected:
  void SetUp() override {
    world();
  }
  // An NPC left unregistered can still ask for a target but is no candidate for others. The notice
  // range test needs that, as its NPCs stay in the world from case to case.
  OrderedNpc* add(Vec3 at, int faction, bool registered = true) {
    engine::GameObject* go = eng().createObject("Npc");
    go->transform().setPosition(at);
    auto* n = go->addComponent<OrderedNpc>();
    n->factionNum = faction;
    n->eyeHeight = 1.6f;
    n->playerObj = rig.body;
    n->playerWalker = rig.walker;
    if (registered) registry->add(*n);
    return n;
  }
  // The target is held as a transform, so the player is recognised by his body's transform.
  bool targetsPlayer(const Npc& n) const { return n.target.get() == &rig.body->transform(); }
};

TEST_F(NpcRegistryTest, TheNoticeRangeShrinksForACrouchingOrProneUnheardPlayer) {
  struct Case {
    const char* stance;
    bool heard;
    float distance;
    // Each limit is tried 0.1 m to either side. Asked with 30 m, a standing player is noticed up
    // to about 30 m, a crouched one up to about 12 m and a prone one up to about 9 m; once heard,
    // his stance no longer helps him and he is noticed at 29.9 m again.
    bool noticed;
  } cases[] = {
      {"standing", false, 29.9f, true},  {"standing", false, 30.1f, false}, {"crouched", false, 11.9f, true},
      {"crouched", false, 12.1f, false}, {"prone", false, 8.9f, true},      {"prone", false, 9.1f, false},
      {"crouched", true, 29.9f, true},   {"prone", true, 29.9f, true},
  };
  for (const Case& c : cases) {
    rig.walker->crouched = std::string(c.stance) == "crouched";
    rig.walker->prone = std::string(c.stance) == "prone";
    OrderedNpc* n = add({0.f, 0.f, c.distance}, 2, false);
    n->heardPlayer = c.heard;
    registry->findClosestTarget(*n, n->transform().position(), 30.f, 2);
    EXPECT_EQ(targetsPlayer(*n), c.noticed) << c.stance << (c.heard ? " heard " : " ") << c.distance;
    if (c.noticed) {
      // The player is no Npc, so choosing him leaves this link empty, and code that follows it has
      // to allow for null.
      EXPECT_EQ(n->TargetAIComponent.get(), nullptr);
      // A quarter of the capsule's height: 0.45 m for the standing 1.8 m. The stance flags were
      // set by hand and no frame has run, so the capsule has not shrunk with them.
      EXPECT_FLOAT_EQ(n->targetEyeHeight, 0.25f * rig.mover->height);
    }
  }
}

TEST_F(NpcRegistryTest, OnlyHostileFactionsAreCandidates) {
  rig.body->transform().setPosition({0.f, 0.f, -60.f});  // out of range: NPCs only
  struct Case {
    int asking, other;
    // Factions 1, 2 and 3 are hostile to one another but not to their own. Of these, 3 is also
    // hostile to 4, while 1 and 2 leave 4 alone, and 4 leaves them alone too.
    bool hostile;
  } cases[] = {{1, 1, false}, {1, 2, true},  {1, 3, true},  {2, 1, true},  {2, 2, false}, {2, 3, true},
               {3, 1, true},  {3, 2, true},  {3, 3, false}, {3, 4, true},  {4, 1, false}, {4, 2, false},
               {1, 4, false}, {2, 4, false}};
  for (const Case& c : cases) {
    OrderedNpc* other = add({5.f, 0.f, 5.f}, c.other);
    OrderedNpc* asking = add({0.f, 0.f, 0.f}, c.asking);
    registry->findClosestTarget(*asking, {0.f, 0.f, 0.f}, 30.f, c.asking);
    EXPECT_EQ(asking->TargetAIComponent.get() == other, c.hostile) << c.asking << " vs " << c.other;
    // The same pair is put to the table itself, so the query and hostileTo cannot drift apart
    // unnoticed.
    EXPECT_EQ(Npc::hostileTo(c.asking, c.other), c.hostile);
    // The next case puts its candidate on the same spot. If this one stayed, it would tie with the
    // new one, and a tie goes to the earlier.
    registry->forget(*other);
    registry->forget(*asking);
  }
}

TEST_F(NpcRegistryTest, TheNearestHostileWinsAndOnlyAStrictlyNearerOneReplacesIt) {
  rig.body->transform().setPosition({0.f, 0.f, -60.f});
  OrderedNpc* asking = add({0.f, 0.f, 0.f}, 1);
  OrderedNpc* first = add({6.f, 0.f, 0.f}, 2);
  // Also 6 m away and also hostile to faction 1, so nothing but the order of registration
  // separates it from the first.
  OrderedNpc* tie = add({-6.f, 0.f, 0.f}, 3);
  add({0.f, 0.f, 31.f}, 2);  // beyond the range
  registry->findClosestTarget(*asking, {0.f, 0.f, 0.f}, 30.f, 1);
  EXPECT_EQ(asking->TargetAIComponent.get(), first) << "a tie keeps the earlier one";
  EXPECT_EQ(asking->target.get(), &first->transform());
  EXPECT_FLOAT_EQ(asking->targetEyeHeight, 1.6f);
  // The remembered point is at eye level, not at the feet: the candidate's position plus its eye
  // height of 1.6 m.
  EXPECT_EQ(asking->lastVisibleTargetPosition, Vec3(6.f, 1.6f, 0.f));
  // Ten centimetres nearer, 5.9 m against 6 m, is enough: the choice is made afresh and the
  // previous target has no advantage.
  tie->transform().setPosition({-5.9f, 0.f, 0.f});
  registry->findClosestTarget(*asking, {0.f, 0.f, 0.f}, 30.f, 1);
  EXPECT_EQ(asking->TargetAIComponent.get(), tie);
}

TEST_F(NpcRegistryTest, ThePlayerWinsWhenNearerThanTheCandidateOrAlwaysForAHunter) {
  struct Case {
    const char* what;
    int faction;
    bool hunter;
    // The player stands along z and the candidate along x, so each distance can be set without one
    // hiding behind the other. For the hunter the player at 25 m beats a candidate at 3 m.
    float playerAt, candidateAt;
    bool player;
  } cases[] = {
      {"player nearer", 2, false, 4.f, 5.f, true},
      {"candidate nearer", 2, false, 8.f, 5.f, false},
      {"an ally never takes the player", 1, false, 2.f, 20.f, false},
      {"a hunter always does", 2, true, 25.f, 3.f, true},
  };
  for (const Case& c : cases) {
    rig.body->transform().setPosition({0.f, 0.f, c.playerAt});
    // Takes whichever of factions 1 and 2 the asking NPC is hostile to, so there is a real rival
    // to the player in every case.
    OrderedNpc* candidate = add({c.candidateAt, 0.f, 0.f}, c.faction == 1 ? 2 : 1);
    OrderedNpc* asking = add({0.f, 0.f, 0.f}, c.faction);
    asking->huntPlayer = c.hunter;
    registry->findClosestTarget(*asking, {0.f, 0.f, 0.f}, 30.f, c.faction);
    EXPECT_EQ(targetsPlayer(*asking), c.player) << c.what;
    EXPECT_EQ(asking->TargetAIComponent.get() == candidate, !c.player) << c.what;
    registry->forget(*candidate);
    registry->forget(*asking);
  }
}

TEST_F(NpcRegistryTest, WithNothingToFindTheTargetStaysAsItWas) {
  rig.body->transform().setPosition({0.f, 0.f, -60.f});
  OrderedNpc* asking = add({0.f, 0.f, 0.f}, 2);
  engine::GameObject* old = eng().createObject("Old");
  // A leftover from some earlier choice. The query writes a target when it finds one and otherwise
  // leaves the field alone, so a target that is set does not prove that this query found anything.
  asking->target = &old->transform();
  registry->findClosestTarget(*asking, {0.f, 0.f, 0.f}, 30.f, 2);
  EXPECT_EQ(asking->target.get(), &old->transform());
}

TEST_F(NpcRegistryTest, TheGroupMoveSendsFollowingAlliesAndTheFirstSpeaks) {
  auto clip = eng().service<engine::Assets>().load<engine::AudioClip>("sounds/gameplay/headshot.ogg");
  struct Who {
    int faction;
    // Sent are the allies who follow the player or are already under a move order. The third does
    // neither, the fourth follows but is leading the player, and the fifth follows but belongs to
    // the enemy.
    bool following, ordered, leads, sent;
  } who[] = {{1, true, false, false, true},  {1, false, true, false, true}, {1, false, false, false, false},
             {1, true, false, true, false},  {2, true, false, false, false}};
  std::vector<OrderedNpc*> npcs;
  for (const Who& w : who) {
    // All of them share one spot, so who comes first depends on the registry's order and not on
    // distance.
    OrderedNpc* n = add({0.f, 0.f, 3.f}, w.faction);
    n->followPlayer = w.following;
    n->orderedMove = w.ordered;
    n->leadPlayer = w.leads;
    // Both answers are the same clip, so it does not matter which one is picked: one sound is one
    // answer.
    n->moveToFx1 = n->moveToFx2 = clip;
    n->vocalFx = n->gameObject().addComponent<engine::audio::AudioSource>();
    n->vocalFx->playOnAwake = false;
    npcs.push_back(n);
  }
  const Vec3 point{10.f, 0.f, 20.f};
  registry->moveFollowers(point);
  for (size_t i = 0; i < npcs.size(); ++i) {
    EXPECT_EQ(npcs[i]->orders, who[i].sent ? 1 : 0) << i;
    if (!who[i].sent) continue;
    EXPECT_EQ(npcs[i]->orderedTo, point);
    EXPECT_TRUE(npcs[i]->orderedRun);
    // A sent ally has to stop following, or the two aims would pull him both ways.
    EXPECT_FALSE(npcs[i]->followPlayer);
  }
  EXPECT_TRUE(npcs[2]->followPlayer == false && npcs[3]->followPlayer) << "the others keep what they did";
  EXPECT_EQ(npcs[0]->vocalFx->oneShotsPlaying(), 1u) << "the first one sent answers";
  EXPECT_EQ(npcs[1]->vocalFx->oneShotsPlaying(), 0u);
}

TEST_F(NpcRegistryTest, ADestroyedOrSleepingNpcIsNoCandidate) {
  rig.body->transform().setPosition({0.f, 0.f, -60.f});
  OrderedNpc* asking = add({0.f, 0.f, 0.f}, 1);
  OrderedNpc* gone = add({4.f, 0.f, 0.f}, 2);
  OrderedNpc* asleep = add({5.f, 0.f, 0.f}, 2);
  eng().destroy(&gone->gameObject());
  asleep->gameObject().setActive(false);
  // Gives the destruction and the sleep a frame to take effect before the query.
  frames(1);
  EXPECT_TRUE(registry->registered(*asleep)) << "it stays registered for when it wakes";
  registry->findClosestTarget(*asking, {0.f, 0.f, 0.f}, 30.f, 1);
  EXPECT_EQ(asking->TargetAIComponent.get(), nullptr);
  // The asking NPC never had a target, so null here means the query found neither of the two and
  // wrote nothing.
  EXPECT_EQ(asking->target.get(), nullptr);
}

}  // namespace
