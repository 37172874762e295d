/*
 * Feeds the scene loader broken content and checks both the error it throws and the state it
 * leaves behind. A table pairs content files with the expected file, JSON pointer and reason text,
 * and the first test runs every row in its own content directory and engine. The other two tests
 * use the fixture's engine: one for faults in the build list or the request, one for a hook that
 * throws while the scene goes live. In all of them loadScene just posts the request, and
 * loadPendingScene does the work and throws. Objects of a failed load are destroyed at the end of
 * a frame, so live probes are counted after a step.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/assets/Assets.h"
#include "tests/engine/scene/SceneTestSupport.h"

using engine::SceneError;
using krv::test::liveProbes;
using krv::test::sceneTrace;

namespace {

// One row of the table. The test compares file and location whole but looks for reason as a
// substring, so a row pins down the part of the message that matters and leaves the rest free to
// change.
struct ErrorCase {
  const char* what;
  std::map<std::string, std::string> files;  // under content/; the scene to load is "S"
  // A fault inside an included fragment names the fragment, with the including file and entry in
  // the reason. A fault inside a template names the scene that uses it, and the template's own
  // path and pointer move into the reason.
  std::string file;                          // the file the error names
  // For a bad list element the pointer stops at the field and the reason carries the index: the
  // steps [1, "two"] are reported at ".../fields/steps" with "entry 1".
  std::string location;                      // its JSON pointer ("" for the file as a whole)
  std::string reason;                        // part of the reason
};

// The brackets balance, 150 opened and 150 closed, so the text is well-formed JSON and the depth
// is the one thing left to reject. The error is expected for the file as a whole, with an empty
// location.
const std::string kDeep = std::string(150, '[') + std::string(150, ']');

// Builds the table. Most rows put a valid object ahead of the fault, so the test can also see
// whether that good object survives, or runs a hook, when a later one is rejected.
std::vector<ErrorCase> errorCases() {
  // The name matters as well as the validity: "/Fine" is a real target for references in these
  // scenes. The row where a template refers to "/Fine" therefore shows that a template's
  // references are looked up inside the template and not in the scene using it.
  const std::string ok = R"({"name": "Fine", "components": [{"type": "SceneProbe", "fields": {"label": "fine"}}]})";
  // The text lands after the valid object, so its first object is at /objects/1. The row with two
  // extra objects, T and P, expects its error at /objects/2 for the same reason.
  auto scene = [&](const std::string& objects) { return "{\"objects\": [" + ok + ", " + objects + "]}"; };
  // Takes the whole fields value, braces included, and makes it the single component of object 1.
  auto probe = [&](const std::string& fields) {
    return scene(R"({"name": "P", "components": [{"type": "SceneProbe", "fields": )" + fields + "}]}");
  };
  // Must match the position that the probe lambda gives its fields: at + "sped" is
  // "/objects/1/components/0/fields/sped".
  const std::string at = "/objects/1/components/0/fields/";
  // The number rows sit just past or far past the limits. An int ends at 2147483647 and
  // -2147483648, so 10000000000 and -2147483649 are both refused, the second by one. The value
  // 1e40 is a valid double but exceeds the largest float, about 3.4e38. In the include cycle S
  // leads to a, a to b and b back to a, so the error belongs to b.json, whose entry closes the
  // loop.
  return {
      {"truncated file", {{"scenes/S.json", R"({"objects": [{"name": "A", "components": [)"}}, "scenes/S.json", "",
       "not valid JSON"},
      {"wrong top level", {{"scenes/S.json", R"({"object": []})"}}, "scenes/S.json", "/object", "unknown key \"object\""},
      {"top level is a list", {{"scenes/S.json", "[]"}}, "scenes/S.json", "", "expected {\"objects\": [...]}"},
      {"entry is not an object", {{"scenes/S.json", scene("5")}}, "scenes/S.json", "/objects/1", "expected an object"},
      {"unknown component type", {{"scenes/S.json", scene(R"({"name": "B", "components": [{"type": "Nope"}]})")}},
       "scenes/S.json", "/objects/1/components/0/type", "unknown component type \"Nope\""},
      {"component without type", {{"scenes/S.json", scene(R"({"name": "B", "components": [{"fields": {}}]})")}},
       "scenes/S.json", "/objects/1/components/0", "needs its \"type\""},
      {"transform as a component", {{"scenes/S.json", scene(R"({"name": "B", "components": [{"type": "Transform"}]})")}},
       "scenes/S.json", "/objects/1/components/0/type", "set by position, rotation and scale"},
      {"components not a list", {{"scenes/S.json", scene(R"({"name": "B", "components": {"type": "SceneTag"}})")}},
       "scenes/S.json", "/objects/1/components", "components must be a list"},
      {"children not a list", {{"scenes/S.json", scene(R"({"name": "B", "children": "C"})")}}, "scenes/S.json",
       "/objects/1/children", "expected a list of objects"},
      {"unknown field", {{"scenes/S.json", probe(R"({"sped": 1})")}}, "scenes/S.json", at + "sped",
       "SceneProbe has no field \"sped\""},
      {"class-wide value", {{"scenes/S.json", scene(R"({"name": "B", "components": [{"type": "SceneTag", "fields": {"total": 3}}]})")}},
       "scenes/S.json", "/objects/1/components/0/fields/total", "class-wide value"},
      {"text for a number", {{"scenes/S.json", probe(R"({"speed": "fast"})")}}, "scenes/S.json", at + "speed",
       "expected a number"},
      {"fraction for an integer", {{"scenes/S.json", probe(R"({"count": 1.5})")}}, "scenes/S.json", at + "count",
       "expected an integer"},
      {"integer beyond int", {{"scenes/S.json", probe(R"({"count": 10000000000})")}}, "scenes/S.json", at + "count",
       "expected an integer in range"},
      {"integer below int", {{"scenes/S.json", probe(R"({"count": -2147483649})")}}, "scenes/S.json", at + "count",
       "expected an integer in range"},
      {"huge whole number for an integer", {{"scenes/S.json", probe(R"({"count": 1e40})")}}, "scenes/S.json",
       at + "count", "expected an integer in range"},
      {"number beyond float", {{"scenes/S.json", probe(R"({"speed": -1e40})")}}, "scenes/S.json", at + "speed",
       "expected a number in range"},
      {"vector beyond float", {{"scenes/S.json", probe(R"({"axis": [0, 1e40, 0]})")}}, "scenes/S.json", at + "axis",
       "expected a vector of numbers"},
      {"short vector", {{"scenes/S.json", probe(R"({"axis": [1, 2]})")}}, "scenes/S.json", at + "axis", "expected a vector"},
      {"bad list entry", {{"scenes/S.json", probe(R"({"steps": [1, "two"]})")}}, "scenes/S.json", at + "steps", "entry 1"},
      {"unresolved reference", {{"scenes/S.json", probe(R"({"target": {"ref": "/Missing/Child"}})")}}, "scenes/S.json",
       at + "target", "no object at /Missing/Child"},
      {"reference above the root", {{"scenes/S.json", probe(R"({"target": {"ref": "../../X"}})")}}, "scenes/S.json",
       at + "target", "no object at ../../X"},
      {"reference as plain text", {{"scenes/S.json", probe(R"({"target": "/Fine"})")}}, "scenes/S.json", at + "target",
       "expected a reference {\"ref\""},
      {"component missing on the object",
       {{"scenes/S.json", "{\"objects\": [" + ok + R"(, {"name": "T", "components": [{"type": "SceneTag"}]},
          {"name": "P", "components": [{"type": "SceneProbe", "fields": {"peer": {"ref": "/T"}}}]}]})"}},
       "scenes/S.json", "/objects/2/components/0/fields/peer", "object /T has no SceneProbe component"},
      {"reference in a list", {{"scenes/S.json", probe(R"({"group": [{"ref": "/Fine"}, {"ref": "/Gone"}]})")}},
       "scenes/S.json", at + "group", "entry 1: no object at /Gone"},
      {"missing asset", {{"scenes/S.json", probe(R"({"prefab": {"asset": "templates/none.json"}})")}}, "scenes/S.json",
       at + "prefab", "templates/none.json: cannot open"},
      {"asset outside content", {{"scenes/S.json", probe(R"({"prefab": {"asset": "../../etc/passwd"}})")}},
       "scenes/S.json", at + "prefab", "bad content path"},
      {"asset as plain text", {{"scenes/S.json", probe(R"({"prefab": "templates/t.json"})")}}, "scenes/S.json",
       at + "prefab", "expected an asset {\"asset\""},
      {"layer out of range", {{"scenes/S.json", scene(R"({"name": "B", "layer": 32})")}}, "scenes/S.json",
       "/objects/1/layer", "from 0 to 31"},
      {"misspelt key", {{"scenes/S.json", scene(R"({"name": "B", "positon": [0, 0, 0]})")}}, "scenes/S.json",
       "/objects/1/positon", "unknown key \"positon\""},
      {"name with a slash", {{"scenes/S.json", scene(R"({"name": "A/B"})")}}, "scenes/S.json", "/objects/1/name",
       "cannot contain '/'"},
      {"position not numbers", {{"scenes/S.json", scene(R"({"name": "B", "position": [0, "up", 0]})")}}, "scenes/S.json",
       "/objects/1/position", "must be [x, y, z]"},
      {"number beyond float", {{"scenes/S.json", scene(R"({"name": "B", "scale": [1e300, 1, 1]})")}}, "scenes/S.json",
       "/objects/1/scale", "must be [x, y, z]"},
      {"rotation of two numbers", {{"scenes/S.json", scene(R"({"name": "B", "rotation": [0, 90]})")}}, "scenes/S.json",
       "/objects/1/rotation", "rotation must be Euler angles [x, y, z] or a quaternion [x, y, z, w]"},
      {"zero quaternion", {{"scenes/S.json", scene(R"({"name": "B", "rotation": [0, 0, 0, 0]})")}}, "scenes/S.json",
       "/objects/1/rotation", "(not zero)"},
      {"zero quaternion field", {{"scenes/S.json", probe(R"({"turn": [0, 0, 0, 0]})")}}, "scenes/S.json", at + "turn",
       "expected a quaternion that is not zero"},
      {"nested too deep", {{"scenes/S.json", probe(R"({"steps": )" + kDeep + "}")}}, "scenes/S.json", "",
       "nested deeper than"},
      {"error inside an included fragment",
       {{"scenes/S.json", scene(R"({"name": "B", "children": [{"include": "scenes/frag.json"}]})")},
        {"scenes/frag.json", R"({"objects": [{"name": "F", "components": [{"type": "SceneProbe", "fields": {"speed": true}}]}]})"}},
       "scenes/frag.json", "/objects/0/components/0/fields/speed",
       "expected a number, got true (included from scenes/S.json at /objects/1/children/0)"},
      {"missing fragment", {{"scenes/S.json", scene(R"({"include": "scenes/none.json"})")}}, "scenes/S.json",
       "/objects/1", "scenes/none.json: no such file"},
      {"include with extra keys", {{"scenes/S.json", scene(R"({"include": "scenes/f.json", "name": "X"})")}},
       "scenes/S.json", "/objects/1/name", "unknown key \"name\" in an include entry"},
      {"include cycle",
       {{"scenes/S.json", scene(R"({"include": "scenes/a.json"})")},
        {"scenes/a.json", R"({"objects": [{"include": "scenes/b.json"}]})"},
        {"scenes/b.json", R"({"objects": [{"include": "scenes/a.json"}]})"}},
       "scenes/b.json", "/objects/0/include", "include cycle: scenes/S.json -> scenes/a.json -> scenes/b.json -> scenes/a.json"},
      {"error inside a template",
       {{"scenes/S.json", scene(R"({"template": "templates/bad.json"})")},
        {"templates/bad.json", R"({"objects": [{"name": "T", "components": [{"type": "SceneProbe", "fields": {"nope": 1}}]}]})"}},
       "scenes/S.json", "/objects/1/template",
       "templates/bad.json: /objects/0/components/0/fields/nope: SceneProbe has no field \"nope\""},
      {"template reference leaving the template",
       {{"scenes/S.json", probe(R"({"prefab": {"asset": "templates/out.json"}})")},
        {"templates/out.json", R"({"objects": [{"name": "T", "components": [{"type": "SceneProbe", "fields": {"target": {"ref": "/Fine"}}}]}]})"}},
       "scenes/S.json", at + "prefab", "templates/out.json: /objects/0/components/0/fields/target: no object at /Fine"},
      {"template with two roots",
       {{"scenes/S.json", scene(R"({"template": "templates/two.json"})")},
        {"templates/two.json", R"({"objects": [{"name": "A"}, {"name": "B"}]})"}},
       "scenes/S.json", "/objects/1/template", "exactly one object; this file has 2"},
      {"template placing itself",
       {{"scenes/S.json", scene(R"({"template": "templates/loop.json"})")},
        {"templates/loop.json", R"({"objects": [{"name": "L", "children": [{"template": "templates/loop.json"}]}]})"}},
       "scenes/S.json", "/objects/1/template", "template templates/loop.json refers to itself while loading"},
      {"template entry with unknown key",
       {{"scenes/S.json", scene(R"({"template": "templates/one.json", "children": []})")},
        {"templates/one.json", R"({"objects": [{"name": "A"}]})"}},
       "scenes/S.json", "/objects/1/children", "unknown key \"children\" in a template entry"},
  };
}

/// A component whose Awake fails, as a broken game component might.
class ThrowsOnAwake : public engine::Component {
  KRV_COMPONENT(ThrowsOnAwake)
 protected:
  // Throws a plain std::runtime_error and not a SceneError, so the last test can check that the
  // loader converts a foreign exception and keeps its text.
  void awake() override { throw std::runtime_error("boom"); }
};
// Scene JSON refers to the component by this type name. The reflect body is empty because there
// are no fields for a scene to set.
KRV_REGISTER(ThrowsOnAwake, engine::Component)
void ThrowsOnAwake::reflect(engine::TypeBuilder<ThrowsOnAwake>&) {}

}  // namespace

// Adds nothing to the fixture; it gives these tests their suite name and the shared helpers such
// as eng(), content_ and frames().
class SceneErrors : public krv::test::SceneFixture {};

// Runs each row as a complete load from request to clean-up. The order of the checks matters: the
// error first, then the state straight after the throw, then the state after one frame.
TEST_F(SceneErrors, EachFaultNamesFileLocationAndReasonAndLeavesNothingBehind) {
  for (const ErrorCase& c : errorCases()) {
    SCOPED_TRACE(c.what);
    // A new directory per row keeps files of earlier rows out of later ones; the rows about a
    // missing fragment or asset depend on the file not being there.
    krv::test::ContentDir dir;
    // Lists S as a known scene, so the request gets past the build list and the fault under test
    // is the one that is reported.
    dir.write("build.json", R"({"scenes": ["S"]})");
    for (auto& [path, text] : c.files) dir.write(path, text);
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    cfg.contentDir = dir.dir();
    // Declared after dir, so the engine is destroyed first, while its content directory object
    // still exists. The config is moved from here and must not be read afterwards.
    engine::Engine e(std::move(cfg));
    // The trace is shared by all engines in the process, so entries from an earlier row would
    // otherwise fail the empty check below.
    sceneTrace().clear();
    // Stands outside the try block: posting the request is not expected to throw, even for a scene
    // that cannot load.
    e.loadScene("S");
    try {
      // Carries out the posted load at once, without running a frame, so the state can be examined
      // before any end-of-frame clean-up.
      e.loadPendingScene();
      ADD_FAILURE() << "loaded without an error";
      // A scene that loaded has live roots and a filled trace, so the checks below would add
      // misleading failures. ADD_FAILURE does not leave the test, and the next row still runs.
      continue;
    } catch (const SceneError& err) {
      EXPECT_EQ(err.file(), c.file);
      EXPECT_EQ(err.location(), c.location);
      EXPECT_NE(err.reason().find(c.reason), std::string::npos) << err.what();
      // The full message has to contain the file followed by a colon, for example "scenes/S.json:
      // ", so that a log line alone is enough to find the fault.
      EXPECT_NE(std::string(err.what()).find(c.file + ": "), std::string::npos);
    }
    EXPECT_TRUE(e.roots().empty()) << "nothing of a failed load is live";
    // The valid first object carries a probe that records its awake. An empty trace shows that
    // hooks wait until the whole scene has been read and its references resolved.
    EXPECT_TRUE(sceneTrace().empty()) << "no hook ran";
    // Destruction is deferred to the end of the frame, so the probe count is meaningful after this
    // step and not before. Writing 1.0 keeps the division in floating point; 1 / 60 would be 0.
    e.step(1.0 / 60);
    EXPECT_TRUE(liveProbes().empty()) << "every object the load made is destroyed by the end of the frame";
  }
}

// Covers faults found before any scene file matters: a request the build list cannot satisfy, and
// a build list that is itself malformed. They all name build.json as the file.
TEST_F(SceneErrors, UnknownSceneOrIndexAndABrokenBuildListAreErrors) {
  struct Case {
    const char* buildList;
    // A callable, because some rows ask by name and others by index. With one scene listed, index
    // 0 is the sole valid one, so 1 and -1 test both sides of the range.
    std::function<void(engine::Engine&)> request;
    std::string reason;
  } cases[] = {
      {R"({"scenes": ["Only"]})", [](engine::Engine& e) { e.loadScene("Other"); }, "unknown scene \"Other\""},
      {R"({"scenes": ["Only"]})", [](engine::Engine& e) { e.loadScene(1); }, "no scene at build index 1 (the list has 1)"},
      {R"({"scenes": ["Only"]})", [](engine::Engine& e) { e.loadScene(-1); }, "no scene at build index -1"},
      {R"({"scenes": ["Only", "Only"]})", [](engine::Engine& e) { e.loadScene(0); }, "listed twice"},
      {R"({"scenes": ["../Only"]})", [](engine::Engine& e) { e.loadScene(0); }, "bad scene name"},
      {R"({"scenes": "Only"})", [](engine::Engine& e) { e.loadScene(0); }, "expected {\"scenes\""},
      {R"({"scenes": [)", [](engine::Engine& e) { e.loadScene(0); }, "not valid JSON"},
  };
  // The scene file exists and is valid, so the failures below come from the list or the request
  // and not from a missing scene.
  scene("Only", R"({"objects": [{"name": "O"}]})");
  for (auto& c : cases) {
    SCOPED_TRACE(c.buildList);
    // The same engine serves every row, so the rows with a changed list work only if the engine
    // reads the file again instead of keeping the first list it saw.
    content_.write("build.json", c.buildList);
    c.request(eng());
    try {
      eng().loadPendingScene();
      ADD_FAILURE() << "loaded without an error";
    } catch (const SceneError& err) {
      EXPECT_EQ(err.file(), "build.json");
      EXPECT_NE(err.reason().find(c.reason), std::string::npos) << err.what();
    }
    EXPECT_TRUE(eng().roots().empty());
  }
  // Checked after the loop although it belongs to the first row, so the log must still hold that
  // line after the later failures. It also fixes the complete wording, prefix included.
  EXPECT_TRUE(logHas("error: scene load failed: build.json: unknown scene \"Other\": the build list does not name it"));
}

// Unlike the table rows, this scene is valid and fails when hooks are already running. The
// throwing object sits between two probes, to show what happens to one that woke before it and one
// that had yet to wake.
TEST_F(SceneErrors, AHookThrowingWhileTheSceneGoesLiveLeavesNoHalfScene) {
  buildList({"S"});
  scene("S", R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe", "fields": {"label": "a"}}]},
                             {"name": "B", "components": [{"type": "ThrowsOnAwake"}]},
                             {"name": "C", "components": [{"type": "SceneProbe", "fields": {"label": "c"}}]}]})");
  eng().loadScene("S");
  try {
    eng().loadPendingScene();
    ADD_FAILURE() << "loaded without an error";
  } catch (const SceneError& err) {
    // The exception came from component code, yet it is reported against the scene file being
    // loaded.
    EXPECT_EQ(err.file(), "scenes/S.json");
    EXPECT_NE(err.reason().find("boom"), std::string::npos) << err.what();
  }
  EXPECT_TRUE(eng().roots().empty());
  // Awake runs in object order, so A's entry stays in the trace although A is then removed. It
  // reads peer=none because the scene sets no peer.
  EXPECT_EQ(sceneTrace(), (std::vector<std::string>{"a.awake peer=none"})) << "C never woke";
  // Lets the end of the frame destroy the probes of A and C, including C's, which never woke.
  frames(1);
  EXPECT_TRUE(liveProbes().empty());
}
