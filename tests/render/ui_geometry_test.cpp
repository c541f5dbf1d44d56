// The UI's shapes as pieces: they tile their frame without gaps or overlaps, round pieces give the
// coverage of the shape they stand for, and fills keep exactly what the per-pixel rule keeps.
#include "render/ui_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace sky::render::uigeo {
namespace {

bool inside(const Poly& p, Vec2 q) {
  for (int i = 0; i < p.n; ++i) {
    const Vec2 a = p.v[i], b = p.v[(i + 1) % p.n];
    if ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x) < 0) return false;  // corners run anticlockwise
  }
  return p.n >= 3;
}

// How much of the colour shows at q: the first piece holding q decides (pieces must not overlap).
float coverAt(const std::vector<Piece>& pieces, Vec2 q, int* holders = nullptr) {
  float c = 0;
  int n = 0;
  for (const Piece& p : pieces)
    if (inside(p.poly, q)) {
      if (n++ == 0) c = p.round ? roundCover(p, glm::length(q - p.centre)) : 1.0f;
    }
  if (holders) *holders = n;
  return c;
}

TEST(UIGeometry, RoundedRectanglesTileTheirFrameAndCoverTheRoundedShape) {
  struct Case {
    Vec2 size;
    float radius;
  };
  const Case cases[] = {{{200, 80}, 0}, {{200, 80}, 16}, {{120, 120}, 60}, {{300, 50}, 40} /* a pill: 25 */,
                        {{64, 64}, 0.3f}, {{90, 40}, 20}};
  for (const Case& k : cases) {
    std::vector<Piece> pieces;
    roundedRect(k.size, k.radius, pieces);
    float area = 0;
    for (const Piece& p : pieces) area += p.poly.area();
    EXPECT_NEAR(area, k.size.x * k.size.y, 0.01f * k.size.x) << k.size.x << "x" << k.size.y << " r " << k.radius;
    // Every pixel centre lies in exactly one piece; the summed coverage is the rounded shape's area.
    const float r = std::min(k.radius, 0.5f * std::min(k.size.x, k.size.y));
    double covered = 0;
    int gaps = 0, doubles = 0;
    for (int y = 0; y < static_cast<int>(k.size.y); ++y)
      for (int x = 0; x < static_cast<int>(k.size.x); ++x) {
        int holders = 0;
        covered += coverAt(pieces, {x + 0.5f, y + 0.5f}, &holders);
        gaps += holders == 0;
        doubles += holders > 1;
      }
    EXPECT_EQ(gaps, 0) << k.size.x << "x" << k.size.y << " r " << k.radius;
    EXPECT_EQ(doubles, 0) << k.size.x << "x" << k.size.y << " r " << k.radius;
    const double want = k.size.x * k.size.y - (4 - math::kPi) * r * r;
    EXPECT_NEAR(covered, want, 0.004 * want + 2) << k.size.x << "x" << k.size.y << " r " << k.radius;
    // A corner pixel of a well rounded rectangle shows nothing, the middle of each side everything.
    if (r >= 4) {
      EXPECT_EQ(coverAt(pieces, {0.5f, 0.5f}), 0.0f);
      EXPECT_EQ(coverAt(pieces, {k.size.x - 0.5f, k.size.y - 0.5f}), 0.0f);
      EXPECT_EQ(coverAt(pieces, {k.size.x * 0.5f, 0.5f}), 1.0f);
      EXPECT_EQ(coverAt(pieces, {0.5f, k.size.y * 0.5f}), 1.0f);
    }
  }
}

TEST(UIGeometry, DiscsAndRingsShowTheirAnnulusWithASoftEdgeAndWorkOutOnlyTheEdgesPerPixel) {
  struct Case {
    float inner, outer, ramp;
  };
  for (const Case& k : {Case{0, 28.5f, 1.6f}, Case{20.7f, 28.5f, 1.6f}, Case{0, 120, 7}, Case{90, 125, 7},
                        Case{10, 12, 1}, Case{0, 3, 4}}) {
    std::vector<Piece> pieces;
    annulus({150, 140}, k.inner, k.outer, k.ramp, pieces);
    Piece ideal;
    ideal.round = true;
    ideal.centre = {150, 140};
    ideal.inner = k.inner > 0 ? k.inner : -1e4f;
    ideal.outer = k.outer;
    ideal.ramp = k.ramp;
    EXPECT_NEAR(roundCover(ideal, k.outer), 0.5f, 1e-5f);
    EXPECT_EQ(roundCover(ideal, k.outer + 0.5f * k.ramp + 0.01f), 0.0f);
    if (k.inner > 0) {
      EXPECT_NEAR(roundCover(ideal, k.inner), 0.5f, 1e-5f);
    }
    // At every point the pieces show what the annulus shows, no point is held twice, and what is
    // worked out per pixel is only a band around each edge.
    double plainArea = 0, all = 0;
    int wrong = 0, doubles = 0;
    for (float y = 0.3137f; y < 280; y += 1)
      for (float x = 0.2791f; x < 300; x += 1) {
        int holders = 0;
        const float got = coverAt(pieces, {x, y}, &holders);
        const float want = roundCover(ideal, glm::length(Vec2(x, y) - ideal.centre));
        wrong += std::fabs(got - want) > 1e-4f;
        doubles += holders > 1;
        if (holders > 0) {
          all += 1;
          for (const Piece& p : pieces)
            if (!p.round && inside(p.poly, {x, y})) plainArea += 1;
        }
      }
    EXPECT_EQ(wrong, 0) << "inner " << k.inner << " outer " << k.outer;
    EXPECT_EQ(doubles, 0) << "inner " << k.inner << " outer " << k.outer;
    if (k.inner <= 0 && k.outer >= 100) {
      EXPECT_GT(plainArea, 0.7 * all) << "the big disc is mostly plain";
    }
  }
}

