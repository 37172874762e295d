// Transforms: cached world poses that follow every change, re-parenting (a gun into a hand, a
// player into a car), sibling order, versions, and rotations as quaternions beside Euler angles.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <set>
#include <string>
#include <vector>

#include "tests/engine/core/Probe.h"
#include "tests/support/EngineFixture.h"

using engine::Mat4;
using engine::Quat;
using engine::Transform;
using engine::Vec3;
namespace math = engine::math;

namespace {

/// The world matrix the long way: every local matrix up the chain, multiplied from the root.
Mat4 walkedMatrix(const Transform& t) {
  // Scale applies first, then rotation, then translation; another order would let the scale or
  // rotation act on the object's own offset.
  Mat4 local = glm::translate(Mat4(1.f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
               glm::scale(Mat4(1.f), t.localScale());
  // The recursion multiplies from the root downwards, as in (root * middle) * leaf. Float products
  // depend on their grouping, so the exact comparisons in the cache test hold only while both
  // sides group them alike.
  return t.parent() ? walkedMatrix(*t.parent()) * local : local;
}
// Multiplies rotations alone instead of taking one out of the matrix, where uneven scale would
// distort it.
Quat walkedRotation(const Transform& t) { return t.parent() ? walkedRotation(*t.parent()) * t.localRotation() : t.localRotation(); }
// A product per axis that ignores the rotations in between, so under an unevenly scaled, turned
// parent it is not the true extent along the world's axes.
Vec3 walkedScale(const Transform& t) { return t.parent() ? walkedScale(*t.parent()) * t.localScale() : t.localScale(); }

void expectNear(const Vec3& a, const Vec3& b, const std::string& what) {
  EXPECT_LT(glm::length(a - b), 1e-4f) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                       << b.y << ", " << b.z << ")";
}
// Compares by the angle between the two, since q and -q have opposite components but are the same
// rotation.
void expectSameRotation(const Quat& a, const Quat& b, const std::string& what) {
  EXPECT_LT(math::angle(a, b), 0.05f) << what;
}

}  // namespace

class TransformTest : public krv::test::EngineFixture {
 protected:
  Transform& make(const std::string& name, Transform* parent = nullptr) {
    return eng().createObject(name, parent)->transform();
  }
  std::vector<std::string> childNames(const Transform& t) {
    std::vector<std::string> out;
    for (Transform* c : t.children()) out.push_back(c->gameObject().name());
    return out;
  }
};

// Every kind of change, interleaved with reads so that stale and fresh caches meet: after each,
// each transform's world values equal the chain multiplied out afresh (to the bit: the cache
// makes the same products).
TEST_F(TransformTest, CachedWorldPoseEqualsTheChainAfterEveryKindOfChange) {
  std::vector<Transform*> all;
  all.push_back(&make("root"));
  // Builds a binary tree of nine: the parent of i is (i - 1) / 2, so 1 and 2 hang under 0, 3 and 4
  // under 1, 5 and 6 under 2, 7 and 8 under 3.
  for (int i = 1; i < 9; ++i) all.push_back(&make("n" + std::to_string(i), all[static_cast<size_t>((i - 1) / 2)]));
  // Reading every transform also fills its cache, so each following step starts from cached values
  // that it has to invalidate all the way down.
  auto check = [&](const std::string& after) {
    for (Transform* t : all) {
      const std::string what = after + ", " + t->gameObject().path();
      const Mat4 m = walkedMatrix(*t);
      EXPECT_EQ(t->localToWorld(), m) << what;
      // The parent's full matrix acts on the local position with w = 1, so its translation counts;
      // a root's world position is simply its local one.
      EXPECT_EQ(t->position(), t->parent() ? Vec3(walkedMatrix(*t->parent()) * engine::Vec4(t->localPosition(), 1.f))
                                           : t->localPosition())
          << what;
      EXPECT_EQ(t->rotation(), walkedRotation(*t)) << what;
      EXPECT_EQ(t->lossyScale(), walkedScale(*t)) << what;
    }
  };
  // The steps build on each other and must keep their order. Node 1 can go under 6 because 6 hangs
  // under 2, not under 1; by the end 1 has taken 4 along, while 3 has moved under 2 with 7 and 8.
  struct Step {
    const char* name;
    void (*apply)(std::vector<Transform*>&);
  } steps[] = {
      {"root moved", [](auto& a) { a[0]->setLocalPosition({1, 2, 3}); }},
      {"middle turned", [](auto& a) { a[1]->setLocalRotation(math::euler(10, 20, 30)); }},
      {"leaf scaled", [](auto& a) { a[7]->setLocalScale({2, 1, 0.5f}); }},
      {"root scaled unevenly", [](auto& a) { a[0]->setLocalScale({1, 3, 2}); }},
      {"world position set", [](auto& a) { a[8]->setPosition({-4, 0, 9}); }},
      {"world rotation set", [](auto& a) { a[4]->setRotation(math::euler(0, 90, 0)); }},
      {"pose at once", [](auto& a) { a[3]->setLocalPositionAndRotation({0, 1, 0}, math::euler(5, 0, 0)); }},
      {"moved under a sibling, world kept", [](auto& a) { a[3]->setParent(a[2], true); }},
      {"moved to the root, local kept", [](auto& a) { a[1]->setParent(nullptr, false); }},
      {"back under a turned parent", [](auto& a) { a[1]->setParent(a[6], true); }},
      {"sibling order changed", [](auto& a) { a[2]->setSiblingIndex(0); }},
      {"rotated about own axes", [](auto& a) { a[5]->rotate(Vec3(0, 45, 0)); }},
      {"rotated by a quaternion", [](auto& a) { a[6]->rotate(math::angleAxis(30, {1, 0, 0})); }},
      {"looked at a point", [](auto& a) { a[7]->lookAt({10, 0, 10}); }},
  };
  // This first pass fills the caches before anything has changed, so the first step already meets
  // cached poses.
  check("at the start");
  for (const Step& s : steps) {
    s.apply(all);
    check(s.name);
  }
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseOrTheLocalValues) {
  struct Case {
    const char* name;
    bool toRoot;  // else under the turned, scaled, moved holder
    bool worldStays;
  } cases[] = {
      {"into the holder, world kept", false, true},
      {"into the holder, local kept", false, false},
      {"to the root, world kept", true, true},
      {"to the root, local kept", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Transform& holder = make("Holder");
    holder.setPositionAndRotation({5, 1, -2}, math::euler(0, 90, 0));
    // The scale is the same on all axes, so a turned child's world pose can be kept exactly by
    // local position, rotation and scale; uneven scale could need a shear, which those three
    // cannot express.
    holder.setLocalScale(Vec3(2.f));
    Transform& from = make("From");
    from.setPosition({0, 3, 0});
    // The item starts under the parent it will leave. Under From it stands at (1, 3, 0); moved
    // into the holder with local values kept it lands at (5, 1, -4), since local +x is doubled and
    // turned to -z. The two modes therefore give clearly different results.
    Transform& item = make("Item", c.toRoot ? &holder : &from);
    item.setLocalPosition({1, 0, 0});
    item.setLocalRotation(math::euler(0, 0, 30));
    const Vec3 worldPos = item.position(), localPos = item.localPosition();
    const Quat worldRot = item.rotation();
    const Vec3 worldScale = item.lossyScale();
    item.setParent(c.toRoot ? nullptr : &holder, c.worldStays);
    EXPECT_EQ(item.parent(), c.toRoot ? nullptr : &holder);
    // Keeping the world pose means working out new local values, which rounds, so these checks
    // allow a tolerance. In the other mode the local position is left alone and must match
    // exactly.
    if (c.worldStays) {
      expectNear(item.position(), worldPos, "world position");
      expectSameRotation(item.rotation(), worldRot, "world rotation");
      expectNear(item.lossyScale(), worldScale, "world scale");
    } else {
      EXPECT_EQ(item.localPosition(), localPos);
      expectNear(item.position(), c.toRoot ? localPos : holder.transformPoint(localPos), "follows the new parent");
    }
    eng().destroy(&holder.gameObject());
    eng().destroy(&from.gameObject());
    eng().destroy(&item.gameObject());
    // Destroy takes effect at the end of a frame, which is why the references above stay usable
    // through all three calls, whichever parent the item ended under.
    frames(1);
  }
}

// A gun taken into a hand follows the hand's bone from then on; a player getting into a car
// rides with it and steps out where the car took them.
TEST_F(TransformTest, AGunInAHandAndAPlayerInACarFollowTheirNewParents) {
  Transform& body = make("Body");
  Transform& arm = make("Arm", &body);
  Transform& hand = make("Hand", &arm);
  hand.setLocalPosition({0, 0, 0.6f});
  Transform& gun = make("Gun");
  gun.setPosition({20, 0, 20});
  (void)gun.position();  // a cached pose from before the pick-up must not survive it
  // With the world pose not kept, the gun's local position is still (20, 0, 20) here; the next
  // line replaces it with the grip offset.
  gun.setParent(&hand, false);
  gun.setLocalPosition({0, -0.05f, 0.1f});
  arm.setLocalRotation(math::euler(0, 90, 0));  // the arm swings: +z turns to +x
  // Before the swing the gun is 0.6 + 0.1 = 0.7 along the arm's +z; the quarter turn makes that
  // 0.7 along +x and leaves the height alone.
  expectNear(gun.position(), {0.7f, -0.05f, 0.f}, "the gun swings with the arm");
  body.setPosition({3, 0, 0});
  expectNear(gun.position(), {3.7f, -0.05f, 0.f}, "and walks with the body");

  Transform& car = make("Car");
  car.setPositionAndRotation({10, 0, 10}, math::euler(0, 180, 0));
  // Relative to the car the body is at (-7, 0, -10), which the car's half turn makes a local
  // position of (7, 0, 10). Moving the car by 20 along z later carries the body from z = 0 to z =
  // 20.
  body.setParent(&car, true);
  expectNear(body.position(), {3, 0, 0}, "getting in does not move the player");
  car.setPosition({10, 0, 30});
  expectNear(body.position(), {3, 0, 20}, "the player rides along");
  expectNear(gun.position(), {3.7f, -0.05f, 20.f}, "and so does the gun in hand");
  // Leaving with the world pose kept writes (3, 0, 20) into the local position, so the car's next
  // move no longer reaches the body or the gun.
  body.setParent(nullptr, true);
  car.setPosition({0, 0, 0});
  expectNear(body.position(), {3, 0, 20}, "out of the car, the player stays where it stopped");
}

TEST_F(TransformTest, ReparentingPutsTheChildLastAndKeepsTheOtherSiblingsInOrder) {
  Transform& a = make("A");
  Transform& b = make("B");
  for (const char* n : {"a1", "a2", "a3"}) make(n, &a);
  make("b1", &b);
  // Index 1 is a2. It joins b after b1, and a3 closes the gap to become index 1 of a, which the
  // probes below rely on.
  a.child(1)->setParent(&b);
  EXPECT_EQ(childNames(a), (std::vector<std::string>{"a1", "a3"}));
  EXPECT_EQ(childNames(b), (std::vector<std::string>{"b1", "a2"}));
  EXPECT_EQ(b.child(1)->siblingIndex(), 1u);
  b.child(1)->setSiblingIndex(0);
  EXPECT_EQ(childNames(b), (std::vector<std::string>{"a2", "b1"}));

  // The frame runs components in the new depth-first order.
  auto* pa = krv::test::addProbe(&a.gameObject(), "A");
  auto* pb = krv::test::addProbe(&b.gameObject(), "B");
  auto* pa3 = krv::test::addProbe(&a.child(1)->gameObject(), "a3");
  auto* pa2 = krv::test::addProbe(&b.child(0)->gameObject(), "a2");
  // A becomes the last child of B, after a2 and b1. The walk therefore gives B, a2, A, a3, which
  // differs from the order the probes were added in (A, B, a3, a2).
  a.setParent(&b);
  std::vector<engine::Component*> order;
  // Keeps only the four probes, so other components in the walk do not affect the comparison.
  for (engine::Component* c : eng().componentsInOrder())
    if (c == pa || c == pb || c == pa3 || c == pa2) order.push_back(c);
  EXPECT_EQ(order, (std::vector<engine::Component*>{pb, pa2, pa, pa3}));
}

TEST_F(TransformTest, RefusesAParentBelowItselfAndChangesNothing) {
  Transform& a = make("A");
  Transform& b = make("B", &a);
  Transform& c = make("C", &b);
  const uint64_t va = a.version();
  // Itself, its child and its grandchild: each would close a loop, and walks up the parents would
  // then never reach a root.
  for (Transform* bad : {&a, &b, &c}) {
    a.setParent(bad);
    EXPECT_EQ(a.parent(), nullptr);
  }
  // An unchanged version shows that a refused move does not even mark the transform as changed, so
  // systems watching versions do no needless work.
  EXPECT_EQ(a.version(), va);
  EXPECT_EQ(c.parent(), &b);
  EXPECT_EQ(childNames(a), std::vector<std::string>{"B"});
}

TEST_F(TransformTest, VersionsChangeForWhatMovedAndEverythingBelowIt) {
  Transform& root = make("Root");
  Transform& arm = make("Arm", &root);
  Transform& hand = make("Hand", &arm);
  Transform& other = make("Other", &root);
  Transform& elsewhere = make("Elsewhere");
  struct Case {
    const char* change;
    void (*apply)(Transform& root, Transform& arm, Transform& hand, Transform& other, Transform& elsewhere);
    // A change counts for the transform it is made on and for those below it. Moving the arm under
    // its sibling marks arm and hand, but not the sibling: gaining a child does not alter its own
    // pose.
    bool root, arm, hand, other;  // whose version changes
  } cases[] = {
      {"root moved", [](auto& r, auto&, auto&, auto&, auto&) { r.setLocalPosition({1, 0, 0}); }, true, true, true, true},
      {"arm turned", [](auto&, auto& a, auto&, auto&, auto&) { a.setLocalRotation(math::euler(0, 10, 0)); }, false, true, true, false},
      {"hand scaled", [](auto&, auto&, auto& h, auto&, auto&) { h.setLocalScale(Vec3(2.f)); }, false, false, true, false},
      {"arm moved to a sibling", [](auto&, auto& a, auto&, auto& o, auto&) { a.setParent(&o); }, false, true, true, false},
      {"sibling order changed", [](auto& r, auto&, auto&, auto&, auto&) { r.child(0)->setSiblingIndex(1); }, false, false, false, false},
      {"an unrelated object moved", [](auto&, auto&, auto&, auto&, auto& e) { e.setPosition({0, 5, 0}); }, false, false, false, false},
      {"only read", [](auto& r, auto& a, auto& h, auto&, auto&) { (void)(r.position() + a.position() + h.position()); }, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // The tree carries over from case to case, so versions are taken anew each time and compared
    // only for being different, not for how far they moved.
    const uint64_t before[4] = {root.version(), arm.version(), hand.version(), other.version()};
    c.apply(root, arm, hand, other, elsewhere);
    EXPECT_EQ(root.version() != before[0], c.root);
    EXPECT_EQ(arm.version() != before[1], c.arm);
    EXPECT_EQ(hand.version() != before[2], c.hand);
    EXPECT_EQ(other.version() != before[3], c.other);
  }
}

// A system that keeps the last version it saw must see a change even when a transform goes
// from a parent that moved a lot to one that moved little, and on from there.
TEST_F(TransformTest, AVersionNeverComesBackAfterReparenting) {
  Transform& busy = make("Busy");
  // Gives this parent a long history of changes. Were a version just the sum of changes up the
  // chain, moving to the quiet parent would lower it, and the 60 moves there would climb back
  // through numbers already seen.
  for (int i = 0; i < 50; ++i) busy.setLocalPosition({static_cast<float>(i), 0, 0});
  Transform& quiet = make("Quiet");
  Transform& item = make("Item", &busy);
  Transform& child = make("Child", &item);
  std::set<uint64_t> seenItem, seenChild;
  // Inserting into the set fails when the number was seen before. The child is tracked as well,
  // since it must get new versions from moves made above it.
  auto fresh = [&](const std::string& after) {
    EXPECT_TRUE(seenItem.insert(item.version()).second) << after;
    EXPECT_TRUE(seenChild.insert(child.version()).second) << after;
  };
  fresh("at the start");
  for (int round = 0; round < 2; ++round) {
    // The flag alternates: the first round keeps the world pose on the way to the quiet parent and
    // the local values on the way back, the second does the reverse, so both directions are tried
    // in both modes.
    item.setParent(&quiet, round == 0);
    fresh("moved to the quiet parent");
    for (int i = 0; i < 60; ++i) {
      // In the first round i = 0 writes the position the parent already has, and that too must
      // give a new version.
      quiet.setLocalPosition({0, static_cast<float>(i), 0});
      fresh("the quiet parent moved " + std::to_string(i + 1) + " times");
    }
    item.setParent(&busy, round == 1);
    fresh("back under the busy parent");
  }
}

TEST_F(TransformTest, RotationsAreQuaternionsInReflectionWithEulerAnglesBeside) {
  Transform& t = make("T");
  const engine::TypeInfo& type = Transform::staticType();
  const engine::FieldInfo* local = type.findField("localRotation");
  const engine::FieldInfo* world = type.findField("rotation");
  ASSERT_NE(local, nullptr);
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(local->kind, engine::ValueKind::Quaternion);
  engine::FieldContext ctx;
  struct Case {
    // The number of elements picks the meaning: four are x, y, z, w and three are Euler angles in
    // degrees. For 90 degrees about y, y = sin 45 and w = cos 45, both 0.7071.
    engine::Json written;
    Vec3 euler;  // what localEulerAngles reads afterwards
  } cases[] = {
      {engine::Json::parse("[0, 0.70710678, 0, 0.70710678]"), {0, 90, 0}},
      {engine::Json::parse("[0, 0, 0, 2]"), {0, 0, 0}},  // normalised
      {engine::Json::parse("[0, 90, 0]"), {0, 90, 0}},   // Euler angles are taken too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written.dump());
    local->set(&t, c.written, ctx);
    expectNear(t.localEulerAngles(), c.euler, "Euler angles beside");
    const engine::Json back = local->get(&t);
    // Four numbers come back even when three angles were written; the assert also guards the
    // indexing below.
    ASSERT_EQ(back.size(), 4u);
    // Quat takes w first while the JSON holds it last, hence index 3 in front.
    expectSameRotation(Quat(back[3].get<float>(), back[0].get<float>(), back[1].get<float>(), back[2].get<float>()),
                       math::euler(c.euler), "reads back as x, y, z, w");
  }
  Transform& parent = make("P");
  parent.setRotation(math::euler(0, 90, 0));
  t.setParent(&parent, false);
  world->set(&t, engine::Json::parse("[0, 0, 0, 1]"), ctx);
  expectSameRotation(t.rotation(), math::identity(), "a world rotation");
  // To face along the world axes under a parent turned by 90, the local turn must be -90, which
  // reads as 270.
  expectNear(t.localEulerAngles(), {0, 270, 0}, "under the turned parent");
  // A quaternion of length zero cannot be normalised, two or five numbers fit neither form, and
  // text is no rotation; each must throw instead of storing something.
  for (const char* bad : {"[0, 0, 0, 0]", "[1, 2]", "\"up\"", "[0, 0, 0, 1, 0]"})
    EXPECT_THROW(local->set(&t, engine::Json::parse(bad), ctx), engine::FieldError) << bad;
}

// The frame's depth-first order (kept roots first), asked of any two transforms.
TEST_F(TransformTest, PrecedesFollowsTheFramesDepthFirstOrder) {
  Transform& a = make("A");
  Transform& a1 = make("a1", &a);
  Transform& a11 = make("a11", &a1);
  Transform& a2 = make("a2", &a);
  Transform& b = make("B");
  Transform& b1 = make("b1", &b);
  Transform& kept = make("Kept");
  Transform& k1 = make("k1", &kept);
  // Created last, yet first in the order below together with its child, because kept roots come
  // before the scene's.
  eng().dontDestroyOnLoad(kept.gameObject());
  a2.setSiblingIndex(0);  // a: a2, a1
  const std::vector<Transform*> order{&kept, &k1, &a, &a2, &a1, &a11, &b, &b1};
  // Tries all 64 ordered pairs, including each transform with itself, which must give false. Pairs
  // such as A and a11 check that an ancestor comes before its descendants, and a11 and B that a
  // whole subtree comes before the next root.
  for (size_t i = 0; i < order.size(); ++i)
    for (size_t j = 0; j < order.size(); ++j)
      EXPECT_EQ(order[i]->precedes(*order[j]), i < j)
          << order[i]->gameObject().path() << " before " << order[j]->gameObject().path();
}
