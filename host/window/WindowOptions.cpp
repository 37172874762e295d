/*
 * Turns the command line into WindowOptions, reading from left to right and stopping at the first
 * bad argument with a message in the error text. An option given twice keeps its last value, and
 * whatever was read before a bad argument stays set.
 */
#include "host/window/WindowOptions.h"

#include <charconv>

namespace host::window {

namespace {

// The whole text must be the number: "60" passes, while "60x", " 60" and an empty text fail. The
// target is written only on success.
bool parseInt(const std::string& text, int& out, int lo, int hi) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

bool parseWindowArgs(const std::vector<std::string>& args, WindowOptions& o, std::string& error) {
  bool framesGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Steps the loop's index onto the option's value, so that word is not read as an option
    // itself, even if it starts with dashes.
    auto value = [&](const char* what) -> const std::string* {
      if (i + 1 >= args.size()) {
        error = a + " needs " + what;
        return nullptr;
      }
      return &args[++i];
    };
    const std::string* v = nullptr;
    if (a == "--data-dir") {
      if (!(v = value("a directory"))) return false;
      o.dataDir = *v;
    } else if (a == "--scene") {
      if (!(v = value("a scene name"))) return false;
      o.scene = *v;
    } else if (a == "--script") {
      if (!(v = value("a script file"))) return false;
      o.script = *v;
    } else if (a == "--screenshot") {
      if (!(v = value("a PNG file"))) return false;
      o.screenshot = *v;
    } else if (a == "--frames") {
      if (!(v = value("a number of frames"))) return false;
      if (!parseInt(*v, o.frames, 1, 1000000)) {
        error = "--frames needs a whole number from 1 to 1000000, got " + *v;
        return false;
      }
      framesGiven = true;
    } else if (a == "--size") {
      if (!(v = value("WIDTHxHEIGHT"))) return false;
      size_t x = v->find('x');
      int w = 0, h = 0;
      // "1280x720" splits at index 4 into 1280 and 720; in "1280x720x2" the second half is
      // "720x2", which parseInt refuses.
      if (x == std::string::npos || !parseInt(v->substr(0, x), w, 64, 8192) || !parseInt(v->substr(x + 1), h, 64, 8192)) {
        error = "--size needs WIDTHxHEIGHT in pixels (64 to 8192 each), got " + *v;
        return false;
      }
      o.width = w;
      o.height = h;
    } else if (a == "--stats") {
      o.stats = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--mute") {
      o.sound = false;
    } else if (a == "--watch") {
      o.watch = true;
    } else {
      error = "unknown argument " + a;
      return false;
    }
  }
  // Decided after the loop, so --frames counts whether it comes before or after --screenshot.
  if (!o.screenshot.empty() && !framesGiven) o.frames = 60;
  return true;
}

}  // namespace host::window
