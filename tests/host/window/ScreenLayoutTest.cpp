// Every screen of the game at the four window shapes we ship for (16:9, a phone's 19.5:9, a
// 4:3 tablet, 16:10): nothing a player reads or taps overlaps anything else, and every text
// fits its box. Each screen is reached by its script in tools/screenshots/ (the same scripts
// the pictures come from), then laid out at each size from the UI as the renderer places it:
// rectangles from the layout, texts from the font's own line breaking and metrics, the ad
// views where the ad overlay draws them.
//
// What counts, drawn on the screen canvases in draw order:
//   texts     their lines' block;
//   controls  interactable Buttons, the touch stick and buttons, the ad views (unless something later that
//             takes taps lies over the whole of one: then it is only a picture of a button);
//   pictures  images with a sprite;
//   plates    images without a sprite (panels, bars, disabled buttons), full-screen ones aside.
// A solid (alpha >= 0.8) image without a sprite hides what it lies wholly over (a loading
// curtain, a panel over a button); over part of something it is a plate like any other, and the
// rules below judge it. Texts and controls must not touch texts, controls or
// pictures; a text, control or plate may lie on a plate only wholly inside it. Pictures may lie
// over pictures, plates and controls, and under a button that covers them with its caption (a
// close X on a card's corner). An element and what it holds are never compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "engine/ads/AdNetwork.h"
#include "engine/ads/AdScreen.h"
#include "engine/core/Engine.h"
#include "engine/input/TouchButton.h"
#include "engine/input/TouchJoystick.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "host/sim/SimRunner.h"
#include "host/window/FontAtlas.h"

using engine::GameObject;
using engine::Vec2;
using engine::ui::Rect;

namespace {

constexpr float kSlack = 0.5f;  // pixels: edges that touch do not overlap

struct Size {
  int width, height;
};
const Size kSizes[] = {{1280, 720}, {1560, 720}, {1024, 768}, {1280, 800}};

enum class Kind { Text, Control, Picture, Plate };

struct Item {
  Kind kind;
  const GameObject* object = nullptr;  // null for an ad view
  std::string name;
  Rect box;  // pixels, y up
  size_t backing = SIZE_MAX;  // a text: the item of its own button or plate it lies wholly on
  bool overflows = false;     // a text: it does not fit its box
};

struct Cover {
  const GameObject* object;
  Rect box;
  size_t order;  // items drawn before it have a smaller index
  bool solid, takesTaps;
};

std::string describe(const Rect& r) {
  std::ostringstream s;
  s << "[" << r.x << "," << r.y << " " << r.width << "x" << r.height << "]";
  return s.str();
}

Rect boundsOf(const std::array<engine::Vec3, 4>& c) {
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const auto& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

bool overlaps(const Rect& a, const Rect& b) {
  const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > kSlack && h > kSlack;
}

bool inside(const Rect& in, const Rect& out) {
  return in.x >= out.x - kSlack && in.y >= out.y - kSlack && in.x + in.width <= out.x + out.width + kSlack &&
         in.y + in.height <= out.y + out.height + kSlack;
}

bool holds(const GameObject* outer, const GameObject* inner) {
  if (!outer || !inner) return false;
  for (const engine::Transform* t = &inner->transform(); t; t = t->parent())
    if (&t->gameObject() == outer) return true;
  return false;
}

class ScreenLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(host::window::kDefaultFontFile, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty()) GTEST_SKIP() << host::window::kDefaultFontFile << " is not installed";
    font_ = std::make_unique<host::window::FontAtlas>(std::move(bytes));
  }

  /// A fresh game run driven by one screen script.
  std::unique_ptr<engine::Engine> reach(const std::filesystem::path& script) {
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    cfg.seed = 1;
    auto e = std::make_unique<engine::Engine>(std::move(cfg));
    e->device().setReachability(engine::Reachability::LocalNetwork);
    std::ifstream in(script);
    std::ostringstream out, err;
    const int status = host::sim::runScript(*e, in, script.filename().string(), {}, out, err);
    EXPECT_EQ(status, 0) << err.str();
    return e;
  }

