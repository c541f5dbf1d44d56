// A small fight world for the enemy tests: flat ground with a navigation mesh, a hero, and a gameplay
// controller (held inactive, so that only its fields and operations take part) whose `player` is the
// hero. Enemies are built in a few lines the way their templates build them.
#pragma once

#include "enemies/EnemyAI.h"
#include "enemies/EnemyBrawler.h"
#include "enemies/EnemyPunch.h"
#include "enemies/RobotController.h"
#include "gameplay/GamePlayManager.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/kits/character/health_controller.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "state/GameConstants.h"

#include <gtest/gtest.h>

namespace sky::testing {

// The world owns every object made here, and the raw pointers handed to tests are valid only while
// their object lives. The test framework builds a new fixture for each test, but the GameConstants
// and Time values are static and outlive it.
class EnemyWorld : public ::testing::Test {
 protected:
  // Resets the static state first, since an earlier test may have changed it, then builds the
  // ground, the hero and the controller. The fixed random seed makes random choices repeat from
  // run to run.
  void SetUp() override {
    Log::setEcho(false);
    Random::seed(11);
    Time::setTimeScale(1);
    GameConstants::enemyDeadCount = GameConstants::policeDeadCount = GameConstants::civilianDeadCount = 0;
    GameConstants::starCount = GameConstants::policeCarMax = GameConstants::swatCarMax = 0;
    GameConstants::activeLevel = 1;
    GameConstants::pauseCheck = false;
    GameObject* ground = world.createObject("ground");
    ground->transform().setPosition({0, -0.5f, 0});
    // Centred at y = -0.5 with a height of 1, the box has its top at y = 0, the height at which
    // figures are placed. The navigation box below covers the same 80 by 80 area.
    ground->addComponent<BoxCollider>()->size = {80, 1, 80};
    NavMeshGeometry geo;
    geo.addBox({-40, -1, -40}, {40, 0, 40}, NavArea::Sidewalk);
    NavMeshBuildSettings settings;
    settings.threads = 1;
    // A fatal failure here ends SetUp early, and the test body is then skipped, so no test runs
    // with the hero pointer still null.
    ASSERT_TRUE(world.system<NavigationSystem>().loadOrBuild(geo, settings, ""));

    hero = world.createObject("Player");
    hero->setTag("Player");
    // Falls back to layer 0 when no layer of that name is defined, because the lookup then gives a
    // negative number.
    hero->setLayer(Layers::fromName("Player") >= 0 ? Layers::fromName("Player") : 0);
    auto* c = hero->addComponent<CapsuleCollider>();
    c->radius = 0.3f;
    c->height = 1.8f;
    c->center = {0, 0.9f, 0};
    // Kinematic, so physics does not push or drop the hero, who stays where placeHero puts it.
    hero->addComponent<Rigidbody>()->isKinematic = true;
    heroHealth = hero->addComponent<HealthController>();
    world.createObject("body", &hero->transform())->transform().setLocalPosition({0, 1.2f, 0});
    // Thirty units from the origin is beyond the brawler's notice, so a brawler built at the
    // origin stays idle until a test moves the hero.
    placeHero({0, 0, 30});

    GameObject* holder = world.createObject("GameController");
    // Switched off before the controller component is added, so that the component never sits on
    // an active object.
    holder->setActive(false);
    gpm = holder->addComponent<GamePlayManager>();
    gpm->player = hero;
  }
  // Puts back the time scale and the pause flag, which would otherwise carry over into whatever
  // test runs next in the same process.
  void TearDown() override {
    Time::setTimeScale(1);
    GameConstants::pauseCheck = false;
  }

  void placeHero(const Vec3& at) { hero->transform().setPosition(at); }

  // The bar is a child of the enemy, so it goes when the enemy is removed. It starts full; pass
  // the enemy's starting health as the full value.
  static Slider* healthBar(GameObject& enemy, float full) {
    GameObject* bar = enemy.world().createObject("HealthBar", &enemy.transform());
    auto* s = bar->addComponent<Slider>();
    s->maxValue = full;
    s->value = full;
    return s;
  }
  // Builds what all three enemies share: tag, capsule, kinematic body, animator and figure. The
  // capsule is 1.8 high with its centre at 0.9, so the object's position is at its feet.
  static GameObject* body(World& w, const char* name, const char* tag, const Vec3& at, const char* controller) {
    GameObject* o = w.createObject(name);
    o->setTag(tag);
    o->transform().setPosition(at);
    auto* c = o->addComponent<CapsuleCollider>();
    c->radius = 0.35f;
    c->height = 1.8f;
    c->center = {0, 0.9f, 0};
    o->addComponent<Rigidbody>()->isKinematic = true;
    o->addComponent<Animator>()->controller = controller;
    FigureRig::build(*o);
    return o;
  }

