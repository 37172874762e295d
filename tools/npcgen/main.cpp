// krv-npcgen: the gameplay scene's NPCs as scene data. Deterministic and idempotent: it rewrites
// only what it owns and keeps what others put beside it, so it can be rerun after any merge.
//
//   krv-npcgen [CONTENT_DIR]     (default: the source tree's content/)
//
// It owns, and writes whole:
//   scenes/gameplay/Npcs.json       "NPC Manager" with the NPC registry
//   scenes/gameplay/EnemyBody.json  the body an NPC leaves: the gangster model falling on its back
// and it patches, in place:
//   scenes/gameplay/Enemy.json      the enemy template (spawners, spawn triggers): an NPC enemy
//   scenes/gameplay/Police.json     a police officer of the player's side (faction 1), who fights
//                                   the gangsters on his own
//   scenes/gameplay/Mode1..4.json   every level's Enemy1..N become NPCs; where they stand, their
//                                   waypoint groups and what they do are the mission generator's
//                                   (krv-citygen --missions), which writes those files first
//   scenes/gameplay/Player.json     /Girl, the companion, becomes an ally who follows on use
//   scenes/KRV_GamePlay.json        includes Npcs.json
// An NPC's own components (CharacterDamage, MiniMapMarker, NavMeshAgent, NpcAttack, Animator,
// AI) and children (Head, Body, Tracer, Model: the character model, its skeleton, its
// controller anim/character.json and the gun in its hand) are replaced; any other stays, and so
// do the AI fields the missions set (kMissionFields).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

constexpr int kModes = 4;
constexpr int kLevels = 10;

// ---- small builders ----

Json vec(double x, double y, double z) { return Json::array({x, y, z}); }
Json asset(const std::string& path) { return Json{{"asset", path}}; }
Json ref(const std::string& path) { return Json{{"ref", path}}; }
Json assets(const std::vector<std::string>& paths) {
  Json a = Json::array();
  for (const auto& p : paths) a.push_back(asset(p));
  return a;
}
Json component(const std::string& type, Json fields = Json::object()) {
  Json c{{"type", type}};
  if (!fields.empty()) c["fields"] = std::move(fields);
  return c;
}
Json object(const std::string& name, Json position = nullptr) {
  Json o{{"name", name}};
  if (!position.is_null()) o["position"] = std::move(position);
  return o;
}
Json mesh(const std::string& name, const std::string& shape, const std::string& material, Json position,
          Json scale) {
  Json o = object(name, std::move(position));
  o["scale"] = std::move(scale);
  o["components"] = Json::array({component("MeshRenderer", {{"mesh", shape}, {"material", asset(material)}})});
  return o;
}

struct Look {
  std::string model;  // the character (krv-modelgen), sized as it is made
  std::string gun;    // the gun model in its hand
};

const Look kGangster{"models/characters/gangster_hoodie.glb", "models/weapons/gun_3.glb"};
const Look kCompanion{"models/characters/companion.glb", "models/weapons/gun_0.glb"};
const Look kPolice{"models/characters/police.glb", "models/weapons/gun_4.glb"};
// The level enemies' looks, picked by mode and number so each street has its mix.
const Look kGangsters[] = {{"models/characters/gangster_hoodie.glb", "models/weapons/gun_3.glb"},
                           {"models/characters/gangster_suit.glb", "models/weapons/gun_0.glb"},
                           {"models/characters/gangster_tank.glb", "models/weapons/gun_4.glb"},
                           {"models/characters/gangster_hoodie.glb", "models/weapons/gun_1.glb"}};
constexpr size_t kRivalLook = 1;  // the suit

// Head and body: the colliders shots and sight rays meet ("Flesh", so the auto-fire knows a
// body); what shows is the model beside them.
Json head(bool flesh) {
  Json h = object("Head", vec(0.0, 1.7, 0.0));
  if (flesh) h["tag"] = "Flesh";
  h["components"] = Json::array({component("BodyPart", {{"headShotSound", asset("sounds/gameplay/headshot.ogg")}}),
                                 component("SphereCollider", {{"radius", 0.16}})});
  return h;
}

