// The player's settings kept in the settings store besides the progression keys: volumes, look
// sensitivity, graphics and the on-screen control layout. Key names, defaults and ranges live here, with
// the step that puts the stored values into effect.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sky {

struct PlayerSettings {
  PlayerSettings() = delete;

  // Integer keys, each with its default and range.
  struct IntKey {
    std::string_view key;
    int32_t def, min, max;
  };
  static constexpr IntKey musicVolume{"musicVolume", 100, 0, 100};        // percent
  static constexpr IntKey soundVolume{"soundVolume", 100, 0, 100};        // percent
  static constexpr IntKey lookSensitivity{"lookSensitivity", 100, 10, 300};  // percent of the normal turn
  static constexpr IntKey shadows{"shadows", 1, 0, 1};
  static constexpr IntKey drawDistance{"drawDistance", 100, 25, 200};     // percent
  static constexpr IntKey renderScale{"renderScale", 100, 25, 100};       // percent of the window
  static constexpr IntKey floatingStick{"floatingStick", 0, 0, 1};
  // Layout of one on-screen control: its offset from where the scene places it (reference pixels) and
  // its size in percent.
  static constexpr int32_t kLayoutOffsetLimit = 2000;
  static constexpr IntKey layoutSize{"", 100, 50, 200};
  static std::string layoutKey(const std::string& control, const char* what);  // "layout.<control>.x|y|size"

  // The stored value, clamped to the key's range (the default when absent).
  static int32_t get(const IntKey& k);
  // Stores the value clamped to the range and saves.
  static void set(const IntKey& k, int32_t value);

  // Puts the stored volumes and graphics choices into effect (app start and every change).
  static void applyStored();
};

}  // namespace sky
