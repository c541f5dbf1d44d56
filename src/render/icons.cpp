// Icon shapes as signed distances in [-1, 1]² (y up, negative inside), rasterised with a one-pixel
// antialiased edge.
#include "render/icons.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace sky::render {
namespace {

using P = Vec2;
using Shape = std::function<float(P)>;

float circle(P p, P c, float r) { return glm::length(p - c) - r; }
float ring(P p, P c, float r, float halfWidth) { return std::fabs(glm::length(p - c) - r) - halfWidth; }
// `half` already includes the rounding: the core shrinks by `round` and the last term grows it
// back, so the flat sides stay at c ± half. The first term is the distance outside the core, the
// second the negative depth inside. With half (0.2, 0.8) and round 0.08 the centre gives
// max(-0.12, -0.72) - 0.08 = -0.2, its distance to the nearest side. `round` must not exceed the
// smaller half side.
float box(P p, P c, P half, float round = 0) {
  P d = glm::abs(p - c) - half + P(round);
  return glm::length(glm::max(d, P(0))) + std::min(std::max(d.x, d.y), 0.0f) - round;
}
float segment(P p, P a, P b, float halfWidth) {
  P pa = p - a, ba = b - a;
  // Clamping to the ends gives the line round caps. The floor on the divisor turns a segment of no
  // length into a circle about a instead of dividing by zero.
  float h = math::clamp01(glm::dot(pa, ba) / std::max(1e-9f, glm::dot(ba, ba)));
  return glm::length(pa - ba * h) - halfWidth;
}
// Takes the smallest squared distance to an edge, and flips the sign for each edge that a ray from
// p towards +x crosses, so an odd count means inside. Either winding and concave outlines work. v
// must not be empty, and neighbouring corners must differ, or dot(e, e) is zero.
float polygon(P p, const std::vector<P>& v) {
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    P e = v[j] - v[i], w = p - v[i];
    P b = w - e * math::clamp01(glm::dot(w, e) / glm::dot(e, e));
    d = std::min(d, glm::dot(b, b));
    // One end is tested with >= and the other with <, so a corner exactly at p's height is not
    // counted for both of its edges.
    bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}
float unite(float a, float b) { return std::min(a, b); }
// Inside a and outside b, since -b is negative only outside b. As with the minimum in unite, the
// sign is right everywhere, but near corners the value can be smaller than the true distance.
float cut(float a, float b) { return std::max(a, -b); }
// Turns the point counter-clockwise, so a shape measured at the result appears turned clockwise by
// deg.
P rot(P p, float deg) {
  float a = deg * math::kDeg2Rad, c = std::cos(a), s = std::sin(a);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}
// An arc of a ring from angle a0 to a1 (degrees, counter-clockwise from +x).
float arc(P p, P c, float r, float halfWidth, float a0, float a1) {
  P q = p - c;
  // atan2 gives -180 to 180, so whole turns are added until the angle reaches a0. For an arc from
  // 60 to 390, a point at 20 degrees becomes 380 and is on it, while one at 45 becomes 405 and
  // falls in the gap. Nothing subtracts turns, so a0 must be at least -180.
  float ang = std::atan2(q.y, q.x) * math::kRad2Deg;
  while (ang < a0) ang += 360;
  if (ang <= a1) return ring(p, c, r, halfWidth);
  // Beyond the sweep the nearest part of the arc is one of its two ends, which makes round caps
  // there.
  P e0 = c + P(std::cos(a0 * math::kDeg2Rad), std::sin(a0 * math::kDeg2Rad)) * r;
  P e1 = c + P(std::cos(a1 * math::kDeg2Rad), std::sin(a1 * math::kDeg2Rad)) * r;
  return std::min(glm::length(p - e0), glm::length(p - e1)) - halfWidth;
}

// The plain discs and rings: radii in icon units (the cell's half side less its clear border).
struct Round {
  const char* name;
  float inner, outer;
};
// Used twice: shapes() draws these entries and buildIconAtlas publishes their radii in `rounds`,
// so the picture and the radii cannot drift apart. An inner radius of 0 selects a disc.
constexpr Round kRounds[] = {{"circle", 0, 0.95f}, {"disc", 0, 0.95f}, {"ring", 0.69f, 0.95f}};

// Corners alternate between the outer and inner radius, 180 / points degrees apart: five points
// from 90 give an outer corner at 90, an inner one at 126, an outer one at 162 and so on.
std::vector<P> star(int points, float outer, float inner, float startDeg = 90) {
  std::vector<P> v;
  for (int i = 0; i < points * 2; ++i) {
    float a = (startDeg + 180.0f * i / points) * math::kDeg2Rad;
    float r = i % 2 ? inner : outer;
    v.push_back({std::cos(a) * r, std::sin(a) * r});
  }
  return v;
}

// The position in this list decides an icon's atlas cell, and its name is the key in `uv` and
// `bounds`; a repeated name would leave only the last drawing reachable.
std::vector<std::pair<std::string, Shape>> shapes() {
  std::vector<std::pair<std::string, Shape>> s;
  auto add = [&](const char* n, Shape f) { s.emplace_back(n, std::move(f)); };
  // ring() wants a middle radius and a half width: 0.69 and 0.95 become 0.82 and 0.13.
  for (const Round& r : kRounds)
    add(r.name, [r](P p) { return r.inner > 0 ? ring(p, {0, 0}, 0.5f * (r.inner + r.outer), 0.5f * (r.outer - r.inner))
                                              : circle(p, {0, 0}, r.outer); });
  add("star", [](P p) { return polygon(p, star(5, 0.98f, 0.42f)); });
  add("heart", [](P p) {
    float l = circle(p, {-0.42f, 0.3f}, 0.45f), r = circle(p, {0.42f, 0.3f}, 0.45f);
    // The side corners lie 0.44 from the disc centres, just within the radius of 0.45, so the
    // outline runs from disc to point without a gap.
    float v = polygon(p, {{-0.84f, 0.18f}, {0, -0.9f}, {0.84f, 0.18f}, {0, 0.3f}});
    return unite(unite(l, r), v);
  });
  add("coin", [](P p) {
    // Leaves a clear groove from radius 0.66 to 0.78, with the rim outside it.
    float d = cut(circle(p, {0, 0}, 0.95f), ring(p, {0, 0}, 0.72f, 0.06f));
    return cut(d, box(p, {0, 0}, {0.1f, 0.4f}, 0.05f));
  });
  add("arrow", [](P p) {
    return unite(polygon(p, {{-0.7f, 0.1f}, {0, 0.95f}, {0.7f, 0.1f}}), box(p, {0, -0.4f}, {0.22f, 0.55f}));
  });
  add("crosshair", [](P p) {
    float d = ring(p, {0, 0}, 0.55f, 0.07f);
    d = unite(d, segment(p, {0, 0.65f}, {0, 0.98f}, 0.07f));
    d = unite(d, segment(p, {0, -0.65f}, {0, -0.98f}, 0.07f));
    d = unite(d, segment(p, {0.65f, 0}, {0.98f, 0}, 0.07f));
    d = unite(d, segment(p, {-0.65f, 0}, {-0.98f, 0}, 0.07f));
    return unite(d, circle(p, {0, 0}, 0.09f));
  });
  add("pause", [](P p) { return unite(box(p, {-0.38f, 0}, {0.2f, 0.8f}, 0.08f), box(p, {0.38f, 0}, {0.2f, 0.8f}, 0.08f)); });
  add("play", [](P p) { return polygon(p, {{-0.6f, -0.85f}, {-0.6f, 0.85f}, {0.85f, 0}}); });
  add("rope", [](P p) {
    float d = segment(p, {-0.85f, -0.85f}, {0.25f, 0.25f}, 0.09f);
    // The line's end at (0.25, 0.25) sits at 225 degrees from the loop's centre, in the arc's gap.
    // The arc's 200 degree end is 0.13 away, less than the two half widths of 0.09 together, so
    // the strokes join.
    d = unite(d, arc(p, {0.45f, 0.45f}, 0.3f, 0.09f, -45, 200));
    return unite(d, circle(p, {-0.85f, -0.85f}, 0.16f));
  });
  add("jump", [](P p) {
    float d = segment(p, {-0.6f, 0.05f}, {0, 0.65f}, 0.13f);
    d = unite(d, segment(p, {0.6f, 0.05f}, {0, 0.65f}, 0.13f));
    return unite(d, box(p, {0, -0.65f}, {0.75f, 0.1f}, 0.05f));
  });
  add("fist", [](P p) {
    float d = box(p, {0, -0.2f}, {0.62f, 0.5f}, 0.2f);
    // Centres are 0.3 apart with a radius of 0.2, so neighbouring circles overlap and leave only
    // notches along the top.
    for (int i = 0; i < 4; ++i) d = unite(d, circle(p, {-0.45f + 0.3f * i, 0.32f}, 0.2f));
    return cut(d, segment(p, {-0.62f, -0.05f}, {-0.1f, -0.05f}, 0.04f));
  });
  add("fire", [](P p) {
    float outer = unite(circle(p, {0, -0.35f}, 0.58f), polygon(p, {{-0.56f, -0.2f}, {0.05f, 0.98f}, {0.56f, -0.2f}}));
    float inner = unite(circle(p, {0, -0.48f}, 0.28f), polygon(p, {{-0.27f, -0.42f}, {0, 0.2f}, {0.27f, -0.42f}}));
    return cut(outer, inner);
  });
  add("bolt", [](P p) {
    return polygon(p, {{0.15f, 0.98f}, {-0.6f, -0.1f}, {-0.05f, -0.1f}, {-0.2f, -0.98f}, {0.6f, 0.15f}, {0.05f, 0.15f}});
  });
  add("wind", [](P p) {
    // The arc's centre is one radius above the line's end, so its -90 degree point is that end.
    // The lower curl mirrors this and joins at 90 degrees.
    float d = unite(segment(p, {-0.9f, 0.35f}, {0.35f, 0.35f}, 0.08f), arc(p, {0.35f, 0.58f}, 0.23f, 0.08f, -90, 150));
    d = unite(d, segment(p, {-0.9f, 0}, {0.6f, 0}, 0.08f));
    return unite(d, unite(segment(p, {-0.9f, -0.35f}, {0.2f, -0.35f}, 0.08f),
                          arc(p, {0.2f, -0.58f}, 0.23f, 0.08f, -150, 90)));
  });
  add("car", [](P p) {
    float d = unite(box(p, {0, -0.15f}, {0.95f, 0.25f}, 0.12f), box(p, {-0.05f, 0.25f}, {0.5f, 0.25f}, 0.15f));
    // Both 0.26 arches are cut before the 0.18 wheels are added, leaving a clear band of 0.08; in
    // the other order the cut would remove the wheels.
    d = cut(d, circle(p, {-0.5f, -0.42f}, 0.26f));
    d = cut(d, circle(p, {0.5f, -0.42f}, 0.26f));
    return unite(d, unite(circle(p, {-0.5f, -0.42f}, 0.18f), circle(p, {0.5f, -0.42f}, 0.18f)));
  });
  add("heli", [](P p) {
    float body = box(p, {-0.15f, -0.05f}, {0.45f, 0.3f}, 0.28f);
    float d = unite(body, segment(p, {0.2f, 0.05f}, {0.9f, 0.15f}, 0.08f));
    d = unite(d, segment(p, {-0.9f, 0.55f}, {0.6f, 0.55f}, 0.05f));
    d = unite(d, segment(p, {-0.15f, 0.3f}, {-0.15f, 0.55f}, 0.06f));
    return unite(d, segment(p, {-0.65f, -0.6f}, {0.35f, -0.6f}, 0.05f));
  });
  add("tank", [](P p) {
    float d = box(p, {0, -0.45f}, {0.9f, 0.22f}, 0.2f);
    d = unite(d, box(p, {-0.1f, -0.05f}, {0.45f, 0.2f}, 0.1f));
    return unite(d, segment(p, {0.25f, 0.0f}, {0.95f, 0.12f}, 0.07f));
  });
  add("exit", [](P p) {
    float door = cut(box(p, {-0.3f, 0}, {0.5f, 0.85f}, 0.05f), box(p, {-0.3f, 0}, {0.36f, 0.71f}));
    float a = unite(segment(p, {-0.1f, 0}, {0.7f, 0}, 0.09f), polygon(p, {{0.55f, 0.3f}, {0.95f, 0}, {0.55f, -0.3f}}));
    // The door's right side is opened before the arrow is added: the opening reaches 0.2 from the
    // middle and the shaft only 0.09, so 0.11 stays clear on either side.
    return unite(cut(door, box(p, {0.2f, 0}, {0.2f, 0.2f})), a);
  });
  add("lock", [](P p) {
    float body = box(p, {0, -0.35f}, {0.62f, 0.5f}, 0.1f);
    float shackle = arc(p, {0, 0.2f}, 0.38f, 0.1f, 0, 180);
    // The arc stops at y 0.2 but the body's top is at 0.15; these legs go down to 0.05 to close
    // the gap.
    shackle = unite(shackle, unite(segment(p, {-0.38f, 0.2f}, {-0.38f, 0.05f}, 0.1f), segment(p, {0.38f, 0.2f}, {0.38f, 0.05f}, 0.1f)));
    return cut(unite(body, shackle), circle(p, {0, -0.3f}, 0.12f));
  });
  add("gear", [](P p) {
    float d = circle(p, {0, 0}, 0.62f);
    // Turning the point rather than the box repeats one tooth eight times. It spans 0.5 to 0.94
    // from the centre, so its root is buried in the 0.62 disc.
    for (int i = 0; i < 8; ++i) d = unite(d, box(rot(p, 45.0f * i), {0, 0.72f}, {0.14f, 0.22f}, 0.04f));
    return cut(d, circle(p, {0, 0}, 0.26f));
  });
  add("check", [](P p) { return unite(segment(p, {-0.7f, 0}, {-0.2f, -0.55f}, 0.14f), segment(p, {-0.2f, -0.55f}, {0.75f, 0.6f}, 0.14f)); });
  add("cross", [](P p) { return unite(segment(p, {-0.65f, -0.65f}, {0.65f, 0.65f}, 0.14f), segment(p, {-0.65f, 0.65f}, {0.65f, -0.65f}, 0.14f)); });
  add("home", [](P p) {
    float d = unite(polygon(p, {{-0.95f, 0.05f}, {0, 0.9f}, {0.95f, 0.05f}}), box(p, {0, -0.45f}, {0.62f, 0.5f}));
    return cut(d, box(p, {0, -0.62f}, {0.18f, 0.33f}));
  });
  add("restart", [](P p) {
    float d = arc(p, {0, 0}, 0.68f, 0.12f, 60, 390);
    // The triangle covers the arc's 60 degree end, near (0.34, 0.59).
    return unite(d, polygon(p, {{0.05f, 0.95f}, {0.55f, 0.55f}, {0.0f, 0.25f}}));
  });
  add("skip", [](P p) {
    float d = unite(polygon(p, {{-0.9f, -0.7f}, {-0.9f, 0.7f}, {-0.1f, 0}}), polygon(p, {{-0.15f, -0.7f}, {-0.15f, 0.7f}, {0.65f, 0}}));
    return unite(d, box(p, {0.78f, 0}, {0.1f, 0.7f}));
  });
  add("gun", [](P p) {
    float d = box(p, {0.05f, 0.3f}, {0.85f, 0.2f}, 0.06f);
    // Subtracting the centre first makes the box tilt about its own middle instead of the icon's.
    d = unite(d, box(rot(p - P(-0.45f, -0.2f), -15), {0, 0}, {0.2f, 0.45f}, 0.06f));
    return unite(d, arc(p, {-0.05f, 0.0f}, 0.18f, 0.05f, 180, 360));
  });
  add("missile", [](P p) {
    // The parts below are laid out upright in q; this one turn tips them all 45 degrees
    // counter-clockwise, putting the nose at the upper left.
    P q = rot(p, -45);
    float d = box(q, {0, -0.1f}, {0.2f, 0.6f}, 0.05f);
    d = unite(d, polygon(q, {{-0.2f, 0.48f}, {0, 0.95f}, {0.2f, 0.48f}}));
    d = unite(d, polygon(q, {{-0.2f, -0.4f}, {-0.48f, -0.8f}, {-0.2f, -0.7f}}));
    return unite(d, polygon(q, {{0.2f, -0.4f}, {0.2f, -0.7f}, {0.48f, -0.8f}}));
  });
  // Map markers.
  add("person", [](P p) {
    float d = circle(p, {0, 0.55f}, 0.3f);
    return unite(d, cut(box(p, {0, -0.45f}, {0.58f, 0.5f}, 0.3f), box(p, {0, -1.0f}, {1, 0.05f})));
  });
  add("alert", [](P p) {
    float d = polygon(p, {{-0.22f, 0.92f}, {0.22f, 0.92f}, {0.1f, -0.3f}, {-0.1f, -0.3f}});
    return unite(d, circle(p, {0, -0.72f}, 0.2f));
  });
  add("flag", [](P p) {
    float d = box(p, {-0.55f, 0}, {0.09f, 0.92f});
    return unite(d, polygon(p, {{-0.5f, 0.9f}, {0.85f, 0.55f}, {-0.5f, 0.15f}}));
  });
  add("shield", [](P p) {
    float d = unite(box(p, {0, 0.35f}, {0.72f, 0.55f}, 0.1f), polygon(p, {{-0.72f, 0.0f}, {0.72f, 0.0f}, {0, -0.95f}}));
    return cut(d, polygon(p, star(5, 0.42f, 0.18f, 90)));
  });
  return s;
}

}  // namespace