  /// Everything the rules above look at, at one screen size.
  void collect(engine::Engine& e, Size size) {
    items_.clear();
    covers_.clear();
    screen_ = {static_cast<float>(size.width), static_cast<float>(size.height)};
    e.sharedValues<engine::ui::Canvas::Shared>().screenSize = screen_;
    std::vector<engine::ui::Canvas*> canvases;
    for (engine::ui::Canvas* c : e.findObjectsOfType<engine::ui::Canvas>())
      if (c->enabled() && c->isRootCanvas() && c->renderMode != engine::ui::RenderMode::WorldSpace &&
          c->gameObject().activeInHierarchy())
        canvases.push_back(c);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](auto* a, auto* b) { return a->sortingOrder < b->sortingOrder; });
    for (engine::ui::Canvas* c : canvases) walk(c->gameObject());
    // The ad overlay draws its views over everything, and they take taps.
    if (auto* net = e.findService<engine::ads::AdNetwork>())
      for (const auto& v : net->views())
        if (v.visible())
          items_.push_back({Kind::Control, nullptr, v.format == engine::ads::AdFormat::Banner ? "(ad banner)" : "(ad rectangle)",
                            engine::ads::AdScreen::viewArea(v, screen_)});
  }

  void walk(const GameObject& go) {
    if (!go.activeInHierarchy()) return;
    if (const auto* rt = go.getComponent<engine::ui::RectTransform>()) add(go, *rt);
    for (size_t i = 0; i < go.childCount(); ++i) walk(*go.childObject(i));
  }

  void add(const GameObject& go, const engine::ui::RectTransform& rt) {
    const Rect box = boundsOf(rt.worldCorners());
    const auto* image = go.getComponent<engine::ui::Image>();
    const bool visibleImage = image && image->enabled() && image->color.w > 0.01f;
    const auto* button = go.getComponent<engine::ui::Button>();
    // Touch controls count as drawn (stick, buttons); the look area is an unseen region under them.
    const bool control = (button && button->enabled() && button->interactable) ||
                         go.getComponent<engine::TouchButton>() || go.getComponent<engine::TouchJoystick>();
    const bool fullScreen = box.width >= screen_.x - 1.f && box.height >= screen_.y - 1.f;
    if (visibleImage && !image->sprite)
      covers_.push_back({&go, box, items_.size(), image->color.w >= 0.8f, image->raycastTarget});
    else if (image && image->enabled() && image->raycastTarget)
      covers_.push_back({&go, box, items_.size(), false, true});
    if (control) items_.push_back({Kind::Control, &go, go.path(), box});
    else if (visibleImage && image->sprite) items_.push_back({Kind::Picture, &go, go.path(), box});
    else if (visibleImage && !fullScreen) items_.push_back({Kind::Plate, &go, go.path(), box});
    if (const auto* text = go.getComponent<engine::ui::Text>(); text && text->enabled() && !text->text.empty() &&
                                                               text->color.w > 0.01f)
      addText(go, rt, *text);
  }

  void addText(const GameObject& go, const engine::ui::RectTransform& rt, const engine::ui::Text& text) {
    const Rect r = rt.rect();
    const engine::Mat4 m = rt.toWorld();
    const float k = std::sqrt(m[1][0] * m[1][0] + m[1][1] * m[1][1]);  // pixels per canvas unit
    const float boxW = std::fabs(r.width) * k, boxH = std::fabs(r.height) * k;
    auto pixelsOf = [&](int units) { return static_cast<int>(std::lround(static_cast<float>(units) * k)); };
    int size = std::clamp(text.fontSize, 1, 1000);
    if (text.resizeTextForBestFit)
      size = font_->bestFit(text.text, std::clamp(std::min(text.resizeTextMinSize, text.resizeTextMaxSize), 1, 1000),
                            std::clamp(std::max(text.resizeTextMinSize, text.resizeTextMaxSize), 1, 1000), boxW, boxH,
                            pixelsOf, layout_);
    font_->layout(text.text, pixelsOf(size), boxW, layout_);
    const Rect e = font_->extent(layout_, {boxW, boxH}, static_cast<int>(text.alignment));
    std::array<engine::Vec3, 4> corners;
    const Vec2 at[4] = {{e.x, e.y}, {e.x, e.y + e.height}, {e.x + e.width, e.y + e.height}, {e.x + e.width, e.y}};
    for (int i = 0; i < 4; ++i) corners[i] = engine::Vec3(m * engine::Vec4(r.min() + at[i] / k, 0.f, 1.f));
    const std::string name = go.path() + " \"" + text.text + "\"";
    Item item{Kind::Text, &go, name, boundsOf(corners)};
    item.overflows = layout_.brokeWord || layout_.height > boxH + kSlack;
    for (size_t i = items_.size(); i-- > 0;)
      if (items_[i].kind != Kind::Text && items_[i].kind != Kind::Picture && holds(items_[i].object, &go) &&
          inside(item.box, items_[i].box)) {
        item.backing = i;
        break;
      }
    items_.push_back(item);
  }

  void fault(const std::string& what) { faults_.push_back(where_ + ": " + what); }

  /// Applies the rules to what collect() found.
  void check() {
    const Rect screen{0.f, 0.f, screen_.x, screen_.y};
    std::vector<bool> hidden(items_.size(), false);
    for (size_t i = 0; i < items_.size(); ++i) {
      Item& it = items_[i];
      for (const Cover& c : covers_) {
        if (c.order <= i || c.object == it.object || holds(it.object, c.object) || !inside(it.box, c.box)) continue;
        hidden[i] = hidden[i] || c.solid;
        if (c.takesTaps && it.kind == Kind::Control) it.kind = Kind::Plate;  // a button under a cover takes no taps
      }
      if (hidden[i]) continue;
      if (it.overflows) fault(it.name + " does not fit its box");
      if (it.kind != Kind::Picture && !inside(it.box, screen)) fault(it.name + " leaves the screen " + describe(it.box));
    }
    for (size_t i = 0; i < items_.size(); ++i)
      for (size_t j = i + 1; j < items_.size(); ++j) {
        const Item &a = items_[i], &b = items_[j];
        if (hidden[i] || hidden[j] || holds(a.object, b.object) || holds(b.object, a.object) || !overlaps(a.box, b.box))
          continue;
        const bool aFore = a.kind == Kind::Text || a.kind == Kind::Control;
        const bool bFore = b.kind == Kind::Text || b.kind == Kind::Control;
        bool bad = false;
        if (aFore && bFore) bad = true;
        else if (a.kind == Kind::Picture && b.kind == Kind::Text)
          bad = b.backing == SIZE_MAX || b.backing < i;  // a caption on its own button drawn over the picture is fine
        else if (a.kind == Kind::Text && b.kind == Kind::Picture)
          bad = true;
        else if (a.kind == Kind::Plate || b.kind == Kind::Plate)
          bad = a.kind != Kind::Picture && b.kind != Kind::Picture && !inside(a.box, b.box) && !inside(b.box, a.box);
        if (bad) fault(a.name + " " + describe(a.box) + " overlaps " + b.name + " " + describe(b.box));
      }
  }

  std::unique_ptr<host::window::FontAtlas> font_;
  host::window::FontAtlas::Layout layout_;
  std::vector<Item> items_;
  std::vector<Cover> covers_;
  Vec2 screen_{0.f};
  std::string where_;
  std::vector<std::string> faults_;
};

