// The small gameplay scene of the controller's tests in free mode, on a flat ground with a walkable
// mesh, with the pieces the missions meet: the hero as a body, a car the hero drives, and templates of
// a taxi passenger, a garbage pile and a drop-off point.
#pragma once

#include "gameplay/MiniGamePlay.h"
#include "missions/Civilian.h"
#include "missions/MissionDestination.h"
#include "missions/MissionStarter.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "support/car_world.h"

#include <memory>

namespace sky::testing {

inline GameObject* solidBody(World& w, const char* name, const Vec3& at, const char* tag) {
  GameObject* o = w.createObject(name);
  o->setTag(tag);
  o->transform().setPosition(at);
  auto* c = o->addComponent<CapsuleCollider>();
  c->radius = 0.3f;
  c->height = 1.8f;
  c->center = {0, 0.9f, 0};
  o->addComponent<Rigidbody>()->isKinematic = true;
  return o;
}

inline SphereCollider* triggerSphere(GameObject& o, float radius) {
  auto* s = o.addComponent<SphereCollider>();
  s->isTrigger = true;
  s->radius = radius;
  return s;
}

class MissionTest : public GamePlayTest {
 protected:
  void SetUp() override {
    GamePlayTest::SetUp();
    Templates::registerTemplate("TestDropOff", [](World& w) {
      GameObject* o = w.createObject("TestDropOff");
      o->setTag("next");
      triggerSphere(*o, 3);
      auto* d = o->addComponent<MissionDestination>();
      GameObject* rider = w.createObject("Passenger", &o->transform());
      rider->setActive(false);
      rider->addComponent<Animator>()->controller = "Civilian";
      d->passenger = rider;
      return o;
    });
    Templates::registerTemplate("TestGarbageDropOff", [](World& w) {
      GameObject* o = w.createObject("TestGarbageDropOff");
      o->setTag("next");
      triggerSphere(*o, 3);
      o->addComponent<MissionDestination>()->carType = MissionDestination::CarType::GarbageTruck;
      return o;
    });
    Templates::registerTemplate("TestPassenger", [](World& w) {
      GameObject* o = solidBody(w, "TestPassenger", {0, 0, 0}, "passenger");
      triggerSphere(*o, 10);
      o->addComponent<Animator>()->controller = "Civilian";
      auto* agent = o->addComponent<NavMeshAgent>();
      agent->speed = Civilian::kApproachSpeed;
      agent->radius = 0.3f;
      auto* c = o->addComponent<Civilian>();
      c->passengerDestObj = TemplateRef{"TestDropOff"};
      c->passengerTxt = "Drop the Passenger to the Destination!";
      return o;
    });
    Templates::registerTemplate("TestGarbage", [](World& w) {
      GameObject* o = w.createObject("TestGarbage");
      o->setTag("garbage");
      triggerSphere(*o, 2);
      auto* c = o->addComponent<Civilian>();
      c->passengerDestObj = TemplateRef{"TestGarbageDropOff"};
      c->passengerTxt = "Take the Garbage to the Dump!";
      return o;
    });
    play(1, 0);
    GameObject* ground = world.createObject("Ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = {200, 1, 200};
    if (!mesh_) {
      NavMeshGeometry geo;
      geo.addBox({-100, -1, -100}, {100, 0, 100}, NavArea::Sidewalk);
      NavMeshBuildSettings settings;
      settings.tileSize = 64;
      mesh_ = NavMeshData::build(geo, settings);
    }
    ASSERT_TRUE(mesh_);
    world.system<NavigationSystem>().setNavMesh(mesh_);
  }
  static void TearDownTestSuite() { mesh_.reset(); }

  // A car the hero drives, tagged "Player" as the kit tags it while he is in, with the point beside its
  // door where riders get out. Kinematic, so that a test moves it where it wants it.
  GameObject* car(const Vec3& at) {
    VehicleController* v = makeCar(world, at, 0, VehicleController::CarType::Taxi, "Car");
    GameObject* o = &v->gameObject();
    o->setTag("Player");
    o->getComponent<Rigidbody>()->isKinematic = true;
    GameObject* door = world.createObject("DropOffPoint", &o->transform());
    door->transform().setLocalPosition({-1.6f, 0, 0.5f});
    door->transform().setLocalEulerAngles({0, -90, 0});
    v->dropOffPoint = door;
    return o;
  }
  // Moves a kinematic body in a straight line, `metres` per second, for `seconds`.
  void drive(GameObject* o, const Vec3& direction, float metres, float seconds) {
    const int frames = static_cast<int>(seconds * 30);
    for (int i = 0; i < frames; ++i) {
      o->transform().setPosition(o->transform().position() + direction * (metres / 30.0f));
      world.step(1);
    }
  }

  static inline std::shared_ptr<NavMeshData> mesh_;
};

}  // namespace sky::testing