float IconAtlas::coverage(const std::string& name, float x, float y) const {
  auto it = uv.find(name);
  if (it == uv.end()) return 0;
  const Vec4& r = it->second;
  // Picks the nearest pixel without filtering. The clamp matters at x = 1 in the last column,
  // where the product equals the width.
  int px = std::clamp(static_cast<int>((r.x + (r.z - r.x) * x) * width), 0, width - 1);
  int py = std::clamp(static_cast<int>((r.y + (r.w - r.y) * y) * height), 0, height - 1);
  return rgba[(static_cast<size_t>(py) * width + px) * 4 + 3] / 255.0f;
}

// `cell` must be above 4: the scale below is cell / 2 - 2, and points are divided by it.
IconAtlas buildIconAtlas(int cell) {
  auto all = shapes();
  const int cols = 8;
  // One extra cell for the white one, then rounded up: 33 icons need 34 cells, so (33 + 1 + 7) / 8
  // = 5 rows.
  const int rows = static_cast<int>((all.size() + 1 + cols - 1) / cols);
  IconAtlas a;
  a.cell = cell;
  a.width = cols * cell;
  a.height = rows * cell;
  a.rgba.assign(static_cast<size_t>(a.width) * a.height * 4, 0);
  auto put = [&](int px, int py, float alpha) {
    uint8_t* t = &a.rgba[(static_cast<size_t>(py) * a.width + px) * 4];
    // Colour stays white even at alpha 0, so filtering across an edge blends only the alpha and
    // draws no dark fringe.
    t[0] = t[1] = t[2] = 255;
    t[3] = static_cast<uint8_t>(std::lround(math::clamp01(alpha) * 255));
  };
  // Cell 0: solid white.
  for (int y = 0; y < cell; ++y)
    for (int x = 0; x < cell; ++x) put(x, y, 1);
  // Only the middle half of the cell, pixels 16 to 48 of 64, so that filtering cannot reach a
  // neighbour.
  a.white = Vec4((cell * 0.25f) / a.width, (cell * 0.25f) / a.height, (cell * 0.75f) / a.width,
                 (cell * 0.75f) / a.height);
  const float pad = 2;  // pixels of clear border so that filtering never bleeds between cells
  const float scale = (cell * 0.5f - pad);  // pixels per unit
  for (size_t i = 0; i < all.size(); ++i) {
    int c = static_cast<int>(i) + 1;
    int ox = (c % cols) * cell, oy = (c / cols) * cell;
    // Starts as an empty box; x1 stays -1 if no pixel is covered, which is tested below.
    int x0 = cell, y0 = cell, x1 = -1, y1 = -1;
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < cell; ++x) {
        // Samples the pixel's centre and flips y, as rows run downwards. In a 64 pixel cell the
        // scale is 30, and the top left pixel maps to (-1.05, 1.05).
        P p((x + 0.5f - cell * 0.5f) / scale, (cell * 0.5f - (y + 0.5f)) / scale);
        float d = all[i].second(p) * scale;  // in pixels
        // A centre on the outline gets alpha 0.5, half a pixel inside gives 1 and half a pixel
        // outside gives 0.
        put(ox + x, oy + y, 0.5f - d);
        // Reads back the stored byte, so the bounds agree with the rounded alpha and skip pixels
        // that rounded to 0.
        if (a.rgba[(static_cast<size_t>(oy + y) * a.width + ox + x) * 4 + 3] > 0) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
      }
    const std::string& name = all[i].first;
    a.uv[name] = Vec4(static_cast<float>(ox) / a.width, static_cast<float>(oy) / a.height,
                      static_cast<float>(ox + cell) / a.width, static_cast<float>(oy + cell) / a.height);
    const float cf = static_cast<float>(cell);
    // x1 is the last covered pixel: one is added for its far edge and one to spare. Columns 4 to
    // 59 of 64 give 3/64 to 61/64.
    a.bounds[name] = x1 < 0 ? Vec4(0)  // nothing drawn at all
                            : Vec4(std::max(0, x0 - 1) / cf, std::max(0, y0 - 1) / cf, std::min(cell, x1 + 2) / cf,
                                   std::min(cell, y1 + 2) / cf);
  }
  for (const Round& r : kRounds) a.rounds[r.name] = Vec2(r.inner, r.outer) * scale;
  return a;
}

}  // namespace sky::render
