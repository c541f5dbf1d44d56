/*
 * Copies the scene's colours and height into a FigureLook, dresses or builds the body with it,
 * then moves the listed decorations onto the body's parts. The body must come first, because
 * attach finds its parts by name among the children.
 */
#include "enemies/EnemyLook.h"

#include "platform/animation.h"

namespace sky {

namespace {
Transform* findPart(Transform& root, const std::string& name) {
  for (Transform* c : root.children()) {
    if (c->gameObject().name() == name) return c;
    if (Transform* t = findPart(*c, name)) return t;
  }
  return nullptr;
}
}  // namespace

void EnemyLook::reflect(Reflector<EnemyLook>& r) {
  r.field("skin", &EnemyLook::skin);
  r.field("suit", &EnemyLook::suit);
  r.field("trim", &EnemyLook::trim);
  r.field("pants", &EnemyLook::pants);
  r.field("shoes", &EnemyLook::shoes);
  r.field("eyes", &EnemyLook::eyes);
  r.field("height", &EnemyLook::height);
  r.field("headParts", &EnemyLook::headParts);
  r.field("torsoParts", &EnemyLook::torsoParts);
  r.field("handParts", &EnemyLook::handParts);
}
SKY_REGISTER(EnemyLook)

void EnemyLook::awake() {
  FigureLook look;
  look.skin = skin;
  look.suit = suit;
  look.trim = trim;
  look.pants = pants;
  look.shoes = shoes;
  look.eyes = eyes;
  look.height = height;
  FigureRig* rig = gameObject().getComponent<FigureRig>();
  // A rig component alone does not prove that a body exists; a head part below this object does.
  // Without both, the body is built.
  if (rig && findPart(transform(), figurePartName(FigureJoint::Head))) rig->applyLook(look);
  else FigureRig::build(gameObject(), look);
  // A 2.16 m figure gives 1.2, so a horn set 0.1 from the pivot ends up 0.12 from it.
  const float scale = height / 1.8f;
  auto attach = [&](const std::vector<Ref<GameObject>>& parts, FigureJoint joint) {
    Transform* at = findPart(transform(), figurePartName(joint));
    if (!at) return;
    for (const Ref<GameObject>& p : parts) {
      GameObject* o = p.get();
      if (!o) continue;
      // Placed in data relative to the part's pivot on a 1.8 m figure; scaled with this one.
      Vec3 local = o->transform().localPosition() * scale;
      o->transform().setParent(at, false);
      // Set after the reparenting, since the offset now counts from the part's pivot.
      o->transform().setLocalPosition(local);
      o->transform().setLocalScale(o->transform().localScale() * scale);
    }
  };
  attach(headParts, FigureJoint::Head);
  attach(torsoParts, FigureJoint::Spine);
  attach(handParts, FigureJoint::HandR);
}

}  // namespace sky
