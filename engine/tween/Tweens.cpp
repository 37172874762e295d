/*
 * Moves the anchored positions of UI rectangles over time. move() appends an entry and returns a
 * handle holding only its id; the handle's calls look that id up again, so they do nothing once
 * the tween is done. run() advances the entries, writes positions, fires completions and finally
 * erases what is done. Cancelling only marks an entry, which keeps the indexes steady while run()
 * walks the list.
 */
#include "engine/tween/Tweens.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
void install(Engine& e) { e.service<Tweens>(); }
const InstallerRegistrar installer(&install);

// Negative, NaN and infinite times become 0, so a bad delay starts at once and a bad duration
// jumps to the target.
double sane(double seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0; }
}  // namespace

// ---- TweenRef --------------------------------------------------------------------------

TweenRef& TweenRef::delay(double seconds) {
  if (auto* t = owner_->find(id_)) t->delay = sane(seconds);
  return *this;
}
TweenRef& TweenRef::ease(Ease e) {
  if (auto* t = owner_->find(id_)) t->ease = e;
  return *this;
}
TweenRef& TweenRef::realTime(bool on) {
  if (auto* t = owner_->find(id_)) t->realTime = on;
  return *this;
}
TweenRef& TweenRef::onComplete(std::function<void()> fn) {
  if (auto* t = owner_->find(id_)) t->complete = std::move(fn);
  return *this;
}
// Kept apart from the function form: a tween given both runs the function first, then the
// operation.
TweenRef& TweenRef::onComplete(Component& target, std::string operation) {
  if (auto* t = owner_->find(id_)) {
    t->completeTarget = &target;
    t->completeOp = std::move(operation);
  }
  return *this;
}
bool TweenRef::active() const { return owner_->active(id_); }
void TweenRef::cancel() { owner_->cancel(id_); }

// ---- Tweens ----------------------------------------------------------------------------

Tweens::Tweens(Engine& engine) : engine_(engine) {
  tweens_.reserve(32);
  engine_.addSystem(*this, Phase::Systems, kOrder);
}

Tweens::~Tweens() { engine_.removeSystem(*this); }

TweenRef Tweens::move(ui::RectTransform& rect, Vec2 target, double duration) {
  Tween t;
  t.id = nextId_++;
  t.rect = &rect;
  // A non-finite target is replaced by the present position, so NaN never reaches the rectangle
  // from here.
  t.to = std::isfinite(target.x) && std::isfinite(target.y) ? target : rect.anchoredPosition;
  t.duration = sane(duration);
  tweens_.push_back(std::move(t));
  return TweenRef(*this, tweens_.back().id);
}

// Skips done entries that still await erasure, so a tween already looks ended inside its own
// completion.
Tweens::Tween* Tweens::find(uint64_t id) {
  for (Tween& t : tweens_)
    if (t.id == id && !t.done) return &t;
  return nullptr;
}
const Tweens::Tween* Tweens::find(uint64_t id) const { return const_cast<Tweens*>(this)->find(id); }

bool Tweens::active(uint64_t id) const { return find(id) != nullptr; }

void Tweens::cancel(uint64_t id) {
  if (Tween* t = find(id)) t->done = true;
}

void Tweens::cancel(const ui::RectTransform& rect) {
  for (Tween& t : tweens_)
    if (t.rect.get() == &rect) t.done = true;
}

bool Tweens::isTweening(const ui::RectTransform& rect) const {
  return std::any_of(tweens_.begin(), tweens_.end(), [&](const Tween& t) { return !t.done && t.rect.get() == &rect; });
}

void Tweens::run(Engine& e, Phase) {
  const Clock& clock = e.time();
  // Indexing, not references: a completion may start new tweens and grow the list. Those
  // start moving next frame, so a chain of tweens keeps each one's full duration.
  const size_t count = tweens_.size();
  for (size_t i = 0; i < count; ++i) {
    if (tweens_[i].done) continue;
    ui::RectTransform* rect = tweens_[i].rect.get();
    if (!rect) {
      tweens_[i].done = true;  // the target was destroyed: nothing left to move or to tell
      continue;
    }
    Tween& t = tweens_[i];
    t.elapsed += t.realTime ? clock.unscaledDeltaTime : clock.deltaTime;
    // The epsilon keeps rounding in the summed frame times from costing an extra frame.
    if (t.elapsed + kTimeEpsilon < t.delay) continue;
    if (!t.started) {
      t.started = true;
      // Read only now, so whatever moved the rectangle during the delay is respected.
      t.from = rect->anchoredPosition;
    }
    // Time past the delay counts: with delay 0.2, duration 0.5 and elapsed 0.3, run is 0.1 and the
    // fraction 0.2.
    double run = t.elapsed - t.delay;
    // The zero test also guards the division below.
    bool finished = t.duration <= 0 || run + kTimeEpsilon >= t.duration;
    float f = finished ? 1.f : ease(t.ease, static_cast<float>(run / t.duration));
    rect->anchoredPosition = finished ? t.to : t.from + (t.to - t.from) * f;
    if (!finished) continue;
    t.done = true;
    // Moved into locals because a completion may start a tween, and growing the vector would leave
    // `t` dangling.
    std::function<void()> complete = std::move(t.complete);
    Ref<Component> target = t.completeTarget;
    std::string op = std::move(t.completeOp);
    if (complete) complete();
    // Looked up after complete(), which may itself have destroyed the target.
    if (Component* c = target.get())
      if (!e.callOperation(*c, op)) e.log().error("tween completion: " + c->type().name + " has no operation " + op);
  }
  std::erase_if(tweens_, [](const Tween& t) { return t.done; });
}

}  // namespace engine