// The rule a fill keeps a point by, in the frame's own proportions: bars from one side, the clock from
// twelve o'clock.
bool keeps(int mode, float amount, bool clockwise, bool fromEnd, Vec2 size, Vec2 q) {
  const Vec2 l = q / size;
  if (mode == 1) return (fromEnd ? 1 - l.x : l.x) <= amount;
  if (mode == 2) return (fromEnd ? 1 - l.y : l.y) <= amount;
  if (mode == 3 && amount < 1) {
    const Vec2 d = l - Vec2(0.5f);
    float t = std::atan2(d.x, d.y) / (2 * math::kPi);
    if (t < 0) t += 1;
    if (!clockwise) t = 1 - t;
    return t <= amount;
  }
  return true;
}

TEST(UIGeometry, FillsKeepWhatTheFillRuleKeeps) {
  struct Case {
    int mode;
    float amount;
    bool clockwise, fromEnd;
    Vec2 size;
  };
  const Case cases[] = {
      {1, 0.3f, true, false, {200, 40}}, {1, 0.3f, true, true, {200, 40}},  {2, 0.75f, true, false, {30, 90}},
      {2, 0.2f, true, true, {30, 90}},   {3, 0.1f, true, false, {70, 70}},  {3, 0.37f, true, false, {70, 70}},
      {3, 0.62f, false, false, {70, 70}}, {3, 0.9f, true, false, {120, 60}}, {3, 0.25f, false, false, {80, 80}},
      {1, 1, true, false, {50, 50}},     {3, 0.999f, true, false, {60, 60}},
  };
  for (const Case& k : cases) {
    const FillCut cut = fillCut(k.mode, k.amount, k.clockwise, k.fromEnd, k.size);
    ASSERT_FALSE(cut.none);
    std::vector<Piece> whole, kept;
    roundedRect(k.size, 0, whole);
    for (const Piece& p : whole) applyFill(p, cut, kept);
    int wrong = 0, count = 0;
    for (float y = 0.37f; y < k.size.y; y += 1.0f)
      for (float x = 0.41f; x < k.size.x; x += 1.0f) {
        int holders = 0;
        coverAt(kept, {x, y}, &holders);
        EXPECT_LE(holders, 1);
        wrong += (holders > 0) != keeps(k.mode, k.amount, k.clockwise, k.fromEnd, k.size, {x, y});
        ++count;
      }
    // Only points within rounding of a cut line may disagree.
    EXPECT_LE(wrong, count / 500 + 1) << "mode " << k.mode << " amount " << k.amount << " clockwise " << k.clockwise
                                      << " from end " << k.fromEnd;
  }
  EXPECT_TRUE(fillCut(3, 0, true, false, {10, 10}).none);
  EXPECT_TRUE(fillCut(1, 0, true, false, {10, 10}).none);
  EXPECT_FALSE(fillCut(0, 0, true, false, {10, 10}).none);  // no fill: everything, whatever the amount
}

TEST(UIGeometry, ACutRingKeepsItsCentreAndRadii) {
  std::vector<Piece> ring, kept;
  annulus({35, 35}, 20, 30, 1.5f, ring);
  const FillCut cut = fillCut(3, 0.3f, true, false, {70, 70});
  for (const Piece& p : ring) applyFill(p, cut, kept);
  ASSERT_FALSE(kept.empty());
  for (const Piece& p : kept) {
    EXPECT_EQ(p.centre, Vec2(35, 35));
    EXPECT_EQ(p.inner, 20);
    EXPECT_EQ(p.outer, 30);
  }
  // At one o'clock on the ring: kept; at seven o'clock and at eleven: not.
  EXPECT_GT(coverAt(kept, Vec2(35, 35) + 25.0f * Vec2(std::sin(0.5f), std::cos(0.5f))), 0.9f);
  EXPECT_EQ(coverAt(kept, Vec2(35, 35) + 25.0f * Vec2(std::sin(3.7f), std::cos(3.7f))), 0.0f);
  EXPECT_EQ(coverAt(kept, Vec2(35, 35) + 25.0f * Vec2(std::sin(5.9f), std::cos(5.9f))), 0.0f);
}

}  // namespace
}  // namespace sky::render::uigeo
