#pragma once
// The one place the window host reaches OpenGL. Everything we draw stays within what
// OpenGL ES 3.0 / WebGL 2 also accept, so a browser build only swaps the version line.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/Texture.h"

namespace host::window::gl {

/// A shader that did not compile or a program that did not link; the message carries the driver's log.
class GlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Which header a shader body gets: desktop GL 3.3 core (what the game runs), or OpenGL ES 3.0
/// / WebGL 2 (what a browser build would run; tests compile every body this way too).
enum class Dialect { Desktop330, Es300 };

/// Compiles and links a program. `vertex` and `fragment` are GLSL bodies without a version
/// line: the header (version, default precision) is prepended here. Attribute locations are
/// bound with `layout(location = N)` in the body. Throws GlError naming `name`.
GLuint compileProgram(std::string_view name, std::string_view vertex, std::string_view fragment,
                      Dialect dialect = Dialect::Desktop330);

struct ProgramSource {
  std::string name, vertex, fragment;
};
/// Every program body compiled in this process (once per name), so checks can hold them all
/// to the other dialect.
const std::vector<ProgramSource>& compiledPrograms();

/// Uploaded copies of engine textures, one per texture, made on first use and freed when the
/// texture itself is gone (checked on each collect()).
class TextureCache {
 public:
  TextureCache() = default;
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  ~TextureCache();

  /// The GL name of `texture` (RGBA8, linear filtering with mipmaps, clamped edges); the
  /// 1×1 white texture for an empty pointer.
  GLuint get(const std::shared_ptr<engine::Texture>& texture);
  GLuint white();
  /// Frees the uploads whose texture no longer exists. Cheap; call once a frame.
  void collect();

 private:
  struct Entry {
    std::weak_ptr<engine::Texture> texture;
    GLuint name = 0;
  };
  std::unordered_map<const engine::Texture*, Entry> entries_;
  GLuint white_ = 0;
};

/// A one-line description of the current GL error flags ("" when there are none); clears them.
std::string takeErrors();

}  // namespace host::window::gl
