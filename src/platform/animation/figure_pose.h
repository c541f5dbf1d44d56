// The poses of the figure rig: joint angles of a figure, blending, and the registry of named poses.
//
// A figure is a tree of part objects (see FigureRig). A pose gives each joint a local rotation (Euler
// degrees on top of the part's rest rotation) and the hips an offset from their rest position. Angles
// follow the game's frame: a positive x swings a hanging limb backwards and tips the trunk forwards; a
// positive z swings a hanging limb towards +x (the figure's right).
#pragma once

#include "platform/math.h"

#include <array>
#include <functional>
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

// How a named pose is sampled and played.
struct PoseDefinition {
  std::function<FigurePose(const PoseContext&)> sample;
  float length = 0;        // one play in seconds: an action's duration, a cycle's period; 0 for held poses
  bool loops = false;
  bool upperOnly = false;  // upper-body actions leave the legs to the pose underneath (punches, throws)
};

// Registry of named poses. The game defines its pose library at start-up; the rig asks for
// "locomotion" (idle, walk and run blended by speed), "jump", "fall", "land" and "death" by name.
class FigurePoses {
 public:
  static void define(const std::string& name, PoseDefinition pose);
  static const std::vector<std::string>& names();  // sorted
  static bool exists(const std::string& name);
  static float length(const std::string& name);
  static bool loops(const std::string& name);
  static bool upperBodyOnly(const std::string& name);
  // Samples a pose; an unknown name gives the rest pose.
  static FigurePose sample(const std::string& name, const PoseContext& ctx);
};

}  // namespace sky
