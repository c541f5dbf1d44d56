// Physics step cost in a city-like world: 3,000 static boxes, 100 dynamic bodies pushed about every step,
// 50 trigger volumes with bodies in them and 300 ray casts per step, once through our physics layer
// (components, pose exchange, events, queries) and once in plain Bullet, in the same run.
#include "platform/physics.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace sky;

namespace {

constexpr float kDt = 0.02f;
constexpr int kRaysPerStep = 300;
constexpr float kRayLength = 100;

// A small generator so that both worlds see the same numbers.
struct Lcg {
  // Unsigned arithmetic wraps at 2^32, which serves as the generator's modulus.
  uint32_t s;
  explicit Lcg(uint32_t seed) : s(seed) {}
  float next() {
    s = s * 1664525u + 1013904223u;
    // Drops the 8 low bits, the weakest ones of such a generator. The remaining 24 bits fit a
    // float exactly, so the result runs from 0 up to but not including 1.
    return (s >> 8) * (1.0f / 16777216.0f);
  }
  float range(float a, float b) { return a + (b - a) * next(); }
};

// Plain data that both worlds are built from. They hold it by reference, so it has to outlive
// them.
struct City {
  struct Box {
    Vec3 pos, size;
  };
  struct Dyn {
    Vec3 pos;
    bool sphere;
    float mass;
  };
  std::vector<Box> buildings;
  std::vector<Dyn> bodies;
  std::vector<Vec3> triggers;
};

// Street crossings lie on a 20 m grid; buildings fill the blocks between them.
Vec3 crossing(int ix, int iz) {
  // Crossing 28 is the origin, since 28 * 20 - 560 = 0; crossing 22 lies at -120 and crossing 31
  // at 60.
  return {ix * 20.0f - 560.0f, 0, iz * 20.0f - 560.0f};
}

City makeCity() {
  City c;
  Lcg r(7);
  for (int i = 0; i < 3000; ++i) {
    // Rows of 55: ix runs from 0 to 54, and the last row (iz 54) holds only 30 buildings, because
    // 54 * 55 = 2970.
    int ix = i % 55, iz = i / 55;
    Vec3 size(r.range(8, 14), r.range(5, 60), r.range(8, 14));
    // The centre of the block, 10 m from its crossing on both axes. A footprint is at most 14 m
    // wide, so at least 3 m stay clear beside the crossing's lines. Half the height puts the base
    // on the ground at y = 0.
    Vec3 pos = crossing(ix, iz) + Vec3(10, size.y * 0.5f, 10);
    c.buildings.push_back({pos, size});
  }
  for (int i = 0; i < 100; ++i) {
    // One body per crossing in the 10 by 10 square from 22 to 31. target() repeats this formula,
    // so change both together, or bodies get pulled towards a crossing they did not start at.
    Vec3 base = crossing(22 + i % 10, 22 + i / 10);
    c.bodies.push_back(
        {base + Vec3(r.range(-1, 1), r.range(1, 3), r.range(-1, 1)), i % 2 == 1, i % 2 ? 5.0f : 50.0f});
  }
  // Every second column of the bodies' square, all ten rows: i = 7 gives column 26, row 23.
  for (int i = 0; i < 50; ++i)
    c.triggers.push_back(crossing(22 + (i * 2) % 10, 22 + i / 5) + Vec3(0, 1.5f, 0));
  return c;
}

// The home a body is pulled around: a 3 m circle about its crossing.
Vec3 target(const City&, int i, int step) {
  Vec3 base = crossing(22 + i % 10, 22 + i / 10);
  // A full turn takes about 209 steps (2 pi / 0.03), some 4.2 s of simulated time. Adding i
  // spreads the bodies over different phases.
  float a = step * 0.03f + i;
  return base + Vec3(3 * std::sin(a), 0.5f, 3 * std::cos(a));
}

// A damped spring towards the goal, as an acceleration, so mass plays no part here. The vertical
// part is dropped, which leaves height to gravity and contacts.
Vec3 pull(const Vec3& pos, const Vec3& vel, const Vec3& goal) {
  Vec3 a = (goal - pos) * 4.0f - vel * 2.0f;
  a.y = 0;
  return a;
}

void rayAt(int step, int k, Vec3& from, Vec3& dir) {
  // Seeded from the step and the ray's index alone, so both worlds cast the same rays at the same
  // step without sharing a generator.
  Lcg r(static_cast<uint32_t>(step * 7919 + k * 104729 + 1));
  // Crossings 20 to 33 on both axes: the bodies' square with a margin of two crossings around it.
  from = crossing(20 + static_cast<int>(r.next() * 14), 20 + static_cast<int>(r.next() * 14)) +
         Vec3(r.range(-2, 2), r.range(0.5f, 3), r.range(-2, 2));
  float yaw = r.range(0, 6.2831853f);
  // Not of unit length: the horizontal part is 1 and y comes on top, up to about 1.04 in total.
  dir = {std::sin(yaw), r.range(-0.3f, 0.1f), std::cos(yaw)};
}

// ---- Through our layer ------------------------------------------------------------------------------

class TriggerCounter : public Behaviour {
  SKY_TYPE(TriggerCounter, Behaviour)
 public:
  // Counts callbacks, not visits: a stay adds to it as well as an enter or an exit.
  long events = 0;
  void onTriggerEnter(Collider&) override { ++events; }
  void onTriggerStay(Collider&) override { ++events; }
  void onTriggerExit(Collider&) override { ++events; }
};
void TriggerCounter::reflect(Reflector<TriggerCounter>&) {}
SKY_REGISTER(TriggerCounter)

struct OurWorld {
  const City& city;
  World w;
  // Refers into w, so w must stay declared before it: members are initialised in the order of
  // declaration.
  PhysicsSystem& physics;
  std::vector<Rigidbody*> bodies;
  std::vector<TriggerCounter*> counters;
  long rayHits = 0;
  int steps = 0;

