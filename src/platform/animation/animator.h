// The animator: named parameters that behaviours set and the figure rig reads, a playback speed, and hand
// IK goals with an IK pass that calls onAnimatorIK on the behaviours of the animator's object.
//
// Parameters are declared by the animator's controller (a named set, see AnimatorControllers) and by its
// `parameters` list in scene data ("bool:open", "trigger:complete", "float:Speed", "int:Stage"). Setting or
// reading a name that is not declared does nothing and gives false / 0, so scene data may drop a parameter
// without breaking the behaviours that write it.
#pragma once

#include "platform/math.h"
#include "platform/scene.h"

#include <array>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

namespace sky {

enum class AnimatorParameterType { Bool, Float, Int, Trigger };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Bool;
  float defaultValue = 0;  // bools and triggers: non-zero is set
};

// When a pose rule holds: a bool (or trigger) is set, a number is above / below / equal to `value`.
enum class PoseCondition { IsTrue, IsFalse, Above, Below, Equals };

// "While `parameter` meets the condition, the figure holds `pose`." The first rule that holds wins.
struct PoseRule {
  std::string parameter;
  PoseCondition when = PoseCondition::IsTrue;
  float value = 0;
  std::string pose;
};

// "When `trigger` is set, the figure plays `pose` once for `seconds`." Also used for bools that start a
// one-shot action on their rising edge (see `onRise`).
struct ActionRule {
  std::string trigger;
  std::string pose;
  float seconds = 0.5f;
  bool onRise = false;  // a bool parameter whose change to true starts the action
};

// A named parameter set and the way the figure rig reads it.
struct AnimatorController {
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<PoseRule> poses;      // highest priority first
  std::vector<ActionRule> actions;  // one-shot poses laid over the base pose
  std::string speedParameter;       // float: 0 idle, 0.5 walk, 1 run
  std::string walkParameter;        // bool: walk while true (for figures without a speed value)
  std::string groundedParameter;    // bool: false means in the air (jump or fall)
  std::string verticalSpeedParameter;  // float, m/s: above 0 rising (jump), else falling
  bool speedFromMotion = false;     // also take the speed from how fast the figure moves over the ground
};

// Registry of controllers by name. The game's controllers are data files (data/animators/<Name>.json,
// see controller_data.h): one not defined yet is read from Application::dataRoot() when first asked for.
class AnimatorControllers {
 public:
  static void define(AnimatorController c);
  static const AnimatorController* find(const std::string& name);
};

enum class AvatarIKGoal { LeftHand = 0, RightHand = 1 };

// Behaviours that want to hear each animator update (after the parameters have been applied this frame)
// derive from this as well as from Behaviour; the animator calls every such component on its object.
class AnimatorListener {
 public:
  virtual ~AnimatorListener() = default;
  virtual void onAnimatorUpdate() {}
};

class Animator : public Component {
  SKY_TYPE(Animator, Component)

  // Scene data.
  std::string controller;               // name of the parameter set
  std::vector<std::string> parameters;  // extra declarations, "type:name"
  float speed = 1;                      // playback speed (1 normal, 0 frozen)

  // Declares one more parameter (no effect if the name exists).
  void addParameter(const std::string& name, AnimatorParameterType type, float defaultValue = 0);
  bool hasParameter(const std::string& name) const;
  bool hasParameter(const std::string& name, AnimatorParameterType type) const;
  std::vector<AnimatorParameter> parameterList() const;
  // A parameter's type and value in one look-up (bools and triggers in `flag`, numbers in `number`);
  // false when the name is not declared.
  bool peek(const std::string& name, AnimatorParameterType& type, float& number, bool& flag) const;

