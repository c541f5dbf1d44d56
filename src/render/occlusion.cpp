// The occlusion grid: occluder triangles rasterised at cell centres, row by row between their edges, with
// 1/w interpolated (exact under perspective), the nearest kept per cell; then every cell takes the
// farthest of its 3x3 neighbourhood.
#include "render/occlusion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sky::render {
namespace {
constexpr float kNone = std::numeric_limits<float>::infinity();
}

void OcclusionGrid::begin(const Mat4& viewProj, const Vec3& eye, float nearW) {
  viewProj_ = viewProj;
  eye_ = eye;
  nearW_ = std::max(1e-4f, nearW);
  ready_ = false;
  occluders_ = 0;
  depth_.assign(static_cast<size_t>(kWidth) * kHeight, kNone);
}

void OcclusionGrid::addBox(const Mat4& model) {
  const Mat4 m = viewProj_ * model;
  Vec3 s[8];  // corners on the grid: x, y in cells, z = 1 / w
  for (int i = 0; i < 8; ++i) {
    const Vec4 c = m * Vec4(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f, 1);
    if (!(c.w > nearW_) || !std::isfinite(c.x) || !std::isfinite(c.y)) return;  // reaches behind the near plane
    s[i] = Vec3((c.x / c.w * 0.5f + 0.5f) * kWidth, (c.y / c.w * 0.5f + 0.5f) * kHeight, 1.0f / c.w);
  }
  ++occluders_;
  // Only the faces turned to the eye: the ones whose side of the cube the eye is on. Corner indices:
  // bit 0 x, bit 1 y, bit 2 z.
  const Vec4 e = glm::inverse(model) * Vec4(eye_, 1);
  static const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  for (int f = 0; f < 6; ++f) {
    const float side = e[f / 2];
    if (f % 2 == 0 ? side > -0.5f : side < 0.5f) continue;
    triangle(s[faces[f][0]], s[faces[f][1]], s[faces[f][2]]);
    triangle(s[faces[f][0]], s[faces[f][2]], s[faces[f][3]]);
  }
}

void OcclusionGrid::triangle(const Vec3& a, const Vec3& b, const Vec3& c) {
  const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (std::fabs(area) < 1e-6f) return;
  // 1/w is affine on the screen: invW = gx * x + gy * y + g0.
  const float gx = ((b.z - a.z) * (c.y - a.y) - (c.z - a.z) * (b.y - a.y)) / area;
  const float gy = ((c.z - a.z) * (b.x - a.x) - (b.z - a.z) * (c.x - a.x)) / area;
  const float g0 = a.z - gx * a.x - gy * a.y;
  const int y0 = std::max(0, static_cast<int>(std::ceil(std::min({a.y, b.y, c.y}) - 0.5f)));
  const int y1 = std::min(kHeight - 1, static_cast<int>(std::floor(std::max({a.y, b.y, c.y}) - 0.5f)));
  const Vec3* v[3] = {&a, &b, &c};
  for (int y = y0; y <= y1; ++y) {
    // The cell centres of this row inside the triangle: between where its edges cross the row.
    const float py = static_cast<float>(y) + 0.5f;
    float lo = 1e30f, hi = -1e30f;
    for (int e = 0; e < 3; ++e) {
      const Vec3& p = *v[e];
      const Vec3& q = *v[(e + 1) % 3];
      if ((p.y > py) == (q.y > py)) continue;
      const float x = p.x + (py - p.y) * (q.x - p.x) / (q.y - p.y);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    if (lo > hi) continue;
    const int x0 = std::max(0, static_cast<int>(std::ceil(lo - 0.5f)));
    const int x1 = std::min(kWidth - 1, static_cast<int>(std::floor(hi - 0.5f)));
    float* row = &depth_[static_cast<size_t>(y) * kWidth];
    for (int x = x0; x <= x1; ++x) {
      const float invW = gx * (static_cast<float>(x) + 0.5f) + gy * py + g0;
      if (invW > 0) row[x] = std::min(row[x], 1.0f / invW);
    }
  }
}

void OcclusionGrid::finish() {
  shrunk_.assign(depth_.size(), kNone);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      float far = 0;
      for (int dy = -1; dy <= 1 && far < kNone; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          // Off the grid counts as open: nothing is known to be hidden at the screen's edge.
          const float d = nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight
                              ? kNone
                              : depth_[static_cast<size_t>(ny) * kWidth + nx];
          far = std::max(far, d);
        }
      shrunk_[static_cast<size_t>(y) * kWidth + x] = far;
    }
  ready_ = true;
}

bool OcclusionGrid::hidden(const Vec3& center, const Vec3& extents) const {
  if (!ready_ || occluders_ == 0) return false;
  float minW = kNone, lx = kNone, ly = kNone, hx = -kNone, hy = -kNone;
  for (int i = 0; i < 8; ++i) {
    const Vec3 p = center + extents * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
    const Vec4 c = viewProj_ * Vec4(p, 1);
    if (!(c.w > nearW_)) return false;  // reaches the camera
    minW = std::min(minW, c.w);
    const float x = (c.x / c.w * 0.5f + 0.5f) * kWidth, y = (c.y / c.w * 0.5f + 0.5f) * kHeight;
    lx = std::min(lx, x);
    hx = std::max(hx, x);
    ly = std::min(ly, y);
    hy = std::max(hy, y);
  }
  if (!std::isfinite(lx + hx + ly + hy)) return false;
  // Every cell the box's screen rectangle touches must hold an occluder nearer than the box's nearest
  // point.
  const int x0 = std::max(0, static_cast<int>(std::floor(lx))), x1 = std::min(kWidth - 1, static_cast<int>(std::floor(hx)));
  const int y0 = std::max(0, static_cast<int>(std::floor(ly))), y1 = std::min(kHeight - 1, static_cast<int>(std::floor(hy)));
  if (x0 > x1 || y0 > y1) return false;  // off the screen: the frustum test decides
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (!(shrunk_[static_cast<size_t>(y) * kWidth + x] < minW)) return false;
  return true;
}

}  // namespace sky::render
