// krv-soak [--minutes N] [--reload-every M] [--mode M] [--level L] [--seed S] [--npcs N] [--max-growth PERCENT]
//
// Plays the gameplay scene headless at 60 frames a second for N minutes (default 60) of the
// game's unscaled time: the briefing's START pressed, a fight of N NPCs (default 100: half police,
// half gangsters, from two spawners that make a new one whenever one falls) in the street ahead
// of the player, the player walking to and fro and firing, the scene loaded again every M
// minutes (default 2), as the restart button does. Every minute it prints the resident memory,
// the heap the program holds, what the engine holds (objects, components, running routines,
// pending scheduled calls) and how the fight goes.
//
// It fails (status 1) when the resident memory at the end of the last period between reloads is
// more than PERCENT (default 1) above that at the end of the first, or when the engine holds
// more right after a reload than right after the first one: something was left behind. The heap
// in use right after each load (the same scene every time) tells a leak, which grows it, from the
// allocator keeping freed pages, which grows only the resident size.
#include <malloc.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/scene/Template.h"
#include "game/flow/Game_Time.h"
#include "game/flow/ProgressKeys.h"
#include "game/flow/levelmanager.h"
#include "game/level/AutoType.h"
#include "kit/npc/NpcSpawner.h"
#include "kit/player/Player.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

struct Options {
  int minutes = 60, reloadEvery = 2, mode = 2, level = 3, npcs = 100;
  uint64_t seed = 1;
  double maxGrowth = 1.0;  // percent
};

struct Memory {
  double resident = 0, heap = 0;  // MiB
  // Where the resident pages lie: the main heap segment, other anonymous mappings (the
  // allocator's thread arenas and large blocks, thread stacks), mapped files (code, data).
  double heapSegment = 0, anonymous = 0, files = 0;
  // The allocator's view: bytes its arenas hold from the system, and of those, free.
  double arenas = 0, arenasFree = 0;
};

Memory memory() {
  constexpr double kMiB = 1024.0 * 1024.0;
  Memory out;
  {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    out.resident = static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / kMiB;
  }
  {
    std::ifstream smaps("/proc/self/smaps");
    std::string line, kind;
    while (std::getline(smaps, line)) {
      if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
        // "start-end perms offset dev inode [path]": the path, if any, after the inode.
        std::istringstream fields(line);
        std::string range, perms, offset, dev, inode, path;
        fields >> range >> perms >> offset >> dev >> inode >> path;
        kind = path;
      } else if (line.rfind("Rss:", 0) == 0) {
        const double mib = std::strtod(line.c_str() + 4, nullptr) / 1024.0;
        if (kind == "[heap]") out.heapSegment += mib;
        else if (kind.empty() || kind[0] == '[') out.anonymous += mib;
        else out.files += mib;
      }
    }
  }
  const struct mallinfo2 m = mallinfo2();
  out.heap = static_cast<double>(m.uordblks + m.hblkhd) / kMiB;
  out.arenas = static_cast<double>(m.arena) / kMiB;
  out.arenasFree = static_cast<double>(m.fordblks) / kMiB;
  return out;
}

double growth(double from, double to) { return from > 0 ? 100.0 * (to - from) / from : 0; }

bool sameHoldings(const engine::Engine::Census& a, const engine::Engine::Census& b) {
  return a.objects == b.objects && a.components == b.components && a.routines == b.routines &&
         a.scheduledCalls == b.scheduledCalls;
}

void print(const char* what, double minute, const Memory& m, const engine::Engine::Census& c) {
  std::printf("soak: %-8s minute %5.1f: resident %.2f MiB, heap in use %.2f MiB, objects %zu, components %zu, "
              "routines %zu, scheduled calls %zu\n",
              what, minute, m.resident, m.heap, c.objects, c.components, c.routines, c.scheduledCalls);
  std::printf("soak: %-8s minute %5.1f: resident in the heap segment %.2f MiB, other anonymous %.2f MiB, files %.2f "
              "MiB; arenas %.2f MiB of which free %.2f MiB\n",
              "memory", minute, m.heapSegment, m.anonymous, m.files, m.arenas, m.arenasFree);
  std::fflush(stdout);
}

// The controls in a fixed pattern over ten seconds: forward and back again with a step aside,
// then stand and fire, so the player stays near his start, behind the police line.
void drive(engine::Input& input, long frame) {
  const long t = frame % 600;
  input.setScriptAxis("Joystick Move Y", t < 150 ? 1.f : t < 300 ? -1.f : 0.f);
  input.setScriptAxis("Joystick Move X", t < 75 || (t >= 150 && t < 225) ? 0.5f : t < 300 ? -0.5f : 0.f);
  input.setScriptButton("Fire", t >= 300 && (t / 30) % 2 == 0);
}

