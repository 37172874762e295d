#include "host/window/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/input/TouchButton.h"
#include "engine/input/TouchJoystick.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "host/window/AdOverlay.h"
#include "host/window/FontAtlas.h"
#include "host/window/Painter.h"
#include "kit/minimap/MiniMap.h"

namespace host::window {

namespace {

using engine::Mat4;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
using engine::ui::Rect;
using Vertex = Painter::Vertex;

constexpr const char* kDefaultFont = kDefaultFontFile;
constexpr float kReferenceHeight = 720.f;  // canvas units of the reference layout
constexpr double kPulsePeriod = 1.2;       // seconds of real time

// The default button looks: pressed a little darker, not interactable faded.
constexpr Vec4 kPressedTint{0.784f, 0.784f, 0.784f, 1.f};
constexpr Vec4 kDisabledTint{0.784f, 0.784f, 0.784f, 0.5f};

bool usableSize(Vec2 s) { return s.x > 0.f && s.y > 0.f && std::isfinite(s.x) && std::isfinite(s.y); }

Vertex vertexAt(const Mat4& m, Vec2 local, Vec2 uv, Vec4 colour) {
  const Vec4 p = m * Vec4(local, 0.f, 1.f);
  return Vertex{p.x, p.y, p.z, uv.x, uv.y, 0, 0, 0, 0, 0, 0, Painter::byte(colour.x), Painter::byte(colour.y),
                Painter::byte(colour.z), Painter::byte(colour.w)};
}

// ---- clipping of small convex polygons (mini-map icons) against an axis-aligned rectangle ----

constexpr int kMaxClip = 16;

Vertex mix(const Vertex& a, const Vertex& b, float t) {
  auto l = [t](float x, float y) { return x + (y - x) * t; };
  Vertex v = a;
  v.x = l(a.x, b.x);
  v.y = l(a.y, b.y);
  v.z = l(a.z, b.z);
  v.u = l(a.u, b.u);
  v.v = l(a.v, b.v);
  v.sx = l(a.sx, b.sx);
  v.sy = l(a.sy, b.sy);
  return v;
}

// Keeps the part of `poly` (positions in the rectangle's own units) on the inner side of
// one edge: axis 0/1, `keepBelow` selects the side of `edge`.
int clipEdge(const Vertex* in, int n, Vertex* out, int axis, float edge, bool keepBelow) {
  auto inside = [&](const Vertex& v) { return keepBelow ? (axis ? v.y : v.x) <= edge : (axis ? v.y : v.x) >= edge; };
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const Vertex& a = in[i];
    const Vertex& b = in[(i + 1) % n];
    const bool ia = inside(a), ib = inside(b);
    if (ia && m < kMaxClip) out[m++] = a;
    if (ia != ib && m < kMaxClip) {
      const float pa = axis ? a.y : a.x, pb = axis ? b.y : b.x;
      out[m++] = mix(a, b, (edge - pa) / (pb - pa));
    }
  }
  return m;
}

int clipToRect(Vertex* poly, int n, const Rect& r) {
  Vertex tmp[kMaxClip];
  const Vec2 lo = r.min(), hi = r.max();
  n = clipEdge(poly, n, tmp, 0, lo.x, false);
  n = clipEdge(tmp, n, poly, 0, hi.x, true);
  n = clipEdge(poly, n, tmp, 1, lo.y, false);
  n = clipEdge(tmp, n, poly, 1, hi.y, true);
  return n;
}

}  // namespace

struct UiRenderer::Impl {
  explicit Impl(gl::TextureCache& t) : textures(t) {}

  struct FontEntry {
    std::weak_ptr<engine::Font> font;
    std::unique_ptr<FontAtlas> atlas;  // null: the file did not read as a font
    uint64_t serial = 0;               // tells atlases apart that one address held in turn
  };
  struct FontPick {
    FontAtlas* atlas = nullptr;
    uint64_t serial = 0;
  };

  // ---- what a root canvas draws, worked out when its tree changes ----
  //
  // The tree under a canvas is walked once and every component's kind noted; a frame then
  // checks the tree's objects and components against what was noted (pointers and exact
  // types, nothing dereferenced before it is found in the live tree) and draws from the notes.
  // A change anywhere under the canvas (an object or component added, removed or moved)
  // fails the check and the notes are made again.
  enum class PartKind : uint8_t { Image, Text, MiniMap, Joystick, TouchButton, Animation };
  struct Part {
    PartKind kind;
    engine::Component* component;
    uint32_t text;  // a Text's entry in Plan::texts
  };
  struct Node {  // one object of the canvas's tree, depth first
    engine::GameObject* go;
    engine::ui::RectTransform* rt;  // null: it draws nothing itself, its children may
    engine::ui::Button* button;
    uint32_t end;                   // index past its subtree
    uint32_t seen, components, children;  // into Plan::seen: its components, then its children
    uint32_t parts, partCount;
  };
  struct Seen {
    const void* object;
    const std::type_info* type;  // of a component; null for a child object
  };
  /// A text's lines and size, kept while nothing they depend on changes (best fit lays a text
  /// out several times to find its size).
  struct TextLayout {
    bool valid = false;
    std::string text;
    const FontAtlas* font = nullptr;
    uint64_t fontSerial = 0;
    int fontSize = 0, minSize = 0, maxSize = 0;
    bool bestFit = false;
    float boxW = 0, boxH = 0, k = 0;
    bool world = false;
    FontAtlas::Layout layout;
  };
  struct Plan {
    engine::ui::Canvas* canvas = nullptr;  // compared, never followed, until found in the canvas list
    std::vector<Node> nodes;
    std::vector<Seen> seen;
    std::vector<Part> parts;
    std::vector<TextLayout> texts;
  };

