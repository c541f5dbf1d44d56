// The game's pose library: every named pose of its figures as joint angles, sampled at a time, and
// registered with the figure rig at start-up.
#include "platform/animation.h"

#include <cmath>

namespace sky {

using J = FigureJoint;

namespace {

constexpr float kTau = 2.0f * math::kPi;

float smooth01(float x) {
  x = math::clamp01(x);
  return x * x * (3 - 2 * x);
}

// Relaxed arms and a small breath: the base of most standing poses.
FigurePose idle(const PoseContext& c) {
  FigurePose p;
  float breath = std::sin(c.time * 2.2f);
  p.set(J::Spine, 2 + breath * 1.2f);
  p.set(J::Head, -2 - breath * 0.8f);
  p.set(J::UpperArmL, 3, 0, -6 - breath);
  p.set(J::UpperArmR, 3, 0, 6 + breath);
  p.set(J::ForearmL, -12);
  p.set(J::ForearmR, -12);
  p.set(J::Cape, 6 + breath);
  p.hipsOffset.y = -0.005f * (1 + breath);
  return p;
}

// One stride cycle; `run` blends walking (0) into running (1).
FigurePose stride(const PoseContext& c, float run) {
  FigurePose p;
  float s = std::sin(kTau * c.phase);
  float k = std::cos(kTau * c.phase);
  float legSwing = math::lerp(26.0f, 48.0f, run);
  float armSwing = math::lerp(22.0f, 50.0f, run);
  p.set(J::ThighL, -legSwing * s);
  p.set(J::ThighR, legSwing * s);
  // The knee bends most while the leg swings forward (passing under the body).
  p.set(J::ShinL, 8 + math::lerp(30.0f, 85.0f, run) * math::clamp01(k));
  p.set(J::ShinR, 8 + math::lerp(30.0f, 85.0f, run) * math::clamp01(-k));
  p.set(J::FootL, -6 * s);
  p.set(J::FootR, 6 * s);
  p.set(J::UpperArmL, armSwing * s, 0, -6);
  p.set(J::UpperArmR, -armSwing * s, 0, 6);
  p.set(J::ForearmL, -math::lerp(18.0f, 85.0f, run));
  p.set(J::ForearmR, -math::lerp(18.0f, 85.0f, run));
  p.set(J::Spine, math::lerp(4.0f, 14.0f, run), 6 * s * (1 - run * 0.5f), 0);
  p.set(J::Head, -math::lerp(2.0f, 10.0f, run));
  p.set(J::Cape, math::lerp(15.0f, 60.0f, run) + 6 * std::sin(kTau * c.phase * 2));
  p.hipsOffset.y = -math::lerp(0.01f, 0.06f, run) + math::lerp(0.025f, 0.05f, run) * std::abs(k);
  return p;
}

FigurePose locomotion(const PoseContext& c) {
  float v = math::clamp01(c.speed);
  if (v <= 0.001f) return idle(c);
  if (v <= 0.5f) return blendPoses(idle(c), stride(c, 0), smooth01(v / 0.5f));
  return stride(c, (v - 0.5f) / 0.5f);
}

FigurePose jump(const PoseContext& c) {
  FigurePose p;
  p.set(J::ThighL, -55);
  p.set(J::ShinL, 75);
  p.set(J::ThighR, -20);
  p.set(J::ShinR, 45);
  p.set(J::UpperArmL, -140, 0, -15);
  p.set(J::UpperArmR, -60, 0, 20);
  p.set(J::ForearmL, -20);
  p.set(J::ForearmR, -40);
  p.set(J::Spine, 6);
  p.set(J::Cape, 35 + 5 * std::sin(c.time * 9));
  return p;
}

FigurePose fall(const PoseContext& c) {
  FigurePose p;
  float flap = std::sin(c.time * 7) * 6;
  p.set(J::UpperArmL, -20, 0, -70 + flap);
  p.set(J::UpperArmR, -20, 0, 70 - flap);
  p.set(J::ForearmL, -25);
  p.set(J::ForearmR, -25);
  p.set(J::ThighL, -30);
  p.set(J::ShinL, 50);
  p.set(J::ThighR, 10);
  p.set(J::ShinR, 25);
  p.set(J::Spine, -4);
  p.set(J::Head, 8);
  p.set(J::Cape, -30 + flap);  // the cape streams upwards while falling
  return p;
}

FigurePose crouchPose(float depth) {
  FigurePose p;
  p.set(J::ThighL, -70 * depth, 0, -4);
  p.set(J::ThighR, -70 * depth, 0, 4);
  p.set(J::ShinL, 110 * depth);
  p.set(J::ShinR, 110 * depth);
  p.set(J::FootL, -40 * depth);
  p.set(J::FootR, -40 * depth);
  p.set(J::Spine, 25 * depth);
  p.set(J::UpperArmL, -30 * depth, 0, -12);
  p.set(J::UpperArmR, -30 * depth, 0, 12);
  p.set(J::ForearmL, -40 * depth);
  p.set(J::ForearmR, -40 * depth);
  p.set(J::Cape, 20 * depth);
  p.hipsOffset.y = -0.30f * depth;
  return p;
}

FigurePose land(const PoseContext& c) {
  // Down fast, back up over the rest of the quarter second.
  float t = c.time / 0.3f;
  float depth = t < 0.3f ? smooth01(t / 0.3f) : 1 - smooth01((t - 0.3f) / 0.7f);
  return crouchPose(0.7f * depth);
}

FigurePose guard(const PoseContext& c) {
  FigurePose p;
  float bob = std::sin(c.time * 5) * 2;
  p.set(J::UpperArmL, -45, 10, -10);
  p.set(J::UpperArmR, -35, -10, 10);
  p.set(J::ForearmL, -115 + bob);
  p.set(J::ForearmR, -120 - bob);
  p.set(J::ThighL, -18, 0, -6);
  p.set(J::ThighR, 8, 0, 6);
  p.set(J::ShinL, 22);
  p.set(J::ShinR, 18);
  p.set(J::Spine, 10, 8, 0);
  p.set(J::Head, -6, -8, 0);
  p.set(J::Cape, 8);
  p.hipsOffset.y = -0.04f;
  return p;
}

// Envelope of a strike: in quickly, hold, back out.
float strikeWeight(float t, float length) {
  float x = t / length;
  if (x < 0.3f) return smooth01(x / 0.3f);
  if (x < 0.6f) return 1;
  return 1 - smooth01((x - 0.6f) / 0.4f);
}

FigurePose punch(bool left) {
  FigurePose p = guard({});
  J upper = left ? J::UpperArmL : J::UpperArmR, fore = left ? J::ForearmL : J::ForearmR;
  float side = left ? 1.0f : -1.0f;
  p.set(upper, -88, 8 * side, 0);
  p.set(fore, -4);
  // The torso turns to drive the punching shoulder forward.
  p.set(J::Spine, 8, 28 * side, 0);
  p.set(J::Head, -4, -24 * side, 0);
  return p;
}

FigurePose kick(bool left) {
  FigurePose p;
  J thigh = left ? J::ThighL : J::ThighR, shin = left ? J::ShinL : J::ShinR;
  J otherThigh = left ? J::ThighR : J::ThighL, otherShin = left ? J::ShinR : J::ShinL;
  p.set(thigh, -95);
  p.set(shin, 4);
  p.set(left ? J::FootL : J::FootR, 30);
  p.set(otherThigh, 6);
  p.set(otherShin, 14);
  p.set(J::Spine, -18);
  p.set(J::UpperArmL, -30, 0, -55);
  p.set(J::UpperArmR, -30, 0, 55);
  p.set(J::ForearmL, -70);
  p.set(J::ForearmR, -70);
  p.set(J::Cape, 25);
  p.hipsOffset.y = -0.03f;
  return p;
}

FigurePose hit(const PoseContext& c) {
  FigurePose p;
  float shake = std::sin(c.time * 40) * 3 * (1 - math::clamp01(c.time / 0.4f));
  p.set(J::Spine, -22 + shake);
  p.set(J::Head, -18);
  p.set(J::UpperArmL, -50, 0, -35);
  p.set(J::UpperArmR, -50, 0, 35);
  p.set(J::ForearmL, -90);
  p.set(J::ForearmR, -90);
  p.set(J::ThighL, -15);
  p.set(J::ShinL, 25);
  p.set(J::Cape, 30);
  p.hipsOffset = {0, -0.05f, -0.05f};
  return p;
}

// Flat on the back, the body lying out behind the feet.
FigurePose lyingOnBack(float splay) {
  FigurePose p;
  p.set(J::Hips, -88);
  p.set(J::UpperArmL, -20, 0, -40 - 30 * splay);
  p.set(J::UpperArmR, -20, 0, 40 + 30 * splay);
  p.set(J::ForearmL, -15);
  p.set(J::ForearmR, -25);
  p.set(J::ThighL, -8, 0, -10 * splay);
  p.set(J::ThighR, -4, 0, 14 * splay);
  p.set(J::ShinL, 12);
  p.set(J::ShinR, 5);
  p.set(J::FootL, -40);
  p.set(J::FootR, -35);
  p.set(J::Head, 10, 15 * splay, 0);
  p.set(J::Cape, 85);
  p.hipsOffset = {0, -0.80f, -0.05f};
  return p;
}

FigurePose getUp(const PoseContext& c) {
  // Lying, then sitting up with the knees drawn in, then standing; one and a half seconds.
  float t = c.time / 1.5f;
  FigurePose sit;
  sit.set(J::Hips, -35);
  sit.set(J::Spine, 40);
  sit.set(J::ThighL, -85);
  sit.set(J::ThighR, -60);
  sit.set(J::ShinL, 120);
  sit.set(J::ShinR, 95);
  sit.set(J::UpperArmL, 20, 0, -20);
  sit.set(J::UpperArmR, -40, 0, 20);
  sit.set(J::ForearmL, -10);
  sit.set(J::ForearmR, -30);
  sit.set(J::Cape, 40);
  sit.hipsOffset = {0, -0.68f, -0.1f};
  if (t < 0.45f) return blendPoses(lyingOnBack(0.3f), sit, smooth01(t / 0.45f));
  return blendPoses(sit, idle(c), smooth01((t - 0.45f) / 0.55f));
}

FigurePose death(const PoseContext& c) {
  // Knees give way, then the body topples backwards.
  float t = c.time;
  FigurePose slump = crouchPose(0.5f);
  slump.set(J::Head, 25);
  if (t < 0.35f) return blendPoses(idle(c), slump, smooth01(t / 0.35f));
  return blendPoses(slump, lyingOnBack(1), smooth01((t - 0.35f) / 0.6f));
}

FigurePose throwing(const PoseContext& c) {
  // Wind up behind the shoulder, whip forward, then hold the follow-through.
  float t = c.time;
  FigurePose back;
  back.set(J::UpperArmR, -150, 0, 25);
  back.set(J::ForearmR, -90);
  back.set(J::UpperArmL, -70, 0, -20);
  back.set(J::ForearmL, -20);
  back.set(J::Spine, -8, -30, 0);
  back.set(J::ThighL, -25);
  back.set(J::ShinL, 15);
  back.set(J::Cape, 20);
  FigurePose through;
  through.set(J::UpperArmR, -75, -20, 0);
  through.set(J::ForearmR, -5);
  through.set(J::UpperArmL, -10, 0, -30);
  through.set(J::ForearmL, -60);
  through.set(J::Spine, 22, 30, 0);
  through.set(J::ThighL, -35);
  through.set(J::ShinL, 30);
  through.set(J::ThighR, 20);
  through.set(J::ShinR, 20);
  through.set(J::Cape, 35);
  through.hipsOffset.y = -0.05f;
  if (t < 0.3f) return blendPoses(idle(c), back, smooth01(t / 0.3f));
  return blendPoses(back, through, smooth01((t - 0.3f) / 0.2f));
}

FigurePose powerStance() {
  FigurePose p;
  p.set(J::ThighL, -35, 0, -12);
  p.set(J::ThighR, 15, 0, 12);
  p.set(J::ShinL, 40);
  p.set(J::ShinR, 25);
  p.set(J::FootL, -10);
  p.hipsOffset.y = -0.10f;
  p.set(J::Cape, 35);
  return p;
}

FigurePose hadu(const PoseContext& c) {
  // Both palms pushed forward together from the hip.
  FigurePose gather = powerStance();
  gather.set(J::UpperArmL, 20, 0, 20);
  gather.set(J::UpperArmR, 20, 0, -20);
  gather.set(J::ForearmL, -100);
  gather.set(J::ForearmR, -100);
  gather.set(J::Spine, 5, -25, 0);
  FigurePose push = powerStance();
  push.set(J::UpperArmL, -88, 14, 0);
  push.set(J::UpperArmR, -88, -14, 0);
  push.set(J::ForearmL, -4);
  push.set(J::ForearmR, -4);
  push.set(J::HandL, -70);
  push.set(J::HandR, -70);
  push.set(J::Spine, 15);
  if (c.time < 0.45f) return blendPoses(powerStance(), gather, smooth01(c.time / 0.45f));
  return blendPoses(gather, push, smooth01((c.time - 0.45f) / 0.25f));
}

FigurePose hadu2(const PoseContext& c) {
  // Both arms raised to call fire down from the sky, then brought down.
  FigurePose up = powerStance();
  up.set(J::UpperArmL, -170, 0, -15);
  up.set(J::UpperArmR, -170, 0, 15);
  up.set(J::ForearmL, -10);
  up.set(J::ForearmR, -10);
  up.set(J::Spine, -12);
  up.set(J::Head, -25);
  FigurePose down = powerStance();
  down.set(J::UpperArmL, -70, 0, -10);
  down.set(J::UpperArmR, -70, 0, 10);
  down.set(J::Spine, 25);
  if (c.time < 0.6f) return blendPoses(powerStance(), up, smooth01(c.time / 0.4f));
  return blendPoses(up, down, smooth01((c.time - 0.6f) / 0.25f));
}

FigurePose hadu3(const PoseContext& c) {
  // Arms thrown wide, crackling.
  FigurePose p = powerStance();
  float jitter = std::sin(c.time * 37) * 4 + std::sin(c.time * 23) * 3;
  p.set(J::UpperArmL, -60, 0, -75 + jitter);
  p.set(J::UpperArmR, -60, 0, 75 - jitter);
  p.set(J::ForearmL, -8);
  p.set(J::ForearmR, -8);
  p.set(J::HandL, -60);
  p.set(J::HandR, -60);
  p.set(J::Spine, -10);
  p.set(J::Head, -12);
  float in = smooth01(c.time / 0.3f);
  return blendPoses(idle(c), p, in);
}

// Lying along the object's forward axis, belly towards its -y: how the hero flies along the rope and
// lies against a wall (the hero object is pitched for crawling, so forward points up the wall).
FigurePose prone() {
  FigurePose p;
  p.set(J::Hips, 90);
  p.hipsOffset = {0, -0.75f, -0.35f};
  return p;
}

FigurePose fly(const PoseContext& c) {
  FigurePose p = prone();
  float flutter = std::sin(c.time * 14);
  p.set(J::UpperArmL, -175, 0, -8);  // reaching along the rope
  p.set(J::ForearmL, -5);
  p.set(J::UpperArmR, 10, 0, 12);
  p.set(J::ForearmR, -20);
  p.set(J::ThighL, 4, 0, -3);
  p.set(J::ThighR, 10, 0, 3);
  p.set(J::ShinL, 10 + 4 * flutter);
  p.set(J::ShinR, 25 - 4 * flutter);
  p.set(J::FootL, 40);
  p.set(J::FootR, 40);
  p.set(J::Head, -40);
  p.set(J::Cape, 5 + 8 * flutter);
  return p;
}

FigurePose crawl(const PoseContext& c) {
  FigurePose p = prone();
  float s = std::sin(kTau * c.time * 0.9f);
  p.set(J::UpperArmL, -150 + 25 * s, 0, -25);
  p.set(J::UpperArmR, -150 - 25 * s, 0, 25);
  p.set(J::ForearmL, -50 - 20 * s);
  p.set(J::ForearmR, -50 + 20 * s);
  p.set(J::ThighL, -35 - 25 * s, 0, -20);
  p.set(J::ThighR, -35 + 25 * s, 0, 20);
  p.set(J::ShinL, 80 + 15 * s);
  p.set(J::ShinR, 80 - 15 * s);
  p.set(J::Head, -35);
  p.set(J::Cape, 10);
  p.hipsOffset = {0, -0.80f, -0.25f};
  return p;
}

FigurePose swing(const PoseContext& c) {
  FigurePose p;
  float s = std::sin(c.time * 3);
  // The left hand holds the rope above: the swing rope leaves from the left hand point.
  p.set(J::UpperArmL, -168, 0, -8);
  p.set(J::ForearmL, -10);
  p.set(J::UpperArmR, -40 + 10 * s, 0, 35);
  p.set(J::ForearmR, -60);
  p.set(J::ThighL, -25 + 15 * s);
  p.set(J::ThighR, -10 + 15 * s);
  p.set(J::ShinL, 40);
  p.set(J::ShinR, 55);
  p.set(J::Spine, -6 + 5 * s);
  p.set(J::Cape, 40 - 20 * s);
  return p;
}

// Held poses are worked out once: they do not change with the time.
FigurePose sitPose() {
  FigurePose p;
  p.set(J::ThighL, -88, 0, -4);
  p.set(J::ThighR, -88, 0, 4);
  p.set(J::ShinL, 85);
  p.set(J::ShinR, 85);
  p.set(J::UpperArmL, -55, 10, -5);
  p.set(J::UpperArmR, -55, -10, 5);
  p.set(J::ForearmL, -30);
  p.set(J::ForearmR, -30);
  p.set(J::Spine, -8);
  p.set(J::Cape, 5);
  p.hipsOffset = {0, -0.45f, -0.05f};
  return p;
}

FigurePose sit(const PoseContext&) {
  static const FigurePose pose = sitPose();
  return pose;
}

// The aim without its cape, which moves with the time.
FigurePose aimPose() {
  FigurePose p;
  p.set(J::UpperArmR, -85, -5, 0);
  p.set(J::ForearmR, -10);
  p.set(J::UpperArmL, -75, 30, 0);
  p.set(J::ForearmL, -40);
  p.set(J::Spine, 4, 10, 0);
  p.set(J::Head, 0, -10, 0);
  p.set(J::ThighL, -12, 0, -5);
  p.set(J::ThighR, 8, 0, 5);
  p.set(J::ShinL, 12);
  p.set(J::ShinR, 10);
  return p;
}

FigurePose aim(const PoseContext& c) {
  static const FigurePose still = aimPose();
  FigurePose p = still;
  p.set(J::Cape, 6 + std::sin(c.time * 2));
  return p;
}

// Strikes come in from the stance underneath and go back to it over their length.
PoseDefinition strike(FigurePose (*pose)(bool), bool left, bool punches, float length) {
  return {[=](const PoseContext& c) {
            FigurePose from = punches ? guard(c) : idle(c);
            return blendPoses(from, pose(left), strikeWeight(c.time, length));
          },
          length, false, punches};
}

// A flinch that settles back to standing after its first fifth of a second.
FigurePose flinch(const PoseContext& c) { return blendPoses(hit(c), idle(c), smooth01((c.time - 0.2f) / 0.2f)); }

struct Library {
  Library() {
    const std::pair<const char*, PoseDefinition> poses[] = {
        {"idle", {idle, 2.9f, true}},
        {"locomotion", {locomotion, 1.0f, true}},
        {"walk", {[](const PoseContext& c) { return stride(c, 0); }, 1.0f, true}},
        {"run", {[](const PoseContext& c) { return stride(c, 1); }, 0.7f, true}},
        {"jump", {jump, 0}},
        {"fall", {fall, 0}},
        {"land", {land, 0.3f}},
        {"punchL", strike(punch, true, true, 0.4f)},
        {"punchR", strike(punch, false, true, 0.4f)},
        {"kickL", strike(kick, true, false, 0.6f)},
        {"kickR", strike(kick, false, false, 0.6f)},
        {"hit", {flinch, 0.4f}},
        {"knockedDown", {[](const PoseContext&) { return lyingOnBack(0.3f); }, 0}},
        {"getUp", {getUp, 1.5f}},
        {"death", {death, 0}},
        {"throw", {throwing, 0}},
        {"hadu", {hadu, 0}},
        {"hadu2", {hadu2, 0}},
        {"hadu3", {hadu3, 0}},
        {"fly", {fly, 0}},
        {"crawl", {crawl, 1.1f, true}},
        {"swing", {swing, 0}},
        {"sit", {sit, 0}},
        {"aim", {aim, 0}},
        {"guard", {guard, 0}},
        {"crouch", {[](const PoseContext&) { return crouchPose(0.8f); }, 0}},
    };
    for (const auto& [name, pose] : poses) FigurePoses::define(name, pose);
  }
};
const Library kLibrary;

}  // namespace

}  // namespace sky