// The fight, set up again after every load: police spawned 18 m ahead of the player and
// gangsters 34 m ahead, each side across the street, each spawner keeping half of the NPCs
// alive. Who falls leaves his body and is replaced a quarter of a second later.
struct Fight {
  std::vector<kit::NpcSpawner*> spawners;
  // Loaded once, before the first load, so that the census after every load holds them alike.
  std::shared_ptr<engine::Template> police, gangsters;

  explicit Fight(engine::Engine& e)
      : police(e.service<engine::Assets>().load<engine::Template>("scenes/gameplay/Police.json")),
        gangsters(e.service<engine::Assets>().load<engine::Template>("scenes/gameplay/Enemy.json")) {}

  static kit::NpcSpawner* spawner(engine::Engine& e, const char* name, std::shared_ptr<engine::Template> npc, int maxAlive,
                                  const engine::Vec3& at, const engine::Vec3& across, const engine::Quat& facing) {
    engine::GameObject* go = e.createObject(name);
    go->transform().setPositionAndRotation(at, facing);
    auto* s = go->addComponent<kit::NpcSpawner>();
    s->npcTemplate = std::move(npc);
    s->maxAlive = maxAlive;
    s->spawnInterval = 0.25f;
    for (int i = -2; i <= 2; ++i) {
      engine::GameObject* point = e.createObject(std::string(name) + " point", &go->transform());
      point->transform().setPositionAndRotation(at + across * (2.f * static_cast<float>(i)), facing);
      s->spawnPoints.emplace_back(&point->transform());
    }
    return s;
  }

  // After the level has started: the countdown runs out ten seconds before the next reload (the
  // game-over panel then shows, as in play), the kill target cannot be reached, the player cannot
  // die, so the fight goes on for the whole period.
  bool setUp(engine::Engine& e, int npcs, int reloadMinutes) {
    spawners.clear();
    kit::Player* player = e.findObjectOfType<kit::Player>();
    if (!player) return false;
    player->hitPoints = player->maxHitPoints = 1e9f;
    if (auto* clock = e.findObjectOfType<game::Game_Time>()) clock->PT = reloadMinutes * 60 - 10;
    game::levelmanager::shared(e).Totalkill = INT_MAX;
    if (npcs <= 0) return true;
    const engine::Transform& at = player->transform();
    engine::Vec3 ahead = at.forward();
    ahead.y = 0.f;
    ahead = glm::length(ahead) > 1e-3f ? glm::normalize(ahead) : engine::Vec3(0.f, 0.f, 1.f);
    const engine::Vec3 across(ahead.z, 0.f, -ahead.x);
    const engine::Quat towardsPlayer = glm::quatLookAt(-ahead, engine::Vec3(0.f, 1.f, 0.f));
    const engine::Quat awayFromPlayer = glm::quatLookAt(ahead, engine::Vec3(0.f, 1.f, 0.f));
    const engine::Vec3 feet(at.position().x, 0.f, at.position().z);
    spawners.push_back(spawner(e, "Soak Police", police, npcs / 2, feet + ahead * 18.f, across,
                               awayFromPlayer));
    spawners.push_back(spawner(e, "Soak Gangsters", gangsters, npcs - npcs / 2,
                               feet + ahead * 34.f, across, towardsPlayer));
    return true;
  }