  explicit OurWorld(const City& c) : city(c), physics(w.system<PhysicsSystem>()) {
    GameObject* g = w.createObject("ground");
    // The slab is 1 m thick, so its top is at y = 0. It reaches 600 m each way, past the outermost
    // buildings.
    g->transform().setPosition({0, -0.5f, 0});
    g->addComponent<BoxCollider>()->size = {1200, 1, 1200};
    for (auto& b : c.buildings) {
      GameObject* o = w.createObject("building");
      o->transform().setPosition(b.pos);
      o->addComponent<BoxCollider>()->size = b.size;
    }
    for (auto& d : c.bodies) {
      GameObject* o = w.createObject("body");
      o->transform().setPosition(d.pos);
      if (d.sphere)
        o->addComponent<SphereCollider>()->radius = 0.4f;
      else
        o->addComponent<BoxCollider>()->size = {1, 1, 2};
      auto* rb = o->addComponent<Rigidbody>();
      rb->mass = d.mass;
      bodies.push_back(rb);
    }
    for (auto& t : c.triggers) {
      GameObject* o = w.createObject("trigger");
      o->transform().setPosition(t);
      // A 3 m cube centred at 1.5 m, so it stands on the ground.
      auto* bc = o->addComponent<BoxCollider>();
      bc->size = {3, 3, 3};
      bc->isTrigger = true;
      counters.push_back(o->addComponent<TriggerCounter>());
    }
  }

  // Forces first, then rays, then the simulation: the rays see the poses left by the previous
  // step. PlainWorld::step keeps the same order, which the comparison needs.
  void step() {
    for (size_t i = 0; i < bodies.size(); ++i) {
      Rigidbody* rb = bodies[i];
      rb->addForce(pull(rb->transform().position(), rb->velocity(), target(city, static_cast<int>(i), steps)),
                   ForceMode::Acceleration);
    }
    for (int k = 0; k < kRaysPerStep; ++k) {
      Vec3 from, dir;
      rayAt(steps, k, from, dir);
      RaycastHit hit;
      if (Physics::raycast(from, dir, hit, kRayLength)) ++rayHits;
    }
    // Steps the physics system directly, so the rest of a World's frame is not in the measured
    // time.
    physics.fixedStep(w, kDt);
    ++steps;
  }
  long triggerEvents() const {
    long n = 0;
    for (auto* c : counters) n += c->events;
    return n;
  }
};

// ---- Plain Bullet -----------------------------------------------------------------------------------

struct PlainWorld {
  const City& city;
  // The dispatcher, broadphase and solver come before world because it keeps pointers to them.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  // Bullet takes raw pointers and does not own shapes or objects. Holding them by unique_ptr keeps
  // their addresses fixed while the vectors grow.
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  long rayHits = 0, triggerOverlaps = 0;
  int steps = 0;