Json body(bool flesh) {
  Json b = object("Body", vec(0.0, 1.1, 0.0));
  if (flesh) b["tag"] = "Flesh";
  b["components"] = Json::array({component("BodyPart"), component("CapsuleCollider", {{"center", vec(0.0, -0.25, 0.0)},
                                                                                       {"radius", 0.32},
                                                                                       {"height", 1.6}})});
  return b;
}

// The figure: the character model on its skeleton, played by the characters' controller (the
// AI's animation object), the gun in its hand with the muzzle flash at the gun's end (hidden
// until a shot).
Json figure(const Look& look) {
  Json m = object("Model");
  m["components"] = Json::array({component("MeshRenderer", {{"model", asset(look.model)}}),
                                 component("ModelSkeleton", {{"held", Json::array({ref("Gun")})}}),
                                 component("Animator", {{"controller", "anim/character.json"}})});
  Json gun = object("Gun");
  gun["components"] = Json::array({component("MeshRenderer", {{"model", asset(look.gun)}})});
  Json flash = mesh("Flash", "sphere", "materials/sign_yellow.json", vec(0.0, 0.06, 0.42), vec(0.12, 0.12, 0.18));
  flash["active"] = false;
  gun["children"] = Json::array({std::move(flash)});
  m["children"] = Json::array({std::move(gun)});
  return m;
}

Json tracer() {
  Json t = mesh("Tracer", "box", "materials/sign_yellow.json", vec(0.0, 1.5, 1.0), vec(0.025, 0.025, 1.0));
  t["active"] = false;
  return t;
}

// ---- NPC behaviour by role ----

struct Role {
  // Ally: the companion, who follows on use; Police: an officer of faction 1 who fights beside
  // the player on his own.
  enum Kind { Post, Patrol, Ally, Police } kind = Post;
  int faction = 2;
  std::string waypointGroup;  // path from the NPC (Patrol)
  bool hunter = false;
  double listenRange = 30;    // metres
};

Json aiFields(const Role& role) {
  Json f;
  f["factionNum"] = role.faction;
  if (!role.waypointGroup.empty()) f["waypointGroup"] = ref(role.waypointGroup);
  f["eyeHeight"] = 1.6;
  f["runSpeed"] = 5.0;
  f["walkSpeed"] = 1.5;
  f["walkStepTime"] = 0.6;
  f["runStepTime"] = 0.35;
  f["footSteps"] = assets({"sounds/footsteps/step_0.ogg", "sounds/footsteps/step_1.ogg", "sounds/footsteps/step_2.ogg",
                           "sounds/footsteps/step_3.ogg"});
  f["shotDuration"] = 0.3;
  if (role.listenRange != 30) f["listenRange"] = role.listenRange;
  if (role.kind == Role::Ally) {
    f["walkSpeed"] = 2.5;
    f["runSpeed"] = 6.5;
    f["followOnUse"] = true;
    f["ignoreFriendlyFire"] = true;
    f["stayFx1"] = asset("sounds/voices/ally_stay_0.ogg");
    f["stayFx2"] = asset("sounds/voices/ally_stay_1.ogg");
    f["followFx1"] = asset("sounds/voices/ally_follow_0.ogg");
    f["followFx2"] = asset("sounds/voices/ally_follow_1.ogg");
    f["moveToFx1"] = asset("sounds/voices/ally_move_0.ogg");
    f["moveToFx2"] = asset("sounds/voices/ally_move_1.ogg");
    f["jokeFx"] = asset("sounds/voices/ally_joke_0.ogg");
    f["jokeFx2"] = asset("sounds/voices/ally_joke_1.ogg");
  } else if (role.kind == Role::Police) {
    f["walkSpeed"] = 2.0;
  } else {
    f["tauntSnds"] = assets({"sounds/voices/taunt_0.ogg", "sounds/voices/taunt_1.ogg", "sounds/voices/taunt_2.ogg"});
    f["alertSnds"] = assets({"sounds/voices/alert_0.ogg", "sounds/voices/alert_1.ogg", "sounds/voices/alert_2.ogg"});
    f["tauntChance"] = 0.35;
    f["tauntDelay"] = 4.0;
  }
  if (role.hunter) f["huntPlayer"] = true;
  return f;
}

const std::set<std::string> kOwnedComponents = {"CharacterDamage", "MiniMapMarker", "NavMeshAgent", "NpcAttack",
                                                "Animator", "AI"};
