// A whole gameplay frame with NPCs fighting: every component, physics, navigation, animation and
// the NPCs' routines, no drawing. The NPCs are the game's enemy template in skirmishes of ten,
// five police (faction 1) against five gangsters (faction 2) 12 m apart across a low wall with
// gaps, the skirmishes 60 m from each other as a level spreads its fights (the crowd, the
// registry and the physics see the same density at any count); they cannot die, so the fight
// goes on. The player stands away from them all.
//
//   krv_bench_npc --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// BM_GameplayFrame/N: one engine step of 1/60 s with N NPCs, after 6 s of fighting. The counter
// `rays_per_npc_s` is the sight rays the NPCs cast per NPC per second of game time while timed;
// `shots_per_s` the NPC shots per second of game time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/scene/Template.h"
#include "game/npc/AI.h"
#include "kit/damage/CharacterDamage.h"
#include "kit/npc/NpcAttack.h"
#include "kit/npc/NpcRegistry.h"
#include "tests/support/PlayerRig.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

struct Fight {
  std::unique_ptr<engine::Engine> engine;
  krv::test::PlayerRig rig;
  std::vector<game::AI*> npcs;

  explicit Fight(int count) {
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    engine = std::make_unique<engine::Engine>(std::move(cfg));
    engine::Engine& e = *engine;
    constexpr int kPerGroup = 10;
    constexpr float kGroupSpacing = 60.f;
    const int groups = (count + kPerGroup - 1) / kPerGroup;
    int columns = 1;
    while (columns * columns < groups) ++columns;
    const float side = std::max(200.f, static_cast<float>(columns) * kGroupSpacing + 80.f);
    rig = krv::test::buildPlayerRig(e, {0.f, 0.f, -side * 0.5f + 10.f}, 1, side);
    e.createObject("NPC Manager")->addComponent<kit::NpcRegistry>();
    auto tmpl = e.service<engine::Assets>().load<engine::Template>("scenes/gameplay/Enemy.json");
    auto groupCentre = [&](int g) {
      const float half = static_cast<float>(columns - 1) * 0.5f;
      return engine::Vec3((static_cast<float>(g % columns) - half) * kGroupSpacing, 0.f,
                          (static_cast<float>(g / columns) - half) * kGroupSpacing);
    };
    // Cover: a low wall across each skirmish, with gaps.
    for (int g = 0; g < groups; ++g)
      for (int i = -2; i <= 2; ++i)
        krv::test::solidBox(e, "Cover", groupCentre(g) + engine::Vec3(static_cast<float>(i) * 4.f + 1.f, 0.5f, 0.f),
                            {2.f, 1.f, 0.4f});
    for (int i = 0; i < count; ++i) {
      const int g = i / kPerGroup;
      const int k = i % kPerGroup;
      const int police = k % 2 == 0;
      const engine::Vec3 at = groupCentre(g) + engine::Vec3(static_cast<float>(k / 2 - 2) * 3.f + (police ? 0.f : 0.7f), 0.f,
                                                            police ? -6.f : 6.f);
      engine::GameObject* holder = e.createDetached("holder");
      engine::GameObject* go =
          tmpl->instantiate(e, at, engine::math::euler(0.f, police ? 0.f : 180.f, 0.f), &holder->transform());
      go->transform().setParent(nullptr, true);
      e.destroy(holder);
      auto* ai = go->getComponent<game::AI>();
      ai->factionNum = police ? 1 : 2;
      go->getComponent<kit::CharacterDamage>()->hitPoints = 1e9f;
      e.goLive(*go);
      npcs.push_back(ai);
    }
    for (int i = 0; i < 360; ++i) e.step(kStep);  // six seconds: everyone has found someone to fight
  }

  uint64_t rays() { return game::AI::shared(*engine).sightRays; }
  int shots() {
    int n = 0;
    for (game::AI* ai : npcs) n += ai->npcAttack ? ai->npcAttack->shotsFired : 0;
    return n;
  }
};

void BM_GameplayFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Fight f(count);
  const uint64_t rays0 = f.rays();
  const int shots0 = f.shots();
  int frames = 0;
  for (auto _ : state) {
    f.engine->step(kStep);
    ++frames;
  }
  const double seconds = frames * kStep;
  state.counters["rays_per_npc_s"] =
      count > 0 ? static_cast<double>(f.rays() - rays0) / (count * seconds) : 0.0;
  state.counters["shots_per_s"] = static_cast<double>(f.shots() - shots0) / seconds;
}
BENCHMARK(BM_GameplayFrame)->Arg(0)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
