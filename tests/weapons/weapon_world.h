// Small worlds for the weapons' tests: the real templates from data/templates, targets with any tag
// (a box, a kit character, a parked car), a hero with the kit's health and a gameplay controller for
// the wanted stars. One fixed step per frame unless a test says otherwise.
#pragma once

#include "gameplay/GamePlayManager.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/kits/character/health_controller.h"
#include "platform/physics.h"
#include "platform/render_components.h"
#include "platform/scene.h"
#include "platform/scene/data/scene_data.h"
#include "state/GameConstants.h"
#include "weapons/DestructibleVehicle.h"
#include "support/app_state.h"

#include <gtest/gtest.h>

#include <string>

namespace sky::test {

constexpr float kStep = 0.02f;

class WeaponWorld : public ::testing::Test {
  ::sky::test::KeepAppState keepAppState_;  // puts back the game's frame-rate cap

 protected:
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    Input::reset();
    GameConstants::resetToAppStart();
    Templates::clearRegistry();
    SceneManager::clearRegistry();
    scenedata::installProviders();
  }
  void TearDown() override {
    w.clear();
    Input::reset();
    Templates::clearRegistry();
    SceneManager::clearRegistry();
    GameConstants::resetToAppStart();
  }

  void steps(int n) { w.step(n, kStep); }
  void seconds(float s) { steps(static_cast<int>(s / kStep + 0.5f)); }

  GameObject* make(const std::string& name, const Vec3& pos, const std::string& tag = "Untagged") {
    GameObject* o = w.createObject(name);
    o->transform().setPosition(pos);
    o->setTag(tag);
    return o;
  }
  // A 2 m box standing on a kinematic body, so that triggers report it.
  GameObject* target(const std::string& tag, const Vec3& pos) {
    GameObject* o = make("Target " + tag, pos, tag);
    o->addComponent<BoxCollider>()->size = {2, 2, 2};
    o->addComponent<Rigidbody>()->isKinematic = true;
    return o;
  }
  // A kit character (the hero, a kit enemy): a capsule with the kit's health of 200.
  HealthController* kitCharacter(const std::string& tag, const Vec3& pos) {
    GameObject* o = make("Kit " + tag, pos, tag);
    auto* c = o->addComponent<CapsuleCollider>();
    c->center = {0, 0.9f, 0};
    c->height = 1.8f;
    c->radius = 0.4f;
    o->addComponent<Rigidbody>()->isKinematic = true;
    o->addComponent<Animator>();
    auto* h = o->addComponent<HealthController>();
    h->maxHealth = h->currentHealth = 200;
    return h;
  }
  DestructibleVehicle* car(const Vec3& pos) {
    GameObject* o = Templates::spawn("ParkedCar", pos, math::identity());
    return o ? o->getComponent<DestructibleVehicle>() : nullptr;
  }
  // A gameplay controller with its five star icons, for the wanted stars a wreck recomputes.
  GamePlayManager* manager() {
    GameObject* o = make("GameController", {0, 0, 0});
    gpm = o->addComponent<GamePlayManager>();
    for (int i = 0; i < 5; ++i) {
      GameObject* s = make("Star" + std::to_string(i), {0, 0, 0});
      s->setActive(false);
      gpm->stars.emplace_back(s);
    }
    return gpm;
  }
  // Spawns a template facing +Z (or `rotation`) at `pos`.
  GameObject* spawn(const std::string& name, const Vec3& pos, const Quat& rotation = math::identity()) {
    GameObject* o = Templates::spawn(name, pos, rotation);
    EXPECT_NE(o, nullptr) << name;
    return o;
  }
  int logCount(const std::string& text) const {
    int n = 0;
    for (const auto& line : Log::lines())
      if (line.text == text) ++n;
    return n;
  }

  World w;
  GamePlayManager* gpm = nullptr;
};

}  // namespace sky::test