  gl::TextureCache& textures;
  Painter painter;
  AdOverlay ads;
  std::unique_ptr<FontAtlas> defaultFont;
  bool defaultFontTried = false;
  std::unordered_map<const engine::Font*, FontEntry> fonts;
  uint64_t fontSerial = 1;  // the default font is 1
  FontAtlas::Layout layout;
  std::vector<engine::ui::Canvas*> canvases;  // of the pass under way, in drawing order
  std::vector<engine::ui::Canvas*> screenOrder, worldOrder;  // the last passes' orders, to sort from
  std::vector<std::unique_ptr<Plan>> plans;
  UiRenderer::Stats stats;
  std::string message;
  Vec2 framebuffer{0.f, 0.f};  // pixels of the last screen pass
  Mat4 viewProjection{1.f};    // of the world pass under way
  bool world = false;
  engine::Engine* engine = nullptr;
  Mat4 extra{1.f};       // motion the renderer plays on top of the layout (pulses), pass units
  bool pulsing = false;  // some ancestor (or the element) pulses

  FontAtlas* fallbackFont();
  FontPick fontFor(const std::shared_ptr<engine::Font>& font);
  void collectCanvases(engine::Engine& e, bool worldSpace);
  Plan& planFor(engine::ui::Canvas& canvas);
  bool current(const Plan& p) const;
  void build(Plan& p);
  void note(Plan& p, engine::GameObject& go);
  void dropPlans(engine::Engine& e);
  /// A rectangle's layout inside its canvas: its rect around its pivot and its pivot frame's
  /// map to the canvas's frame; handed down the tree as the parent of what comes next.
  struct Frame {
    Rect rect;
    Mat4 toCanvas;
  };
  /// Where an element draws: its rect and its pivot frame's map to the pass (pixels or metres).
  struct Placed {
    Rect rect;
    Mat4 toWorld;
  };
  void drawCanvas(engine::ui::Canvas& canvas);
  uint32_t drawNode(Plan& p, uint32_t i, const Frame& parent);
  Mat4 canvasToPass{1.f};  // of the canvas being drawn: its frame to the pass
  void drawImage(engine::ui::Image& image, const Placed& at, Vec4 tint);
  void drawFilled(const engine::ui::Image& image, const Mat4& m, Rect r, Vec2 uv0, Vec2 uv1, Vec4 colour);
  void drawShine(const engine::Material& material, const Mat4& m, Rect r, float alpha);
  void drawText(engine::ui::Text& text, const Placed& at, TextLayout& cache);
  void drawMiniMap(const kit::MiniMap& map, const Placed& at);
  void drawJoystick(const engine::TouchJoystick& stick, const Placed& at);
  void drawTouchButton(const engine::TouchButton& button, const Placed& at);
  void disc(const Mat4& m, Vec2 centre, float radius, float border, Vec4 colour);
  float pixelsPerUnit(const Mat4& m, const Rect& r) const;
  void drawMessage();
};

FontAtlas* UiRenderer::Impl::fallbackFont() {
  if (!defaultFontTried) {
    defaultFontTried = true;
    std::ifstream in(kDefaultFont, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
      defaultFont = std::make_unique<FontAtlas>(std::move(bytes));
    } catch (const std::exception& e) {
      if (engine) engine->log().error(std::string("ui: the default font ") + kDefaultFont + " cannot be read (" + e.what() + "); texts without a font are not drawn");
    }
  }
  return defaultFont.get();
}

UiRenderer::Impl::FontPick UiRenderer::Impl::fontFor(const std::shared_ptr<engine::Font>& font) {
  if (!font) return {fallbackFont(), 1};
  auto it = fonts.find(font.get());
  if (it != fonts.end() && it->second.font.lock() != font) {
    fonts.erase(it);  // a new font at a freed one's address
    it = fonts.end();
  }
  if (it == fonts.end()) {
    FontEntry entry{font, nullptr, ++fontSerial};
    try {
      entry.atlas = std::make_unique<FontAtlas>(font->bytes);
    } catch (const std::exception&) {
      if (engine) engine->log().error("ui: font " + font->path + " is not a TrueType font; using the default font");
    }
    it = fonts.emplace(font.get(), std::move(entry)).first;
  }
  if (it->second.atlas) return {it->second.atlas.get(), it->second.serial};
  return {fallbackFont(), 1};
}

void UiRenderer::Impl::collectCanvases(engine::Engine& e, bool worldSpace) {
  // The canvases that draw themselves come from Canvas's list of enabled ones, not from a walk
  // of the scene. Drawn by sort order, then scene order; last pass's order is sorted from, so a
  // steady frame compares each neighbour once.
  const std::vector<engine::ui::Canvas*>& listed = e.sharedValues<engine::ui::Canvas::Shared>().enabled.items();
  auto isListed = [&](const engine::ui::Canvas* c) { return std::find(listed.begin(), listed.end(), c) != listed.end(); };
  auto qualifies = [&](const engine::ui::Canvas* c) {
    return c->enabled() && c->gameObject().activeInHierarchy() &&
           (c->renderMode == engine::ui::RenderMode::WorldSpace) == worldSpace && c->isRootCanvas();
  };
  std::vector<engine::ui::Canvas*>& order = worldSpace ? worldOrder : screenOrder;
  size_t keep = 0;
  for (engine::ui::Canvas* c : order)  // last pass's canvases may be gone: look before touching
    if (isListed(c) && qualifies(c)) order[keep++] = c;
  order.resize(keep);
  for (engine::ui::Canvas* c : listed)
    if (qualifies(c) && std::find(order.begin(), order.end(), c) == order.end()) order.push_back(c);
  auto after = [](const engine::ui::Canvas* a, const engine::ui::Canvas* b) {
    return a->sortingOrder != b->sortingOrder ? a->sortingOrder > b->sortingOrder
                                              : b->transform().precedes(a->transform());
  };
  for (size_t i = 1; i < order.size(); ++i)
    for (size_t j = i; j > 0 && after(order[j - 1], order[j]); --j) std::swap(order[j - 1], order[j]);
  canvases.assign(order.begin(), order.end());
}