  // The closest hit that is not a trigger.
  struct SolidRay : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    // Replaces the base class's group and mask test, so only the trigger flag decides and rays
    // pass through trigger volumes.
    bool needsCollision(btBroadphaseProxy* p) const override {
      auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
      return !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
  };

  btCollisionObject* addStatic(const Vec3& pos, const Vec3& size, bool trigger) {
    // btBoxShape takes half extents, hence the 0.5.
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f));
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shapes.back().get());
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(pos.x, pos.y, pos.z)));
    o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                         (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    // Adding computes the object's bounds, so shape and transform are set before this. The mask
    // leaves out other statics, so buildings, ground and triggers form no pairs among themselves.
    world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    // A new collision object starts active. Asleep, it is passed over by the per-step bounds
    // update, which setForceUpdateAllAabbs(false) limits to active objects.
    o->forceActivationState(ISLAND_SLEEPING);
    statics.push_back(std::move(o));
    return statics.back().get();
  }

  explicit PlainWorld(const City& c) : city(c) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
    addStatic({0, -0.5f, 0}, {1200, 1, 1200}, false);
    for (auto& b : c.buildings) addStatic(b.pos, b.size, false);
    for (auto& d : c.bodies) {
      if (d.sphere)
        shapes.push_back(std::make_unique<btSphereShape>(0.4f));
      else
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 1)));
      btVector3 inertia;
      // Without this the inertia would be zero, which Bullet treats as a body that cannot be
      // turned.
      shapes.back()->calculateLocalInertia(d.mass, inertia);
      btRigidBody::btRigidBodyConstructionInfo ci(d.mass, nullptr, shapes.back().get(), inertia);
      ci.m_startWorldTransform =
          btTransform(btQuaternion::getIdentity(), btVector3(d.pos.x, d.pos.y, d.pos.z));
      bodies.push_back(std::make_unique<btRigidBody>(ci));
      float inner = d.sphere ? 0.4f : 0.5f;
      // Bullet sweeps a body that moves further than this in one step: 0.2 m for a sphere, which
      // is 10 m/s at 0.02 s, and 0.25 m for a box, 12.5 m/s.
      bodies.back()->setCcdMotionThreshold(0.5f * inner);
      bodies.back()->setCcdSweptSphereRadius(0.5f * inner);
      // Bullet scales angular velocity by (1 - damping)^dt, so this value gives exp(-0.05 * dt), a
      // decay rate of 0.05 per second.
      bodies.back()->setDamping(0, 1 - std::exp(-0.05f));
      world.addRigidBody(bodies.back().get());
    }
    for (auto& t : c.triggers) addStatic(t, {3, 3, 3}, true);
  }

  void step() {
    for (size_t i = 0; i < bodies.size(); ++i) {
      btRigidBody& b = *bodies[i];
      const btVector3& p = b.getCenterOfMassPosition();
      const btVector3& v = b.getLinearVelocity();
      Vec3 a = pull({p.x(), p.y(), p.z()}, {v.x(), v.y(), v.z()}, target(city, static_cast<int>(i), steps));
      // Acceleration times mass, matching ForceMode::Acceleration in OurWorld. All bodies have a
      // mass above zero, so the inverse can be divided by.
      b.applyCentralForce(btVector3(a.x, a.y, a.z) * (1.0f / b.getInvMass()));
      // Applying a force does not wake a sleeping body in Bullet, and a body left asleep would not
      // move.
      b.activate(true);
    }
    for (int k = 0; k < kRaysPerStep; ++k) {
      Vec3 from, dir;
      rayAt(steps, k, from, dir);
      // Makes the ray end exactly kRayLength from its start.
      dir = dir / std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
      btVector3 f(from.x, from.y, from.z), t = f + btVector3(dir.x, dir.y, dir.z) * kRayLength;
      SolidRay cb(f, t);
      world.rayTest(f, t, cb);
      if (cb.hasHit()) ++rayHits;
    }
    // With zero substeps Bullet advances once by the time given, with no accumulator carrying time
    // over between calls.
    world.stepSimulation(kDt, 0, kDt);
    // Trigger overlaps, the least a game needs from them.
    int n = dispatcher.getNumManifolds();
    // A manifold can exist for a pair whose bounds merely overlap, so only a contact at distance
    // zero or less counts. The break counts a pair once per step: a box touching a trigger at four
    // points adds 1.
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      bool trig = (m->getBody0()->getCollisionFlags() | m->getBody1()->getCollisionFlags()) &
                  btCollisionObject::CF_NO_CONTACT_RESPONSE;
      if (!trig) continue;
      for (int k = 0; k < m->getNumContacts(); ++k)
        if (m->getContactPoint(k).getDistance() <= 0) {
          ++triggerOverlaps;
          break;
        }
    }
    ++steps;
  }
};

