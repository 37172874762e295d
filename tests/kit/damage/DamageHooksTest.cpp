/*
 * Checks the list of hooks that characters run on each hit: a hook may change the hit or add
 * further hooks while it runs, and running the list must not copy a hook.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "kit/damage/CharacterDamage.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineFixture.h"

using kit::CharacterDamage;
using kit::HitInfo;

class DamageHooks : public krv::test::EngineFixture {
 protected:
  CharacterDamage* character() {
    auto* c = eng().createObject("Enemy")->addComponent<CharacterDamage>();
    frames(1);
    return c;
  }
  // The list is shared through the engine, so a hook can be registered before the character
  // exists.
  kit::HookList<CharacterDamage::HitHook>& onHit() { return CharacterDamage::shared(eng()).onHit; }
};

TEST_F(DamageHooks, AHookRegisteredDuringAHitRunsFromTheNextHitOn) {
  std::vector<int> calls;
  auto& hooks = onHit();
  // Cutting the damage from 10 to 1 shows that the hook's change counts: 100 - 1 = 99.
  hooks.push_back([&calls, &hooks](CharacterDamage&, HitInfo& hit) {
    if (calls.empty())
      for (int i = 1; i <= 64; ++i) hooks.push_back([&calls, i](CharacterDamage&, HitInfo&) { calls.push_back(i); });
    calls.push_back(0);  // the running hook is intact after the list has grown under it
    hit.amount = 1;
  });
  CharacterDamage* c = character();
  c->applyDamage(10, nullptr, false, nullptr);
  EXPECT_EQ(calls, std::vector<int>{0});
  EXPECT_FLOAT_EQ(c->hitPoints, 99.f);
  calls.clear();
  c->applyDamage(10, nullptr, false, nullptr);
  // The first hook plus the 64 added earlier. As calls was cleared, it adds 64 more during this
  // hit, and those wait as well.
  ASSERT_EQ(calls.size(), 65u);
  EXPECT_EQ(calls.front(), 0);
  EXPECT_EQ(calls.back(), 64);
}

TEST_F(DamageHooks, AHitRunsTheHooksWithoutCopyingThem) {
  std::array<char, 64> big{};  // held by value: a copy of this hook would allocate
  int seen = 0;
  onHit().push_back([big, &seen](CharacterDamage&, HitInfo&) { seen += big[0] + 1; });
  CharacterDamage* c = character();
  // Counting starts after setup, so just the hit itself is measured.
  krv::test::AllocationCounter counter;
  c->applyDamage(5, nullptr, false, nullptr);
  EXPECT_EQ(counter.count(), 0);
  EXPECT_EQ(seen, 1);
}