const std::set<std::string> kOwnedChildren = {"Head", "Body", "Tracer", "Model"};

// Replaces the NPC's own components and children, keeping any other ones after them.
void makeNpc(Json& npc, const Role& role, const Look& look, const Json& mission = Json::object()) {
  const bool ally = role.kind == Role::Ally || role.kind == Role::Police;
  Json comps = Json::array();
  comps.push_back(component("CharacterDamage", {{"hitPoints", role.kind == Role::Ally ? 300 : 100},
                                                {"deadReplacement", asset("scenes/gameplay/EnemyBody.json")}}));
  const Json colour = ally ? Json::array({0.2, 0.6, 1.0, 1})
                     : role.faction == 3 ? Json::array({1.0, 0.55, 0.1, 1})  // the rivals: orange
                                         : Json::array({0.9, 0.1, 0.1, 1});
  comps.push_back(component("MiniMapMarker", {{"icon", ally ? "ally" : "enemy"}, {"color", colour}}));
  // The navigation mesh lies one cell height (settings/nav.json: 0.1 m) above flat ground: the
  // feet go back down by as much.
  comps.push_back(component("NavMeshAgent", {{"radius", 0.35}, {"height", 1.8}, {"baseOffset", -0.1}, {"angularSpeed", 360.0},
                                             {"stoppingDistance", 0.3}}));
  comps.push_back(component("NpcAttack", {{"damage", 20.0},
                                          {"npcDamage", role.kind == Role::Ally ? 25.0 : 10.0},
                                          {"muzzleFlash", ref("Model/Gun/Flash")},
                                          {"tracer", ref("Tracer")},
                                          {"fireSound", asset(ally ? "sounds/weapons/pistol_shot.ogg" : "sounds/weapons/smg_shot.ogg")}}));
  Json ai = aiFields(role);
  for (const auto& [key, value] : mission.items()) ai[key] = value;
  ai["objectWithAnims"] = ref("Model");
  comps.push_back(component("AI", std::move(ai)));
  if (npc.contains("components"))
    for (const Json& c : npc["components"])
      if (!kOwnedComponents.count(c.value("type", ""))) comps.push_back(c);
  npc["components"] = std::move(comps);

  Json kids = Json::array({head(!ally), body(!ally), tracer(), figure(look)});
  if (npc.contains("children"))
    for (const Json& c : npc["children"])
      if (!c.contains("name") || !kOwnedChildren.count(c["name"].get<std::string>())) kids.push_back(c);
  npc["children"] = std::move(kids);
  npc.erase("scale");  // the models are made at their size
}

// ---- the levels ----

Json* findByName(Json& list, const std::string& name) {
  for (Json& o : list)
    if (o.value("name", "") == name) return &o;
  return nullptr;
}


// What the mission generator (krv-citygen --missions) decided an enemy does in his level: his
// side, his patrol and its pace, his hearing, hunting. Kept as the level file has it.
const std::set<std::string> kMissionFields = {"factionNum", "waypointGroup", "walkOnPatrol", "patrolOnce",
                                              "listenRange", "huntPlayer", "standWatch", "firstWaypoint"};

// Every EnemyN of a level becomes an NPC: where he stands, his waypoint group and what he does
// are the mission's; his looks are picked by mode and number so each city has its mix, and the
// rival crew (faction 3) all wear suits.
void patchLevel(Json& level, int mode) {
  for (Json& c : level["children"]) {
    const std::string name = c.value("name", "");
    if (name.rfind("Enemy", 0) != 0 || name.size() <= 5 ||
        name.find_first_not_of("0123456789", 5) != std::string::npos)
      continue;
    const int n = std::stoi(name.substr(5));
    Json mission = Json::object();
    if (c.contains("components"))
      for (const Json& comp : c["components"])
        if (comp.value("type", "") == "AI" && comp.contains("fields"))
          for (const auto& [key, value] : comp["fields"].items())
            if (kMissionFields.count(key)) mission[key] = value;
    Role role;
    role.faction = mission.value("factionNum", 2);
    if (mission.contains("waypointGroup")) role.kind = Role::Patrol;
    size_t look = static_cast<size_t>(mode + n) % std::size(kGangsters);
    if (role.faction == 3) look = kRivalLook;
    else if (look == kRivalLook && mode == 4) look = 0;  // in the harbour the suits are the rivals
    makeNpc(c, role, kGangsters[look], mission);
  }
}