const City& city() {
  // Built on the first call and kept until exit, so the references held by the worlds stay valid.
  static City c = makeCity();
  return c;
}

void BM_OurLayerStep(benchmark::State& state) {
  Log::setEcho(false);
  OurWorld w(city());
  // 50 steps are one simulated second. A fall of 3 m takes about 0.78 s, so bodies have dropped to
  // the ground before timing starts.
  for (int i = 0; i < 50; ++i) w.step();
  for (auto _ : state) w.step();
}
BENCHMARK(BM_OurLayerStep)->Unit(benchmark::kMillisecond);

void BM_PlainBulletStep(benchmark::State& state) {
  PlainWorld w(city());
  for (int i = 0; i < 50; ++i) w.step();
  for (auto _ : state) w.step();
}
BENCHMARK(BM_PlainBulletStep)->Unit(benchmark::kMillisecond);

// Works for both worlds because it needs nothing but step(); n must not be zero.
template <class W>
double meanStepMs(W& w, int n) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) w.step();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / n;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  // Headline: both worlds side by side, warmed up, then 500 steps each in three alternating rounds; the best
  // round of each counts (least disturbed by the machine).
  Log::setEcho(false);
  // The first step is timed with the build, so work put off until then is counted too.
  auto t0 = std::chrono::steady_clock::now();
  OurWorld ours(city());
  ours.step();
  auto t1 = std::chrono::steady_clock::now();
  PlainWorld plain(city());
  plain.step();
  auto t2 = std::chrono::steady_clock::now();
  std::printf("city_build_and_first_step_ms_ours: %.1f\ncity_build_and_first_step_ms_bullet: %.1f\n",
              std::chrono::duration<double, std::milli>(t1 - t0).count(),
              std::chrono::duration<double, std::milli>(t2 - t1).count());
  // With the first step above this makes 50, the same warm-up as in the registered benchmarks.
  for (int i = 0; i < 49; ++i) {
    ours.step();
    plain.step();
  }
  double best[2] = {1e9, 1e9};
  for (int round = 0; round < 3; ++round) {
    best[0] = std::min(best[0], meanStepMs(ours, 500));
    best[1] = std::min(best[1], meanStepMs(plain, 500));
  }
  // Both worlds have taken 1550 steps here (50 + 3 * 500), so the hits come from the same 465,000
  // rays.
  std::printf("ray_hits_ours: %ld\nray_hits_bullet: %ld\n", ours.rayHits, plain.rayHits);
  // These two are counted differently, callbacks against touching pairs per step, so they need not
  // be equal.
  std::printf("trigger_events_ours: %ld\ntrigger_overlaps_bullet: %ld\n", ours.triggerEvents(),
              plain.triggerOverlaps);
  std::printf("physics_step_ms: %.3f\n", best[0]);
  std::printf("bullet_step_ms: %.3f\n", best[1]);
  // Above 1 means that our layer's step takes longer than plain Bullet's.
  std::printf("physics_overhead_ratio: %.3f\n", best[0] / best[1]);
  return 0;
}
