/*
 * Builds a tree of GameObjects from a JSON file in two passes. The first walks the entries,
 * includes and templates, creating objects and components and queuing the components' fields in
 * pending_. The second, assignFields(), sets those fields, so a reference can name an object that
 * comes later in the file; the resolve methods answer such references from the finished tree.
 * Queued fields and error locations are pointers into the parsed documents, which must therefore
 * neither move nor change during a build. A failure at any step throws, and build() then discards
 * what was made.
 */
#include "engine/scene/SceneBuilder.h"

#include <cfloat>
#include <cmath>

#include "engine/assets/Assets.h"
#include "engine/scene/SceneError.h"
#include "engine/scene/Template.h"

namespace engine::scene {

namespace {

// Files being built on this thread, through includes and templates within templates.
thread_local int tFileDepth = 0;

// Counts one file for as long as the scope lasts; the destructor also takes it off when an
// exception unwinds the stack.
struct FileDepth {
  FileDepth() { ++tFileDepth; }
  ~FileDepth() { --tFileDepth; }
};

// nlohmann parses any depth, but its values are walked recursively afterwards: refuse deep
// files before parsing. Returns the offset where the limit is passed, or npos.
size_t tooDeepAt(const std::string& text, int limit) {
  // Brackets inside strings do not count, and tracking escapes keeps \" from ending a string
  // early. With a limit of 2, "[[[" returns offset 2.
  int depth = 0;
  bool inString = false, escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string::npos;
}

std::string lineOf(const std::string& text, size_t offset) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// JSON Pointer separates steps with '/', and '~' starts an escape, so the key "a/b~c" is written
// "a~1b~0c".
void escapeInto(std::string& out, const std::string& key) {
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
}

// Finds `target` by address, not by value, so it must point into this very document; a copy would
// not be found. Each step is appended to `out` before descending and cut off again when that
// branch does not hold the target. The root itself gives an empty path.
bool pointerTo(const Json& j, const Json* target, std::string& out) {
  if (&j == target) return true;
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      size_t len = out.size();
      out += '/';
      escapeInto(out, it.key());
      if (pointerTo(*it, target, out)) return true;
      out.resize(len);
    }
  } else if (j.is_array()) {
    for (size_t i = 0; i < j.size(); ++i) {
      size_t len = out.size();
      out += '/' + std::to_string(i);
      if (pointerTo(j[i], target, out)) return true;
      out.resize(len);
    }
  }
  return false;
}

std::string shortJson(const Json& v) {
  // Keeps error messages short: anything over 60 bytes becomes its first 57 and three dots.
  std::string s = v.dump();
  return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}

std::string jsonMessage(const Json::exception& e) {
  // "[json.exception.parse_error.101] parse error at line 1, ..." -> "parse error at line 1, ..."
  std::string m = e.what();
  // rfind from position 0 tests whether the text starts with the prefix; a message without it is
  // passed on unchanged.
  if (size_t close = m.find("] "); m.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
    m = m.substr(close + 2);
  return m;
}

}  // namespace

SceneBuilder::SceneBuilder(Engine& engine, Assets& assets) : engine_(engine), assets_(assets) {}

SceneBuilder::~SceneBuilder() = default;

// Always throws, so callers carry on after it without a return. `at` must be a value inside
// d.json, or null for an error about the file as a whole. For an included file the place of the
// include entry is added to the reason.
void SceneBuilder::fail(const Doc& d, const Json* at, const std::string& reason) const {
  std::string location;
  if (at) pointerTo(d.json, at, location);
  std::string why = reason;
  if (d.includer) {
    std::string where;
    pointerTo(d.includer->json, d.includeAt, where);
    why += " (included from " + d.includer->file + " at " + where + ")";
  }
  throw SceneError(d.file, location, why);
}