UiRenderer::Impl::Plan& UiRenderer::Impl::planFor(engine::ui::Canvas& canvas) {
  for (auto& p : plans)
    if (p->canvas == &canvas) {
      if (!current(*p)) build(*p);
      return *p;
    }
  plans.push_back(std::make_unique<Plan>());
  Plan& p = *plans.back();
  p.canvas = &canvas;
  build(p);
  return p;
}

bool UiRenderer::Impl::current(const Plan& p) const {
  if (p.nodes.empty() || p.nodes[0].go != &p.canvas->gameObject()) return false;
  // Depth first: a node's object was found among its parent's children before it is read.
  for (const Node& n : p.nodes) {
    const auto& comps = n.go->components();
    const auto& kids = n.go->transform().children();
    if (comps.size() != n.components || kids.size() != n.children) return false;
    const Seen* seen = &p.seen[n.seen];
    for (size_t i = 0; i < comps.size(); ++i)
      if (comps[i].get() != seen[i].object || &typeid(*comps[i]) != seen[i].type) return false;
    seen += comps.size();
    for (size_t i = 0; i < kids.size(); ++i)
      if (&kids[i]->gameObject() != seen[i].object) return false;
  }
  return true;
}

void UiRenderer::Impl::build(Plan& p) {
  ++stats.rebuilds;
  p.nodes.clear();
  p.seen.clear();
  p.parts.clear();
  p.texts.clear();
  note(p, p.canvas->gameObject());
}

void UiRenderer::Impl::note(Plan& p, engine::GameObject& go) {
  const uint32_t at = static_cast<uint32_t>(p.nodes.size());
  Node n{&go, nullptr, nullptr, 0, static_cast<uint32_t>(p.seen.size()), 0, 0, static_cast<uint32_t>(p.parts.size()), 0};
  for (const auto& c : go.components()) {
    engine::Component* comp = c.get();
    p.seen.push_back({comp, &typeid(*comp)});
    auto part = [&](PartKind kind) { p.parts.push_back({kind, comp, 0}); };
    if (auto* rt = dynamic_cast<engine::ui::RectTransform*>(comp); rt && !n.rt) n.rt = rt;
    if (auto* b = dynamic_cast<engine::ui::Button*>(comp); b && !n.button) n.button = b;
    if (dynamic_cast<engine::ui::Animation*>(comp)) part(PartKind::Animation);
    if (dynamic_cast<engine::ui::Image*>(comp)) part(PartKind::Image);
    else if (dynamic_cast<engine::ui::Text*>(comp)) {
      part(PartKind::Text);
      p.parts.back().text = static_cast<uint32_t>(p.texts.size());
      p.texts.emplace_back();
    } else if (dynamic_cast<kit::MiniMap*>(comp)) part(PartKind::MiniMap);
    else if (dynamic_cast<engine::TouchJoystick*>(comp)) part(PartKind::Joystick);
    else if (dynamic_cast<engine::TouchButton*>(comp)) part(PartKind::TouchButton);
  }
  n.components = static_cast<uint32_t>(go.components().size());
  const auto& kids = go.transform().children();
  for (engine::Transform* k : kids) p.seen.push_back({&k->gameObject(), nullptr});
  n.children = static_cast<uint32_t>(kids.size());
  n.partCount = static_cast<uint32_t>(p.parts.size()) - n.parts;
  p.nodes.push_back(n);
  for (engine::Transform* k : kids) note(p, k->gameObject());
  p.nodes[at].end = static_cast<uint32_t>(p.nodes.size());
}

void UiRenderer::Impl::dropPlans(engine::Engine& e) {
  // Between frames: the notes of canvases that are no longer there go (compared, never followed).
  const auto& listed = e.sharedValues<engine::ui::Canvas::Shared>().enabled.items();
  std::erase_if(plans, [&](const std::unique_ptr<Plan>& p) {
    return std::find(listed.begin(), listed.end(), p->canvas) == listed.end();
  });
}

void UiRenderer::Impl::drawCanvas(engine::ui::Canvas& canvas) {
  ++stats.canvases;
  Plan& p = planFor(canvas);
  // The layout RectTransform's queries make, a step per object down the tree (they would look
  // each parent and the canvas up again for every query).
  const Vec2 screen = canvas.screen();
  const Rect r = canvas.rect(screen);
  if (canvas.renderMode == engine::ui::RenderMode::WorldSpace) {
    canvasToPass = canvas.transform().localToWorld() * glm::translate(Mat4(1.f), Vec3(r.x, r.y, 0.f));
  } else {
    const float scale = canvas.scaleFactor(screen);
    canvasToPass = glm::scale(Mat4(1.f), Vec3(scale, scale, 0.f));  // flat on the screen: depth is dropped
  }
  drawNode(p, 0, {r, engine::ui::RectTransform::canvasFrame(r)});
}

