/*
 * Gives a figure's parts bodies, colliders and joints in a dormant state, and switches them all
 * together later. buildFigureRagdoll walks a table of parts, then adds shapes alone to the hands
 * and feet. setFigureRagdoll works from the components it finds below the root, so it also
 * switches bodies and colliders that were there before the build.
 */
#include "enemies/FigureRagdoll.h"

#include "platform/animation.h"
#include "platform/physics.h"

namespace sky {

namespace {

using J = FigureJoint;

// The table lists each parent before its children, because a joint can connect only to a body
// already made. The mass shares add up to 1.
struct RagdollPart {
  J joint;
  J parent;  // the part it hangs from (the hips hang from nothing)
  float massShare;
  float swing, twist;  // degrees
};

// Shares of the body's mass and the joints' limits, roughly a person's.
constexpr RagdollPart kParts[] = {
    {J::Hips, J::Hips, 0.15f, 0, 0},           {J::Spine, J::Hips, 0.25f, 25, 15},
    {J::Head, J::Spine, 0.08f, 40, 40},        {J::UpperArmL, J::Spine, 0.035f, 80, 40},
    {J::ForearmL, J::UpperArmL, 0.03f, 70, 5}, {J::UpperArmR, J::Spine, 0.035f, 80, 40},
    {J::ForearmR, J::UpperArmR, 0.03f, 70, 5}, {J::ThighL, J::Hips, 0.12f, 60, 15},
    {J::ShinL, J::ThighL, 0.075f, 70, 5},      {J::ThighR, J::Hips, 0.12f, 60, 15},
    {J::ShinR, J::ThighR, 0.075f, 70, 5},
};
constexpr J kRiders[] = {J::HandL, J::HandR, J::FootL, J::FootR};

// The part's drawn shape as a switched-off collider.
void addShape(GameObject& o) {
  const auto* drawn = o.getComponent<FigurePart>();
  // A part that already has a collider keeps it unchanged, and a part with no drawn shape gets
  // none.
  if (!drawn || o.getComponent<Collider>()) return;
  Collider* c = nullptr;
  switch (drawn->shape) {
    case FigurePart::Shape::Box: {
      auto* b = o.addComponent<BoxCollider>();
      b->size = drawn->size;
      c = b;
      break;
    }
    case FigurePart::Shape::Sphere: {
      auto* s = o.addComponent<SphereCollider>();
      s->radius = drawn->size.x * 0.5f;
      c = s;
      break;
    }
    case FigurePart::Shape::Capsule: {
      auto* k = o.addComponent<CapsuleCollider>();
      k->radius = drawn->size.x * 0.5f;
      // The height never drops below the diameter: a size of 0.2 across and 0.1 high gives radius
      // 0.1 and height 0.2.
      k->height = std::max(drawn->size.y, drawn->size.x);
      c = k;
      break;
    }
  }
  c->center = drawn->center;
  c->setEnabled(false);
}

}  // namespace

int buildFigureRagdoll(FigureRig& rig, float mass) {
  const int layer = Layers::fromName("Ragdoll");
  int made = 0;
  for (const RagdollPart& p : kParts) {
    Transform* t = rig.part(p.joint);
    // Skipping parts that have a body makes a repeated call harmless; such a part can still serve
    // as the parent of a new joint.
    if (!t || t->gameObject().getComponent<Rigidbody>()) continue;
    GameObject& o = t->gameObject();
    if (layer >= 0) o.setLayer(layer);
    addShape(o);
    auto* body = o.addComponent<Rigidbody>();
    // With 70 kg a forearm gets 2.1 kg. The floor of 0.5 kg can lift a light figure's total above
    // the mass asked for.
    body->mass = std::max(0.5f, mass * p.massShare);
    body->isKinematic = true;
    body->angularDrag = 0.8f;
    body->setEnabled(false);
    ++made;
    if (p.joint == J::Hips) continue;
    Transform* above = rig.part(p.parent);
    auto* aboveBody = above ? above->gameObject().getComponent<Rigidbody>() : nullptr;
    if (!aboveBody) continue;
    auto* joint = o.addComponent<CharacterJoint>();
    joint->connectedBody = aboveBody;
    // The twist axis runs along the limb, towards its drawn shape.
    const auto* drawn = o.getComponent<FigurePart>();
    Vec3 along = drawn ? drawn->center : Vec3(0, 1, 0);
    // A shape centred on its pivot gives no direction to normalize, so the axis falls back to up.
    joint->axis = math::length(along) > 0.01f ? math::normalize(along) : Vec3(0, 1, 0);
    joint->swingLimit = p.swing;
    joint->twistLimit = p.twist;
    joint->setEnabled(false);
  }
  for (J j : kRiders)
    if (Transform* t = rig.part(j)) {
      if (layer >= 0) t->gameObject().setLayer(layer);
      addShape(t->gameObject());
    }
  return made;
}

void setFigureRagdoll(GameObject& root, bool active, const Vec3& velocity) {
  for (Rigidbody* b : root.getComponentsInChildren<Rigidbody>(true)) {
    // The root's own body and collider are left to the caller.
    if (&b->gameObject() == &root) continue;
    b->isKinematic = !active;
    b->setEnabled(active);
    // The velocity goes in last, once the body is dynamic and enabled.
    if (active) b->setVelocity(velocity);
  }
  for (Collider* c : root.getComponentsInChildren<Collider>(true))
    if (&c->gameObject() != &root) c->setEnabled(active);
  for (CharacterJoint* j : root.getComponentsInChildren<CharacterJoint>(true)) j->setEnabled(active);
}

}  // namespace sky
