// The sky cover: each drawn face of a box, cut to the part between the near plane and just short of the
// far plane, is projected to a convex polygon in pixels; the cells inside it (with a pixel to spare on
// every side) are marked.
#include "render/sky_cover.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sky::render {

void SkyCover::begin(const Mat4& viewProj, const Vec3& eye, float nearW, float farW, int cellsX, int cellsY,
                     int widthPx, int heightPx) {
  viewProj_ = viewProj;
  eye_ = eye;
  // A centimetre (and a little more far out) inside the near plane, a metre short of the far one: the
  // depth of what lies closer to the far plane than that may round to the sky's own.
  nearW_ = std::max(1e-4f, nearW) * 1.001f + 0.01f;
  farW_ = farW - 1.0f;
  cellsX_ = std::max(1, cellsX);
  cellsY_ = std::max(1, cellsY);
  widthPx_ = static_cast<float>(std::max(1, widthPx));
  heightPx_ = static_cast<float>(std::max(1, heightPx));
  cellW_ = widthPx_ / static_cast<float>(cellsX_);
  cellH_ = heightPx_ / static_cast<float>(cellsY_);
  count_ = 0;
  covered_.assign(static_cast<size_t>(cellsX_) * cellsY_, 0);
}

void SkyCover::addBox(const Mat4& model) {
  if (!(farW_ > nearW_) || !(glm::determinant(Mat3(model)) > 0)) return;  // a mirrored box shows other faces
  const Mat4 m = viewProj_ * model;
  Vec4 c[8];  // corner indices: bit 0 x, bit 1 y, bit 2 z
  bool allAhead = true;
  Vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (int i = 0; i < 8; ++i) {
    c[i] = m * Vec4(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f, 1);
    allAhead = allAhead && c[i].w > nearW_;
    const Vec2 p(c[i].x / c[i].w, c[i].y / c[i].w);
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // Most boxes are too small on the screen to hold a whole cell, or off it: nothing to cut.
  if (allAhead && ((hi.x - lo.x) * 0.5f * widthPx_ < cellW_ + 2 || (hi.y - lo.y) * 0.5f * heightPx_ < cellH_ + 2 ||
                   hi.x < -1 || lo.x > 1 || hi.y < -1 || lo.y > 1))
    return;
  // The faces turned to the eye: the ones whose side of the cube the eye is on.
  const Vec4 e = glm::inverse(model) * Vec4(eye_, 1);
  static const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  for (int f = 0; f < 6; ++f) {
    const float side = e[f / 2];
    if (f % 2 == 0 ? !(side < -0.5f) : !(side > 0.5f)) continue;
    const Vec4 q[4] = {c[faces[f][0]], c[faces[f][1]], c[faces[f][2]], c[faces[f][3]]};
    face(q);
  }
}

void SkyCover::face(const Vec4 corners[4]) {
  // Cut to nearW_ <= w <= farW_ (clip coordinates are linear along the face, so the cut points are too).
  Vec4 a[8], b[8];
  int n = 4;
  std::copy(corners, corners + 4, a);
  auto cut = [](const Vec4* in, int count, Vec4* out, float limit, float sign) {
    int k = 0;
    for (int i = 0; i < count; ++i) {
      const Vec4& p = in[i];
      const Vec4& q = in[(i + 1) % count];
      const float dp = sign * (p.w - limit), dq = sign * (q.w - limit);
      if (dp >= 0) out[k++] = p;
      if ((dp >= 0) != (dq >= 0)) out[k++] = p + (q - p) * (dp / (dp - dq));
    }
    return k;
  };
  n = cut(a, n, b, nearW_, 1.0f);
  if (n < 3) return;
  n = cut(b, n, a, farW_, -1.0f);
  if (n < 3) return;
  Vec2 p[8];
  float lx = widthPx_ * 4, hx = -widthPx_ * 4, ly = heightPx_ * 4, hy = -heightPx_ * 4;
  for (int i = 0; i < n; ++i) {
    p[i] = Vec2((a[i].x / a[i].w * 0.5f + 0.5f) * widthPx_, (a[i].y / a[i].w * 0.5f + 0.5f) * heightPx_);
    if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y)) return;
    lx = std::min(lx, p[i].x);
    hx = std::max(hx, p[i].x);
    ly = std::min(ly, p[i].y);
    hy = std::max(hy, p[i].y);
  }
  float area = 0;
  for (int i = 0; i < n; ++i) {
    const Vec2& u = p[i];
    const Vec2& v = p[(i + 1) % n];
    area += u.x * v.y - v.x * u.y;
  }
  if (std::fabs(area) < 2.0f) return;
  const float sign = area > 0 ? 1.0f : -1.0f;
  // Cells wholly inside the polygon's bounding box, a pixel in from its edge.
  auto cells = [](float v) { return std::clamp(v, -1.0f, 1e5f); };
  lx = cells(lx);
  hx = cells(hx);
  ly = cells(ly);
  hy = cells(hy);
  const int x0 = std::max(0, static_cast<int>(std::ceil((lx + 1) / cellW_)));
  const int x1 = std::min(cellsX_, static_cast<int>(std::floor((hx - 1) / cellW_)));
  const int y0 = std::max(0, static_cast<int>(std::ceil((ly + 1) / cellH_)));
  const int y1 = std::min(cellsY_, static_cast<int>(std::floor((hy - 1) / cellH_)));
  auto inside = [&](float x, float y) {
    for (int i = 0; i < n; ++i) {
      const Vec2& u = p[i];
      const Vec2& v = p[(i + 1) % n];
      if (sign * ((v.x - u.x) * (y - u.y) - (v.y - u.y) * (x - u.x)) < 0) return false;
    }
    return true;
  };
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      unsigned char& cell = covered_[static_cast<size_t>(y) * cellsX_ + x];
      if (cell) continue;
      const float cx0 = static_cast<float>(x) * cellW_ - 1, cx1 = static_cast<float>(x + 1) * cellW_ + 1;
      const float cy0 = static_cast<float>(y) * cellH_ - 1, cy1 = static_cast<float>(y + 1) * cellH_ + 1;
      if (inside(cx0, cy0) && inside(cx1, cy0) && inside(cx0, cy1) && inside(cx1, cy1)) {
        cell = 1;
        ++count_;
      }
    }
}

}  // namespace sky::render