uint32_t UiRenderer::Impl::drawNode(Plan& p, uint32_t i, const Frame& parent) {
  const Node& n = p.nodes[i];
  if (!n.go->activeInHierarchy()) return n.end;
  ++stats.objects;
  const Mat4 outerExtra = extra;
  const bool outerPulsing = pulsing;
  Frame own = parent;  // the canvas's own object lays itself out as the canvas
  if (n.rt && i > 0) {
    own.rect = n.rt->rectIn(parent.rect);
    own.toCanvas = parent.toCanvas * n.rt->localMatrixIn(parent.rect);
  }
  const Placed at{own.rect, canvasToPass * own.toCanvas};
  if (n.rt) {
    Vec4 tint{1.f};
    if (const engine::ui::Button* b = n.button; b && b->enabled()) {
      if (!b->interactable) tint = kDisabledTint;
      else if (b->pressed) tint = kPressedTint;
    }
    const Part* parts = p.parts.data() + n.parts;
    bool hasImage = false, pulse = false;
    for (uint32_t k = 0; k < n.partCount; ++k) {
      const Part& part = parts[k];
      if (part.kind == PartKind::Image && part.component->enabled()) hasImage = true;
      if (part.kind == PartKind::Animation) {
        const auto* a = static_cast<const engine::ui::Animation*>(part.component);
        pulse = pulse || (a->mode == engine::ui::AnimationMode::Pulse && a->isPlaying());
      }
    }
    if (pulse) {
      // An inviting pulse: up to a tenth bigger and back every 1.2 s of real time (menus pulse
      // while the game is paused), around the element's pivot, its children with it.
      const double phase = std::fmod(engine->time().real, kPulsePeriod) / kPulsePeriod;
      const float grow = 1.f + 0.05f * static_cast<float>(1.0 - std::cos(phase * 2.0 * 3.141592653589793));
      const Vec3 pivot = Vec3(extra * at.toWorld * Vec4(0.f, 0.f, 0.f, 1.f));
      extra = glm::translate(Mat4(1.f), pivot) * glm::scale(Mat4(1.f), Vec3(grow)) * glm::translate(Mat4(1.f), -pivot) *
              extra;
      pulsing = true;
    }
    for (uint32_t k = 0; k < n.partCount; ++k) {
      const Part& part = parts[k];
      engine::Component* comp = part.component;
      if (!comp->enabled()) continue;
      switch (part.kind) {
        case PartKind::Image: drawImage(*static_cast<engine::ui::Image*>(comp), at, tint); break;
        case PartKind::Text: drawText(*static_cast<engine::ui::Text*>(comp), at, p.texts[part.text]); break;
        case PartKind::MiniMap: drawMiniMap(*static_cast<kit::MiniMap*>(comp), at); break;
        case PartKind::Joystick:
          if (!hasImage) drawJoystick(*static_cast<engine::TouchJoystick*>(comp), at);
          break;
        case PartKind::TouchButton:
          if (!hasImage) drawTouchButton(*static_cast<engine::TouchButton*>(comp), at);
          break;
        case PartKind::Animation: break;
      }
    }
  }
  for (uint32_t j = i + 1; j < n.end;) j = drawNode(p, j, own);
  extra = outerExtra;
  pulsing = outerPulsing;
  return n.end;
}

void UiRenderer::Impl::drawImage(engine::ui::Image& image, const Placed& at, Vec4 tint) {
  Vec4 colour = image.color * tint;
  std::shared_ptr<engine::Texture> texture;
  Vec2 uv0{0.f, 0.f}, uv1{1.f, 1.f};
  float aspect = 0.f;  // of the picture, width / height; 0 when there is none
  if (const engine::Sprite* s = image.sprite.get(); s && s->texture && s->texture->width > 0 && s->texture->height > 0) {
    texture = s->texture;
    const float tw = static_cast<float>(s->texture->width), th = static_cast<float>(s->texture->height);
    engine::Sprite::Rect sr = s->rect;
    // A rectangle that leaves its texture (made in code, not loaded) draws the whole texture.
    if (sr.width <= 0 || sr.height <= 0 || sr.x < 0 || sr.y < 0 || sr.x + sr.width > s->texture->width ||
        sr.y + sr.height > s->texture->height)
      sr = {0, 0, s->texture->width, s->texture->height};
    uv0 = {static_cast<float>(sr.x) / tw, static_cast<float>(sr.y) / th};
    uv1 = {static_cast<float>(sr.x + sr.width) / tw, static_cast<float>(sr.y + sr.height) / th};
    aspect = static_cast<float>(sr.width) / static_cast<float>(sr.height);
  }
  if (const engine::Material* m = image.material.get()) {
    colour *= m->color;
    if (!texture && m->mainTexture && m->mainTexture->width > 0 && m->mainTexture->height > 0) {
      texture = m->mainTexture;
      aspect = static_cast<float>(texture->width) / static_cast<float>(texture->height);
    }
  }
  if (Painter::byte(colour.w) == 0) return;
  Rect r = at.rect;
  if (!(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height))) return;
  if (image.preserveAspect && aspect > 0.f && r.width != 0.f && r.height != 0.f) {
    // Fit inside the rectangle, centred, keeping the picture's shape.
    const float w = std::fabs(r.width), h = std::fabs(r.height);
    const float fw = std::min(w, h * aspect), fh = fw / aspect;
    const Vec2 c = r.center();
    r = {c.x - 0.5f * fw * (r.width < 0 ? -1.f : 1.f), c.y - 0.5f * fh * (r.height < 0 ? -1.f : 1.f),
         r.width < 0 ? -fw : fw, r.height < 0 ? -fh : fh};
  }
  painter.setTexture(texture ? textures.get(texture) : 0);
  drawFilled(image, extra * at.toWorld, r, uv0, uv1, colour);
  if (const engine::Material* m = image.material.get()) drawShine(*m, extra * at.toWorld, r, colour.w);
}