const SceneBuilder::Doc& SceneBuilder::open(const std::string& file, const Doc* includer, const Json* includeAt) {
  // A file used several times in one build is parsed once; its Doc keeps the includer that opened
  // it first.
  if (auto it = docByFile_.find(file); it != docByFile_.end()) return *it->second;
  std::string text;
  try {
    text = assets_.readFile(file);
  } catch (const AssetError& e) {
    // The file could not be read, so the error points at the entry that asked for it; the top file
    // has no such entry and is named itself.
    if (includer) fail(*includer, includeAt, e.what());
    throw SceneError(file, "", e.what());
  }
  Doc& d = docs_.emplace_back();
  // Filled in before the checks below, because fail() takes the file name and the includer from
  // the Doc.
  d.file = file;
  d.includer = includer;
  d.includeAt = includeAt;
  if (size_t at = tooDeepAt(text, kMaxJsonDepth); at != std::string::npos)
    fail(d, nullptr, "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels at " + lineOf(text, at));
  try {
    d.json = Json::parse(text);
  } catch (const Json::exception& e) {
    fail(d, nullptr, "not valid JSON: " + jsonMessage(e));
  }
  // Registered only once parsed, so the lookup above finds nothing but complete documents.
  docByFile_.emplace(file, &d);
  return d;
}

const Json& SceneBuilder::objectsOf(const Doc& d) {
  if (!d.json.is_object()) fail(d, nullptr, "expected {\"objects\": [...]} at the top");
  for (auto it = d.json.begin(); it != d.json.end(); ++it)
    if (it.key() != "objects") fail(d, &*it, "unknown key \"" + it.key() + "\" (a file holds only \"objects\")");
  auto it = d.json.find("objects");
  if (it == d.json.end()) fail(d, nullptr, "expected {\"objects\": [...]} at the top");
  return *it;
}

std::vector<GameObject*> SceneBuilder::build(const std::string& file) {
  FileDepth depth;
  // A builder can be used again: state from the last build goes first. Clearing roots_ only
  // forgets those objects, it does not destroy them.
  docs_.clear();
  docByFile_.clear();
  includeStack_.clear();
  roots_.clear();
  pending_.clear();
  rootByName_.clear();
  try {
    if (tFileDepth > kMaxFileDepth)
      throw SceneError(file, "", "templates nested deeper than " + std::to_string(kMaxFileDepth) + " files");
    try {
      Assets::checkPath(file);
    } catch (const AssetError& e) {
      throw SceneError(file, "", e.what());
    }
    const Doc& d = open(file, nullptr, nullptr);
    includeStack_.push_back(file);
    createList(d, objectsOf(d), nullptr);
    includeStack_.pop_back();
    // Done after the whole tree is made, when the names are final. try_emplace keeps the first
    // entry, so of two roots with one name an absolute path finds the earlier.
    for (GameObject* r : roots_) rootByName_.try_emplace(r->name(), r);
    assignFields();
  } catch (...) {
    // Nothing of a failed build is kept: the roots made so far and the holder are destroyed before
    // the error goes on to the caller.
    discard();
    throw;
  }
  // The copies have been lifted out by now, so the holder has served its purpose.
  if (holder_) engine_.destroy(holder_);
  holder_ = nullptr;
  return roots_;
}

void SceneBuilder::discard() {
  for (GameObject* r : roots_) engine_.destroy(r);
  if (holder_) engine_.destroy(holder_);
  roots_.clear();
  holder_ = nullptr;
  pending_.clear();
}

void SceneBuilder::createList(const Doc& d, const Json& list, Transform* parent) {
  if (!list.is_array()) fail(d, &list, "expected a list of objects");
  for (const Json& entry : list) createEntry(d, entry, parent);
}

void SceneBuilder::createEntry(const Doc& d, const Json& entry, Transform* parent) {
  if (!entry.is_object()) fail(d, &entry, "expected an object, got " + shortJson(entry));
  // An entry with both "include" and "template" goes to include(), which refuses the second as an
  // unknown key.
  if (entry.contains("include")) include(d, entry, parent);
  else if (entry.contains("template")) placeTemplate(d, entry, parent);
  else createObject(d, entry, parent);
}

