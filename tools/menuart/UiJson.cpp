/*
 * Builds scene-file entries as JSON values, from single components up to whole objects and files.
 * The Box helpers work out a rectangle, `rectTransform` turns it into a component, and `node` puts
 * that component ahead of the others and nests the children. Nothing is shared between calls: each
 * builder returns a fresh value, and the caller moves it into the next one. Json is an ordered
 * type, so keys appear in the order they are set here, and optional keys are left out when they
 * would add nothing.
 */
#include "tools/menuart/UiJson.h"

#include <cmath>

namespace menuart {

namespace {
// Scene files stay readable: no 0.30000001 from float rounding.
Json tidy(float v) {
  // Keeps three decimals: 0.30000001 becomes 0.3. A small negative such as -0.0004 rounds to -0.0,
  // and adding 0.0 turns that into plain 0.
  double d = std::round(static_cast<double>(v) * 1000.0) / 1000.0 + 0.0;
  // Whole values are written as integers, 40 rather than 40.0. The 1e9 bound keeps the cast well
  // inside the range of long long.
  if (d == std::floor(d) && std::fabs(d) < 1e9) return static_cast<long long>(d);
  return d;
}
Json vec(Vec2 v) { return Json::array({tidy(v.x), tidy(v.y)}); }
Json vec(Vec4 v) { return Json::array({tidy(v.x), tidy(v.y), tidy(v.z), tidy(v.w)}); }
}  // namespace

Box at(Vec2 anchor, Vec2 pos, Vec2 size) {
  Box b;
  b.anchorMin = b.anchorMax = anchor;
  b.pos = pos;
  b.size = size;
  return b;
}

Box fillParent(float margin) {
  Box b;
  b.anchorMin = {0.f, 0.f};
  b.anchorMax = {1.f, 1.f};
  // With the anchors on the parent's corners, size is relative to the parent's: margin 6 gives -12
  // each way, which the centred pivot splits into 6 per side.
  b.size = {-2 * margin, -2 * margin};
  return b;
}

Box strip(float anchorY, float height) {
  Box b;
  b.anchorMin = {0.f, anchorY};
  b.anchorMax = {1.f, anchorY};
  // The pivot sits on the anchored edge, so the strip grows inwards from it; a centred pivot would
  // leave half the height outside the parent.
  b.pivot = {0.5f, anchorY};
  b.size = {0.f, height};
  return b;
}

Json pathRef(const std::string& path) { return Json{{"ref", path}}; }
Json asset(const std::string& path) { return Json{{"asset", path}}; }

Json component(const std::string& type, Json fields) {
  Json c{{"type", type}};
  if (!fields.empty()) c["fields"] = std::move(fields);
  return c;
}

// Values the engine already starts with are left out, so each rectangle reads as what is special about it.
Json rectTransform(const Box& b) {
  // Box's initial values stand for the engine's own, so the two must agree: a field equal to them
  // is never written.
  const Box defaults;
  Json f = Json::object();
  if (b.anchorMin != defaults.anchorMin) f["anchorMin"] = vec(b.anchorMin);
  if (b.anchorMax != defaults.anchorMax) f["anchorMax"] = vec(b.anchorMax);
  if (b.pivot != defaults.pivot) f["pivot"] = vec(b.pivot);
  if (b.pos != defaults.pos) f["anchoredPosition"] = vec(b.pos);
  if (b.size != defaults.size) f["sizeDelta"] = vec(b.size);
  return component("RectTransform", std::move(f));
}

Json image(const Vec4& color, const std::string& sprite, bool raycastTarget) {
  Json f{{"color", vec(color)}};
  if (!sprite.empty()) {
    f["sprite"] = asset(sprite);
    f["preserveAspect"] = true;
  }
  if (!raycastTarget) f["raycastTarget"] = false;
  return component("Image", std::move(f));
}

Json text(const std::string& value, int size, const Vec4& color, int alignment) {
  return component("Text", Json{{"text", value}, {"fontSize", size}, {"color", vec(color)}, {"alignment", alignment}});
}

Json call(const std::string& target, const std::string& comp, const std::string& operation) {
  return Json{{"target", pathRef(target)}, {"component", comp}, {"operation", operation}};
}

Json call(const std::string& target, const std::string& comp, const std::string& operation, int argument) {
  Json j = call(target, comp, operation);
  j["argument"] = argument;
  return j;
}

Json say(const std::string& target, const std::string& words) {
  Json j = call(target, "TextSwitch", "Write");
  j["argument"] = words;
  return j;
}

Json button(std::vector<Json> bindings, bool interactable) {
  // An empty list still writes `onClick`, as an empty array.
  Json f{{"onClick", Json(std::move(bindings))}};
  if (!interactable) f["interactable"] = false;
  return component("Button", std::move(f));
}

Json node(const std::string& name, const Box& box, std::vector<Json> components, std::vector<Json> children,
          bool active) {
  Json j{{"name", name}};
  if (!active) j["active"] = false;
  // The rectangle is always written, even when every field is default and only its type remains.
  Json comps = Json::array({rectTransform(box)});
  for (Json& c : components) comps.push_back(std::move(c));
  j["components"] = std::move(comps);
  if (!children.empty()) j["children"] = Json(std::move(children));
  return j;
}

Json plain(const std::string& name, std::vector<Json> components, std::vector<Json> children) {
  Json j{{"name", name}};
  if (!components.empty()) j["components"] = Json(std::move(components));
  if (!children.empty()) j["children"] = Json(std::move(children));
  return j;
}

Json label(const std::string& name, const Box& box, const std::string& value, int size, const Vec4& color) {
  return node(name, box, {text(value, size, color)});
}

Json captionButton(const std::string& name, const Box& box, const std::string& caption, const Vec4& color,
                   std::vector<Json> bindings, int captionSize, bool active) {
  return node(name, box, {image(color), button(std::move(bindings))},
              {label("Caption", fillParent(6), caption, captionSize, palette::kWhite)}, active);
}

Json include(const std::string& path) { return Json{{"include", path}}; }

Json file(std::vector<Json> objects) { return Json{{"objects", Json(std::move(objects))}}; }

}  // namespace menuart
