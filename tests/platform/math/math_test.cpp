/*
 * Exercises the math library through known answers: each test feeds in hand-picked angles, vectors
 * or fractions and compares the result with values worked out beforehand. Angles are in degrees,
 * and +z is forward, +x right and +y up. Comparisons are mostly tolerant, because the results pass
 * through float trigonometry. Tests share only the vector comparison helper and keep no state, so
 * they can run in any order.
 */
#include "platform/math.h"

#include <gtest/gtest.h>

using namespace sky;

namespace {
void expectVec(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Math, EulerAxesFollowTheFrameConventions) {
  // Pitch -90 points forward straight up; yaw 90 turns forward to the right; roll 90 turns right to up.
  expectVec(math::euler(-90, 0, 0) * math::forward(), {0, 1, 0});
  expectVec(math::euler(90, 0, 0) * math::forward(), {0, -1, 0});
  expectVec(math::euler(0, 90, 0) * math::forward(), {1, 0, 0});
  expectVec(math::euler(0, 0, 90) * math::right(), {0, 1, 0});
  // Roll first, then pitch, then yaw.
  Quat q = math::euler(30, 60, 45);
  // The rightmost factor acts on a vector first, so reversing this product would describe a
  // different rotation.
  Quat manual = math::angleAxis(60, math::up()) * math::angleAxis(30, math::right()) *
                math::angleAxis(45, math::forward());
  EXPECT_NEAR(math::angle(q, manual), 0, 1e-3f);
}

TEST(Math, QuaternionComponentsAreXyzw) {
  // With w last and equal to 0, the half angle has cosine 0, which makes a 180 degree turn. Read
  // as w first, the same numbers would be a turn about x alone.
  Quat q = math::quat(-0.7071068f, 0.7071068f, 0, 0);
  float deg;
  Vec3 axis;
  math::toAngleAxis(q, deg, axis);
  EXPECT_NEAR(deg, 180, 1e-3f);
  expectVec(axis, math::normalize(Vec3(-1, 1, 0)));
  // A half turn about (-1, 1, 0) swaps x and y: (1, 0, 0) -> (0, -1, 0).
  expectVec(q * Vec3(1, 0, 0), {0, -1, 0});
}

TEST(Math, EulerAnglesReadBackInZeroTo360) {
  struct Case {
    Vec3 in, out;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},       {{-30, 0, 0}, {330, 0, 0}}, {{0, -90, 0}, {0, 270, 0}},
      {{10, 20, 30}, {10, 20, 30}}, {{0, 0, -45}, {0, 0, 315}}, {{0, 725, 0}, {0, 5, 0}},
  };
  for (auto& c : cases) {
    Vec3 e = math::eulerAngles(math::euler(c.in));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      // The upper bound is strict: a full turn has to read as 0, not 360. Input 725 loses two
      // turns and reads 5, and -30 gains one and reads 330.
      EXPECT_LT(e[i], 360.0f);
    }
    expectVec(e, c.out, 1e-2f);
  }
  // Straight up: the round trip keeps the direction even though yaw and roll merge.
  Quat up = math::euler(-90, 40, 0);
  expectVec(math::euler(math::eulerAngles(up)) * math::forward(), up * math::forward());
}

TEST(Math, LookRotationFacesTheDirectionWithUpKept) {
  Quat q = math::lookRotation({1, 0, 0});
  expectVec(q * math::forward(), {1, 0, 0});
  expectVec(q * math::up(), {0, 1, 0});
  Quat d = math::lookRotation({0, -1, 1});
  expectVec(d * math::forward(), math::normalize(Vec3(0, -1, 1)));
  // Up must stay perpendicular to a forward that slopes down, so it cannot remain (0, 1, 0); it
  // only has to stay on the upper side.
  EXPECT_GT((d * math::up()).y, 0);
  // Forward parallel to up still gives a valid rotation; zero forward gives the identity.
  expectVec(math::lookRotation({0, 1, 0}) * math::forward(), {0, 1, 0});
  EXPECT_NEAR(math::angle(math::lookRotation({0, 0, 0}), math::identity()), 0, 1e-4f);
}

