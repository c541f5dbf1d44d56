// The world renderer: draws what the render components describe with OpenGL ES 3.0, then the UI.
//
// One frame: pick the active camera, gather every visible mesh into batches by mesh and materials
// (frustum culled), render the sun's shadow map, then the sky gradient, the lit meshes (instanced, or one
// draw per object for comparison), rope lines, billboard particles, and the UI on top.
#pragma once

#include "render/gl.h"

#include <memory>
#include <string>
#include <vector>

namespace sky {
class World;
}

namespace sky::render {

class UIRenderer;

struct RenderOptions {
  bool instancing = true;   // false: one draw call per object (benchmark comparison)
  bool shadows = true;
  int shadowMapSize = 1024;  // texels a side; 2048 costs about half the frame rate on llvmpipe
  bool drawUI = true;
  bool occlusion = true;  // what the city's buildings hide is not drawn
  // Work that changes no pixel is left out: the fog for what is wholly nearer than it starts, the sky
  // behind solid boxes. False draws every mesh with the fog and the sky over the whole screen (the same
  // picture, for comparison).
  bool skipUnseen = true;
};

struct FrameStats {
  int drawCalls = 0;
  long long triangles = 0;
  int objects = 0;  // meshes drawn after culling
  int culled = 0;
  int shadowCasters = 0;
  int occluders = 0;  // buildings drawn into the occlusion grid
  int occluded = 0;   // meshes in the view that they hide
  int skyCellsCovered = 0;  // cells of the sky's screen grid left out: solid boxes cover them
  double gatherMs = 0;  // CPU time spent choosing and sorting what to draw
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Needs a current GL ES 3.0 context; false with the reason when shaders or the font cannot be made.
  bool init(std::string& error);
  // Draws `world` into framebuffer `fbo` (0: the window) of width x height pixels. The UI is laid out
  // for that size.
  void draw(World& world, int width, int height, GLuint fbo = 0);
  // The UI drawer, for overlays drawn after draw() in the same pixel space.
  UIRenderer& ui();

  RenderOptions options;
  const FrameStats& stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sky::render
