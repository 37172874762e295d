/*
 * Runs a script of one command per line against the engine and turns the outcome into an exit
 * status. runSim builds an engine from the options and calls runScript, which splits each line
 * with splitWords and gives the words to a single Runner. The Runner handles built-in commands
 * itself and passes other names to the registered ones; they share its SimContext with the line
 * number, step and frame function. Status 0 means the script ended or the game quit, 1 a failed
 * expectation and 2 an error, and the first failure stops the script.
 */
#include "host/sim/SimRunner.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "host/sim/SimCommands.h"
#include "host/sim/SimQuery.h"

namespace host::sim {

using engine::Json;

// have records that a word has begun, even if it is still empty, so "" yields an empty argument.
// Quotes may sit inside a word: a"b c"d becomes the single word ab cd.
std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> words;
  std::string cur;
  bool inQuote = false, have = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char ch = line[i];
    if (inQuote) {
      if (ch == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) cur += line[++i];
      else if (ch == '"') inQuote = false;
      else cur += ch;
    } else if (ch == '"') {
      inQuote = true;
      have = true;
    } else if (ch == '#' && !have && !(i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1])))) {
      break;  // a comment; "#3" at the start of a word is a build index
    } else if (ch == ' ' || ch == '\t' || ch == '\r') {
      // Since '\r' counts as a space, a line with a CRLF ending leaves no stray character in its
      // last word.
      if (have) words.push_back(cur);
      cur.clear();
      have = false;
    } else {
      cur += ch;
      have = true;
    }
  }
  // A quoted text cannot run on to the next line, as each line is split by itself.
  if (inQuote) throw ScriptError("unterminated quote");
  if (have) words.push_back(cur);
  return words;
}

// On false, error holds the message, and o may already carry the options read before the bad one.
bool parseSimArgs(const std::vector<std::string>& args, SimOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i on to the option's value so that the loop does not read it again as an argument. The
    // reference a still names the option, which the error messages rely on.
    auto value = [&](const char* what) -> const std::string* {
      if (i + 1 >= args.size()) {
        error = a + " needs " + what;
        return nullptr;
      }
      return &args[++i];
    };
    try {
      if (a == "--data-dir") {
        auto v = value("a directory");
        if (!v) return false;
        o.dataDir = *v;
      } else if (a == "--seed") {
        auto v = value("a number");
        if (!v) return false;
        o.seed = std::stoull(*v);
      } else if (a == "--dt") {
        auto v = value("seconds");
        if (!v) return false;
        o.dt = std::stod(*v);
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // too. Zero is out and 1 is allowed.
        if (!(o.dt > 0 && o.dt <= 1)) {
          error = "--dt must be between 0 and 1 second";
          return false;
        }
      } else if (a == "--offline") {
        o.offline = true;
      } else if (a == "--device") {
        auto v = value("desktop or handheld");
        if (!v) return false;
        if (*v != "desktop" && *v != "handheld") {
          error = "--device must be desktop or handheld";
          return false;
        }
        o.device = *v;
      } else if (a == "--memory") {
        auto v = value("megabytes");
        if (!v) return false;
        o.memoryMB = std::stoi(*v);
      } else if (!a.empty() && a[0] == '-') {
        error = "unknown option " + a;
        return false;
      } else if (o.script.empty()) {
        o.script = a;
      } else {
        error = "only one script, got " + o.script + " and " + a;
        return false;
      }
    } catch (const std::exception&) {
      // Reached when std::stoull, std::stod or std::stoi finds no number or one out of range.
      error = "bad value for " + a;
      return false;
    }
  }
  if (o.script.empty()) {
    error = "no script given";
    return false;
  }
  return true;
}

