/*
 * Turns query text into JSON, writes single fields and dumps the whole scene. evalQuery tries
 * fixed names first, then @Type and /Path targets, and last the registered extension queries. For
 * a target, the dotted rest is walked part by part: step maps one Node to the next, and toJson
 * converts just the final one. setQuery finds its target in a similar way but takes exactly one
 * field name after the type. Bad names and paths leave as ScriptError carrying the query text.
 */
#include "host/sim/SimQuery.h"

#include <cmath>
#include <string>
#include <variant>
#include <vector>

namespace host::sim {

using engine::Component;
using engine::GameObject;
using engine::Json;

namespace {

// The loop runs one past the end so that the last part is emitted too. The result has at least one
// part, even for empty text, so callers may read parts[0]; "a..b" gives "a", "" and "b".
std::vector<std::string> splitDots(std::string_view s) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == '.') {
      parts.emplace_back(s.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}

// Digits only, so "-1" and "1a" are refused before std::stoul could accept a sign or a numeric
// prefix.
bool isIndex(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// A step of a query walks from an object, a component or a plain value.
struct Node {
  // At most one of object, component, listField (with its listOwner) and asset is set. When none
  // is, the node stands for value, which ends the chain of engine pointers.
  GameObject* object = nullptr;
  Component* component = nullptr;
  // A list of references (or of assets) still to be indexed.
  Component* listOwner = nullptr;
  const engine::FieldInfo* listField = nullptr;
  // An asset a field holds: its reflected fields can be read.
  const engine::Asset* asset = nullptr;
  Json value;
  bool isValue = false;
};

// An object and a component both read as the path of the game object, so references can be
// compared with a path in a script.
Json toJson(const Node& n) {
  if (n.object) return n.object->path();
  if (n.component) return n.component->gameObject().path();
  if (n.listField) return n.listField->get(n.listOwner);
  if (n.asset) return n.asset->path;
  return n.value;
}

const engine::TypeInfo* typeNamed(std::string_view name) { return engine::TypeRegistry::instance().find(name); }

Node step(const Node& n, const std::string& part, std::string_view query) {
  // Always throws; the Node return type is there so that branches can write "return fail(...)".
  auto fail = [&](const std::string& why) -> Node {
    throw ScriptError("query " + std::string(query) + ": " + why);
  };
  if (n.asset) {
    Json fields = n.asset->reflectedFields();
    // Checked before indexing, so a misspelled field is an error and not a null.
    if (!fields.contains(part)) return fail(n.asset->path + " has no field '" + part + "'");
    Node out;
    out.isValue = true;
    out.value = fields[part];
    return out;
  }
  // Asset lists come before the reference lists below, because their elements are reached through
  // assetAt and their length is taken from the list's JSON form, not from refCount.
  if (n.listField && n.listField->assetAt) {
    if (!isIndex(part)) return fail("'" + part + "' is not a list index");
    size_t i = std::stoul(part);
    if (i >= n.listField->get(n.listOwner).size()) return fail("index " + part + " is past the end of the list");
    Node out;
    out.asset = n.listField->assetAt(n.listOwner, i);
    // An empty slot becomes a JSON null that a script can compare with; taking a further part of
    // it fails at the end of step.
    if (!out.asset) {
      out.isValue = true;
      out.value = nullptr;
    }
    return out;
  }
  if (n.listField) {
    if (!isIndex(part)) return fail("'" + part + "' is not a list index");
    size_t i = std::stoul(part);
    if (i >= n.listField->refCount(n.listOwner)) return fail("index " + part + " is past the end of the list");
    engine::Object* o = n.listField->refAt(n.listOwner, i);
    Node out;
    // dynamic_cast of a null pointer gives null, so an empty reference passes both casts and ends
    // as JSON null.
    if (auto* go = dynamic_cast<GameObject*>(o)) out.object = go;
    else if (auto* c = dynamic_cast<Component*>(o)) out.component = c;
    else {
      out.isValue = true;
      out.value = nullptr;
    }
    return out;
  }
  if (n.object) {
    GameObject* go = n.object;
    Node out;
    out.isValue = true;
    // These names are tested before component types, so a type called "name" or "layer" could not
    // be reached through an object.
    if (part == "active") out.value = go->activeInHierarchy();
    else if (part == "activeSelf") out.value = go->activeSelf();
    else if (part == "name") out.value = go->name();
    else if (part == "tag") out.value = go->tag();
    else if (part == "layer") out.value = go->layer();
    else if (part == "childCount") out.value = go->childCount();
    else if (part == "position") {
      const engine::Vec3 p = go->transform().position();
      // Stored as a plain array, so a following part is handled by the value branch:
      // "/A.position.y" on (1, 2, 3) first gives [1,2,3], then element 1, which is 2.
      out.value = engine::Json::array({p.x, p.y, p.z});
    } else {
      const engine::TypeInfo* t = typeNamed(part);
      if (!t) return fail("no component type or object property '" + part + "'");
      Component* c = go->getComponent(*t);
      if (!c) return fail(go->path() + " has no " + part);
      Node cn;
      cn.component = c;
      // Returns a component node rather than a value, so the next part names one of its fields.
      return cn;
    }
    return out;
  }
  if (n.component) {
    Component* c = n.component;
    Node out;
    // "active", "enabled" and "gameObject" are answered before the reflected fields and hide any
    // field of the same name.
    if (part == "active") {
      out.isValue = true;
      out.value = c->gameObject().activeInHierarchy();
      return out;
    }
    if (part == "enabled") {
      out.isValue = true;
      out.value = c->enabled();
      return out;
    }
    if (part == "gameObject") {
      out.object = &c->gameObject();
      return out;
    }
    const engine::FieldInfo* f = c->type().findField(part);
    if (!f) return fail(c->type().name + " has no field '" + part + "'");
    if (f->kind == engine::ValueKind::ObjectRef || f->kind == engine::ValueKind::ComponentRef) {
      // A single reference is read as element 0 through the same accessor that lists use.
      engine::Object* o = f->refAt ? f->refAt(c, 0) : nullptr;
      if (auto* go = dynamic_cast<GameObject*>(o)) out.object = go;
      else if (auto* rc = dynamic_cast<Component*>(o)) out.component = rc;
      else {
        out.isValue = true;
        out.value = nullptr;
      }
      return out;
    }
    if (f->kind == engine::ValueKind::AssetRef && f->assetAt) {
      out.asset = f->assetAt(c, 0);
      if (!out.asset) {
        out.isValue = true;
        out.value = nullptr;
      }
      return out;
    }
    // The list is kept as owner and field so that an index can lead on to the referenced object or
    // asset. Lists of plain values fall through to get and are indexed as JSON.
    if (f->kind == engine::ValueKind::List && (f->refAt || f->assetAt)) {
      out.listOwner = c;
      out.listField = f;
      return out;
    }
    out.isValue = true;
    out.value = f->get(c);
    return out;
  }
  // A plain value: index lists, pick object members.
  const Json& v = n.value;
  Node out;
  out.isValue = true;
  if (v.is_array() && isIndex(part)) {
    size_t i = std::stoul(part);
    if (i >= v.size()) return fail("index " + part + " is past the end of the list");
    out.value = v[i];
    return out;
  }
  // Arrays of two to four elements also answer to vector letters. On [5,6], "y" is index 1 and
  // gives 6, while "z" is index 2, fails the size check and ends in the error below.
  if (v.is_array() && v.size() >= 2 && v.size() <= 4 && (part == "x" || part == "y" || part == "z" || part == "w")) {
    size_t i = part == "x" ? 0 : part == "y" ? 1 : part == "z" ? 2 : 3;
    if (i < v.size()) {
      out.value = v[i];
      return out;
    }
  }
  if (v.is_object() && v.contains(part)) {
    out.value = v[part];
    return out;
  }
  return fail("cannot take '" + part + "' of " + v.dump());
}

// from skips the parts the caller has already used: 1 after @Type, 0 after a path. With nothing
// left to walk, the start node itself is converted.
Json walk(Node start, const std::vector<std::string>& parts, size_t from, std::string_view query) {
  Node n = std::move(start);
  for (size_t i = from; i < parts.size(); ++i) n = step(n, parts[i], query);
  return toJson(n);
}

// "/A/B.Type.field": the object path ends at the first dot after the last slash.
std::pair<std::string, std::string> splitPath(std::string_view q) {
  // For "/UI/Menu.Button.enabled" the last slash is at 3 and the next dot at 8, giving "/UI/Menu"
  // and "Button.enabled". Dots in parent names are kept, but one in the last name ends the path.
  size_t lastSlash = q.rfind('/');
  size_t dot = q.find('.', lastSlash == std::string_view::npos ? 0 : lastSlash);
  if (dot == std::string_view::npos) return {std::string(q), ""};
  return {std::string(q.substr(0, dot)), std::string(q.substr(dot + 1))};
}

Json storeValue(engine::Store& store, const std::string& key) {
  for (auto& e : store.entries())
    if (e.key == key) {
      if (auto* i = std::get_if<int32_t>(&e.value)) return *i;
      return std::get<std::string>(e.value);
    }
  return 0;  // a missing key reads 0, as the game sees it
}

}  // namespace

// isA also accepts derived types, so a base type's name finds them. Null means either an unknown
// type or no instance; evalQuery tells the two apart with typeNamed.
Component* findTypeTarget(engine::Engine& e, std::string_view typeName) {
  const engine::TypeInfo* t = typeNamed(typeName);
  if (!t) return nullptr;
  Component* first = nullptr;
  for (Component* c : e.componentsInOrder())
    if (c->type().isA(*t)) {
      if (c->gameObject().activeInHierarchy()) return c;
      if (!first) first = c;
    }
  return first;
}

// The word 5 becomes a number, true a boolean, and Main, which does not parse, stays text. Script
// quotes are already removed by then, so a JSON string needs inner ones, as in "\"5\"".
Json parseValue(const std::string& word) {
  if (word.empty()) return std::string();
  try {
    return Json::parse(word);
  } catch (const std::exception&) {
    return word;
  }
}

Json evalQuery(SimContext& ctx, std::string_view query) {
  engine::Engine& e = ctx.engine;
  if (query.empty()) throw ScriptError("empty query");
  if (query == "scene") return e.sceneName();
  if (query == "frame") return e.time().frame;
  if (query == "time.scale") return e.time().timeScale;
  if (query == "time.now") return e.time().now;
  if (query == "time.real") return e.time().real;
  if (query == "time.sinceLoad") return e.time().timeSinceSceneLoad();
  if (query == "log") return e.log().lines();
  if (query == "log.last") return e.log().lines().empty() ? Json("") : Json(e.log().lines().back());
  if (query == "log.count") return e.log().count();
  // log.has.TEXT: a kept line reads exactly TEXT (quote it when it has spaces).
  if (query.starts_with("log.has.")) {
    // 8 is the length of "log.has."; the rest is taken whole, dots included.
    const std::string_view wanted = query.substr(8);
    for (const std::string& line : e.log().lines())
      if (line == wanted) return true;
    return false;
  }
  // The key is not split at dots: "prefs.a.b" reads the key "a.b".
  if (query.substr(0, 6) == "prefs.") return storeValue(e.store(), std::string(query.substr(6)));
  if (query.front() == '@') {
    auto parts = splitDots(query.substr(1));
    Component* c = findTypeTarget(e, parts[0]);
    if (!c) {
      if (!typeNamed(parts[0])) throw ScriptError("query " + std::string(query) + ": no component type '" + parts[0] + "'");
      // Class-wide values can be read without any instance.
      if (parts.size() == 2)
        if (const engine::FieldInfo* f = typeNamed(parts[0])->findField(parts[1]); f && f->shared) return f->getShared(e);
      // Reached when the type is known but has no instance, and the query is not exactly
      // @Type.field with a shared field.
      throw ScriptError("query " + std::string(query) + ": no " + parts[0] + " in the scene");
    }
    Node n;
    n.component = c;
    return walk(n, parts, 1, query);
  }
  if (query.front() == '/') {
    auto [path, rest] = splitPath(query);
    GameObject* go = e.findPath(path);
    if (!go) throw ScriptError("query " + std::string(query) + ": no object at " + path);
    Node n;
    n.object = go;
    if (rest.empty()) return go->path();
    return walk(n, splitDots(rest), 0, query);
  }
  // Tried last, so a registered prefix cannot override a built-in name.
  if (auto v = runExtensionQuery(ctx, query)) return *v;
  throw ScriptError("unknown query '" + std::string(query) + "'");
}

// Writes through the field's setter without walking, so a chain such as "@Type.position.x" is
// refused. To change one coordinate, a script sets the whole field.
void setQuery(SimContext& ctx, std::string_view query, const Json& value) {
  engine::Engine& e = ctx.engine;
  Component* c = nullptr;
  std::vector<std::string> parts;
  if (!query.empty() && query.front() == '@') {
    parts = splitDots(query.substr(1));
    c = findTypeTarget(e, parts[0]);
    if (!c) throw ScriptError("set " + std::string(query) + ": no " + parts[0] + " in the scene");
    // Both branches drop the type name, leaving just what follows it for the single-field check
    // below.
    parts.erase(parts.begin());
  } else if (!query.empty() && query.front() == '/') {
    auto [path, rest] = splitPath(query);
    GameObject* go = e.findPath(path);
    if (!go) throw ScriptError("set " + std::string(query) + ": no object at " + path);
    parts = splitDots(rest);
    // A path without a dot gives one empty part, so it is caught here along with "/A.Type".
    if (parts.size() < 2) throw ScriptError("set " + std::string(query) + ": expected /Path.Type.field");
    const engine::TypeInfo* t = typeNamed(parts[0]);
    if (!t || !(c = go->getComponent(*t))) throw ScriptError("set " + std::string(query) + ": " + path + " has no " + parts[0]);
    parts.erase(parts.begin());
  } else {
    throw ScriptError("set " + std::string(query) + ": expected @Type.field or /Path.Type.field");
  }
  if (parts.size() != 1) throw ScriptError("set " + std::string(query) + ": expected one field name");
  const engine::FieldInfo* f = c->type().findField(parts[0]);
  // A field that has no setter is reported like one that does not exist.
  if (!f || !f->set) throw ScriptError("set " + std::string(query) + ": " + c->type().name + " has no field '" + parts[0] + "'");
  engine::FieldContext plain;
  try {
    f->set(c, value, plain);
  } catch (const engine::FieldError& err) {
    throw ScriptError("set " + std::string(query) + ": " + err.what());
  }
}

Json snapshot(SimContext& ctx) {
  engine::Engine& e = ctx.engine;
  Json s;
  s["scene"] = e.sceneName();
  s["frame"] = e.time().frame;
  s["time"] = {{"now", e.time().now}, {"real", e.time().real}, {"scale", e.time().timeScale}};
  // Starts as an object so that an empty store prints as {} and not null.
  Json prefs = Json::object();
  for (auto& entry : e.store().entries()) {
    if (auto* i = std::get_if<int32_t>(&entry.value)) prefs[entry.key] = *i;
    else prefs[entry.key] = std::get<std::string>(entry.value);
  }
  s["prefs"] = prefs;
  Json objects = Json::array();
  std::vector<GameObject*> stack;
  auto roots = e.roots();
  // The stack pops from its end, so roots are pushed in reverse to come out in order. With roots A
  // (child A1) and B, the output is A, A1, B.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(*it);
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    Json o;
    o["path"] = go->path();
    o["activeSelf"] = go->activeSelf();
    o["active"] = go->activeInHierarchy();
    Json comps = Json::array();
    for (auto& c : go->components()) {
      Json cj;
      cj["type"] = c->type().name;
      cj["enabled"] = c->enabled();
      Json fields = Json::object();
      // Climbs from the component's own type through its bases to include inherited fields. Shared
      // ones are left out because they do not belong to an instance.
      for (const engine::TypeInfo* t = &c->type(); t; t = t->base)
        for (auto& f : t->fields)
          if (!f.shared && f.get) fields[f.name] = f.get(c.get());
      cj["fields"] = fields;
      comps.push_back(cj);
    }
    o["components"] = comps;
    objects.push_back(o);
    // Counts down with an unsigned index: for two children it pushes 1, then 0, and the test stops
    // it before it can wrap.
    for (size_t i = go->childCount(); i-- > 0;) stack.push_back(go->childObject(i));
  }
  s["objects"] = objects;
  return s;
}

}  // namespace host::sim
