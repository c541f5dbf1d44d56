/*
 * Samples the named figure poses at chosen times and checks the joint rotations that come back, so
 * that animation code can rely on unit quaternions, on a fixed set of pose names and on strikes
 * that begin and end in the guard stance.
 */
#include "platform/animation.h"

#include <gtest/gtest.h>

namespace sky {
namespace {

TEST(FigurePoseLibrary, EveryNamedPoseSamplesToUnitRotations) {
  for (const std::string& n : FigurePoses::names()) {
    for (float t : {0.0f, 0.3f, 1.7f}) {
      // Other context values change along with the time, so the poses are not tested in a standing
      // start only.
      FigurePose p = FigurePoses::sample(n, {t, t * 0.7f, 0.6f});
      for (const Quat& q : p.rotation) EXPECT_NEAR(glm::length(q), 1.0f, 1e-3f) << n;
    }
  }
  for (const char* required : {"idle", "walk", "run", "jump", "fall", "land", "punchL", "punchR", "kickL",
                               "kickR", "hit", "knockedDown", "getUp", "death", "throw", "hadu", "hadu2",
                               "hadu3", "fly", "crawl", "swing", "sit"})
    EXPECT_TRUE(FigurePoses::exists(required)) << required;
}

TEST(FigurePoseLibrary, StrikesComeFromTheStanceAndGoBackToIt) {
  // At the start and the end of a punch the arms are where the guard holds them; in the middle they are not.
  const PoseContext at0{0, 0, 0}, mid{0.2f, 0, 0}, end{0.4f, 0, 0};
  const Quat guard0 = FigurePoses::sample("guard", at0)[FigureJoint::UpperArmL];
  EXPECT_LT(math::angle(FigurePoses::sample("punchL", at0)[FigureJoint::UpperArmL], guard0), 1.0f);
  EXPECT_GT(math::angle(FigurePoses::sample("punchL", mid)[FigureJoint::UpperArmL], guard0), 20.0f);
  // The guard is sampled again at the end time instead of reusing guard0, so any movement of the
  // stance itself does not count as a difference.
  EXPECT_LT(math::angle(FigurePoses::sample("punchL", end)[FigureJoint::UpperArmL],
                        FigurePoses::sample("guard", end)[FigureJoint::UpperArmL]),
            1.0f);
  EXPECT_TRUE(FigurePoses::upperBodyOnly("punchR"));
  EXPECT_FALSE(FigurePoses::upperBodyOnly("kickR"));
  EXPECT_FLOAT_EQ(FigurePoses::length("kickL"), 0.6f);
}

}  // namespace
}  // namespace sky
