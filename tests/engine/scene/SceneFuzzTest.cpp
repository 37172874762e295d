/*
 * Damages a valid scene in a systematic way and checks that every attempt either loads or fails
 * with a SceneError that leaves no live roots. One test cuts the scene text at every length; the
 * other replaces every JSON value of the scene, fragment and template in turn. Both go through
 * tryLoad, which uses a new engine per attempt and returns an empty string or a description of the
 * problem. Nothing is random, so a failure repeats on the next run.
 */
#include <gtest/gtest.h>

#include "tests/engine/scene/SceneTestSupport.h"

using engine::Json;
using krv::test::ContentDir;

namespace {

// One scene using every feature, so that damage anywhere reaches some part of the loader.
const char* kScene = R"({"objects": [
  {"name": "F", "tag": "Player", "layer": 2, "active": true, "position": [1, 2, 3], "rotation": [0, 90, 0],
   "scale": [1, 1, 1],
   "components": [{"type": "SceneProbe", "enabled": true, "fields": {
     "label": "f", "speed": 1.5, "count": 2, "flag": true, "axis": [1, 0, 0], "turn": [0, 10, 0], "steps": [1, 2],
     "target": {"ref": "/F/Kid"}, "peer": {"ref": "/G"}, "anchor": {"ref": "Kid"}, "group": [{"ref": "/G"}, null],
     "prefab": {"asset": "templates/t.json"}, "icon": {"asset": "textures/i.png"}}},
     {"type": "SceneTag", "fields": {"note": "n"}}],
   "children": [{"name": "Kid"}, {"include": "scenes/frag.json"}]},
  {"template": "templates/t.json", "name": "G", "position": [0, 0, 1]}]})";
// Both references leave the fragment: ".." is F, the object whose children include it, and "/F" is
// looked up in the whole scene.
const char* kFragment = R"({"objects": [{"name": "Frag", "components": [
  {"type": "SceneProbe", "fields": {"target": {"ref": ".."}, "peer": {"ref": "/F"}}}]}]})";
// The path "/T/Inner" starts at the template's own root, although the scene names its copy G.
const char* kTemplate = R"({"objects": [{"name": "T", "components": [
  {"type": "SceneProbe", "fields": {"label": "t", "target": {"ref": "/T/Inner"}}}], "children": [{"name": "Inner"}]}]})";

// Collects the pointer of j and of everything below it, parents first: {"a": [1, 2]} gives "",
// "/a", "/a/0" and "/a/1". Keys are joined unescaped, so they must not contain '/' or '~'; none of
// the keys used here do.
void pointers(const Json& j, const std::string& at, std::vector<std::string>& out) {
  out.push_back(at);
  if (j.is_object())
    for (auto it = j.begin(); it != j.end(); ++it) pointers(*it, at + "/" + it.key(), out);
  else if (j.is_array())
    for (size_t i = 0; i < j.size(); ++i) pointers(j[i], at + "/" + std::to_string(i), out);
}

// Loads scene F from `dir` in a fresh engine; returns "" when it loaded or failed with a
// SceneError, else what went wrong.
std::string tryLoad(const ContentDir& dir) {
  engine::EngineConfig cfg;
  cfg.echoLog = false;
  cfg.contentDir = dir.dir();
  engine::Engine e(std::move(cfg));
  e.loadScene("F");
  try {
    e.loadPendingScene();
  } catch (const engine::SceneError&) {
    // A SceneError is an accepted outcome only if no object is left live, and this is checked
    // before any frame could tidy up.
    if (!e.roots().empty()) return "a failed load left objects live";
  } catch (const std::exception& ex) {
    return std::string("not a SceneError: ") + ex.what();
  }
  // Reached after a successful load and after a clean failure alike, so hooks of a damaged but
  // loadable scene run once, and leftovers of a failed one go through destruction.
  e.step(1.0 / 60);
  return "";
}

// Writes a complete, undamaged content set. GoogleTest builds a new fixture for each test, so
// damage done by one test does not reach the other.
class SceneFuzz : public ::testing::Test {
 protected:
  SceneFuzz() {
    dir_.write("build.json", R"({"scenes": ["F"]})");
    dir_.writePng("textures/i.png", 2, 2);
    dir_.write("scenes/F.json", kScene);
    dir_.write("scenes/frag.json", kFragment);
    dir_.write("templates/t.json", kTemplate);
  }
  ContentDir dir_;
};

}  // namespace

TEST_F(SceneFuzz, EveryTruncationOfTheSceneFailsCleanly) {
  ASSERT_EQ(tryLoad(dir_), "");
  const std::string full = kScene;
  // Runs from the empty file to one character short of the full text. The last character is the
  // closing brace, so every cut is incomplete JSON.
  for (size_t n = 0; n < full.size(); ++n) {
    dir_.write("scenes/F.json", full.substr(0, n));
    std::string problem = tryLoad(dir_);
    ASSERT_EQ(problem, "") << "cut at " << n;
  }
}

TEST_F(SceneFuzz, AWrongValueAnywhereInSceneFragmentOrTemplateFailsCleanly) {
  ASSERT_EQ(tryLoad(dir_), "");
  // Mixes wrong types with values that are right in kind but bad in content, such as 40 for a
  // layer, 1e40 for a float, or an include of F inside F.
  const Json replacements = Json::parse(R"([null, 0, -1, 2.5, 1e40, 40, "x", "", "/", true, [], {}, [1, 2, 3],
      {"ref": "/F"}, {"ref": "../../.."}, {"asset": "textures/i.png"}, {"asset": "../x"}, {"include": "scenes/F.json"},
      {"template": "templates/t.json"}, {"type": "Transform"}, {"type": "SceneProbe"}])");
  // The first element is spelled out as a pair so that the type of the two braced entries can be
  // deduced from it.
  for (auto [file, text] : {std::pair{"scenes/F.json", kScene}, {"scenes/frag.json", kFragment}, {"templates/t.json", kTemplate}}) {
    const Json original = Json::parse(text);
    std::vector<std::string> at;
    pointers(original, "", at);
    for (const std::string& p : at)
      for (const Json& r : replacements) {
        // A new copy per replacement keeps the damage to one value at a time. The pointer list
        // starts with "", so the whole document is replaced too.
        Json damaged = original;
        damaged[Json::json_pointer(p)] = r;
        dir_.write(file, damaged.dump());
        std::string problem = tryLoad(dir_);
        ASSERT_EQ(problem, "") << file << " " << p << " = " << r.dump();
      }
    // Restores the file before the next one is damaged, so later failures have a single cause.
    dir_.write(file, text);
  }
}
