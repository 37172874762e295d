/*
 * Builds two animation controllers as JSON: a full one with a state per clip, and a small one that
 * only plays the death clip. One table of poses supplies both the looping states and the
 * conditions that lead into them, so states and transitions stay in step. State names double as
 * clip names inside the police model, so a name used here must exist there too.
 */
#include "tools/modelgen/CharacterController.h"

#include <string>
#include <vector>

namespace modelgen {

namespace {

using nlohmann::json;

constexpr const char* kClips = "models/characters/police.glb#";

json is(const char* param, const char* op, int value) { return json::object({{"param", param}, {"op", op}, {"value", value}}); }

struct Pose {
  const char* state;
  // For AnimState 0 to 3 and Stance 0 to 2 exactly one row matches. AnimState 1 with Stance 1
  // gives crouch; AnimState 3 gives shoot at any stance, because crouch and prone refuse 3.
  std::vector<json> when;  // what the parameters say for this pose
};

}  // namespace

json characterController() {
  const json alive = json::object({{"param", "Dead"}, {"op", "false"}});
  const std::vector<Pose> poses = {
      {"stand", {is("AnimState", "equals", 0), is("Stance", "equals", 0)}},
      {"walk", {is("AnimState", "equals", 1), is("Stance", "equals", 0)}},
      {"run", {is("AnimState", "equals", 2), is("Stance", "equals", 0)}},
      {"shoot", {is("AnimState", "equals", 3)}},
      {"crouch", {is("Stance", "equals", 1), is("AnimState", "notEqual", 3)}},
      {"prone", {is("Stance", "equals", 2), is("AnimState", "notEqual", 3)}},
  };
  json states = json::array();
  for (const Pose& p : poses)
    states.push_back({{"name", p.state}, {"clip", std::string(kClips) + p.state}, {"loop", true}});
  states.push_back({{"name", "reload"}, {"clip", std::string(kClips) + "reload"}});
  states.push_back({{"name", "hit"}, {"clip", std::string(kClips) + "hit"}});
  states.push_back({{"name", "death"}, {"clip", std::string(kClips) + "death"}});

  json transitions = json::array();
  // Takes the conditions by value because it appends its own: Dead must be false. That keeps a
  // body from leaving death through any transition made here.
  auto to = [&](const char* from, const char* state, std::vector<json> when, double fade) {
    json t = {{"from", from}, {"to", state}, {"duration", fade}};
    when.push_back(alive);
    t["conditions"] = when;
    return t;
  };
  // Written out by hand, since the helper would add Dead false and contradict the Dead true this
  // one needs.
  transitions.push_back({{"from", "*"}, {"to", "death"}, {"duration", 0.15}, {"conditions", json::array({json::object({{"param", "Dead"}, {"op", "true"}})})}});
  {
    json shot = to("*", "shoot", {json::object({{"param", "Attack"}})}, 0.05);
    shot["canTransitionToSelf"] = true;  // every shot kicks again
    transitions.push_back(shot);
  }
  transitions.push_back(to("*", "hit", {json::object({{"param", "Hit"}})}, 0.06));
  transitions.push_back(to("*", "reload", {json::object({{"param", "Reload"}})}, 0.15));
  // Six poses give 30 ordered pairs. The address comparison skips a pose leading to itself, so
  // both loops must take references.
  for (const Pose& from : poses)
    for (const Pose& p : poses)
      if (&from != &p) transitions.push_back(to(from.state, p.state, p.when, 0.2));
  // The one-off clips hand back to whatever the parameters say once they are done.
  for (const char* once : {"reload", "hit"})
    for (const Pose& p : poses) {
      json t = to(once, p.state, p.when, 0.2);
      t["exitTime"] = 1;
      transitions.push_back(t);
    }

  json parameters = json::array({
      {{"name", "AnimState"}, {"type", "int"}, {"default", 0}},
      {{"name", "Attack"}, {"type", "trigger"}},
      {{"name", "Stance"}, {"type", "int"}, {"default", 0}},
      {{"name", "Reload"}, {"type", "trigger"}},
      {{"name", "Hit"}, {"type", "trigger"}},
      {{"name", "Dead"}, {"type", "bool"}, {"default", false}},
  });
  return {{"parameters", parameters},
          {"layers", json::array({{{"name", "Base"}, {"default", "stand"}, {"states", states}, {"transitions", transitions}}})}};
}

// With no parameters and no transitions, nothing can move this controller out of its default
// state.
json deathController() {
  const json death = {{"name", "death"}, {"clip", std::string(kClips) + "death"}};
  return {{"parameters", json::array()},
          {"layers", json::array({{{"name", "Base"}, {"default", "death"}, {"states", json::array({death})}, {"transitions", json::array()}}})}};
}

}  // namespace modelgen