namespace {

// Two numbers are compared with a tolerance, arrays of equal length element by element, and the
// rest as JSON. Ordering operators work for numbers only.
bool compare(const Json& actual, const std::string& op, const Json& expected) {
  auto num = [](const Json& j, double& out) {
    if (j.is_number()) {
      out = j.get<double>();
      return true;
    }
    if (j.is_boolean()) {
      out = j.get<bool>() ? 1 : 0;
      return false;
    }
    return false;
  };
  double a = 0, b = 0;
  // Booleans do not count as numbers here, so they go on to the JSON comparison.
  bool an = num(actual, a), bn = num(expected, b);
  if (an && bn) {
    // The tolerance grows with the expected value but has a floor: it is 0.000001 for 0.5 and
    // 0.002 for 2000. < and > do not use it, while <= and >= are widened by it.
    const double eps = 1e-6 * std::max(1.0, std::fabs(b));
    if (op == "==") return std::fabs(a - b) <= eps;
    if (op == "!=") return std::fabs(a - b) > eps;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b + eps;
    if (op == ">") return a > b;
    if (op == ">=") return a + eps >= b;
  }
  bool equal;
  if (actual.is_array() && expected.is_array() && actual.size() == expected.size()) {
    equal = true;
    // Recursing gives the elements the numeric tolerance, so a position of [1,2.0000001,3] equals
    // [1,2,3].
    for (size_t i = 0; i < actual.size(); ++i) equal = equal && compare(actual[i], "==", expected[i]);
  } else if (actual.is_string() && !expected.is_string()) {
    // parseValue turns the word 42 into a number, so a stored text "42" is matched against the
    // number's JSON text. The text "1.50" would not match, because 1.5 prints as "1.5".
    equal = actual.get<std::string>() == expected.dump();
  } else {
    equal = actual == expected;
  }
  if (op == "==") return equal;
  if (op == "!=") return !equal;
  throw ScriptError("'" + op + "' compares numbers only; got " + actual.dump() + " and " + expected.dump());
}

// For a path, op picks the first component with such a public operation. For @Type it is not
// looked at, so the caller must check the operation itself.
engine::Component* resolveTarget(engine::Engine& e, const std::string& target, const std::string& op) {
  if (!target.empty() && target[0] == '@') {
    engine::Component* c = findTypeTarget(e, target.substr(1));
    if (!c) throw ScriptError("no component " + target.substr(1) + " in the scene");
    return c;
  }
  if (!target.empty() && target[0] == '/') {
    engine::GameObject* go = e.findPath(target);
    if (!go) throw ScriptError("no object at " + target);
    for (auto& c : go->components())
      if (const engine::OpInfo* info = c->type().findOp(op); info && info->isPublic) return c.get();
    throw ScriptError(target + " has no component with a public operation " + op);
  }
  throw ScriptError("call target must be @Type or /Path, got " + target);
}

// n includes the command word, so 2 means one argument.
void need(const Args& a, size_t n, const char* usage) {
  if (a.size() != n) throw ScriptError(std::string("usage: ") + usage);
}

class Runner {
 public:
  Runner(engine::Engine& e, const SimOptions& o, std::ostream& out, std::ostream& err)
      : ctx_{e, out, 0, o.dt, {}}, err_(err) {
    // The function holds this, so a Runner must stay where it was built: in a copy, it would still
    // step the first one's context.
    ctx_.stepFrame = [this] { ctx_.engine.step(ctx_.dt); };
  }

