#pragma once
// A batched 2D drawer for the UI: coloured, textured triangles gathered in one dynamic vertex
// buffer; a change of texture closes a batch (plain fills join any batch), and the pass's end
// uploads the buffer once and draws the batches in order. Positions are whatever the
// pass's matrix expects: framebuffer pixels (origin lower-left, y up) for the screen, world
// metres with the camera's view-projection for world-space canvases.
//
// Shapes with soft edges (rounded rectangles, discs, rings) carry their own coordinates and
// the fragment shader cuts them by distance, so one quad draws a crisp circle at any size.
//
// GL state: begin() turns blending on (straight alpha), culling off, and depth testing on
// (world pass, depth writes off) or off (screen pass). end() leaves blending off, depth
// writes on, culling off, program and vertex array 0, and depth testing on after a world
// pass (the 3D pass goes on drawing) or off after a screen pass. Viewport and framebuffer
// are left alone.
#include <cstdint>
#include <vector>

#include "engine/math/Math.h"
#include "host/window/Gl.h"

namespace host::window {

class Painter {
 public:
  struct Vertex {
    float x, y, z;     ///< pass units (pixels or metres)
    float u, v;        ///< texture coordinates, v = 0 at the top row; u < 0: a plain fill, nothing sampled
    float sx, sy;      ///< position inside the shape, shape units from its centre
    float hw, hh;      ///< half size of the shape, shape units; 0 0: no shape, a plain fill
    float radius;      ///< corner radius, shape units (half the smaller side: a disc or a pill)
    float border;      ///< ring width, shape units; 0: filled
    uint8_t r, g, b, a;
  };

  Painter();
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  /// Starts a pass drawn through `toClip`. `world`: depth tested against what is already drawn.
  void begin(const engine::Mat4& toClip, bool world);
  /// Sends what is left and restores the state described above.
  void end();

  /// Later triangles sample `texture` (a GL texture name; 0 means plain white).
  void setTexture(GLuint texture);

  /// One triangle; corners in any order.
  void triangle(const Vertex& a, const Vertex& b, const Vertex& c);
  /// A quad from four corners in order around it (lower-left, upper-left, upper-right, lower-right).
  void quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d);
  /// A convex polygon as a fan from its first corner.
  void fan(const Vertex* corners, int count);

  /// Four corners given in pass units with the texture rectangle (u0,v0 upper-left .. u1,v1 lower-right).
  void texturedQuad(const engine::Vec3 corners[4], engine::Vec2 uv0, engine::Vec2 uv1, engine::Vec4 colour);
  /// A plain rectangle of `size` shape units with rounded corners, through the corners it lands
  /// on in pass units (lower-left, upper-left, upper-right, lower-right). `border` > 0 draws a ring.
  void roundedQuad(const engine::Vec3 corners[4], engine::Vec2 size, float radius, float border, engine::Vec4 colour);

  /// Draw calls the last finished pass made.
  int drawCalls() const { return drawCalls_; }

  static uint8_t byte(float channel);

 private:
  struct Batch {
    GLuint texture;
    GLint first;
    GLsizei count;
  };
  void closeBatch();
  void reserve(size_t more);
  void push(const Vertex& v);

  GLuint program_ = 0, vao_ = 0, vbo_ = 0;
  GLint toClipLoc_ = -1, textureLoc_ = -1;
  size_t gpuCapacity_ = 0;  // vertices the GL buffer holds
  std::vector<Vertex> vertices_;
  std::vector<Batch> batches_;
  size_t batchStart_ = 0;      // first vertex of the open batch
  bool batchSampled_ = false;  // the open batch has vertices that sample its texture
  bool plain_ = true;          // vertices from now on are plain fills
  GLuint texture_ = 0, white_ = 0;  // white_: our own 1×1 white for plain fills
  bool inPass_ = false, world_ = false;
  int drawCalls_ = 0;
};

}  // namespace host::window
