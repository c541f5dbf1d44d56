// The figure rig: procedural animation of a composite figure (hips, spine, head, arms, legs, an optional
// cape). Each body part is a child scene object; the rig poses the figure by setting the parts' local
// rotations (and the hips' local position) from the animator's parameters, the clip player and the hand
// IK goals. It changes only how the figure is drawn: it never touches rigid bodies or the object that
// carries the animator.
//
//   figure object (FigureRig)          parts are found by name anywhere below the rig's object
//     hips
//       spine
//         head   upperArmL > forearmL > handL   upperArmR > forearmR > handR   cape
//       thighL > shinL > footL    thighR > shinR > footR
#pragma once

#include "platform/animation/animator.h"
#include "platform/animation/clip_player.h"
#include "platform/animation/figure_pose.h"
#include "platform/scene.h"

#include <array>
#include <map>
#include <string>

namespace sky {

// The drawing of one body part: a simple shape in the part's own space. The renderer draws these.
class FigurePart : public Component {
  SKY_TYPE(FigurePart, Component)
  enum class Shape { Box, Sphere, Capsule };
  Shape shape = Shape::Box;
  Vec3 size{0.1f};     // box: edge lengths; sphere: diameter in x; capsule: diameter in x, length in y
  Vec3 center{0};      // centre of the shape in the part's local space
  Color color{1, 1, 1, 1};
  std::string slot;    // colour slot the look sets: "skin", "suit", "trim", "pants", "shoes", "cape", "eyes"
};

// Colours and shape of a figure made by FigureRig::build.
struct FigureLook {
  Color skin{0.93f, 0.76f, 0.62f};
  Color suit{0.80f, 0.10f, 0.12f};   // torso and arms
  Color trim{0.10f, 0.20f, 0.70f};   // belt, gloves
  Color pants{0.10f, 0.20f, 0.70f};
  Color shoes{0.12f, 0.12f, 0.14f};
  Color cape{0.85f, 0.12f, 0.10f};
  Color eyes{0.05f, 0.05f, 0.08f};
  bool hasCape = false;
  float height = 1.8f;  // metres from the soles to the top of the head
};

class FigureRig : public Component {
  SKY_TYPE(FigureRig, Component)

  // Scene data.
  float crossFade = 0.2f;    // seconds to blend from one base pose into the next
  std::string holdPose;      // when set, the figure holds this pose whatever the animator says
  // Level of detail (0: off, animated every frame). A figure farther than this from the drawing camera is
  // animated 15 times a second, one the camera does not see four times a second and again as soon as it
  // comes into view; each run makes up the time since the last (poses, phase and one-shot actions).
  float lodDistance = 0;     // metres

  // Makes the part objects of a figure below `owner` (with FigurePart drawings) and a rig on it.
  static FigureRig* build(GameObject& owner, const FigureLook& look = {});
  // Sets the colours of an existing figure's parts by slot.
  void applyLook(const FigureLook& look);

  // The part object of a joint (nullptr if the figure lacks it).
  Transform* part(FigureJoint j) const;
  // World position of a hand or foot tip, for attaching hit volumes and the like.
  Transform* hand(bool left) const { return part(left ? FigureJoint::HandL : FigureJoint::HandR); }
  Transform* foot(bool left) const { return part(left ? FigureJoint::FootL : FigureJoint::FootR); }

  // What the figure shows now.
  const std::string& basePose() const { return base_; }
  const std::string& actionPose() const { return action_; }
  const FigurePose& currentPose() const { return output_; }
  float basePoseTime() const { return baseTime_; }

  // Starts a one-shot pose over the base pose (an attack the game plays without a trigger).
  void playAction(const std::string& pose, float seconds = 0);

  // One animation step and the IK step (the animation system calls these).
  void animate(float dt);
  void applyIK();
  // How the drawing camera sees the figure this frame (the animation system sets it before animate();
  // only used when lodDistance > 0). Poses skipped so far, for tests and tools.
  void setView(bool seen, float distance);
  int posesSkipped() const { return skipped_; }

  void awake() override;

 private:
  Animator* animator() const;
  void findParts();
  std::string chooseBase(Animator* a, const AnimatorController* c, float& speed, bool& airborne);
  void solveArm(Animator& a, AvatarIKGoal goal, bool left);

  std::array<Ref<GameObject>, kFigureJointCount> parts_{};
  std::array<Quat, kFigureJointCount> rest_{};
  Vec3 hipsRest_{0};
  bool found_ = false;

  std::string base_;
  float baseTime_ = 0;
  float phase_ = 0;
  FigurePose from_, output_;
  float fade_ = 1, fadeLength_ = 0;
  std::string action_;
  float actionTime_ = 0, actionLength_ = 0;
  bool wasAirborne_ = false;
  Vec3 lastPos_{0};
  bool hasLastPos_ = false;
  float motionSpeed_ = 0;  // m/s over the ground, smoothed
  std::map<std::string, bool> lastBools_;
  bool seen_ = true, wasSeen_ = true, posed_ = false;
  float distance_ = 0, sincePose_ = 0, pending_ = 0;
  int skipped_ = 0;
};

}  // namespace sky
