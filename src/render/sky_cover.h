// Which cells of the sky's screen grid solid boxes wholly cover. The sky is drawn last, on the far plane,
// so its pixels behind a wall or the street all fail the depth test; on a software rasteriser each of
// them still costs a depth test, so the renderer leaves out the cells that cannot show.
//
// It errs on the side of drawing: a cell counts as covered only when all of it, and a pixel more on
// every side, lies inside one face of one box that is turned to the camera (a drawn face), with the face
// cut where it comes nearer than the near plane or reaches to within a metre of the far plane.
#pragma once

#include "platform/math.h"

#include <vector>

namespace sky::render {

class SkyCover {
 public:
  // Starts a frame seen from `eye` through `viewProj` (a perspective projection: clip w is the distance
  // along the view, `nearW` to `farW`), for a grid of cellsX x cellsY cells over a picture of
  // widthPx x heightPx pixels (cell row 0 at the bottom, like the sky's grid in device coordinates).
  void begin(const Mat4& viewProj, const Vec3& eye, float nearW, float farW, int cellsX, int cellsY, int widthPx,
             int heightPx);
  // Adds a drawn box: the unit cube from -0.5 to 0.5 through `model`, drawn with its outer faces only.
  void addBox(const Mat4& model);
  bool covered(int x, int y) const { return covered_[static_cast<size_t>(y) * cellsX_ + x] != 0; }
  int coveredCount() const { return count_; }

 private:
  Mat4 viewProj_{1};
  Vec3 eye_{0};
  float nearW_ = 0.1f, farW_ = 1000;
  int cellsX_ = 0, cellsY_ = 0;
  float cellW_ = 1, cellH_ = 1, widthPx_ = 1, heightPx_ = 1;
  int count_ = 0;
  std::vector<unsigned char> covered_;

  void face(const Vec4 corners[4]);  // clip-space corners in order around the face
};

}  // namespace sky::render