// Puts the fragment's objects under `parent` as if they were written in place of the entry.
void SceneBuilder::include(const Doc& d, const Json& entry, Transform* parent) {
  const Json& path = entry["include"];
  for (auto it = entry.begin(); it != entry.end(); ++it)
    if (it.key() != "include") fail(d, &*it, "unknown key \"" + it.key() + "\" in an include entry");
  if (!path.is_string()) fail(d, &path, "expected the path of a fragment under content/");
  const std::string& file = path.get_ref<const std::string&>();
  try {
    Assets::checkPath(file);
  } catch (const AssetError& e) {
    fail(d, &path, e.what());
  }
  // The stack holds only the files being worked through at this moment, so the same fragment may
  // be included twice side by side, while a chain such as a -> b -> a is refused.
  for (const std::string& f : includeStack_)
    if (f == file) {
      std::string chain;
      for (const std::string& g : includeStack_) chain += g + " -> ";
      fail(d, &path, "include cycle: " + chain + file);
    }
  // Counts the fragment until this method returns, so nested includes add up.
  FileDepth depth;
  if (tFileDepth > kMaxFileDepth) fail(d, &path, "includes nested deeper than " + std::to_string(kMaxFileDepth) + " files");
  const Doc& f = open(file, &d, &entry);
  includeStack_.push_back(file);
  createList(f, objectsOf(f), parent);
  includeStack_.pop_back();
}

namespace {
/// N finite numbers into out[0..N).
template <int N, class V>
bool numbers(const Json& v, V& out) {
  if (!v.is_array() || v.size() != N) return false;
  for (int i = 0; i < N; ++i) {
    const Json& e = v[static_cast<size_t>(i)];
    // A number too large for a float, such as 1e39, is refused before the conversion. The negated
    // comparison would also catch NaN, which fails every comparison.
    if (!e.is_number() || !(std::fabs(e.get<double>()) <= static_cast<double>(FLT_MAX))) return false;
    out[i] = e.get<float>();
  }
  return true;
}
bool vec3(const Json& v, Vec3& out) { return numbers<3>(v, out); }
/// Euler angles in degrees [x, y, z], or a quaternion [x, y, z, w] that is not zero.
bool rotation(const Json& v, Quat& out) {
  Vec3 e;
  // The length of the list decides the meaning: three numbers are angles, four a quaternion.
  if (numbers<3>(v, e)) {
    out = math::euler(e);
    return true;
  }
  Vec4 q;
  if (!numbers<4>(v, q)) return false;
  const float len = glm::length(q);
  // Too short a quaternion cannot be divided by its length, and squares of huge values can
  // overflow to an infinite one.
  if (!(len > 1e-6f) || !std::isfinite(len)) return false;
  // Scaled to unit length and reordered, as Quat takes w first: [0, 0, 2, 2] has length 2.83 and
  // becomes w = z = 0.707, a quarter turn about z.
  out = Quat(q.w / len, q.x / len, q.y / len, q.z / len);
  return true;
}
}  // namespace

// name, tag, layer, active and the local transform: shared by objects and template copies.
void SceneBuilder::applyCommon(const Doc& d, const Json& entry, GameObject& go, bool isInstance) {
  // Only keys that are present change anything, so a template copy keeps its own values for the
  // rest.
  for (auto it = entry.begin(); it != entry.end(); ++it) {
    const std::string& key = it.key();
    const Json& v = *it;
    if (key == "name") {
      if (!v.is_string() || v.get_ref<const std::string&>().empty()) fail(d, &v, "a name must be a non-empty text");
      if (v.get_ref<const std::string&>().find('/') != std::string::npos)
        fail(d, &v, "a name cannot contain '/' (paths use it)");
      go.setName(v.get<std::string>());
    } else if (key == "tag") {
      if (!v.is_string()) fail(d, &v, "a tag must be a text");
      go.setTag(v.get<std::string>());
    } else if (key == "layer") {
      // Compared as long long before the narrowing to int, so 4294967296 is refused and not cut
      // down to 0.
      if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 31)
        fail(d, &v, "a layer must be a whole number from 0 to 31, got " + shortJson(v));
      go.setLayer(v.get<int>());
    } else if (key == "active") {
      if (!v.is_boolean()) fail(d, &v, "active must be true or false");
      go.setActive(v.get<bool>());
    } else if (key == "rotation") {
      Quat q;
      if (!rotation(v, q))
        fail(d, &v, "rotation must be Euler angles [x, y, z] or a quaternion [x, y, z, w] (not zero), got " + shortJson(v));
      go.transform().setLocalRotation(q);
    } else if (key == "position" || key == "scale") {
      Vec3 x{0.f};
      if (!vec3(v, x)) fail(d, &v, key + " must be [x, y, z] numbers, got " + shortJson(v));
      if (key == "position") go.transform().setLocalPosition(x);
      else go.transform().setLocalScale(x);
    } else if (isInstance ? key == "template" : (key == "components" || key == "children")) {
      // handled by the caller
    } else {
      // In a template entry "components" and "children" end up here as well: a copy takes only the
      // common keys.
      fail(d, &v, "unknown key \"" + key + "\"" + (isInstance ? " in a template entry" : ""));
    }
  }
}