// ---- files ----

Json read(const fs::path& p) {
  std::ifstream in(p);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::stringstream ss;
  ss << in.rdbuf();
  return Json::parse(ss.str());
}

void write(const fs::path& p, const Json& j) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p);
  out << j.dump(1) << "\n";
  if (!out) throw std::runtime_error("cannot write " + p.string());
  std::cout << "wrote " << p.string() << "\n";
}

Json enemyBody() {
  // The gangster falls where he stood: the death clip once, held at its end.
  Json remains = object("Remains");
  remains["components"] = Json::array({component("MeshRenderer", {{"model", asset(kGangster.model)}}),
                                       component("ModelSkeleton"),
                                       component("Animator", {{"controller", "anim/death.json"}})});
  Json root = object("EnemyBody");
  root["components"] = Json::array({component("DeadBody"),
                                    component("MiniMapMarker", {{"icon", "enemy"}, {"color", Json::array({0.9, 0.1, 0.1, 1})}})});
  root["children"] = Json::array({std::move(remains)});
  return Json{{"objects", Json::array({std::move(root)})}};
}

Json npcManager() {
  Json m = object("NPC Manager");
  m["components"] = Json::array({component("NpcRegistry")});
  return Json{{"objects", Json::array({std::move(m)})}};
}

void patchTemplate(const fs::path& p, const std::string& name, const Role& role, const Look& look) {
  Json t = fs::exists(p) ? read(p) : Json{{"objects", Json::array({object(name)})}};
  Json& root = t["objects"][0];
  if (role.faction != 1) root["tag"] = "Enemy";
  makeNpc(root, role, look);
  write(p, t);
}

void patchCompanion(const fs::path& p) {
  Json scene = read(p);
  Json* girl = findByName(scene["objects"], "Girl");
  if (!girl) throw std::runtime_error(p.string() + " has no /Girl");
  // The figure's parts of the old look go; the level set-up wakes her at her start point.
  Json& kids = (*girl)["children"];
  Json kept = Json::array();
  for (Json& c : kids)
    if (c.value("name", "") != "Model") kept.push_back(c);
  kids = std::move(kept);
  (*girl)["active"] = false;
  Role role;
  role.kind = Role::Ally;
  role.faction = 1;
  makeNpc(*girl, role, kCompanion);
  write(p, scene);
}

void includeManager(const fs::path& p) {
  Json scene = read(p);
  Json& objects = scene["objects"];
  const Json entry{{"include", "scenes/gameplay/Npcs.json"}};
  for (const Json& o : objects)
    if (o == entry) return;
  // Before the levels, so the registry is awake before any NPC.
  Json out = Json::array();
  for (Json& o : objects) {
    if (o.value("include", "") == "scenes/gameplay/Levels.json") out.push_back(entry);
    out.push_back(o);
  }
  objects = std::move(out);
  write(p, scene);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path content = argc > 1 ? fs::path(argv[1]) : fs::path(KRV_CONTENT_DIR);
  try {
    const fs::path gameplay = content / "scenes" / "gameplay";
    write(gameplay / "Npcs.json", npcManager());
    write(gameplay / "EnemyBody.json", enemyBody());
    patchTemplate(gameplay / "Enemy.json", "Enemy", Role{}, kGangster);
    Role police;
    police.kind = Role::Police;
    police.faction = 1;
    patchTemplate(gameplay / "Police.json", "Police", police, kPolice);
    for (int mode = 1; mode <= kModes; ++mode) {
      const fs::path file = gameplay / ("Mode" + std::to_string(mode) + ".json");
      Json scene = read(file);
      Json& levels = scene["objects"][0]["children"];
      for (int level = 0; level < kLevels; ++level) {
        Json* l = findByName(levels, "Level" + std::to_string(level));
        if (!l) throw std::runtime_error(file.string() + " has no Level" + std::to_string(level));
        patchLevel(*l, mode);
      }
      write(file, scene);
    }
    patchCompanion(gameplay / "Player.json");
    includeManager(content / "scenes" / "KRV_GamePlay.json");
  } catch (const std::exception& e) {
    std::cerr << "krv-npcgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
