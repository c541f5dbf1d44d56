#include "platform/animation/figure_rig.h"

#include "platform/render_components.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace sky {

using J = FigureJoint;

void FigurePart::reflect(Reflector<FigurePart>& r) {
  r.enumField("shape", &FigurePart::shape,
              {{"box", Shape::Box}, {"sphere", Shape::Sphere}, {"capsule", Shape::Capsule}});
  r.field("size", &FigurePart::size);
  r.field("center", &FigurePart::center);
  r.field("color", &FigurePart::color);
  r.field("slot", &FigurePart::slot);
}
SKY_REGISTER(FigurePart)

void FigureRig::reflect(Reflector<FigureRig>& r) {
  r.field("crossFade", &FigureRig::crossFade);
  r.field("holdPose", &FigureRig::holdPose);
  r.field("lodDistance", &FigureRig::lodDistance);
}
SKY_REGISTER(FigureRig)

// ---- Building a figure ---------------------------------------------------------------------------------

namespace {

struct PartSpec {
  J joint;
  J parent;  // Count: the figure object itself
  Vec3 pivot;
  FigurePart::Shape shape;
  Vec3 size;
  Vec3 center;
  const char* slot;
};

// Proportions of a 1.8 m figure standing with its soles at the object's origin, facing +z.
const PartSpec kParts[] = {
    {J::Hips, J::Count, {0, 0.95f, 0}, FigurePart::Shape::Box, {0.32f, 0.18f, 0.20f}, {0, 0, 0}, "trim"},
    {J::Spine, J::Hips, {0, 0.06f, 0}, FigurePart::Shape::Box, {0.38f, 0.50f, 0.22f}, {0, 0.27f, 0}, "suit"},
    {J::Head, J::Spine, {0, 0.56f, 0}, FigurePart::Shape::Sphere, {0.25f, 0.25f, 0.25f}, {0, 0.14f, 0}, "skin"},
    {J::UpperArmL, J::Spine, {-0.24f, 0.48f, 0}, FigurePart::Shape::Capsule, {0.11f, 0.30f, 0.11f},
     {0, -0.14f, 0}, "suit"},
    {J::ForearmL, J::UpperArmL, {0, -0.29f, 0}, FigurePart::Shape::Capsule, {0.10f, 0.27f, 0.10f},
     {0, -0.13f, 0}, "suit"},
    {J::HandL, J::ForearmL, {0, -0.27f, 0}, FigurePart::Shape::Sphere, {0.11f, 0.11f, 0.11f}, {0, -0.05f, 0},
     "trim"},
    {J::UpperArmR, J::Spine, {0.24f, 0.48f, 0}, FigurePart::Shape::Capsule, {0.11f, 0.30f, 0.11f},
     {0, -0.14f, 0}, "suit"},
    {J::ForearmR, J::UpperArmR, {0, -0.29f, 0}, FigurePart::Shape::Capsule, {0.10f, 0.27f, 0.10f},
     {0, -0.13f, 0}, "suit"},
    {J::HandR, J::ForearmR, {0, -0.27f, 0}, FigurePart::Shape::Sphere, {0.11f, 0.11f, 0.11f}, {0, -0.05f, 0},
     "trim"},
    {J::ThighL, J::Hips, {-0.10f, -0.03f, 0}, FigurePart::Shape::Capsule, {0.14f, 0.45f, 0.14f},
     {0, -0.21f, 0}, "pants"},
    {J::ShinL, J::ThighL, {0, -0.44f, 0}, FigurePart::Shape::Capsule, {0.12f, 0.42f, 0.12f}, {0, -0.20f, 0},
     "pants"},
    {J::FootL, J::ShinL, {0, -0.42f, 0}, FigurePart::Shape::Box, {0.11f, 0.07f, 0.25f}, {0, -0.025f, 0.05f},
     "shoes"},
    {J::ThighR, J::Hips, {0.10f, -0.03f, 0}, FigurePart::Shape::Capsule, {0.14f, 0.45f, 0.14f},
     {0, -0.21f, 0}, "pants"},
    {J::ShinR, J::ThighR, {0, -0.44f, 0}, FigurePart::Shape::Capsule, {0.12f, 0.42f, 0.12f}, {0, -0.20f, 0},
     "pants"},
    {J::FootR, J::ShinR, {0, -0.42f, 0}, FigurePart::Shape::Box, {0.11f, 0.07f, 0.25f}, {0, -0.025f, 0.05f},
     "shoes"},
    {J::Cape, J::Spine, {0, 0.50f, -0.13f}, FigurePart::Shape::Box, {0.40f, 0.85f, 0.025f}, {0, -0.42f, 0},
     "cape"},
};

const Color& slotColor(const FigureLook& look, const std::string& slot) {
  if (slot == "skin") return look.skin;
  if (slot == "suit") return look.suit;
  if (slot == "trim") return look.trim;
  if (slot == "pants") return look.pants;
  if (slot == "shoes") return look.shoes;
  if (slot == "cape") return look.cape;
  if (slot == "eyes") return look.eyes;
  return look.suit;
}

std::string hexColor(const Color& c) {
  auto byte = [](float v) { return static_cast<int>(math::clamp01(v) * 255.0f + 0.5f); };
  return fmt::format("#{:02x}{:02x}{:02x}", byte(c.r), byte(c.g), byte(c.b));
}

// The drawing of a part: a shape on a child object placed and scaled to the part's size (the built-in
// shapes are a 1 m box, a 1 m sphere and a capsule 1 m across and 2 m tall).
void addMesh(GameObject& part, const FigurePart& fp) {
  GameObject* m = part.world().createObject("mesh", &part.transform());
  m->setLayer(part.layer());
  m->transform().setLocalPosition(fp.center);
  auto* r = m->addComponent<MeshRenderer>();
  switch (fp.shape) {
    case FigurePart::Shape::Box:
      r->mesh = "box";
      m->transform().setLocalScale(fp.size);
      break;
    case FigurePart::Shape::Sphere:
      r->mesh = "sphere";
      m->transform().setLocalScale(Vec3(fp.size.x));
      break;
    case FigurePart::Shape::Capsule:
      r->mesh = "capsule";
      m->transform().setLocalScale(Vec3(fp.size.x, fp.size.y * 0.5f, fp.size.x));
      break;
  }
  r->setMaterial(0, hexColor(fp.color));
}

Transform* findBelow(Transform& root, const std::string& name) {
  for (Transform* c : root.children()) {
    if (c->gameObject().name() == name) return c;
    if (Transform* t = findBelow(*c, name)) return t;
  }
  return nullptr;
}

}  // namespace