  // A brawler with its four hit volumes in front of it, standing (no agent) unless `walks`.
  EnemyBrawler* brawler(const Vec3& at, bool walks = false) {
    GameObject* o = body(world, "brawler", "Enemy", at, "Brawler");
    auto* b = o->addComponent<EnemyBrawler>();
    b->stopDistance = 1.5f;
    b->healthBar = healthBar(*o, 100);
    b->hitSound = o->addComponent<AudioSource>();
    b->hitSound->clip = "punch";
    // Agent and flag go together: without them the brawler holds its place, which keeps distances
    // fixed in the tests of attacks and hits.
    if (walks) {
      o->addComponent<NavMeshAgent>()->speed = 3;
      b->isNavMesh = true;
    }
    const char* names[] = {"leftPunch", "rightPunch", "leftKick", "rightKick"};
    // Runs parallel to the names above; both must keep the same order, since one index picks the
    // name, the position and the field to fill.
    Ref<BoxCollider>* slots[] = {&b->leftPunchCollider, &b->rightPunchCollider, &b->leftKickCollider,
                                 &b->rightKickhCollider};
    for (int i = 0; i < 4; ++i) {
      GameObject* v = world.createObject(names[i], &o->transform());
      v->setTag("punch");
      // Odd indexes lie on the right and the first two are punches: index 1 gives (0.2, 1.3, 0.6),
      // the right fist, and index 2 gives (-0.2, 0.6, 0.6), the left foot.
      v->transform().setLocalPosition({i % 2 ? 0.2f : -0.2f, i < 2 ? 1.3f : 0.6f, 0.6f});
      auto* box = v->addComponent<BoxCollider>();
      box->isTrigger = true;
      box->size = {0.3f, 0.3f, 0.5f};
      v->addComponent<EnemyPunch>();
      *slots[i] = box;
    }
    return b;
  }

  // The agent halts at 6, inside the stop distance of 8, so a chasing gunman ends up clearly
  // within firing range and not on its edge. The bar's 3 matches the health it starts with.
  EnemyAI* gunman(const Vec3& at) {
    GameObject* o = body(world, "gunman", "police", at, "Gunman");
    o->addComponent<NavMeshAgent>()->stoppingDistance = 6;
    auto* g = o->addComponent<EnemyAI>();
    g->stopDistance = 8;
    g->healthBar = healthBar(*o, 3);
    return g;
  }

  // Muzzles are set 0.4 apart from left to right: three of them sit at x = -0.4, 0 and 0.4, while
  // a single one sits at -0.4, off centre.
  RobotController* robot(const Vec3& at, int muzzles) {
    GameObject* o = body(world, "robot", "robot", at, "Robot");
    // Its trigger volume: what touches it (the hero, flying limbs, shots) is told apart by tag.
    auto* reach = o->addComponent<CapsuleCollider>();
    reach->isTrigger = true;
    reach->radius = 0.6f;
    reach->height = 2;
    reach->center = {0, 1, 0};
    auto* agent = o->addComponent<NavMeshAgent>();
    agent->stoppingDistance = 8;
    agent->speed = 2.5f;
    auto* r = o->addComponent<RobotController>();
    // Only the name is set here. The template behind it comes from registerShot, which a test that
    // lets the robot fire has to call as well.
    r->laserObj.name = "TestShot";
    r->healthBar = healthBar(*o, 100);
    for (int i = 0; i < muzzles; ++i) {
      GameObject* m = world.createObject("muzzle", &o->transform());
      m->transform().setLocalPosition({-0.4f + 0.4f * static_cast<float>(i), 1.4f, 0.5f});
      r->laserSP.emplace_back(m);
    }
    return r;
  }

  // A stand-in laser shot: an empty object named "shot", counted while it lives.
  static void registerShot() {
    Templates::registerTemplate("TestShot", [](World& w) {
      GameObject* o = w.createObject("shot");
      o->setTag("Untagged");
      return o;
    });
  }
  // Shots already marked for removal are left out, as they can still be in the object list.
  int liveShots() const {
    int n = 0;
    for (GameObject* o : world.objects())
      if (o->name() == "shot" && !o->destroyRequested()) ++n;
    return n;
  }

  World world;
  GameObject* hero = nullptr;
  HealthController* heroHealth = nullptr;
  GamePlayManager* gpm = nullptr;
};

}  // namespace sky::testing
