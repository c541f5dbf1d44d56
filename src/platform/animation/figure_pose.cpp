#include "platform/animation/figure_pose.h"

#include <algorithm>
#include <map>

namespace sky {

using J = FigureJoint;

const char* figurePartName(FigureJoint j) {
  static const char* names[kFigureJointCount] = {
      "hips",      "spine",  "head",   "upperArmL", "forearmL", "handL", "upperArmR", "forearmR",
      "handR",     "thighL", "shinL",  "footL",     "thighR",   "shinR", "footR",     "cape"};
  int i = static_cast<int>(j);
  return i >= 0 && i < kFigureJointCount ? names[i] : "";
}

bool isUpperBodyJoint(FigureJoint j) {
  switch (j) {
    case J::Spine: case J::Head: case J::UpperArmL: case J::ForearmL: case J::HandL:
    case J::UpperArmR: case J::ForearmR: case J::HandR: case J::Cape:
      return true;
    default:
      return false;
  }
}

FigurePose blendPoses(const FigurePose& a, const FigurePose& b, float w, bool upperOnly) {
  w = math::clamp01(w);
  FigurePose out = a;
  for (int i = 0; i < kFigureJointCount; ++i) {
    if (upperOnly && !isUpperBodyJoint(static_cast<J>(i))) continue;
    out.rotation[i] = math::slerp(a.rotation[i], b.rotation[i], w);
  }
  if (!upperOnly) out.hipsOffset = math::lerp(a.hipsOffset, b.hipsOffset, w);
  return out;
}

namespace {
std::map<std::string, PoseDefinition>& table() {
  static std::map<std::string, PoseDefinition> t;
  return t;
}
std::vector<std::string>& sortedNames() {
  static std::vector<std::string> n;
  return n;
}
}  // namespace

void FigurePoses::define(const std::string& name, PoseDefinition pose) {
  if (!table().count(name)) {
    auto& n = sortedNames();
    n.insert(std::lower_bound(n.begin(), n.end(), name), name);
  }
  table()[name] = std::move(pose);
}

const std::vector<std::string>& FigurePoses::names() { return sortedNames(); }

bool FigurePoses::exists(const std::string& name) { return table().count(name) != 0; }

float FigurePoses::length(const std::string& name) {
  auto it = table().find(name);
  return it == table().end() ? 0 : it->second.length;
}

bool FigurePoses::loops(const std::string& name) {
  auto it = table().find(name);
  return it != table().end() && it->second.loops;
}

bool FigurePoses::upperBodyOnly(const std::string& name) {
  auto it = table().find(name);
  return it != table().end() && it->second.upperOnly;
}

FigurePose FigurePoses::sample(const std::string& name, const PoseContext& ctx) {
  auto it = table().find(name);
  if (it == table().end()) return FigurePose();
  return it->second.sample ? it->second.sample(ctx) : FigurePose();
}

}  // namespace sky