// A material whose "_Width" is above 0 carries a shine: a slanted band of light across the
// image, centred at "_TimeController" (0 the left edge, 1 the right) and "_Width" of the
// image's width wide. A shine sweep moves it by changing the two floats.
void UiRenderer::Impl::drawShine(const engine::Material& material, const Mat4& m, Rect r, float alpha) {
  const float width = material.getFloat("_Width", 0.f), at = material.getFloat("_TimeController", 0.f);
  if (!(width > 0.f) || !std::isfinite(width) || !std::isfinite(at) || r.width == 0.f || r.height == 0.f) return;
  const float left = std::min(r.x, r.x + r.width), right = std::max(r.x, r.x + r.width);
  const float bottom = std::min(r.y, r.y + r.height), top = std::max(r.y, r.y + r.height);
  const float centre = left + at * (right - left), half = 0.5f * width * (right - left);
  const float slant = 0.25f * (top - bottom);
  auto clip = [&](float x) { return std::clamp(x, left, right); };
  const float b0 = clip(centre - half - slant), b1 = clip(centre + half - slant);
  const float t0 = clip(centre - half + slant), t1 = clip(centre + half + slant);
  if (b0 >= b1 && t0 >= t1) return;  // the band is off the image
  const Vec4 light{1.f, 1.f, 1.f, 0.45f * alpha};
  painter.setTexture(0);
  painter.quad(vertexAt(m, {b0, bottom}, {0.f, 0.f}, light), vertexAt(m, {t0, top}, {0.f, 0.f}, light),
               vertexAt(m, {t1, top}, {0.f, 0.f}, light), vertexAt(m, {b1, bottom}, {0.f, 0.f}, light));
}

void UiRenderer::Impl::drawFilled(const engine::ui::Image& image, const Mat4& m, Rect r, Vec2 uv0, Vec2 uv1,
                                  Vec4 colour) {
  using engine::ui::FillMethod;
  // uv0 is the picture's upper-left, uv1 its lower-right; local y runs up.
  auto uvAt = [&](Vec2 p) {
    const float fx = r.width != 0.f ? (p.x - r.x) / r.width : 0.f, fy = r.height != 0.f ? (p.y - r.y) / r.height : 0.f;
    return Vec2{uv0.x + (uv1.x - uv0.x) * fx, uv1.y + (uv0.y - uv1.y) * fy};
  };
  auto quadOf = [&](Rect q) {
    const Vec2 p[4] = {{q.x, q.y}, {q.x, q.y + q.height}, {q.x + q.width, q.y + q.height}, {q.x + q.width, q.y}};
    painter.quad(vertexAt(m, p[0], uvAt(p[0]), colour), vertexAt(m, p[1], uvAt(p[1]), colour),
                 vertexAt(m, p[2], uvAt(p[2]), colour), vertexAt(m, p[3], uvAt(p[3]), colour));
  };
  const float amount = image.fillMethod == FillMethod::None ? 1.f : image.fillAmount();
  if (!(amount > 0.f)) return;
  switch (image.fillMethod) {
    case FillMethod::None:
      quadOf(r);
      return;
    case FillMethod::Horizontal: {
      const float w = r.width * amount;
      quadOf(image.fillOrigin == engine::ui::Image::Right ? Rect{r.x + r.width - w, r.y, w, r.height}
                                                           : Rect{r.x, r.y, w, r.height});
      return;
    }
    case FillMethod::Vertical: {
      const float h = r.height * amount;
      quadOf(image.fillOrigin == engine::ui::Image::Top ? Rect{r.x, r.y + r.height - h, r.width, h}
                                                         : Rect{r.x, r.y, r.width, h});
      return;
    }
    case FillMethod::Radial360:
      break;
  }
  // A sector swept around the centre from the origin side, through the rectangle's corners.
  // Angles are taken on the rectangle stretched to a square, so a quarter covers one corner.
  static constexpr float kStart[4] = {270.f, 0.f, 90.f, 180.f};  // bottom, right, top, left
  const float start = kStart[std::clamp(image.fillOrigin, 0, 3)];
  const float dir = image.fillClockwise ? -1.f : 1.f;
  const float sweep = 360.f * amount;
  const Vec2 c = r.center(), half{0.5f * r.width, 0.5f * r.height};
  auto edgeAt = [&](float degrees) {
    const float a = degrees * engine::math::kDeg2Rad;
    Vec2 d{std::cos(a), std::sin(a)};
    d /= std::max(std::fabs(d.x), std::fabs(d.y));
    return c + d * half;
  };
  float offsets[6];
  int n = 0;
  offsets[n++] = 0.f;
  float corners[4];
  int k = 0;
  for (float corner : {45.f, 135.f, 225.f, 315.f}) {
    float off = std::fmod(dir > 0.f ? corner - start : start - corner, 360.f);
    if (off < 0.f) off += 360.f;
    if (!(off > 0.f && off < sweep)) continue;
    int at = k++;
    for (; at > 0 && corners[at - 1] > off; --at) corners[at] = corners[at - 1];
    corners[at] = off;
  }
  for (int i = 0; i < k; ++i) offsets[n++] = corners[i];
  offsets[n++] = sweep;
  Vertex fan[7];
  fan[0] = vertexAt(m, c, uvAt(c), colour);
  for (int i = 0; i < n; ++i) {
    const Vec2 p = edgeAt(start + dir * offsets[i]);
    fan[i + 1] = vertexAt(m, p, uvAt(p), colour);
  }
  painter.fan(fan, n + 1);
}

