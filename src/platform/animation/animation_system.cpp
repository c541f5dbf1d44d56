// The animation system's frame and the built-in animator controllers of the kit's figures.
#include "platform/animation/animator.h"
#include "platform/animation/clip_player.h"
#include "platform/animation/figure_rig.h"

namespace sky {

namespace {

const DefaultSystem<AnimationSystem> kRegisterAnimation;

template <class T>
std::vector<Ref<T>> live(World& w) {
  std::vector<Ref<T>> out;
  for (T* c : w.findObjectsOfType<T>()) out.emplace_back(c);
  return out;
}

}  // namespace

void AnimationSystem::update(World& w, float dt) {
  // Parameters first (listeners such as the death hook run here), then clips, then the figures' poses.
  for (auto& r : live<Animator>(w))
    if (Animator* a = r.get(); a && a->isActiveAndEnabled()) a->advance(dt);
  for (auto& r : live<ClipPlayer>(w)) {
    ClipPlayer* p = r.get();
    if (!p || !p->isActiveAndEnabled()) continue;
    Animator* a = p->gameObject().getComponent<Animator>();
    p->advance(dt * (a ? std::max(0.0f, a->speed) : 1.0f));
  }
  for (auto& r : live<FigureRig>(w))
    if (FigureRig* f = r.get(); f && f->isActiveAndEnabled()) f->animate(dt);
}

void AnimationSystem::animatorIK(World& w) {
  for (auto& r : live<Animator>(w))
    if (Animator* a = r.get(); a && a->isActiveAndEnabled()) a->runIKPass();
  for (auto& r : live<FigureRig>(w))
    if (FigureRig* f = r.get(); f && f->isActiveAndEnabled()) f->applyIK();
}

// ---- Built-in controllers ------------------------------------------------------------------------------

namespace {

using T = AnimatorParameterType;
using C = PoseCondition;

AnimatorParameter b(const char* n, float d = 0) { return {n, T::Bool, d}; }
AnimatorParameter f(const char* n) { return {n, T::Float, 0}; }
AnimatorParameter t(const char* n) { return {n, T::Trigger, 0}; }

struct Definitions {
  Definitions() {
    // The hero: locomotion from the hero controller, powers and rope poses from the game.
    AnimatorController hero;
    hero.name = "Hero";
    hero.parameters = {b("IsGrounded", 1), f("Forward"), f("Turn"), f("Jump"), b("isDead"), b("throw"),
                       b("hadu"), b("hadu2"), b("hadu3"), b("fly"), b("crawl"), b("startCrawl"), b("swing"),
                       b("DriveCar"), b("hover"), b("DriveBike"), f("CarStatus"), f("BikeStatus"),
                       b("down"), b("up"), b("isAttacked"), t("punchL"), t("punchR"), t("kickL"),
                       t("kickR"), t("hit")};
    hero.poses = {{"isDead", C::IsTrue, 0, "death"},   {"DriveCar", C::IsTrue, 0, "sit"},
                  {"DriveBike", C::IsTrue, 0, "sit"},  {"hover", C::IsTrue, 0, "sit"},
                  {"fly", C::IsTrue, 0, "fly"},        {"crawl", C::IsTrue, 0, "crawl"},
                  {"startCrawl", C::IsTrue, 0, "crawl"}, {"swing", C::IsTrue, 0, "swing"},
                  {"down", C::IsTrue, 0, "knockedDown"}, {"up", C::IsTrue, 0, "getUp"},
                  {"hadu", C::IsTrue, 0, "hadu"},      {"hadu2", C::IsTrue, 0, "hadu2"},
                  {"hadu3", C::IsTrue, 0, "hadu3"},    {"throw", C::IsTrue, 0, "throw"}};
    hero.actions = {{"punchL", "punchL", 0.4f}, {"punchR", "punchR", 0.4f}, {"kickL", "kickL", 0.6f},
                    {"kickR", "kickR", 0.6f},   {"hit", "hit", 0.4f}};
    hero.speedParameter = "Forward";
    hero.groundedParameter = "IsGrounded";
    hero.verticalSpeedParameter = "Jump";
    AnimatorControllers::define(hero);

    // Characters driven by the kit's AI: the same body language without the powers.
    AnimatorController ai;
    ai.name = "AICharacter";
    ai.parameters = {b("IsGrounded", 1), f("Forward"), f("Jump"), b("isDead"), b("down"), b("up"),
                     b("isAttacked"), t("punchL"), t("punchR"), t("kickL"), t("kickR"), t("hit")};
    ai.poses = {{"isDead", C::IsTrue, 0, "death"},
                {"down", C::IsTrue, 0, "knockedDown"},
                {"up", C::IsTrue, 0, "getUp"}};
    ai.actions = hero.actions;
    ai.speedParameter = "Forward";
    ai.groundedParameter = "IsGrounded";
    ai.verticalSpeedParameter = "Jump";
    ai.speedFromMotion = true;
    AnimatorControllers::define(ai);

    AnimatorController brawler;
    brawler.name = "Brawler";
    brawler.parameters = {b("playerDetected"), b("isClose"), b("down"), b("up"), b("isAttacked"),
                          f("Forward"), t("isHit"), t("isDead"), t("leftKick"), t("rightKick"),
                          t("leftPunch"), t("rightPunch")};
    brawler.poses = {{"isDead", C::IsTrue, 0, "death"},
                     {"down", C::IsTrue, 0, "knockedDown"},
                     {"up", C::IsTrue, 0, "getUp"},
                     {"isClose", C::IsTrue, 0, "guard"}};
    brawler.actions = {{"leftKick", "kickL", 0.6f},   {"rightKick", "kickR", 0.6f},
                       {"leftPunch", "punchL", 0.4f}, {"rightPunch", "punchR", 0.4f},
                       {"isHit", "hit", 0.4f}};
    brawler.speedParameter = "Forward";
    brawler.speedFromMotion = true;
    AnimatorControllers::define(brawler);

    AnimatorController gunman;
    gunman.name = "Gunman";
    gunman.parameters = {b("playerDetected"), b("isImpact"), b("isClose"), b("isDead"), f("Forward")};
    gunman.poses = {{"isDead", C::IsTrue, 0, "death"}, {"isClose", C::IsTrue, 0, "aim"}};
    gunman.actions = {{"isImpact", "hit", 0.4f, true}};
    gunman.speedParameter = "Forward";
    gunman.speedFromMotion = true;
    AnimatorControllers::define(gunman);

    AnimatorController robot;
    robot.name = "Robot";
    robot.parameters = {b("playerDetected"), b("isClose"), b("isDead"), b("isCrouch"), b("isAttacked"),
                        f("Forward")};
    robot.poses = {{"isDead", C::IsTrue, 0, "death"},
                   {"isCrouch", C::IsTrue, 0, "crouch"},
                   {"isClose", C::IsTrue, 0, "aim"}};
    robot.speedParameter = "Forward";
    robot.speedFromMotion = true;
    AnimatorControllers::define(robot);

    AnimatorController civilian;
    civilian.name = "Civilian";
    civilian.parameters = {b("walk"), b("jump")};
    civilian.poses = {{"jump", C::IsTrue, 0, "jump"}};
    civilian.walkParameter = "walk";
    civilian.speedFromMotion = true;
    AnimatorControllers::define(civilian);
  }
};
const Definitions kDefinitions;

}  // namespace

}  // namespace sky