void SceneBuilder::createObject(const Doc& d, const Json& entry, Transform* parent) {
  GameObject* go = engine_.createDetached("GameObject", parent);
  // Recorded before anything below can fail, so that discard() can find the object. Children are
  // not recorded, as they hang under a root.
  if (!parent) roots_.push_back(go);
  applyCommon(d, entry, *go, false);
  if (auto it = entry.find("components"); it != entry.end()) {
    if (!it->is_array()) fail(d, &*it, "components must be a list");
    for (const Json& c : *it) createComponent(d, c, *go);
  }
  if (auto it = entry.find("children"); it != entry.end()) createList(d, *it, &go->transform());
}

void SceneBuilder::createComponent(const Doc& d, const Json& entry, GameObject& go) {
  if (!entry.is_object()) fail(d, &entry, "a component must be {\"type\": ..., \"fields\": {...}}");
  const Json* type = nullptr;
  const Json* enabled = nullptr;
  const Json* fields = nullptr;
  // The keys are collected first because the checks below need them together, whatever their order
  // in the file.
  for (auto it = entry.begin(); it != entry.end(); ++it) {
    if (it.key() == "type") type = &*it;
    else if (it.key() == "enabled") enabled = &*it;
    else if (it.key() == "fields") fields = &*it;
    else fail(d, &*it, "unknown key \"" + it.key() + "\" in a component");
  }
  if (!type || !type->is_string()) fail(d, type ? type : &entry, "a component needs its \"type\" name");
  const std::string& name = type->get_ref<const std::string&>();
  auto cached = types_.find(name);
  const TypeInfo* info = nullptr;
  // types_ is not cleared between builds, so the registry is asked once per name for this builder.
  if (cached != types_.end()) {
    info = cached->second;
  } else {
    info = TypeRegistry::instance().find(name);
    types_.emplace(name, info);
  }
  if (!info) fail(d, type, "unknown component type \"" + name + "\"");
  if (info == &Transform::staticType()) fail(d, type, "the transform is set by position, rotation and scale");
  if (!info->create) fail(d, type, name + " cannot be added by name");
  if (enabled && !enabled->is_boolean()) fail(d, enabled, "enabled must be true or false");
  if (fields && !fields->is_object()) fail(d, fields, "fields must map field names to values");
  Component* c = nullptr;
  try {
    c = go.addComponent(*info);
  } catch (const std::exception& e) {
    fail(d, type, "cannot create " + name + ": " + e.what());
  }
  if (enabled) c->setEnabled(enabled->get<bool>());
  // Fields wait until the whole tree exists. The entry keeps pointers to the JSON and its Doc,
  // which assignFields() needs for values and error locations.
  if (fields && !fields->empty()) pending_.push_back({c, info, fields, &d});
}

void SceneBuilder::placeTemplate(const Doc& d, const Json& entry, Transform* parent) {
  const Json& path = entry["template"];
  if (!path.is_string()) fail(d, &path, "expected the path of a template under content/");
  std::shared_ptr<Template> tpl;
  try {
    tpl = assets_.load<Template>(path.get_ref<const std::string&>());
  } catch (const std::exception& e) {
    fail(d, &path, e.what());
  }
  if (!tpl->root()) fail(d, &path, "template has no objects");
  GameObject* copy = nullptr;
  try {
    if (parent) {
      copy = tpl->instantiate(engine_, std::nullopt, std::nullopt, parent);  // stays detached with its parent
    } else {
      // A copy made without a parent would go live at once: make it under a detached holder, then lift it out.
      if (!holder_) holder_ = engine_.createDetached("(template copies)");
      copy = tpl->instantiate(engine_, std::nullopt, std::nullopt, &holder_->transform());
      copy->transform().setParent(nullptr, false);
      // From here on the copy is a root like any other: absolute paths find it, and discard()
      // destroys it if the build fails later.
      roots_.push_back(copy);
    }
  } catch (const std::exception& e) {
    fail(d, &path, std::string("cannot copy the template: ") + e.what());
  }
  // Comes after the copying, so the entry's name, position and other common keys win over the
  // template's.
  applyCommon(d, entry, *copy, true);
}