FigureRig* FigureRig::build(GameObject& owner, const FigureLook& look) {
  World& w = owner.world();
  float k = look.height / 1.8f;
  std::array<Transform*, kFigureJointCount> made{};
  for (const PartSpec& s : kParts) {
    if (s.joint == J::Cape && !look.hasCape) continue;
    Transform* parent = s.parent == J::Count ? &owner.transform() : made[static_cast<int>(s.parent)];
    GameObject* o = w.createObject(figurePartName(s.joint), parent);
    o->setLayer(owner.layer());
    o->transform().setLocalPosition(s.pivot * k);
    auto* fp = o->addComponent<FigurePart>();
    fp->shape = s.shape;
    fp->size = s.size * k;
    fp->center = s.center * k;
    fp->slot = s.slot;
    fp->color = slotColor(look, s.slot);
    addMesh(*o, *fp);
    made[static_cast<int>(s.joint)] = &o->transform();
  }
  // Eyes, so that the figure's facing shows.
  GameObject* eyes = w.createObject("eyes", made[static_cast<int>(J::Head)]);
  eyes->setLayer(owner.layer());
  eyes->transform().setLocalPosition(Vec3(0, 0.17f, 0.105f) * k);
  auto* ep = eyes->addComponent<FigurePart>();
  ep->shape = FigurePart::Shape::Box;
  ep->size = Vec3(0.16f, 0.045f, 0.04f) * k;
  ep->slot = "eyes";
  ep->color = look.eyes;
  addMesh(*eyes, *ep);

  FigureRig* rig = owner.getComponent<FigureRig>();
  if (!rig) rig = owner.addComponent<FigureRig>();
  rig->found_ = false;
  return rig;
}

