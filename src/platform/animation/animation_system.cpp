// The animation system's frame.
#include "platform/animation/animator.h"
#include "platform/animation/clip_player.h"
#include "platform/animation/figure_rig.h"
#include "platform/render_components.h"
#include "platform/ui.h"

namespace sky {

namespace {

const DefaultSystem<AnimationSystem> kRegisterAnimation;

template <class T>
std::vector<Ref<T>> live(World& w) {
  std::vector<Ref<T>> out;
  for (T* c : w.findObjectsOfType<T>()) out.emplace_back(c);
  return out;
}

// A sphere against the six planes of a view (clip = projection * view): false when it lies wholly outside one.
bool sphereInView(const Mat4& clip, const Vec3& c, float radius) {
  const Vec4 row[4] = {{clip[0][0], clip[1][0], clip[2][0], clip[3][0]},
                       {clip[0][1], clip[1][1], clip[2][1], clip[3][1]},
                       {clip[0][2], clip[1][2], clip[2][2], clip[3][2]},
                       {clip[0][3], clip[1][3], clip[2][3], clip[3][3]}};
  const Vec3 p = c;
  for (int axis = 0; axis < 3; ++axis)
    for (float sgn : {-1.0f, 1.0f}) {
      const Vec4 plane = row[3] + sgn * row[axis];
      const float len = math::length(Vec3(plane));
      const float d = plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
      if (len > 1e-6f && d / len < -radius) return false;
    }
  return true;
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
  // The drawing camera, for the figures' level of detail (without one every figure counts as seen near).
  Camera* cam = Camera::main(w);
  Mat4 clip(1.0f);
  Vec3 eye(0);
  if (cam) {
    const Vec2 screen = UI::screenSize();
    clip = cam->projectionMatrix(screen.y > 0 ? screen.x / screen.y : 16.0f / 9.0f) * cam->viewMatrix();
    eye = cam->transform().position();
  }
  for (auto& r : live<FigureRig>(w)) {
    FigureRig* f = r.get();
    if (!f || !f->isActiveAndEnabled()) continue;
    if (f->lodDistance > 0) {
      const Vec3 at = f->transform().position() + Vec3(0, 0.9f, 0);
      f->setView(!cam || sphereInView(clip, at, 1.5f), cam ? math::distance(at, eye) : 0.0f);
    }
    f->animate(dt);
  }
}

void AnimationSystem::animatorIK(World& w) {
  for (auto& r : live<Animator>(w))
    if (Animator* a = r.get(); a && a->isActiveAndEnabled()) a->runIKPass();
  for (auto& r : live<FigureRig>(w))
    if (FigureRig* f = r.get(); f && f->isActiveAndEnabled()) f->applyIK();
}

}  // namespace sky