std::vector<std::filesystem::path> screenScripts() {
  std::vector<std::filesystem::path> out;
  for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(KRV_TEST_DIR) / ".." / "tools" / "screenshots"))
    if (f.path().extension() == ".krv") out.push_back(f.path());
  std::sort(out.begin(), out.end());
  return out;
}

// The rules themselves, on the smallest screens that break them.
TEST_F(ScreenLayout, TheRulesTellAFaultFromALayoutThatHolds) {
  struct Case {
    const char* what;
    std::vector<std::pair<Vec2, Vec2>> buttons;  // centre, size in canvas units
    const char* caption;                          // on the first button
    bool panelOverFirst;                          // a solid panel over the first button's middle
    bool fault;
  };
  const Case cases[] = {
      {"two buttons side by side", {{{400, 360}, {200, 80}}, {{640, 360}, {200, 80}}}, "OK", false, false},
      {"two buttons that overlap", {{{400, 360}, {200, 80}}, {{560, 360}, {200, 80}}}, "OK", false, true},
      {"a caption too long for its button", {{{400, 360}, {120, 40}}}, "WATCH VIDEO: +500 COINS", false, true},
      {"a button wholly under a panel", {{{400, 360}, {100, 40}}}, "OK", true, false},
      {"a button half under a panel", {{{300, 360}, {200, 40}}}, "OK", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    engine::Engine e(std::move(cfg));
    GameObject* canvas = e.createObject("Canvas");
    canvas->addComponent<engine::ui::RectTransform>();
    canvas->addComponent<engine::ui::Canvas>();
    auto place = [&](const std::string& name, GameObject* parent, Vec2 centre, Vec2 size) {
      GameObject* go = e.createObject(name, &parent->transform());
      auto* rt = go->addComponent<engine::ui::RectTransform>();
      rt->anchorMin = rt->anchorMax = {0.f, 0.f};
      rt->anchoredPosition = centre;
      rt->sizeDelta = size;
      return go;
    };
    for (size_t i = 0; i < c.buttons.size(); ++i) {
      GameObject* b = place("Button" + std::to_string(i), canvas, c.buttons[i].first, c.buttons[i].second);
      b->addComponent<engine::ui::Image>();
      b->addComponent<engine::ui::Button>();
      if (i == 0) {
        GameObject* caption = place("Caption", b, c.buttons[i].second * 0.5f, c.buttons[i].second);
        auto* t = caption->addComponent<engine::ui::Text>();
        t->text = c.caption;
        t->fontSize = 24;
        t->alignment = engine::ui::TextAnchor::MiddleCenter;
      }
    }
    if (c.panelOverFirst) place("Panel", canvas, {400, 360}, {160, 120})->addComponent<engine::ui::Image>();
    faults_.clear();
    where_ = c.what;
    collect(e, {1280, 720});
    check();
    EXPECT_EQ(!faults_.empty(), c.fault) << (faults_.empty() ? std::string("no fault") : faults_.front());
  }
  faults_.clear();
}

TEST_F(ScreenLayout, NothingOnAnyScreenOverlapsAtAnyOfTheFourSizes) {
  const auto scripts = screenScripts();
  ASSERT_FALSE(scripts.empty());
  for (const auto& script : scripts) {
    auto e = reach(script);
    for (const Size& s : kSizes) {
      where_ = script.stem().string() + " at " + std::to_string(s.width) + "x" + std::to_string(s.height);
      collect(*e, s);
      EXPECT_FALSE(items_.empty()) << where_ << ": nothing on the screen";
      check();
    }
  }
  std::ostringstream all;
  for (const std::string& f : faults_) all << f << '\n';
  EXPECT_TRUE(faults_.empty()) << faults_.size() << " layout faults:\n" << all.str();
}

}  // namespace
