#include "enemies/My_AI_Controller.h"

#include "enemies/AICharacter.h"
#include "enemies/FigureRagdoll.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/kits/character/ai_controller.h"
#include "platform/kits/vehicle/vehicle_controller.h"
#include "platform/navigation.h"
#include "platform/physics.h"

#include <cmath>
#include <memory>

namespace sky {

void My_AI_Controller::reflect(Reflector<My_AI_Controller>& r) {
  r.field("agent", &My_AI_Controller::agent);
  r.field("character", &My_AI_Controller::character);
  r.field("playerRoot", &My_AI_Controller::playerRoot);
  r.field("fallSpeed", &My_AI_Controller::fallSpeed);
  r.field("removeAfter", &My_AI_Controller::removeAfter);
  r.field("ragdollMass", &My_AI_Controller::ragdollMass);
  r.bind("MuckAbout", &My_AI_Controller::MuckAbout);
  r.bind("DisableRagdoll", &My_AI_Controller::DisableRagdoll);
}
SKY_REGISTER(My_AI_Controller)

namespace {

constexpr int kWalkable = 1;  // the mesh's walkable area (sidewalks and plain ground)

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Part of the car the hero drives (it wears his tag while he is at the wheel).
bool heroCar(const GameObject* o) {
  return o && o->compareTag("Player") && o->getComponentInParent<VehicleController>();
}

// A vehicle: tagged so itself or by its body, or the car the hero drives.
bool isVehicle(const Collision& c) {
  GameObject* o = c.gameObject.get();
  if (!o) return false;
  if (o->compareTag("Vehicle")) return true;
  Rigidbody* rb = c.rigidbody.get();
  if (rb && rb->gameObject().compareTag("Vehicle")) return true;
  return heroCar(o);
}

// The car the hero drives, by the collider or its body.
bool drivenByHero(const Collision& c) {
  return heroCar(c.gameObject.get()) || (c.rigidbody && heroCar(&c.rigidbody->gameObject()));
}

}  // namespace

void My_AI_Controller::start() {
  if (!agent) agent = gameObject().getComponentInChildren<NavMeshAgent>(true);
  if (!character) character = gameObject().getComponent<AIController>();
  if (NavMeshAgent* a = agent.get()) {
    a->updatePosition = true;
    a->updateRotation = false;
  }
  if (GameObject* root = playerRoot.get())
    if (auto* rig = root->getComponentInChildren<FigureRig>(true))
      if (root->getComponentsInChildren<Rigidbody>(true).empty()) buildFigureRagdoll(*rig, ragdollMass);
}

void My_AI_Controller::update() {
  NavMeshAgent* a = agent.get();
  if (fallen_ || !a || !a->isActiveAndEnabled() || a->pathPending()) return;
  // A new destination once the last one is reached (or was never found): as soon as a path is computed
  // would turn the walker about every frame.
  if (a->hasPath() && a->remainingDistanceAbove(a->stoppingDistance + 0.5f)) return;
  MuckAbout();
}

void My_AI_Controller::MuckAbout() {
  NavMeshAgent* a = agent.get();
  if (!a) return;
  Vec3 p = GetRandomTargetPoint();
  if (finite(p)) a->setDestination(p);
}

Vec3 My_AI_Controller::GetRandomTargetPoint() {
  if (boundsSize < 0) {
    // The box of the whole mesh, from its triangulation; one per mesh, since every walker asks for it.
    static std::weak_ptr<NavMeshData> boxedMesh;
    static Vec3 lo(0), hi(0);
    static bool any = false;
    const std::shared_ptr<NavMeshData>& mesh = gameObject().world().system<NavigationSystem>().navMesh();
    if (!mesh) return Vec3(math::kInfinity);
    if (boxedMesh.lock() != mesh) {
      lo = Vec3(math::kInfinity);
      hi = Vec3(-math::kInfinity);
      NavMeshTriangulation tri = NavMesh::calculateTriangulation();
      for (const Vec3& v : tri.vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
      }
      any = !tri.vertices.empty();
      boxedMesh = mesh;
    }
    minBoundsPoint = lo;
    maxBoundsPoint = hi;
    boundsSize = any ? math::distance(lo, hi) : 0;
  }
  if (boundsSize <= 0) return Vec3(math::kInfinity);
  Vec3 drawn(Random::range(minBoundsPoint.x, maxBoundsPoint.x), Random::range(minBoundsPoint.y, maxBoundsPoint.y),
             Random::range(minBoundsPoint.z, maxBoundsPoint.z));
  NavMeshHit hit;
  if (!NavMesh::samplePosition(drawn, hit, boundsSize / 100, kWalkable)) return Vec3(math::kInfinity);
  return hit.position;
}

void My_AI_Controller::DisableRagdoll(bool active) {
  if (GameObject* root = playerRoot.get()) setFigureRagdoll(*root, active);
}

void My_AI_Controller::onCollisionEnter(const Collision& c) {
  if (fallen_ || !isVehicle(c)) return;
  // The vehicle's speed as it came in (the step's contact has already slowed it on our kinematic body).
  Vec3 own(0);
  if (auto* rb = gameObject().getComponent<Rigidbody>()) own = rb->velocity();
  const Vec3 vehicle = c.relativeVelocity + own;
  if (math::length(vehicle) <= fallSpeed) return;
  // A person does not stop a car: it goes on at the speed it had.
  if (Rigidbody* car = c.rigidbody.get(); car && !car->isKinematic) car->setVelocity(vehicle);
  fall(vehicle * 0.6f + Vec3(0, 2.5f, 0));
  // Run down by the hero: a person killed, which counts on the wanted level as any killed civilian does.
  if (drivenByHero(c))
    if (auto* person = dynamic_cast<AICharacter*>(character.get())) person->countKilled();
}

void My_AI_Controller::fall(const Vec3& push) {
  fallen_ = true;
  if (AIController* ai = character.get()) ai->setEnabled(false);
  if (NavMeshAgent* a = agent.get()) gameObject().world().destroy(a);
  agent.reset();
  if (auto* rb = gameObject().getComponent<Rigidbody>()) rb->isKinematic = true;
  if (auto* own = gameObject().getComponent<Collider>()) own->isTrigger = true;
  if (auto* anim = gameObject().getComponent<Animator>()) anim->setEnabled(false);
  if (GameObject* root = playerRoot.get()) setFigureRagdoll(*root, true, push);
  if (auto* sound = gameObject().getComponent<AudioSource>()) sound->play();
  gameObject().world().destroy(&gameObject(), removeAfter);
}

}  // namespace sky