float UiRenderer::Impl::pixelsPerUnit(const Mat4& m, const Rect& r) const {
  if (!world) {
    // Screen canvases: the matrix ends in pixels; its y axis tells how many per unit.
    return std::sqrt(m[1][0] * m[1][0] + m[1][1] * m[1][1]);
  }
  // World canvases: how tall one unit of the rectangle looks from this camera.
  const Vec2 c = r.center();
  const Vec4 a = viewProjection * m * Vec4(c, 0.f, 1.f);
  const Vec4 b = viewProjection * m * Vec4(c.x, c.y + 1.f, 0.f, 1.f);
  if (!(a.w > 1e-4f) || !(b.w > 1e-4f)) return 0.f;
  const float dy = (b.y / b.w - a.y / a.w) * 0.5f * framebuffer.y, dx = (b.x / b.w - a.x / a.w) * 0.5f * framebuffer.x;
  return std::sqrt(dx * dx + dy * dy);
}

void UiRenderer::Impl::drawText(engine::ui::Text& text, const Placed& at, TextLayout& cache) {
  if (text.text.empty() || Painter::byte(text.color.w) == 0) return;
  const FontPick pick = fontFor(text.font);
  FontAtlas* font = pick.atlas;
  if (!font) return;
  const Rect r = at.rect;
  const Mat4& m = at.toWorld;
  // Sized by the element's own placement: a pulse scales the baked text, it does not rebake it each frame.
  const float k = pixelsPerUnit(m, r);
  if (!(k > 1e-4f) || !std::isfinite(k)) return;
  const float boxW = std::fabs(r.width) * k, boxH = std::fabs(r.height) * k;
  auto pixelsOf = [&](int size) {
    const float px = static_cast<float>(size) * k;
    if (!world) return static_cast<int>(std::lround(px));
    // Seen from a moving camera: sizes in steps of an eighth, so a text drawing nearer does not
    // bake a new atlas every frame.
    const float step = std::exp2(std::round(std::log2(std::max(px, 1.f)) * 8.f) / 8.f);
    return static_cast<int>(std::lround(step));
  };
  // The lines depend on these alone; while they stay, last frame's layout is this frame's.
  const bool same = cache.valid && cache.text == text.text && cache.font == font && cache.fontSerial == pick.serial &&
                    cache.fontSize == text.fontSize && cache.bestFit == text.resizeTextForBestFit &&
                    cache.minSize == text.resizeTextMinSize && cache.maxSize == text.resizeTextMaxSize &&
                    cache.boxW == boxW && cache.boxH == boxH && cache.k == k && cache.world == world;
  if (!same) {
    ++stats.layouts;
    int size = std::clamp(text.fontSize, 1, 1000);
    if (text.resizeTextForBestFit) {
      // The biggest size between the two whose wrapped text fits the box without splitting a word.
      const int lo = std::clamp(std::min(text.resizeTextMinSize, text.resizeTextMaxSize), 1, 1000);
      const int hi = std::clamp(std::max(text.resizeTextMinSize, text.resizeTextMaxSize), 1, 1000);
      size = font->bestFit(text.text, lo, hi, boxW, boxH, pixelsOf, cache.layout);
    }
    font->layout(text.text, pixelsOf(size), boxW, cache.layout);
    cache.valid = true;
    cache.text = text.text;
    cache.font = font;
    cache.fontSerial = pick.serial;
    cache.fontSize = text.fontSize;
    cache.bestFit = text.resizeTextForBestFit;
    cache.minSize = text.resizeTextMinSize;
    cache.maxSize = text.resizeTextMaxSize;
    cache.boxW = boxW;
    cache.boxH = boxH;
    cache.k = k;
    cache.world = world;
  }
  const FontAtlas::Layout& layout = cache.layout;
  // Text pixels to the pass: from the rectangle's lower-left corner, one text pixel per screen pixel.
  const Mat4 placed = extra * m;
  Mat4 toPass = placed * glm::translate(Mat4(1.f), Vec3(r.min(), 0.f)) * glm::scale(Mat4(1.f), Vec3(1.f / k, 1.f / k, 1.f));
  const bool upright = !world && !pulsing && std::fabs(m[0][1]) < 1e-4f && std::fabs(m[1][0]) < 1e-4f && m[0][0] > 0.f &&
                       m[1][1] > 0.f;
  if (upright) {
    toPass[3][0] = std::round(toPass[3][0]);
    toPass[3][1] = std::round(toPass[3][1]);
  }
  font->draw(painter, layout, toPass, {boxW, boxH}, static_cast<int>(text.alignment), text.color, upright);
}

void UiRenderer::Impl::disc(const Mat4& m, Vec2 centre, float radius, float border, Vec4 colour) {
  const Vec2 p[4] = {centre + Vec2(-radius, -radius), centre + Vec2(-radius, radius), centre + Vec2(radius, radius),
                     centre + Vec2(radius, -radius)};
  Vec3 c[4];
  for (int i = 0; i < 4; ++i) c[i] = Vec3(m * Vec4(p[i], 0.f, 1.f));
  painter.setTexture(0);
  painter.roundedQuad(c, {2.f * radius, 2.f * radius}, radius, border, colour);
}

