#include "render/ui_geometry.h"

#include <algorithm>
#include <cmath>

namespace sky::render::uigeo {
namespace {

float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

Poly rect(float x0, float y0, float x1, float y1) {
  Poly p;
  p.add({x0, y0});
  p.add({x1, y0});
  p.add({x1, y1});
  p.add({x0, y1});
  return p;
}

}  // namespace

float Poly::area() const {
  float a = 0;
  for (int i = 0; i < n; ++i) a += cross(v[i], v[(i + 1) % n]);
  return 0.5f * std::fabs(a);
}

Poly clip(const Poly& in, const Plane& plane) {
  Poly out;
  for (int i = 0; i < in.n; ++i) {
    const Vec2 a = in.v[i], b = in.v[(i + 1) % in.n];
    const float da = plane.at(a), db = plane.at(b);
    if (da >= 0) out.add(a);
    if ((da >= 0) != (db >= 0)) out.add(a + (b - a) * (da / (da - db)));
  }
  return out;
}

float roundCover(const Piece& piece, float d) {
  const float h = 0.5f * piece.ramp;
  return math::clamp01(std::min(piece.outer + h - d, d - piece.inner + h) / piece.ramp);
}

void roundedRect(Vec2 size, float radius, std::vector<Piece>& out) {
  const float w = size.x, h = size.y;
  if (w <= 0 || h <= 0) return;
  const float r = std::min(radius, 0.5f * std::min(w, h));
  if (r <= 0) {
    out.push_back({rect(0, 0, w, h)});
    return;
  }
  constexpr float kEps = 1e-4f;
  if (h - 2 * r > kEps) out.push_back({rect(0, r, w, h - r)});
  if (w - 2 * r > kEps) {
    out.push_back({rect(r, 0, w - r, r)});
    out.push_back({rect(r, h - r, w - r, h)});
  }
  // Coverage clamp(r + 1/2 - d): 1 up to half a pixel inside the radius, 0 half a pixel outside it.
  const Vec2 lo[4] = {{0, 0}, {w - r, 0}, {w - r, h - r}, {0, h - r}};
  const Vec2 centres[4] = {{r, r}, {w - r, r}, {w - r, h - r}, {r, h - r}};
  for (int c = 0; c < 4; ++c) {
    Piece p{rect(lo[c].x, lo[c].y, lo[c].x + r, lo[c].y + r), true, centres[c]};
    p.outer = r;
    p.inner = -1e4f;
    p.ramp = 1;
    out.push_back(p);
  }
}

void annulus(Vec2 centre, float inner, float outer, float ramp, std::vector<Piece>& out) {
  if (outer <= 0 || ramp <= 0 || outer <= inner) return;
  const float h = 0.5f * ramp;
  const float toCorner = 1.0f / std::cos(math::kPi / 8);  // an octagon's corner radius over its side's distance
  // Nested octagons with their corners on the same rays: the trapezoids between two of them tile the
  // ring between. Only those that hold a soft edge work out their coverage per pixel.
  // Neighbours share their corners bit for bit, so that the rasteriser leaves no seam between them.
  Vec2 rays[9];
  for (int k = 0; k < 8; ++k) {
    const float a = math::kPi / 8 + static_cast<float>(k) * math::kPi / 4;
    rays[k] = {std::cos(a), std::sin(a)};
  }
  rays[8] = rays[0];
  auto band = [&](float from, float to, bool round) {  // corner radii
    if (to <= from) return;
    for (int k = 0; k < 8; ++k) {
      const Vec2 d0 = rays[k], d1 = rays[k + 1];
      Piece p;
      p.round = round;
      p.centre = centre;
      p.inner = inner > 0 ? inner : -1e4f;
      p.outer = outer;
      p.ramp = ramp;
      if (from > 0) {
        p.poly.add(centre + d0 * from);
        p.poly.add(centre + d0 * to);
        p.poly.add(centre + d1 * to);
        p.poly.add(centre + d1 * from);
      } else {
        p.poly.add(centre);
        p.poly.add(centre + d0 * to);
        p.poly.add(centre + d1 * to);
      }
      out.push_back(p);
    }
  };
  const float rim = (outer + h) * toCorner;                 // clears the soft outer edge
  const float solidTo = outer - h;                          // inside it, everything shows
  const float hole = inner > 0 ? std::max(0.0f, inner - h) : 0.0f;  // inside it, nothing
  const float solidFrom = inner > 0 ? (inner + h) * toCorner : 0.0f;
  if (solidTo > solidFrom) {
    band(hole, solidFrom, true);
    band(solidFrom, solidTo, false);
    band(solidTo, rim, true);
  } else {
    band(hole, rim, true);
  }
}

FillCut fillCut(int mode, float amount, bool clockwise, bool fromEnd, Vec2 size) {
  FillCut f;
  if (mode < 1 || mode > 3 || amount >= 1) return f;  // everything
  if (amount <= 0) {
    f.none = true;
    return f;
  }
  const float w = size.x, h = size.y;
  if (mode == 1) {
    f.planes[0][0] = fromEnd ? Plane{{1, 0}, -(1 - amount) * w} : Plane{{-1, 0}, amount * w};
    f.planeCount[0] = 1;
    return f;
  }
  if (mode == 2) {
    f.planes[0][0] = fromEnd ? Plane{{0, 1}, -(1 - amount) * h} : Plane{{0, -1}, amount * h};
    f.planeCount[0] = 1;
    return f;
  }
  // Radial: turns measured from twelve o'clock clockwise, in the frame's own proportions (a wide frame
  // gives a stretched clock, as its picture is stretched).
  const float from = clockwise ? 0.0f : 1.0f - amount, to = clockwise ? amount : 1.0f;
  const int pieces = std::clamp(static_cast<int>(std::ceil((to - from) * 4.0f - 1e-6f)), 1, FillCut::kGroups);
  // A point p is clockwise of the direction d (in the unit square, centred) when d.y q.x - d.x q.y >= 0
  // with q = (p.x / w - 1/2, p.y / h - 1/2); multiplied through by w h.
  auto after = [&](float turn) {
    const Vec2 d(std::sin(2 * math::kPi * turn), std::cos(2 * math::kPi * turn));
    return Plane{{d.y * h, -d.x * w}, 0.5f * (d.x - d.y) * w * h};
  };
  f.groups = pieces;
  for (int i = 0; i < pieces; ++i) {
    const float t0 = from + (to - from) * static_cast<float>(i) / static_cast<float>(pieces);
    const float t1 = from + (to - from) * static_cast<float>(i + 1) / static_cast<float>(pieces);
    const Plane a = after(t0), b = after(t1);
    f.planes[i][0] = a;
    f.planes[i][1] = Plane{-b.n, -b.c};  // not past t1
    f.planeCount[i] = 2;
  }
  return f;
}

void applyFill(const Piece& in, const FillCut& cut, std::vector<Piece>& out) {
  if (cut.none || in.poly.n < 3) return;
  for (int g = 0; g < cut.groups; ++g) {
    Piece p = in;
    for (int k = 0; k < cut.planeCount[g] && p.poly.n >= 3; ++k) p.poly = clip(p.poly, cut.planes[g][k]);
    if (p.poly.n >= 3) out.push_back(p);
  }
}

}  // namespace sky::render::uigeo