void FigureRig::applyLook(const FigureLook& look) {
  for (FigurePart* p : gameObject().getComponentsInChildren<FigurePart>(true)) {
    if (p->slot.empty()) continue;
    p->color = slotColor(look, p->slot);
    if (Transform* m = p->transform().find("mesh"))
      if (auto* r = m->gameObject().getComponent<MeshRenderer>()) r->setMaterial(0, hexColor(p->color));
  }
}

void FigureRig::awake() { findParts(); }

void FigureRig::findParts() {
  for (int i = 0; i < kFigureJointCount; ++i) {
    Transform* t = findBelow(transform(), figurePartName(static_cast<J>(i)));
    parts_[i] = t ? &t->gameObject() : nullptr;
    rest_[i] = t ? t->localRotation() : Quat(1, 0, 0, 0);
    if (i == static_cast<int>(J::Hips) && t) hipsRest_ = t->localPosition();
  }
  found_ = true;
}

Transform* FigureRig::part(FigureJoint j) const {
  GameObject* o = parts_[static_cast<int>(j)].get();
  return o ? &o->transform() : nullptr;
}

Animator* FigureRig::animator() const { return gameObject().getComponentInParent<Animator>(); }

// ---- Choosing what to show -----------------------------------------------------------------------------

namespace {
// Each rule is asked of every figure every frame: one look-up of its parameter.
bool ruleHolds(const Animator& a, const PoseRule& r) {
  AnimatorParameterType type{};
  float number = 0;
  bool flag = false;
  if (!a.peek(r.parameter, type, number, flag)) return false;
  if (type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger)
    return r.when == PoseCondition::IsTrue ? flag : r.when == PoseCondition::IsFalse ? !flag : false;
  // Integers read as the whole number they hold.
  const float v = type == AnimatorParameterType::Int ? static_cast<float>(static_cast<int>(number)) : number;
  switch (r.when) {
    case PoseCondition::Above: return v > r.value;
    case PoseCondition::Below: return v < r.value;
    case PoseCondition::Equals: return std::abs(v - r.value) < 1e-4f;
    case PoseCondition::IsTrue: return v != 0;
    case PoseCondition::IsFalse: return v == 0;
  }
  return false;
}
}  // namespace

std::string FigureRig::chooseBase(Animator* a, const AnimatorController* c, float& speed, bool& airborne) {
  speed = 0;
  airborne = false;
  if (!a || !c) return "locomotion";
  if (!c->speedParameter.empty()) speed = math::clamp01(a->getFloat(c->speedParameter));
  else if (!c->walkParameter.empty() && a->getBool(c->walkParameter)) speed = 0.5f;
  if (c->speedFromMotion) {
    // 1.5 m/s reads as a walk (0.5), 5 m/s as a run (1).
    float v = motionSpeed_;
    float fromMotion = v <= 1.5f ? 0.5f * v / 1.5f : 0.5f + 0.5f * (v - 1.5f) / 3.5f;
    if (v < 0.15f) fromMotion = 0;
    speed = std::max(speed, math::clamp01(fromMotion));
  }
  for (const PoseRule& r : c->poses)
    if (ruleHolds(*a, r)) return r.pose;
  if (!c->groundedParameter.empty() && a->hasParameter(c->groundedParameter) &&
      !a->getBool(c->groundedParameter)) {
    airborne = true;
    float vy = c->verticalSpeedParameter.empty() ? 0 : a->getFloat(c->verticalSpeedParameter);
    return vy > 0.5f ? "jump" : "fall";
  }
  return "locomotion";
}