void UiRenderer::Impl::drawMiniMap(const kit::MiniMap& map, const Placed& at) {
  const Rect r = at.rect;
  const Mat4 m = extra * at.toWorld;
  const Vec2 centre = r.center();
  auto emit = [&](Vertex* poly, int n) {
    n = clipToRect(poly, n, r);
    for (int i = 0; i < n; ++i) {
      const Vec4 p = m * Vec4(poly[i].x, poly[i].y, 0.f, 1.f);
      poly[i].x = p.x;
      poly[i].y = p.y;
      poly[i].z = p.z;
    }
    painter.fan(poly, n);
  };
  auto local = [](Vec2 p, Vec2 uv, Vec4 colour) {
    return Vertex{p.x, p.y, 0.f, uv.x, uv.y, 0, 0, 0, 0, 0, 0, Painter::byte(colour.x), Painter::byte(colour.y),
                  Painter::byte(colour.z), Painter::byte(colour.w)};
  };
  for (const kit::MiniMap::Blip& b : map.blips()) {
    const float size = std::isfinite(b.size) ? std::clamp(b.size, 0.f, 4096.f) : 0.f;
    if (!(size > 0.f) || !std::isfinite(b.position.x) || !std::isfinite(b.position.y)) continue;
    const Vec2 at = centre + b.position;
    // Degrees clockwise on the map: a negative turn in the y-up plane.
    const float a = -(std::isfinite(b.rotation) ? b.rotation : 0.f) * engine::math::kDeg2Rad;
    const Vec2 ax{std::cos(a), std::sin(a)}, ay{-ax.y, ax.x};
    auto place = [&](Vec2 p) { return at + ax * p.x + ay * p.y; };
    const kit::MiniMapMarker* marker = b.marker.get();
    const float h = 0.5f * size;
    Vertex poly[kMaxClip];
    if (marker && marker->sprite && marker->sprite->texture) {
      const engine::Sprite& s = *marker->sprite;
      const float tw = static_cast<float>(s.texture->width), th = static_cast<float>(s.texture->height);
      const bool whole = s.rect.width <= 0 || s.rect.height <= 0;
      const Vec2 uv0 = whole ? Vec2(0.f) : Vec2(s.rect.x / tw, s.rect.y / th);
      const Vec2 uv1 = whole ? Vec2(1.f) : Vec2((s.rect.x + s.rect.width) / tw, (s.rect.y + s.rect.height) / th);
      painter.setTexture(textures.get(s.texture));
      poly[0] = local(place({-h, -h}), {uv0.x, uv1.y}, b.color);
      poly[1] = local(place({-h, h}), uv0, b.color);
      poly[2] = local(place({h, h}), {uv1.x, uv0.y}, b.color);
      poly[3] = local(place({h, -h}), uv1, b.color);
      emit(poly, 4);
      continue;
    }
    painter.setTexture(0);
    const bool target = marker && marker->icon == "target";
    const bool heading = marker && marker->rotateWithObject;
    if (target) {
      // A diamond: the mission goal stands out from the round people.
      poly[0] = local(place({0.f, -h}), {0.5f, 0.5f}, b.color);
      poly[1] = local(place({-h, 0.f}), {0.5f, 0.5f}, b.color);
      poly[2] = local(place({0.f, h}), {0.5f, 0.5f}, b.color);
      poly[3] = local(place({h, 0.f}), {0.5f, 0.5f}, b.color);
      emit(poly, 4);
    } else if (heading) {
      // An arrow for things whose facing matters.
      poly[0] = local(place({0.f, h}), {0.5f, 0.5f}, b.color);
      poly[1] = local(place({h * 0.8f, -h}), {0.5f, 0.5f}, b.color);
      poly[2] = local(place({0.f, -h * 0.5f}), {0.5f, 0.5f}, b.color);
      poly[3] = local(place({-h * 0.8f, -h}), {0.5f, 0.5f}, b.color);
      emit(poly, 4);
    } else {
      // A dot, cut round by the shader.
      const Vec2 s[4] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};
      for (int i = 0; i < 4; ++i) {
        poly[i] = local(at + s[i], {0.5f, 0.5f}, b.color);
        poly[i].sx = s[i].x;
        poly[i].sy = s[i].y;
        poly[i].hw = h;
        poly[i].hh = h;
        poly[i].radius = h;
      }
      emit(poly, 4);
    }
  }
  // The player at the centre, facing up (the map turns with the player).
  if (map.player) {
    const float h = 7.f;
    Vertex poly[kMaxClip];
    const Vec4 white{1.f, 1.f, 1.f, 1.f};
    poly[0] = local(centre + Vec2(0.f, h), {0.5f, 0.5f}, white);
    poly[1] = local(centre + Vec2(h * 0.8f, -h), {0.5f, 0.5f}, white);
    poly[2] = local(centre + Vec2(0.f, -h * 0.5f), {0.5f, 0.5f}, white);
    poly[3] = local(centre + Vec2(-h * 0.8f, -h), {0.5f, 0.5f}, white);
    painter.setTexture(0);
    emit(poly, 4);
  }
}

void UiRenderer::Impl::drawJoystick(const engine::TouchJoystick& stick, const Placed& at) {
  const Rect r = at.rect;
  const float ring = 0.5f * std::min(std::fabs(r.width), std::fabs(r.height));
  if (!(ring > 0.f) || !std::isfinite(ring)) return;
  const Mat4 m = extra * at.toWorld;
  const Vec2 c = r.center();
  const bool on = stick.engaged();
  disc(m, c, ring, 0.f, {1.f, 1.f, 1.f, on ? 0.16f : 0.1f});
  disc(m, c, ring, std::max(2.f, ring * 0.06f), {1.f, 1.f, 1.f, on ? 0.6f : 0.4f});
  // The knob: the handle's own Image draws it when the scene gives one.
  const engine::ui::RectTransform* handle = stick.handle.get();
  if (handle && handle->gameObject().activeInHierarchy())
    for (const auto& c : handle->gameObject().components())
      if (auto* image = dynamic_cast<const engine::ui::Image*>(c.get()); image && image->enabled()) return;
  const float reach = stick.radius > 0.f && std::isfinite(stick.radius) ? stick.radius : ring;
  disc(m, c + stick.value() * reach, ring * 0.42f, 0.f, {1.f, 1.f, 1.f, on ? 0.75f : 0.5f});
}

