// What big boxes hide: a small depth grid over the screen, filled on the CPU with the city's buildings
// each frame, so that the renderer need not draw (or even send to the GPU) what stands behind them.
//
// It errs on the side of drawing: a cell counts as hidden only where its own centre and those of its
// eight neighbours are all inside occluders, at the farthest of their depths, so an object that shows
// past an occluder's edge is never dropped; occluders reaching behind the near plane are left out.
#pragma once

#include "platform/math.h"

#include <vector>

namespace sky::render {

class OcclusionGrid {
 public:
  static constexpr int kWidth = 160, kHeight = 90;

  // Starts a frame seen from `eye` through `viewProj` (a perspective projection: clip w is the distance
  // along the view) with `nearW` the near plane's distance.
  void begin(const Mat4& viewProj, const Vec3& eye, float nearW);
  // Adds a box occluder: the unit cube from -0.5 to 0.5 through `model`.
  void addBox(const Mat4& model);
  // Done adding occluders: the grid is shrunk at its edges and can be asked.
  void finish();
  // True when the world box (centre, half size) is wholly behind occluders. False before finish().
  bool hidden(const Vec3& center, const Vec3& extents) const;
  int occluders() const { return occluders_; }

 private:
  Mat4 viewProj_{1};
  Vec3 eye_{0};
  float nearW_ = 0.1f;
  bool ready_ = false;
  int occluders_ = 0;
  std::vector<float> depth_;   // per cell centre: the distance of the nearest occluder, or infinity
  std::vector<float> shrunk_;  // the farthest depth over each cell and its neighbours

  void triangle(const Vec3& a, const Vec3& b, const Vec3& c);  // x, y in cells, z = 1 / w
};

}  // namespace sky::render