void SceneBuilder::assignFields() {
  for (const Pending& p : pending_) {
    // Relative references in this component's fields start from its own object.
    current_ = &p.component->gameObject();
    const Doc& d = *p.doc;
    for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
      const Json& value = *it;
      const FieldInfo* f = p.type->findField(it.key());
      if (!f) fail(d, &value, p.type->name + " has no field \"" + it.key() + "\"");
      if (f->shared) fail(d, &value, it.key() + " is a class-wide value of " + p.type->name + "; scenes set object fields only");
      if (!f->set) fail(d, &value, it.key() + " cannot be set");
      try {
        f->set(p.component, value, *this);
      } catch (const std::exception& e) {
        // Codecs and the resolve methods throw without knowing where the value stands; the file
        // and location are added here.
        fail(d, &value, e.what());
      }
    }
  }
  current_ = nullptr;
}

// The reference must hold "ref" and nothing else, so an extra key is an error and not silently
// ignored.
std::string SceneBuilder::refPath(const Json& value) const {
  if (!value.is_object() || value.size() != 1 || !value.contains("ref") || !value["ref"].is_string())
    throw FieldError("expected a reference {\"ref\": \"/Path/To/Object\"}, got " + shortJson(value));
  return value["ref"].get<std::string>();
}

// Walks the path one part at a time. "/Car/Door" takes the root Car and then its child Door;
// "../Door" starts at the object whose fields are being set, goes up to its parent and down to
// Door. Gives null as soon as a part leads nowhere.
GameObject* SceneBuilder::findByPath(std::string_view path) const {
  if (path.empty()) return nullptr;
  Transform* at = nullptr;
  bool absolute = path.front() == '/';
  if (absolute) path.remove_prefix(1);
  else at = current_ ? &current_->transform() : nullptr;
  if (!absolute && !at) return nullptr;
  bool first = true;
  while (true) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    // Refuses "/", "A//B" and "A/", each of which has an empty part.
    if (part.empty()) return nullptr;
    if (part == "..") {
      // Going up from a root leads nowhere, and so does an absolute path that begins with "..",
      // where `at` is still null.
      if (!at || !(at = at->parent())) return nullptr;
    } else if (part != ".") {
      if (absolute && first) {
        auto it = rootByName_.find(part);
        if (it == rootByName_.end()) return nullptr;
        at = &it->second->transform();
      } else {
        if (!at) return nullptr;
        Transform* next = nullptr;
        // Among siblings of one name the first is taken.
        for (Transform* c : at->children())
          if (c->gameObject().name() == part) {
            next = c;
            break;
          }
        if (!next) return nullptr;
        at = next;
      }
    } else if (absolute && first) {
      // An absolute path has to begin with a root's name, so "/." names nothing.
      return nullptr;
    }
    first = false;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return at ? &at->gameObject() : nullptr;
}

GameObject* SceneBuilder::resolveObject(const Json& value) {
  std::string path = refPath(value);
  GameObject* go = findByPath(path);
  if (!go) throw FieldError("no object at " + path + " in this file's tree");
  return go;
}

// Two separate errors tell a wrong path from an object that lacks the component.
Component* SceneBuilder::resolveComponent(const Json& value, const TypeInfo& type) {
  std::string path = refPath(value);
  GameObject* go = findByPath(path);
  if (!go) throw FieldError("no object at " + path + " in this file's tree");
  Component* c = go->getComponent(type);
  if (!c) throw FieldError("object " + path + " has no " + type.name + " component");
  return c;
}

std::shared_ptr<Asset> SceneBuilder::resolveAsset(const Json& value, const std::type_info& type) {
  if (!value.is_object() || value.size() != 1 || !value.contains("asset") || !value["asset"].is_string())
    throw FieldError("expected an asset {\"asset\": \"folder/file under content/\"}, got " + shortJson(value));
  // Loading by the field's type; what it throws gets its location in assignFields().
  return assets_.load(value["asset"].get_ref<const std::string&>(), type);
}

}  // namespace engine::scene