void UiRenderer::Impl::drawTouchButton(const engine::TouchButton& button, const Placed& at) {
  const Rect r = at.rect;
  const float radius = 0.5f * std::min(std::fabs(r.width), std::fabs(r.height));
  if (!(radius > 0.f) || !std::isfinite(radius)) return;
  const Mat4 m = extra * at.toWorld;
  const bool held = button.held();
  disc(m, r.center(), radius, 0.f, {1.f, 1.f, 1.f, held ? 0.42f : 0.22f});
  disc(m, r.center(), radius, std::max(2.f, radius * 0.07f), {1.f, 1.f, 1.f, held ? 0.8f : 0.5f});
}

void UiRenderer::Impl::drawMessage() {
  if (message.empty()) return;
  const float dp = framebuffer.y / kReferenceHeight;
  const float h = std::round(40.f * dp);
  const Vec3 c[4] = {{0.f, framebuffer.y - h, 0.f}, {0.f, framebuffer.y, 0.f}, {framebuffer.x, framebuffer.y, 0.f},
                     {framebuffer.x, framebuffer.y - h, 0.f}};
  painter.setTexture(0);
  painter.texturedQuad(c, {0.f, 0.f}, {1.f, 1.f}, {0.55f, 0.05f, 0.05f, 0.95f});
  FontAtlas* font = fallbackFont();
  if (!font) return;
  // One line: a long message shrinks to fit the width rather than wrapping under the strip.
  const float pad = std::round(12.f * dp), width = framebuffer.x - 2.f * pad;
  int pixels = static_cast<int>(std::lround(20.f * dp));
  font->layout(message, pixels, 0.f, layout);
  const float w = layout.lines.empty() ? 0.f : layout.lines[0].width;
  if (w > width && w > 0.f) {
    pixels = std::max(FontAtlas::kMinPixels, static_cast<int>(std::floor(pixels * width / w)));
    font->layout(message, pixels, 0.f, layout);
  }
  const Mat4 at = glm::translate(Mat4(1.f), Vec3(pad, framebuffer.y - h, 0.f));
  font->draw(painter, layout, at, {width, h}, static_cast<int>(engine::ui::TextAnchor::MiddleLeft), {1.f, 1.f, 1.f, 1.f},
             true);
}

// ---- the renderer ------------------------------------------------------------------------------

UiRenderer::UiRenderer(gl::TextureCache& textures) : impl_(new Impl(textures)) {}
UiRenderer::~UiRenderer() { delete impl_; }

void UiRenderer::drawWorldCanvases(engine::Engine& engine, const engine::Camera& camera,
                                   const engine::Mat4& viewProjection) {
  (void)camera;  // every camera sees the world's canvases; the matrix is all that differs
  Impl& s = *impl_;
  s.engine = &engine;
  s.stats = {};
  s.collectCanvases(engine, true);
  if (s.canvases.empty()) return;
  if (!usableSize(s.framebuffer)) s.framebuffer = engine.sharedValues<engine::ui::Canvas::Shared>().screenSize;
  s.world = true;
  s.viewProjection = viewProjection;
  s.painter.begin(viewProjection, true);
  for (engine::ui::Canvas* c : s.canvases) s.drawCanvas(*c);
  s.painter.end();
  s.world = false;
}

void UiRenderer::drawScreen(engine::Engine& engine, engine::Vec2 fb) {
  if (!usableSize(fb)) return;  // a minimised window
  Impl& s = *impl_;
  s.engine = &engine;
  s.framebuffer = fb;
  engine.sharedValues<engine::ui::Canvas::Shared>().screenSize = fb;
  s.world = false;
  // Between frames nothing waits to be drawn: the one time atlases may be freed.
  for (auto it = s.fonts.begin(); it != s.fonts.end();) {
    if (it->second.font.expired()) {
      it = s.fonts.erase(it);
      continue;
    }
    if (it->second.atlas) it->second.atlas->trim();
    ++it;
  }
  if (s.defaultFont) s.defaultFont->trim();
  s.dropPlans(engine);
  s.stats = {};
  s.painter.begin(glm::ortho(0.f, fb.x, 0.f, fb.y, -1.f, 1.f), false);
  s.collectCanvases(engine, false);
  for (engine::ui::Canvas* c : s.canvases) s.drawCanvas(*c);
  // The message tops the game's screens; a full-screen ad covers it too, or its close control would hide under it.
  const auto* net = engine.findService<engine::ads::AdNetwork>();
  const bool adShowing = net && net->showing();
  if (adShowing) s.drawMessage();
  s.ads.draw(engine, s.painter, s.fallbackFont(), fb);
  if (!adShowing) s.drawMessage();
  s.painter.end();
}

const UiRenderer::Stats& UiRenderer::lastPassStats() const { return impl_->stats; }

void UiRenderer::setMessage(std::string line) {
  // One line: the first line of what was given.
  if (auto nl = line.find('\n'); nl != std::string::npos) line.resize(nl);
  impl_->message = std::move(line);
}

}  // namespace host::window