TEST(Math, InterpolationClampsItsFraction) {
  EXPECT_FLOAT_EQ(math::lerp(0, 10, 1.5f), 10);
  EXPECT_FLOAT_EQ(math::lerp(0, 10, -1), 0);
  EXPECT_FLOAT_EQ(math::lerpUnclamped(0, 10, 1.5f), 15);
  Quat a = math::identity(), b = math::euler(0, 90, 0);
  // Unclamped, a fraction of 2 would turn on to 180 degrees instead of stopping at b's 90.
  EXPECT_NEAR(math::angle(math::slerp(a, b, 2), b), 0, 1e-3f);
  EXPECT_NEAR(math::angle(math::slerp(a, b, 0.5f), math::euler(0, 45, 0)), 0, 1e-3f);
  expectVec(math::lerp(Vec3(0), Vec3(2), 7), Vec3(2));
}

TEST(Math, MoveTowardsPingPongAndSmoothDamp) {
  EXPECT_FLOAT_EQ(math::moveTowards(0, 10, 3), 3);
  EXPECT_FLOAT_EQ(math::moveTowards(9, 10, 3), 10);
  expectVec(math::moveTowards(Vec3(0), Vec3(10, 0, 0), 4), {4, 0, 0});
  expectVec(math::moveTowards(Vec3(0), Vec3(1, 0, 0), 4), {1, 0, 0});
  struct P {
    // The wave repeats every 2 * len. For len 2, t = 5.5 is 1.5 into the second period, and t = -1
    // acts like 3, which is on the way down at 4 - 3 = 1.
    float t, len, want;
  } pp[] = {{0, 2, 0}, {1, 2, 1}, {2, 2, 2}, {3, 2, 1}, {4, 2, 0}, {5.5f, 2, 1.5f}, {-1, 2, 1}};
  for (auto& p : pp) EXPECT_NEAR(math::pingPong(p.t, p.len), p.want, 1e-5f) << p.t;
  // Smooth damp approaches without overshooting and settles.
  float v = 0, x = 0;
  float prev = 0;
  for (int i = 0; i < 200; ++i) {
    // v carries the speed from one call to the next, so the same variable must be passed
    // throughout a motion.
    x = math::smoothDamp(x, 10, v, 0.3f, 1.0f / 30);
    EXPECT_LE(x, 10.0f + 1e-4f);
    EXPECT_GE(x, prev - 1e-5f);
    prev = x;
  }
  EXPECT_NEAR(x, 10, 1e-2f);
  Vec3 vv(0);
  Vec3 p = math::smoothDamp(Vec3(0), Vec3(0, 0, 5), vv, 0.2f, 0.02f);
  EXPECT_GT(p.z, 0);
  EXPECT_LT(p.z, 5);
}

TEST(Math, AnglesBetweenDirections) {
  // The raw difference 10 - 350 = -340 is wrapped by a full turn to the short way round, 20.
  EXPECT_NEAR(math::deltaAngle(350, 10), 20, 1e-4f);
  EXPECT_NEAR(math::deltaAngle(10, 350), -20, 1e-4f);
  EXPECT_NEAR(math::signedAngle({0, 0, 1}, {1, 0, 0}, {0, 1, 0}), 90, 1e-3f);
  EXPECT_NEAR(math::signedAngle({0, 0, 1}, {-1, 0, 0}, {0, 1, 0}), -90, 1e-3f);
  expectVec(math::fromToRotation({0, 0, 1}, {0, 1, 0}) * Vec3(0, 0, 1), {0, 1, 0});
  // Opposite directions have a zero cross product and so fix no turning axis; only where the
  // vector ends up is checked.
  expectVec(math::fromToRotation({0, 0, 1}, {0, 0, -1}) * Vec3(0, 0, 1), {0, 0, -1});
}