  // Returns the exit status of a failed expectation (1), or 0 to go on.
  int run(const Args& a) {
    engine::Engine& e = ctx_.engine;
    const std::string& cmd = a[0];
    // a must not be empty, which runScript ensures. Built-in names are tested before findCommand,
    // so a registered command cannot replace one.
    if (cmd == "prefs") {
      if (a.size() == 4 && a[1] == "set") {
        e.store().setInt(a[2], static_cast<int32_t>(parseNumber(a[3], "prefs set")));
      } else if (a.size() == 4 && a[1] == "text") {
        e.store().setText(a[2], a[3]);
      } else {
        throw ScriptError("usage: prefs set KEY INT | prefs text KEY TEXT");
      }
    } else if (cmd == "net") {
      need(a, 2, "net online|offline");
      if (a[1] == "online") e.device().setReachability(engine::Reachability::LocalNetwork);
      else if (a[1] == "offline") e.device().setReachability(engine::Reachability::NotReachable);
      else if (a[1] == "carrier") e.device().setReachability(engine::Reachability::Carrier);
      else throw ScriptError("usage: net online|offline|carrier");
    } else if (cmd == "load") {
      need(a, 2, "load SCENE | load #INDEX");
      if (a[1].size() > 1 && a[1][0] == '#') e.loadScene(static_cast<int>(parseNumber(a[1].substr(1), "a build index")));
      else e.loadScene(a[1]);
      // The pending scene is loaded here and not left to the next frame, so a failure can be told
      // apart from other errors by its own type.
      try {
        e.loadPendingScene();
      } catch (const std::exception& ex) {
        throw LoadError(ex.what());
      }
      // Runs one frame so that the commands after "load" see the scene after its first step.
      ctx_.stepFrame();
    } else if (cmd == "frames") {
      need(a, 2, "frames N");
      double n = parseNumber(a[1], "frames");
      // The floor test refuses 2.5, and NaN as well, since NaN differs from itself.
      if (n < 0 || n != std::floor(n)) throw ScriptError("frames needs a whole number");
      for (long i = 0; i < static_cast<long>(n); ++i) ctx_.stepFrame();
    } else if (cmd == "seconds") {
      need(a, 2, "seconds S");
      double s = parseNumber(a[1], "seconds");
      // Adding up many small steps can leave the clock a hair short of the target; the small slack
      // keeps that from costing an extra frame. The loop ends only if stepFrame advances
      // time.real.
      double end = e.time().real + s - 1e-9;
      while (e.time().real < end) ctx_.stepFrame();
    } else if (cmd == "call") {
      if (a.size() != 3 && a.size() != 4) throw ScriptError("usage: call TARGET OPERATION [ARG]");
      engine::Component* c = resolveTarget(e, a[1], a[2]);
      const engine::OpInfo* op = c->type().findOp(a[2]);
      // Needed for @Type targets, whose operation resolveTarget has not checked.
      if (!op || !op->isPublic) throw ScriptError(c->type().name + " has no public operation " + a[2]);
      engine::OpArg arg;
      arg.kind = op->arg;
      // The argument must be present exactly when the operation takes one, so a[3] below exists
      // wherever it is read.
      if (op->arg == engine::ArgKind::None && a.size() == 4) throw ScriptError(a[2] + " takes no argument");
      if (op->arg != engine::ArgKind::None && a.size() != 4) throw ScriptError(a[2] + " needs an argument");
      if (op->arg == engine::ArgKind::Int) {
        double v = parseNumber(a[3], "the argument");
        if (v != std::floor(v)) throw ScriptError(a[2] + " takes a whole number");
        arg.intValue = static_cast<int>(v);
      }
      if (op->arg == engine::ArgKind::Text) arg.text = a[3];
      e.callOperation(*c, a[2], arg);
    } else if (cmd == "click") {
      need(a, 2, "click PATH");
      engine::GameObject* go = e.findPath(a[1]);
      if (!go) throw ScriptError("no object at " + a[1]);
      auto* button = go->getComponent<engine::ui::Button>();
      if (!button) throw ScriptError(a[1] + " is not a button");
      // The direct call, for scripts that mean the button rather than a place on the screen
      // (`tap` goes through the ad overlay and the hit test). Like a tap, it does nothing on an
      // inactive or non-interactable button.
      button->click();
    } else if (cmd == "activate" || cmd == "deactivate") {
      need(a, 2, "activate PATH | deactivate PATH");
      engine::GameObject* go = e.findPath(a[1]);
      if (!go) throw ScriptError("no object at " + a[1]);
      go->setActive(cmd == "activate");
    } else if (cmd == "set") {
      need(a, 3, "set QUERY VALUE");
      setQuery(ctx_, a[1], valueOf(a[2]));
    } else if (cmd == "dump") {
      if (a.size() > 2) throw ScriptError("usage: dump [QUERY]");
      if (a.size() == 2) {
        ctx_.out << evalQuery(ctx_, a[1]).dump() << '\n';
      } else {
        Json s = snapshot(ctx_);
        // A full dump carries just the log lines added since the previous full dump. "dump QUERY"
        // does not move the mark.
        const auto fresh = e.log().since(logMark_);
        s["log"] = std::vector<std::string>(fresh.begin(), fresh.end());
        logMark_ = e.log().count();
        ctx_.out << s.dump() << '\n';
      }
    } else if (cmd == "expect") {
      need(a, 4, "expect QUERY OP VALUE");
      static const char* ops[] = {"==", "!=", "<", "<=", ">", ">="};
      bool known = false;
      for (const char* o : ops) known = known || a[2] == o;
      // Checked before anything is evaluated, so a mistyped operator is reported as such and not
      // by compare's message about numbers.
      if (!known) throw ScriptError("unknown comparison '" + a[2] + "'");
      Json actual = evalQuery(ctx_, a[1]);
      Json expected = valueOf(a[3]);
      if (!compare(actual, a[2], expected)) {
        err_ << "line " << ctx_.line << ": expect " << a[1] << " " << a[2] << " " << expected.dump()
                  << " failed: actual " << actual.dump() << '\n';
        // A returned status, not an exception, keeps a failed expectation (1) apart from a script
        // that cannot run (2).
        return 1;
      }
    } else if (const CommandFn* fn = findCommand(cmd)) {
      (*fn)(ctx_, a);
    } else {
      throw ScriptError("unknown command '" + cmd + "'");
    }
    return 0;
  }

