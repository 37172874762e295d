#pragma once
// Scene-file entries for UI objects, written the way content/scenes holds them
// (docs/SCENES.md): rectangles, images, texts, buttons and their bindings.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math/Math.h"

namespace menuart {

using Json = nlohmann::ordered_json;
using engine::Vec2;
using engine::Vec4;

/// The values of a RectTransform, in canvas units of the 1280x720 reference.
struct Box {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 pos{0.f, 0.f};
  Vec2 size{100.f, 100.f};
};

/// Anchored at one point of the parent (0..1 each way), centred there plus `pos`.
Box at(Vec2 anchor, Vec2 pos, Vec2 size);
/// Fills the parent, less `margin` on every side.
Box fillParent(float margin = 0);
/// A full-width strip at the top (anchorY 1) or bottom (anchorY 0) of the parent.
Box strip(float anchorY, float height);

Json pathRef(const std::string& path);
Json asset(const std::string& path);
Json component(const std::string& type, Json fields = Json::object());
Json rectTransform(const Box& box);
Json image(const Vec4& color, const std::string& sprite = {}, bool raycastTarget = true);
/// Text, centred in its rectangle unless `alignment` says otherwise (engine::ui::TextAnchor by number).
Json text(const std::string& value, int size, const Vec4& color, int alignment = 4);

/// A click binding: operation of `component` on the object at `target`.
Json call(const std::string& target, const std::string& component, const std::string& operation);
Json call(const std::string& target, const std::string& component, const std::string& operation, int argument);
/// A click binding that writes `words` into the text at `target` (through its TextSwitch).
Json say(const std::string& target, const std::string& words);
Json button(std::vector<Json> bindings, bool interactable = true);

/// An object entry; `components` need not list the RectTransform, which `box` gives.
Json node(const std::string& name, const Box& box, std::vector<Json> components = {}, std::vector<Json> children = {},
          bool active = true);
/// A plain object without a rectangle (controllers, holders of non-UI components).
Json plain(const std::string& name, std::vector<Json> components = {}, std::vector<Json> children = {});
Json label(const std::string& name, const Box& box, const std::string& value, int size, const Vec4& color);
/// A coloured button with a centred caption.
Json captionButton(const std::string& name, const Box& box, const std::string& caption, const Vec4& color,
                   std::vector<Json> bindings, int captionSize = 30, bool active = true);
Json include(const std::string& path);
/// {"objects": [...]}: a scene or fragment file.
Json file(std::vector<Json> objects);

namespace palette {
inline const Vec4 kWhite{1.f, 1.f, 1.f, 1.f};
inline const Vec4 kInk{0.10f, 0.11f, 0.14f, 1.f};
inline const Vec4 kNight{0.05f, 0.08f, 0.15f, 1.f};
inline const Vec4 kPanel{0.10f, 0.14f, 0.24f, 0.94f};
inline const Vec4 kShade{0.f, 0.f, 0.f, 0.72f};
inline const Vec4 kCurtain{0.f, 0.f, 0.f, 0.85f};  ///< loading panels and notices: what is behind goes dark
inline const Vec4 kLockShade{0.f, 0.f, 0.f, 0.55f};  ///< over a locked level: its number still reads
inline const Vec4 kPlay{0.16f, 0.68f, 0.30f, 1.f};
inline const Vec4 kAction{0.95f, 0.55f, 0.10f, 1.f};
inline const Vec4 kBlue{0.18f, 0.42f, 0.85f, 1.f};
inline const Vec4 kRed{0.80f, 0.20f, 0.18f, 1.f};
inline const Vec4 kGrey{0.35f, 0.38f, 0.45f, 1.f};
inline const Vec4 kGold{1.f, 0.82f, 0.20f, 1.f};
}  // namespace palette

}  // namespace menuart