  int alive() const {
    int n = 0;
    for (const kit::NpcSpawner* s : spawners) n += s->alive();
    return n;
  }
  int spawned() const {
    int n = 0;
    for (const kit::NpcSpawner* s : spawners) n += s->spawnCount;
    return n;
  }
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "krv-soak: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    try {
      if (a == "--minutes") o.minutes = std::stoi(next());
      else if (a == "--reload-every") o.reloadEvery = std::stoi(next());
      else if (a == "--mode") o.mode = std::stoi(next());
      else if (a == "--level") o.level = std::stoi(next());
      else if (a == "--seed") o.seed = std::stoull(next());
      else if (a == "--npcs") o.npcs = std::stoi(next());
      else if (a == "--max-growth") o.maxGrowth = std::stod(next());
      else {
        std::fprintf(stderr, "krv-soak: unknown argument %s (see the top of tools/soak/main.cpp)\n", a.c_str());
        return 2;
      }
    } catch (const std::exception&) {
      std::fprintf(stderr, "krv-soak: bad value for %s\n", a.c_str());
      return 2;
    }
  }
  if (o.minutes < 1 || o.reloadEvery < 1) {
    std::fprintf(stderr, "krv-soak: --minutes and --reload-every take 1 or more\n");
    return 2;
  }

  engine::EngineConfig cfg;
  cfg.echoLog = false;
  cfg.seed = o.seed;
  engine::Engine e(std::move(cfg));
  if (const krv::flow::ModeKeys* keys = krv::flow::modeKeys(o.mode)) {
    e.store().setInt(krv::flow::kMode, o.mode);
    e.store().setInt(keys->currentLevel, o.level);
  }
  engine::Input& input = e.service<engine::Input>();
  std::printf("soak: %s, mode %d level %d, %d NPCs fighting, %d minutes, reloaded every %d, seed %llu\n",
              krv::flow::kGamePlayScene, o.mode, o.level, o.npcs, o.minutes, o.reloadEvery,
              static_cast<unsigned long long>(o.seed));

  const long framesPerMinute = 60 * 60;
  const long period = framesPerMinute * o.reloadEvery;
  const long total = framesPerMinute * o.minutes;
  bool haveFirst = false, leftBehind = false;
  engine::Engine::Census firstReload;
  Memory firstLoad, firstPeriodEnd, secondPeriodEnd, last;
  double secondLoadHeap = 0, lastLoadHeap = 0;  // right after a load that followed a fight
  Fight fight(e);
  long spawned = 0, fallen = 0;  // over the whole run
  auto kills = [&] { return static_cast<long>(game::levelmanager::shared(e).Enemykill); };
  for (long frame = 0; frame <= total; ++frame) {
    const bool reload = frame % period == 0;
    const double minute = static_cast<double>(frame) / static_cast<double>(framesPerMinute);
    if (frame > 0 && (reload || frame == total)) {
      // The end of a period, before the scene goes: what a period of fighting leaves in memory.
      const Memory m = memory();
      if (frame == period) firstPeriodEnd = m;
      if (frame == 2 * period) secondPeriodEnd = m;
      last = m;
      spawned += fight.spawned();
      fallen += kills();
      std::printf("soak: %-8s minute %5.1f: resident %.2f MiB, heap in use %.2f MiB; %ld NPCs spawned and %ld fallen "
                  "so far\n",
                  "period", minute, m.resident, m.heap, spawned, fallen);
    }
    if (reload && frame < total) {
      e.loadScene(krv::flow::kGamePlayScene);
      try {
        e.loadPendingScene();
      } catch (const std::exception& ex) {
        std::fprintf(stderr, "krv-soak: the scene does not load: %s\n", ex.what());
        return 1;
      }
    }
    drive(input, frame);
    try {
      e.step(kStep);
      // The briefing holds the level's time until its START is pressed.
      if (reload && frame < total)
        if (auto* briefing = e.findObjectOfType<game::AutoType>()) e.callOperation(*briefing, "TimeSchale1");
    } catch (const std::exception& ex) {
      std::fprintf(stderr, "krv-soak: frame %ld: %s\n", frame, ex.what());
      return 1;
    }
    if (reload && frame < total) {
      const engine::Engine::Census c = e.census();
      const Memory m = memory();
      print("reload", minute, m, c);
      if (frame == period) secondLoadHeap = m.heap;
      if (frame > 0) lastLoadHeap = m.heap;
      if (!haveFirst) {
        firstReload = c;
        firstLoad = m;
        haveFirst = true;
      } else if (!sameHoldings(c, firstReload)) {
        leftBehind = true;
      }
      if (!fight.setUp(e, o.npcs, o.reloadEvery)) {
        std::fprintf(stderr, "krv-soak: minute %.1f: the level has no player to fight beside\n", minute);
        return 1;
      }
    } else if (frame % framesPerMinute == 0 && frame > 0) {
      print("minute", minute, memory(), e.census());
      std::printf("soak: %-8s minute %5.1f: NPCs alive %d of %d, %d spawned and %ld fallen since the load; %zu log lines "
                  "written\n",
                  "fight", minute, fight.alive(), o.npcs, fight.spawned(), kills(), e.log().count());
    }
  }
  // Against the end of the first period when there is a later one: the first load holds no fight yet.
  const double residentGrowth = growth(total > period ? firstPeriodEnd.resident : firstLoad.resident, last.resident);
  std::printf("soak: resident %.2f MiB after the first load, %.2f MiB at the end of the first period, %.2f MiB at the "
              "end: %+.2f %%; heap in use right after the second load %.2f MiB, after the last %.2f MiB: %+.2f %%; "
              "%ld NPCs spawned, %ld fell; %s\n",
              firstLoad.resident, firstPeriodEnd.resident, last.resident, residentGrowth, secondLoadHeap, lastLoadHeap,
              growth(secondLoadHeap, lastLoadHeap), spawned, fallen,
              leftBehind ? "the engine held more after a reload than after the first" :
                           "every reload left the engine holding what the first did");
  // The measure is taken from the first period's end, which is the highest of a run (what the
  // run does once: the first fight's growth, a mesh build's worker arenas) and is handed back by
  // the second load: from the second period's end it shows whether the later periods hold steady.
  if (total > 2 * period)
    std::printf("soak: resident %.2f MiB at the end of the second period: %+.2f %% to the end\n",
                secondPeriodEnd.resident, growth(secondPeriodEnd.resident, last.resident));
  return residentGrowth > o.maxGrowth || leftBehind ? 1 : 0;
}