  SimContext& ctx() { return ctx_; }

  /// A literal, or value(QUERY): what the query reads now, so a script can put the player on a
  /// level's coin or compare with its spawn point without copying generated positions.
  Json valueOf(const std::string& word) {
    // "value(" has six characters and the bracket one, so a length over 7 means a non-empty query.
    // For "value(x)", of length 8, substr(6, 1) gives "x".
    if (word.size() > 7 && word.rfind("value(", 0) == 0 && word.back() == ')')
      return evalQuery(ctx_, std::string_view(word).substr(6, word.size() - 7));
    return parseValue(word);
  }

  // Not derived from ScriptError, so runScript can catch it separately and say that the scene load
  // failed.
  struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

 private:
  SimContext ctx_;
  std::ostream& err_;
  // The log count at the last full dump.
  size_t logMark_ = 0;
};

}  // namespace

int runScript(engine::Engine& engine, std::istream& in, const std::string& name, const ScriptHost& host,
              std::ostream& out, std::ostream& err) {
  SimOptions o;
  o.dt = host.dt;
  Runner runner(engine, o, out, err);
  // A host with its own frame function replaces the Runner's default, so load, frames, seconds and
  // registered commands that wait all go through it.
  if (host.stepFrame) runner.ctx().stepFrame = host.stepFrame;

  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    runner.ctx().line = lineNo;
    try {
      Args words = splitWords(line);
      // Blank and comment lines have no words, but they were counted above, so the numbers in
      // messages match the script.
      if (words.empty()) continue;
      if (int status = runner.run(words)) return status;
      // Tested after each command; a quit ends the script with success, and the lines after it do
      // not run.
      if (engine.device().quitRequested()) {
        err << "line " << lineNo << ": the game quit\n";
        return 0;
      }
    } catch (const Runner::LoadError& e) {
      err << name << ":" << lineNo << ": scene load failed: " << e.what() << '\n';
      return 2;
    } catch (const ScriptError& e) {
      err << name << ":" << lineNo << ": " << e.what() << '\n';
      return 2;
    } catch (const std::exception& e) {
      err << name << ":" << lineNo << ": " << e.what() << '\n';
      return 2;
    }
  }
  return 0;
}

int runSim(const SimOptions& o, std::ostream& out, std::ostream& err) {
  // Opened before the store and the engine, so an unreadable script ends the run without touching
  // saved progress.
  std::ifstream in(o.script);
  if (!in) {
    err << "krv sim: cannot read script " << o.script << '\n';
    return 2;
  }
  engine::EngineConfig cfg;
  cfg.seed = o.seed;
  // Without a data directory, cfg.store stays as EngineConfig initializes it.
  if (!o.dataDir.empty()) {
    try {
      cfg.store =
          engine::openSqliteStore(std::filesystem::path(o.dataDir) / "progress.db", engine::StoreSharing::OneGame);
    } catch (const std::exception& e) {
      err << "krv sim: " << e.what() << '\n';
      return 2;
    }
  }
  // Set up fully before the move into cfg, since the local pointer is empty afterwards and the
  // engine takes over the configuration.
  auto device = std::make_unique<engine::Device>();
  device->setReachability(o.offline ? engine::Reachability::NotReachable : engine::Reachability::LocalNetwork);
  // Any text but "desktop" selects a handheld; parseSimArgs lets only the two names through.
  device->setDeviceType(o.device == "desktop" ? engine::DeviceType::Desktop : engine::DeviceType::Handheld);
  device->setSystemMemoryMB(o.memoryMB);
  cfg.device = std::move(device);
  engine::Engine engine(std::move(cfg));
  ScriptHost host;
  host.dt = o.dt;
  return runScript(engine, in, o.script, host, out, err);
}

}  // namespace host::sim
