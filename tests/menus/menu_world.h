// Small menu worlds for the menu tests: a fresh settings store in a folder of its own, the fixed clock,
// the advert and analytics services reset, and helpers that make panels, texts and buttons.
#pragma once

#include "platform/ads.h"
#include "platform/analytics.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "state/GameConstants.h"
#include "support/app_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace sky::testing {

class MenuTest : public ::testing::Test {
  ::sky::test::KeepAppState keepAppState_;  // puts back the player's data folder set below

 protected:
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    dir_ = std::filesystem::temp_directory_path() /
           ("sky_menus_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    Application::setPersistentDataPath(dir_.string());
    SettingsStore::open(dir_.string());
    GameConstants::resetToAppStart();
    AdService::reset();
    AdService::setLoadDelay(0);
    IconAdService::reset();
    AnalyticsService::reset();
    Device::reset();
    Input::reset();
    Application::clearQuit();
  }
  void TearDown() override {
    world.clear();
    SceneManager::clearRegistry();
    Templates::clearRegistry();
    SettingsStore::close();
    AdService::reset();
    IconAdService::reset();
    AnalyticsService::reset();
    Device::reset();
    GameConstants::resetToAppStart();
    Application::clearQuit();
    std::filesystem::remove_all(dir_);
  }

  GameObject* object(const char* name, GameObject* parent = nullptr, bool active = true) {
    GameObject* o = world.createObject(name, parent ? &parent->transform() : nullptr);
    o->setActive(active);
    return o;
  }
  Text* text(const char* name, GameObject* parent = nullptr) { return object(name, parent)->addComponent<Text>(); }
  bool shown(const Ref<GameObject>& o) const { return o && o->activeSelf(); }

  World world;
  std::filesystem::path dir_;
};

}  // namespace sky::testing
