// The shapes of the UI as small convex polygons, so that a rectangle's plain parts cost no maths per
// pixel: only the pieces with a round edge (a rounded corner, a disc, a ring) work out their coverage per
// pixel, and only over their own small squares. Fills (a bar filled to an amount, a clock-like radial
// fill) cut the polygons with straight lines. No GL here.
#pragma once

#include "platform/math.h"

#include <vector>

namespace sky::render::uigeo {

// A convex polygon, at most kMax corners (a quad cut by four lines).
struct Poly {
  static constexpr int kMax = 12;
  Vec2 v[kMax];
  int n = 0;
  void add(Vec2 p) {
    if (n < kMax) v[n++] = p;
  }
  float area() const;
};

// Keeps the side of a line where dot(n, p) + c >= 0.
struct Plane {
  Vec2 n{0, 0};
  float c = 0;
  float at(Vec2 p) const { return n.x * p.x + n.y * p.y + c; }
};

// Cuts `in` to the kept side of `plane`.
Poly clip(const Poly& in, const Plane& plane);

// A piece of a shape, in its frame's pixels ((0, 0) the bottom-left corner). A round piece shows where
// its distance d from `centre` lies between the radii: coverage clamp(min(outer + ramp/2 - d,
// d - inner + ramp/2) / ramp, 0, 1) per pixel; inner <= 0 makes a disc.
struct Piece {
  Poly poly;
  bool round = false;
  Vec2 centre{0, 0};
  float inner = -1, outer = 0, ramp = 1;
};

// The coverage a round piece gives at distance d from its centre.
float roundCover(const Piece& piece, float d);

// A w x h rectangle with corners rounded to `radius` (clamped to half the shorter side): plain bands and
// four round corner squares whose coverage is the exact per-pixel corner test (one-pixel soft edge on the
// radius). Appends to `out`.
void roundedRect(Vec2 size, float radius, std::vector<Piece>& out);

// An annulus (or a disc with inner <= 0) around `centre`, each edge soft over `ramp`: octagonal bands,
// round where they hold a soft edge and plain where everything shows, none over the ring's hole, all
// inside an octagon just clear of the outer edge. Appends to `out`.
void annulus(Vec2 centre, float inner, float outer, float ramp, std::vector<Piece>& out);

// What a fill keeps of a w x h frame: the union over `groups` of the intersection of each group's planes
// (a radial fill of more than a quarter turn is several convex wedges). `none` keeps nothing.
struct FillCut {
  static constexpr int kGroups = 4;
  Plane planes[kGroups][2];
  int planeCount[kGroups] = {0, 0, 0, 0};
  int groups = 1;
  bool none = false;
  bool cuts() const { return none || groups > 1 || planeCount[0] > 0; }
};
// mode: 0 none, 1 horizontal (from the left, or from the right with fromEnd), 2 vertical (from the
// bottom, or the top), 3 radial (from twelve o'clock, clockwise or not); amount in [0, 1].
FillCut fillCut(int mode, float amount, bool clockwise, bool fromEnd, Vec2 size);

// Appends to `out` what of `in` the fill keeps.
void applyFill(const Piece& in, const FillCut& cut, std::vector<Piece>& out);

}  // namespace sky::render::uigeo
