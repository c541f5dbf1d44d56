// Small worlds for the hero's tests: ground, a building with a wall facing the hero, a hero with the
// kit's body, an animator, the rope and its points, a camera, the two joysticks, and a gameplay
// controller that knows them. One fixed step per frame unless a test says otherwise.
#pragma once

#include "gameplay/GamePlayManager.h"
#include "hero/GrapplingHook.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/kits/character/third_person_controller.h"
#include "platform/physics.h"
#include "platform/render_components.h"
#include "platform/ui.h"
#include "state/GameConstants.h"
#include "support/app_state.h"

#include <gtest/gtest.h>

#include <string>

namespace sky::test {

constexpr float kStep = 0.02f;  // one fixed step

class HeroWorld : public ::testing::Test {
  ::sky::test::KeepAppState keepAppState_;  // puts back the game's frame-rate cap

 protected:
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    Input::reset();
    GameConstants::resetToAppStart();
    building = Layers::fromName("Building");
    if (building < 0) building = 8;
  }
  void TearDown() override {
    w.clear();
    Input::reset();
    GameConstants::resetToAppStart();
  }

  void steps(int n) { w.step(n, kStep); }
  void seconds(float s) { steps(static_cast<int>(s / kStep + 0.5f)); }

  GameObject* make(const std::string& name, const Vec3& pos, Transform* parent = nullptr) {
    GameObject* o = w.createObject(name, parent);
    o->transform().setPosition(pos);
    return o;
  }
  BoxCollider* box(GameObject* o, const Vec3& size, bool trigger = false) {
    auto* c = o->addComponent<BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    return c;
  }
  // A 200 x 1 x 200 m slab whose top is at y = 0.
  GameObject* ground() {
    GameObject* g = make("ground", {0, -0.5f, 0});
    g->setLayer(Layers::fromName("Ground") >= 0 ? Layers::fromName("Ground") : 0);
    box(g, {200, 1, 200});
    return g;
  }
  // A solid block on the Building layer; its near face (towards -z) at z = nearZ, centred on x = 0.
  GameObject* buildingBlock(float nearZ, float height, float width = 20, float depth = 20) {
    GameObject* b = make("building", {0, height / 2, nearZ + depth / 2});
    b->setLayer(building);
    box(b, {width, height, depth});
    return b;
  }

  // The hero: kit body (capsule, rigid body, controller), animator with the "Hero" parameters, rope,
  // hand and swing points, trail, sound, camera and joysticks, all wired into a GrapplingHook.
  void makeHero(const Vec3& at) {
    hero = make("Hero", at);
    hero->setTag("Player");
    ThirdPersonController::addBody(*hero);
    body = hero->getComponent<Rigidbody>();
    anim = hero->addComponent<Animator>();
    anim->controller = "Hero";
    controller = hero->addComponent<ThirdPersonController>();
    hook = hero->addComponent<GrapplingHook>();

    hand = make("hand", at + Vec3(0.3f, 1.4f, 0.2f), &hero->transform());
    leftHand = make("leftHandSP", at + Vec3(-0.3f, 1.4f, 0.2f), &hero->transform());
    rightHand = make("rightHandSP", at + Vec3(0.3f, 1.4f, 0.2f), &hero->transform());
    topRope = make("topRopeSP", at + Vec3(0, 8, 3), &hero->transform());
    bring = make("bringPosition", at + Vec3(0, 1, 1.5f), &hero->transform());
    GameObject* ikL = make("leftHandIK", at + Vec3(-0.2f, 2.2f, 0.6f), &hero->transform());

    GameObject* rope = make("rope", at);
    line = rope->addComponent<LineRenderer>();
    line->setEnabled(false);
    GameObject* trailObj = make("trail", at, &hero->transform());
    trail = trailObj->addComponent<ParticleSystem>();
    trail->preset = ParticlePreset::Trail;
    trail->playOnAwake = false;
    sound = hero->addComponent<AudioSource>();
    sound->clip = "whoosh";

    camObj = make("MainCamera", at + Vec3(0, 1.6f, -3));
    camObj->addComponent<Camera>();

    moveStick = make("MoveJoystick", {0, 0, 0});
    moveStick->addComponent<Joystick>();
    crawlStick = make("CrawlJoystick", {0, 0, 0});
    auto* cj = crawlStick->addComponent<Joystick>();
    cj->horizontalAxis = "Mouse X1";
    cj->verticalAxis = "Mouse Y1";
    crawlStick->setActive(false);

    hook->cam = camObj;
    hook->whatToGrapple = static_cast<int>(1u << building);
    hook->maxDistance = 60;
    hook->hand = hand;
    hook->player = hero;
    hook->LR = line;
    hook->leftHandIK = ikL;
    hook->moveJoyStick = moveStick;
    hook->crawlJoyStick = crawlStick;
    hook->bringPosition = bring;
    hook->ps = trail;
    hook->graplingSound = sound;
    hook->leftHandSP = leftHand;
    hook->rightHandSP = rightHand;
    hook->topRopeSP = topRope;
  }

  // A gameplay controller that knows the hero and the camera (its own start runs too).
  GamePlayManager* makeManager() {
    GameObject* o = make("GameController", {0, 0, 0});
    gpm = o->addComponent<GamePlayManager>();
    gpm->player = hero;
    gpm->mainCam = camObj;
    return gpm;
  }

  // Points the camera at a world point from where it is.
  void aimAt(const Vec3& point) { camObj->transform().lookAt(point); }
  void pressGrab() {
    Input::pressButton(Input::Source::Script, "grab");
  }

  World w;
  int building = 8;
  GameObject *hero = nullptr, *hand = nullptr, *leftHand = nullptr, *rightHand = nullptr, *topRope = nullptr,
             *bring = nullptr, *camObj = nullptr, *moveStick = nullptr, *crawlStick = nullptr;
  Rigidbody* body = nullptr;
  Animator* anim = nullptr;
  ThirdPersonController* controller = nullptr;
  GrapplingHook* hook = nullptr;
  LineRenderer* line = nullptr;
  ParticleSystem* trail = nullptr;
  AudioSource* sound = nullptr;
  GamePlayManager* gpm = nullptr;
};

}  // namespace sky::test
