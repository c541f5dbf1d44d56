// The pose library of the figure rig: every named pose as joint angles, sampled at a time.
//
// A figure is a tree of part objects (see FigureRig). A pose gives each joint a local rotation (Euler
// degrees on top of the part's rest rotation) and the hips an offset from their rest position. Angles
// follow the game's frame: a positive x swings a hanging limb backwards and tips the trunk forwards; a
// positive z swings a hanging limb towards +x (the figure's right).
#pragma once

#include "platform/math.h"

#include <array>
#include <string>
#include <vector>

namespace sky {

enum class FigureJoint {
  Hips, Spine, Head,
  UpperArmL, ForearmL, HandL,
  UpperArmR, ForearmR, HandR,
  ThighL, ShinL, FootL,
  ThighR, ShinR, FootR,
  Cape,
  Count
};
constexpr int kFigureJointCount = static_cast<int>(FigureJoint::Count);

// Name of the part object that carries a joint ("hips", "upperArmL", ...).
const char* figurePartName(FigureJoint j);
// True for the joints above the hips that an upper-body action moves (spine, head, arms, cape).
bool isUpperBodyJoint(FigureJoint j);

struct FigurePose {
  std::array<Quat, kFigureJointCount> rotation;  // local, relative to the rest rotation
  Vec3 hipsOffset{0};                            // local, relative to the rest position of the hips
  FigurePose() { rotation.fill(Quat(1, 0, 0, 0)); }
  Quat& operator[](FigureJoint j) { return rotation[static_cast<int>(j)]; }
  const Quat& operator[](FigureJoint j) const { return rotation[static_cast<int>(j)]; }
  void set(FigureJoint j, float x, float y = 0, float z = 0) { (*this)[j] = math::euler(x, y, z); }
};

// Blends two poses: w = 0 gives a, 1 gives b. With upperOnly only the upper-body joints blend.
FigurePose blendPoses(const FigurePose& a, const FigurePose& b, float w, bool upperOnly = false);

// What a pose sample needs besides its name.
struct PoseContext {
  float time = 0;   // seconds since the pose started
  float phase = 0;  // locomotion cycle, 0..1
  float speed = 0;  // locomotion speed value, 0 idle, 0.5 walk, 1 run
};

class FigurePoses {
 public:
  // Every pose name: "idle", "walk", "run", "jump", "fall", "land", "punchL", "punchR", "kickL", "kickR",
  // "hit", "knockedDown", "getUp", "death", "throw", "hadu", "hadu2", "hadu3", "fly", "crawl", "swing",
  // "sit", "aim", "guard", "crouch", plus "locomotion" (idle, walk and run blended by speed).
  static const std::vector<std::string>& names();
  static bool exists(const std::string& name);
  // Length of one play in seconds: an action's duration, a cycle's period; 0 for held poses.
  static float length(const std::string& name);
  static bool loops(const std::string& name);
  // Upper-body actions leave the legs to the pose underneath (punches, throws).
  static bool upperBodyOnly(const std::string& name);
  // Samples a pose; an unknown name gives the rest pose.
  static FigurePose sample(const std::string& name, const PoseContext& ctx);
};

}  // namespace sky
