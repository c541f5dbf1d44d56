// The animation system's frame.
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

}  // namespace sky