void FigureRig::playAction(const std::string& pose, float seconds) {
  if (!FigurePoses::exists(pose)) return;
  action_ = pose;
  actionTime_ = 0;
  actionLength_ = seconds > 0 ? seconds : std::max(0.2f, FigurePoses::length(pose));
}

void FigureRig::animate(float dt) {
  if (!found_) findParts();
  Animator* a = animator();
  if (a && !a->isActiveAndEnabled()) return;  // animation switched off: the figure keeps its pose
  // Level of detail: a figure far from the camera is animated 15 times a second, one out of its view four
  // times a second (and at once when it comes into view); the time between runs is made up in one step.
  if (lodDistance > 0) {
    const bool cameIntoView = seen_ && !wasSeen_;
    wasSeen_ = seen_;
    pending_ += dt;
    const float every = !seen_ ? 0.25f : distance_ > lodDistance ? 1.0f / 15.0f : 0.0f;
    if (posed_ && !cameIntoView && pending_ < every - 1e-4f) {
      ++skipped_;
      sincePose_ = pending_;
      return;
    }
    dt = pending_;
    pending_ = 0;
  }
  sincePose_ = 0;
  posed_ = true;
  float adt = dt * (a ? std::max(0.0f, a->speed) : 1.0f);
  const AnimatorController* c = a ? a->controllerDefinition() : nullptr;
  if (c && c->speedFromMotion && dt > 0) {
    Vec3 p = a->transform().position();
    if (hasLastPos_) {
      Vec3 d = p - lastPos_;
      d.y = 0;
      float v = math::length(d) / dt;
      motionSpeed_ = math::lerp(motionSpeed_, v, math::clamp01(dt * 8));
    }
    lastPos_ = p;
    hasLastPos_ = true;
  }

  float speed = 0;
  bool airborne = false;
  std::string base;
  ClipPlayer* clips = a ? a->gameObject().getComponent<ClipPlayer>() : gameObject().getComponent<ClipPlayer>();
  if (!holdPose.empty()) {
    base = holdPose;
  } else if (clips && clips->isActiveAndEnabled() && clips->isPlaying()) {
    base = clips->currentClip();
  } else {
    base = chooseBase(a, c, speed, airborne);
  }

  // One-shot actions from triggers and rising bools; a landing when the feet find the ground again.
  if (a && c && holdPose.empty()) {
    for (const ActionRule& r : c->actions) {
      bool start = false;
      if (r.onRise) {
        bool now = a->getBool(r.trigger);
        bool& before = lastBools_[r.trigger];
        start = now && !before;
        before = now;
      } else {
        start = a->consumeTrigger(r.trigger);
      }
      if (start) playAction(r.pose, r.seconds);
    }
    if (wasAirborne_ && !airborne && base == "locomotion" && action_.empty()) playAction("land", 0.3f);
  }
  wasAirborne_ = airborne;

  if (base != base_) {
    from_ = output_;
    fade_ = 0;
    fadeLength_ = base == "death" || base_.empty() ? (base_.empty() ? 0 : 0.1f) : crossFade;
    base_ = base;
    baseTime_ = 0;
  }
  baseTime_ += adt;
  fade_ += adt;
  // Stride frequency grows from walking (one cycle a second) to running.
  float freq = speed <= 0.5f ? 1.0f : math::lerp(1.0f, 1.45f, (speed - 0.5f) / 0.5f);
  phase_ = math::repeat(phase_ + adt * freq, 1.0f);

  if (!action_.empty()) {
    actionTime_ += adt;
    if (actionTime_ >= actionLength_) action_.clear();
  }

  PoseContext ctx{baseTime_, phase_, speed};
  if (base_ == "walk") ctx.speed = 0.5f;
  if (base_ == "run") ctx.speed = 1;
  FigurePose pose = FigurePoses::sample(base_, ctx);
  if (fadeLength_ > 0 && fade_ < fadeLength_) pose = blendPoses(from_, pose, fade_ / fadeLength_);

  if (!action_.empty()) {
    FigurePose ap = FigurePoses::sample(action_, {actionTime_, phase_, speed});
    float w = std::min({1.0f, actionTime_ / 0.06f, (actionLength_ - actionTime_) / 0.08f});
    pose = blendPoses(pose, ap, w, FigurePoses::upperBodyOnly(action_));
  }
  output_ = pose;

  for (int i = 0; i < kFigureJointCount; ++i) {
    GameObject* o = parts_[i].get();
    if (!o) continue;
    o->transform().setLocalRotation(rest_[i] * pose.rotation[i]);
  }
  if (GameObject* hips = parts_[static_cast<int>(J::Hips)].get())
    hips->transform().setLocalPosition(hipsRest_ + pose.hipsOffset * (hipsRest_.y > 0 ? hipsRest_.y / 0.95f : 1.0f));
}

