#pragma once
// The mouse as a finger: a press, a drag and a release become touch 0 for the on-screen
// controls, and a release over the button it was pressed on clicks that button. A full-screen
// ad on top takes the press first.
#include <functional>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"

namespace host::window {

class PointerRouter {
 public:
  /// Gets the press in framebuffer pixels (y up); true when it took it (nothing below sees it).
  using Overlay = std::function<bool(engine::Vec2 pixels)>;

  /// `normalised` runs 0..1 from the lower-left corner; `framebuffer` is the window in pixels.
  void press(engine::Engine& engine, engine::Vec2 normalised, engine::Vec2 framebuffer, const Overlay& overlay);
  void move(engine::Engine& engine, engine::Vec2 normalised, engine::Vec2 framebuffer);
  void release(engine::Engine& engine, engine::Vec2 normalised, engine::Vec2 framebuffer);

  bool down() const { return down_; }

 private:
  engine::ui::Button* buttonAt(engine::Engine& engine, engine::Vec2 normalised, engine::Vec2 framebuffer) const;

  bool down_ = false;
  bool swallowed_ = false;  // the overlay took this press: its drag and release go nowhere
  engine::Ref<engine::ui::Button> pressed_;
};

}  // namespace host::window
