/*
 * Builds GL programs from GLSL bodies, keeps GL textures in step with engine textures, and turns
 * GL error flags into text. compileProgram() runs both stages through compile(), links them, and
 * records the desktop bodies in a process-wide list that compiledPrograms() exposes. TextureCache
 * uploads on the first get() and keys entries by address, with a weak pointer to tell whether the
 * texture still lives; collect() frees the dead ones. All of it, the cache's destructor included,
 * needs the GL context current.
 */
#include "host/window/Gl.h"

#include <algorithm>
#include <vector>

namespace host::window::gl {

namespace {

// Built on first call, so it is ready even for a caller that runs during static initialisation.
std::vector<ProgramSource>& sources() {
  static std::vector<ProgramSource> all;
  return all;
}

GLuint compile(GLenum kind, std::string_view name, std::string_view body, Dialect dialect) {
  // Desktop 3.3 core reads the same GLSL as ES 3.0 once precision is stated.
  const std::string_view header = dialect == Dialect::Es300 ? "#version 300 es\nprecision highp float;\n"
                                                            : "#version 330 core\nprecision highp float;\n";
  std::string source(header);
  source += body;
  GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one character is allocated, so a driver that reports length 0 yields an empty log;
    // c_str() below cuts the text at its first NUL.
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    glDeleteShader(shader);
    throw GlError(std::string(name) + (kind == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                  " shader does not compile: " + log.c_str());
  }
  return shader;
}

}  // namespace

const std::vector<ProgramSource>& compiledPrograms() { return sources(); }

GLuint compileProgram(std::string_view name, std::string_view vertex, std::string_view fragment, Dialect dialect) {
  GLuint vs = compile(GL_VERTEX_SHADER, name, vertex, dialect);
  GLuint fs = 0;
  try {
    fs = compile(GL_FRAGMENT_SHADER, name, fragment, dialect);
  } catch (...) {
    // The vertex shader already exists here and would leak if the fragment stage threw past it.
    glDeleteShader(vs);
    throw;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only flagged for deletion, so they go when the program does and the
  // failure path below needs to delete just the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    glDeleteProgram(program);
    throw GlError(std::string(name) + " program does not link: " + log.c_str());
  }
  auto& all = sources();
  // Reached only after a successful link. ES compiles add nothing, so a caller can loop over
  // compiledPrograms() and build each for Es300 without the vector moving under it. A repeated
  // name keeps its first bodies.
  if (dialect == Dialect::Desktop330 &&
      std::none_of(all.begin(), all.end(), [&](const ProgramSource& p) { return p.name == name; }))
    all.push_back({std::string(name), std::string(vertex), std::string(fragment)});
  return program;
}

TextureCache::~TextureCache() {
  for (auto& [key, e] : entries_) glDeleteTextures(1, &e.name);
  if (white_) glDeleteTextures(1, &white_);
}

namespace {

// Leaves the new texture bound to GL_TEXTURE_2D on the active unit.
GLuint upload(int width, int height, const uint8_t* rgba) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Engine rows run from the top; uploading them as they are puts v = 0 at the top row,
  // which is how every draw call here samples.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // The minifying filter reads mipmaps; without them the texture would be incomplete.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return name;
}

}  // namespace

GLuint TextureCache::white() {
  if (!white_) {
    const uint8_t px[4] = {255, 255, 255, 255};
    white_ = upload(1, 1, px);
  }
  return white_;
}

GLuint TextureCache::get(const std::shared_ptr<engine::Texture>& texture) {
  // A 64×64 texture needs 64 * 64 * 4 = 16384 bytes; with fewer, the upload would read past the
  // end of pixels.
  if (!texture || texture->width <= 0 || texture->height <= 0 ||
      texture->pixels.size() < static_cast<size_t>(texture->width) * static_cast<size_t>(texture->height) * 4)
    return white();
  auto it = entries_.find(texture.get());
  if (it != entries_.end()) {
    // An expired entry locks to null, which never equals the non-null argument. Only identity is
    // compared, so pixels changed after the upload are not sent again.
    if (it->second.texture.lock() == texture) return it->second.name;
    // Same address, new texture: the old one died and its memory was reused.
    glDeleteTextures(1, &it->second.name);
    entries_.erase(it);
  }
  GLuint name = upload(texture->width, texture->height, texture->pixels.data());
  entries_.emplace(texture.get(), Entry{texture, name});
  return name;
}

void TextureCache::collect() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.texture.expired()) {
      glDeleteTextures(1, &it->second.name);
      // erase() returns the next entry, so only the other branch advances.
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

std::string takeErrors() {
  std::string out;
  // Each glGetError() call returns and clears one flag; the cap ends the loop even if errors keep
  // coming.
  for (int i = 0; i < 16; ++i) {
    GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    if (!out.empty()) out += ", ";
    out += "GL error 0x" + [](GLenum v) {
      static const char* hex = "0123456789abcdef";
      std::string s;
      // Four hex digits, highest first: 0x0502 gives 0, 5, 0, 2 at shifts 12, 8, 4, 0.
      for (int shift = 12; shift >= 0; shift -= 4) s += hex[(v >> shift) & 0xf];
      return s;
    }(e);
  }
  return out;
}

}  // namespace host::window::gl