  void setBool(const std::string& name, bool value);
  bool getBool(const std::string& name) const;
  void setFloat(const std::string& name, float value);
  float getFloat(const std::string& name) const;
  void setInteger(const std::string& name, int value);
  int getInteger(const std::string& name) const;
  void setTrigger(const std::string& name);
  void resetTrigger(const std::string& name);
  bool isTriggerSet(const std::string& name) const;
  // Used by whatever plays the animation: true (and clears it) when the trigger was set.
  bool consumeTrigger(const std::string& name);

  // Hand IK goals in world space, weights in [0, 1]. A goal that is not set again for kIKHold seconds of
  // game time falls back to the animation, so behaviours set it every frame or physics step they want it.
  void setIKPosition(AvatarIKGoal goal, const Vec3& position);
  void setIKRotation(AvatarIKGoal goal, const Quat& rotation);
  void setIKPositionWeight(AvatarIKGoal goal, float weight);
  void setIKRotationWeight(AvatarIKGoal goal, float weight);
  Vec3 getIKPosition(AvatarIKGoal goal) const;
  Quat getIKRotation(AvatarIKGoal goal) const;
  float getIKPositionWeight(AvatarIKGoal goal) const;
  float getIKRotationWeight(AvatarIKGoal goal) const;
  // Weights as they apply now (0 once a goal has not been refreshed for kIKHold seconds).
  float activeIKPositionWeight(AvatarIKGoal goal) const;
  float activeIKRotationWeight(AvatarIKGoal goal) const;
  static constexpr float kIKHold = 0.05f;

  // Seconds of animation played (game time times `speed`); the rig's clock.
  double animationTime() const { return animTime_; }
  uint64_t updateCount() const { return updates_; }
  const AnimatorController* controllerDefinition() const;

  // One animator update: advances the clock and calls the listeners (the animation system calls this).
  void advance(float dt);
  // The IK pass: onAnimatorIK(0) on the object's behaviours (the animation system calls this).
  void runIKPass();

  void awake() override;

 private:
  struct Value {
    AnimatorParameterType type;
    float number = 0;
    bool flag = false;
  };
  struct Goal {
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    float positionWeight = 0;
    float rotationWeight = 0;
    double setAt = -1e9;
  };
  void declareFromData();
  Value* find(const std::string& name, AnimatorParameterType type);
  const Value* find(const std::string& name, AnimatorParameterType type) const;
  Goal& goal(AvatarIKGoal g) { return goals_[static_cast<int>(g)]; }
  const Goal& goal(AvatarIKGoal g) const { return goals_[static_cast<int>(g)]; }
  void touch(Goal& g);

  std::map<std::string, Value> values_;
  std::vector<std::string> order_;
  // What the declarations were made from, so that a controller or list set later still takes effect.
  std::string declaredController_;
  // The definition controllerDefinition() found last and the name it was found by (definitions are
  // never removed and a redefinition updates them in place, so a pointer found stays good).
  mutable const AnimatorController* definition_ = nullptr;
  mutable std::string definitionOf_;
  size_t declaredCount_ = 0;
  std::array<Goal, 2> goals_;
  double animTime_ = 0;
  uint64_t updates_ = 0;
  // The object's components as last seen by advance(), with each one's listener side (nullptr for a
  // component that does not listen): a cross-cast per component per frame costs more than the rest of
  // the update, and its answer only changes with the component (address and class).
  struct Seen {
    const Component* component;
    const std::type_info* type;
    AnimatorListener* listener;
  };
  std::vector<Seen> seen_;
  // Reused by advance() and runIKPass() for their list of whom to call, so that a frame does not
  // allocate one per animator (a call nested in either takes the list out and makes its own).
  std::vector<Ref<Component>> calls_;
  std::vector<AnimatorListener*> listenerSides_;  // advance(): the listener side of each in calls_
};

// Engine system: updates every active animator once a frame after the behaviours' updates, then runs the
// IK pass (the figure rigs pose themselves in between; see FigureRig).
class AnimationSystem : public EngineSystem {
 public:
  void update(World& w, float dt) override;
  void animatorIK(World& w) override;
};

}  // namespace sky