// ---- Hand IK -------------------------------------------------------------------------------------------

void FigureRig::setView(bool seen, float distance) {
  seen_ = seen;
  distance_ = distance;
}

void FigureRig::applyIK() {
  if (!found_) findParts();
  if (lodDistance > 0 && sincePose_ > 0) return;  // not posed this frame: the arms keep last frame's solve
  Animator* a = animator();
  if (!a || !a->isActiveAndEnabled()) return;
  solveArm(*a, AvatarIKGoal::LeftHand, true);
  solveArm(*a, AvatarIKGoal::RightHand, false);
}

void FigureRig::solveArm(Animator& a, AvatarIKGoal goal, bool left) {
  float pw = a.activeIKPositionWeight(goal);
  float rw = a.activeIKRotationWeight(goal);
  Transform* upper = part(left ? J::UpperArmL : J::UpperArmR);
  Transform* fore = part(left ? J::ForearmL : J::ForearmR);
  Transform* handT = part(left ? J::HandL : J::HandR);
  if (!upper || !fore || !handT) return;
  if (pw > 0) {
    Vec3 s = upper->position();
    Vec3 e = fore->position();
    Vec3 h = handT->position();
    float la = math::distance(s, e), lb = math::distance(e, h);
    if (la > 1e-4f && lb > 1e-4f) {
      Vec3 target = math::lerp(h, a.getIKPosition(goal), pw);
      Vec3 toT = target - s;
      float d = math::length(toT);
      if (d > 1e-4f) {
        Vec3 n = toT / d;
        d = math::clamp(d, std::abs(la - lb) + 1e-3f, la + lb - 1e-3f);
        // Bend the elbow the way it bends now; a straight arm bends down and back.
        Vec3 bend = math::projectOnPlane(e - s, n);
        if (math::sqrLength(bend) < 1e-8f) bend = math::projectOnPlane(transform().rotation() * Vec3(0, -1, -0.5f), n);
        bend = math::normalize(bend);
        float cosA = math::clamp((la * la + d * d - lb * lb) / (2 * la * d), -1.0f, 1.0f);
        float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
        Vec3 elbow = s + n * (la * cosA) + bend * (la * sinA);
        upper->setRotation(math::fromToRotation(e - s, elbow - s) * upper->rotation());
        Vec3 e2 = fore->position(), h2 = handT->position();
        Vec3 reach = s + n * d;
        fore->setRotation(math::fromToRotation(h2 - e2, reach - e2) * fore->rotation());
      }
    }
  }
  if (rw > 0) handT->setRotation(math::slerp(handT->rotation(), a.getIKRotation(goal), rw));
}

}  // namespace sky
